// The inspector annotations: their constructors and theme colours, the lookups by exact type, the registry's
// usage checks and inheritance, the method call by name, and the build-settings holder's annotations.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/platform_helper.hpp"
#include "kit/fairlens/fairlens.hpp"
#include "kit/fairlens/fairlens_attributes.hpp"
#include "kit/fairlens/reflection.hpp"

namespace Quillmark::Kit::Fairlens::Testing {

using A = FairlensAttributes;
using C = FairlensEnums::Color;
using S = FairlensEnums::TitleSize;
using Core::Fairlens;
using Props = FairlensAttributes::PropertyList;

// Names for the bool that Skin takes and that the tables below keep in their pro column: true is
// the pro, dark skin.
constexpr bool kDark = true, kLight = false;

// Sets the editor skin for one test and puts the old one back.
class Skin {
 public:
  // The initializer copies the global before the body overwrites it, so the old skin is kept even
  // when Skins are nested.
  explicit Skin(bool pro) : saved_(Fairlens::Globals::isProSkin) { Fairlens::Globals::isProSkin = pro; }
  // Runs on every way out of the scope, a failed ASSERT included. Nested Skins unwind last made
  // first, so the outermost one puts back the value the test started with.
  ~Skin() { Fairlens::Globals::isProSkin = saved_; }

 private:
  bool saved_;
};

// A title that is not one of the kit's own annotations.
class LoudTitle : public A::DrawTitleAttribute {
 public:
  // Adds no behaviour of its own; only its type differs from DrawTitleAttribute. That lets the
  // lookups below tell an exact type match from an "is derived from" match.
  LoudTitle() : DrawTitleAttribute("LOUD", S::large, false) {}
};

// Channels are given as 0 to 255 and alpha is fixed at full, so 150 becomes 150/255, about 0.588,
// the same scale as the literal colours in the tables.
constexpr Rgba Bytes(int r, int g, int b) { return Rgba::FromBytes(r, g, b, 255); }

// The last two rows cast 9 and -1, which name no colour, and expect white: an unknown value falls
// back to white and is not an error.
TEST(FairlensColors, EachNamedColourAndAnyOtherValueConverts) {
  const struct {
    C color;
    Rgba want;
  } cases[] = {
      {C::black, {0, 0, 0, 1}},
      {C::blue, {0, 0, 1, 1}},
      {C::cyan, {0, 1, 1, 1}},
      {C::green, {0, 1, 0, 1}},
      {C::grey, {0.5f, 0.5f, 0.5f, 1}},
      {C::magenta, {1, 0, 1, 1}},
      {C::red, {1, 0, 0, 1}},
      {C::yellow, {1, 235.0f / 255, 4.0f / 255, 1}},
      {C::white, {1, 1, 1, 1}},
      {static_cast<C>(9), {1, 1, 1, 1}},
      {static_cast<C>(-1), {1, 1, 1, 1}},
  };
  // The failure message prints the number, as the two cast values have no name to show.
  for (const auto& c : cases)
    EXPECT_EQ(Fairlens::Colors::ConvertToVantorEngineColor(c.color), c.want) << static_cast<int>(c.color);
}

// Error colours are plain white on dark and plain black on light, while background and foreground
// are greys that differ per skin.
TEST(FairlensColors, ThemeColoursFollowTheSkinWhenAskedFor) {
  const struct {
    const char* what;
    // A function and not a colour: the table is built before any Skin is set, so the call has to
    // wait until the loop has chosen the row's skin.
    Rgba (*colour)();
    bool pro;
    Rgba want;
  } cases[] = {
      {"background", Fairlens::Colors::GetBackgroundColorAccordingToVantorTheme, kDark, Bytes(150, 150, 150)},
      {"background", Fairlens::Colors::GetBackgroundColorAccordingToVantorTheme, kLight, Bytes(200, 200, 200)},
      {"foreground", Fairlens::Colors::GetForeGroundColorAccordingToVantorTheme, kDark, Bytes(194, 194, 194)},
      {"foreground", Fairlens::Colors::GetForeGroundColorAccordingToVantorTheme, kLight, Bytes(56, 56, 56)},
      {"error", Fairlens::Colors::GetColorAccordingToVantorThemeForError, kDark, {1, 1, 1, 1}},
      {"error", Fairlens::Colors::GetColorAccordingToVantorThemeForError, kLight, {0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    // Lives for one pass of the loop, so a row cannot leak its skin into the next one or into the
    // checks after the loop.
    Skin skin(c.pro);
    EXPECT_EQ(c.colour(), c.want) << c.what << (c.pro ? " dark" : " light");
  }
  // Checks the two background constants directly, one channel each: 150/255 = 0.588235 and 200/255
  // = 0.784314. The tolerance covers the rounding of the six-digit literals.
  EXPECT_NEAR(Fairlens::Styles::proSkinBackGroundColor.r, 0.588235f, 1e-6f);
  EXPECT_NEAR(Fairlens::Styles::notProSkinBackGroundColor.g, 0.784314f, 1e-6f);
  EXPECT_EQ(Fairlens::Consts::version, "1.0");
  EXPECT_EQ(Fairlens::Consts::pluginName, "Fairlens");
  // The last row above ran with the light skin, so this also depends on Skin having put the
  // starting value back.
  EXPECT_TRUE(Fairlens::Globals::isProSkin);  // the dark skin unless the editor says otherwise
}

// Each row builds one annotation and compares its whole property list, so a default that a
// constructor forgets to set fails as surely as a wrong argument. The indent rows trace the
// limits: 0 and -5 are raised to 1, 11 is lowered to 10, and 10 stays as it is.
TEST(FairlensAttributes, ConstructorsSetWhatTheySayAfterTheirDefaults) {
  // What a constructor without a colour argument is expected to pick up from the skin in force.
  const Rgba fgDark = Bytes(194, 194, 194), fgLight = Bytes(56, 56, 56);
  const Rgba red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1}, black{0, 0, 0, 1};
  // Properties are compared as Value, so the expected enums, numbers and strings are wrapped the
  // same way. An enum goes through ToValue, which keeps its type, so it does not compare as a bare
  // number.
  const auto font = [](FontStyle f) { return ToValue(f); };
  const auto size = [](S s) { return ToValue(s); };
  // Numbers are held as double. The floats used in the rows, such as 2.5f, are exact in binary, so
  // they compare equal after widening.
  const auto num = [](double d) { return Value(d); };
  // Builds the std::string by hand so that the Value holds text and not a pointer to it.
  const auto text = [](const char* t) { return Value(std::string(t)); };
  const struct {
    const char* what;
    bool pro;
    // Construction is put off until the loop calls this, because a theme colour is chosen in the
    // constructor; building the annotations in the table would give every row the skin that was
    // set before the loop.
    std::function<AttributeRecord()> make;
    Props want;
  } cases[] = {
      {"line",
       kDark,
       [] { return std::make_shared<A::DrawLineAttribute>(); },
       {{"color", fgDark}, {"lineHeight", num(1)}, {"verticalPadding", num(2)}}},
      {"line colour",
       kDark,
       [] { return std::make_shared<A::DrawLineAttribute>(C::blue); },
       {{"color", blue}, {"lineHeight", num(1)}, {"verticalPadding", num(2)}}},
      {"line height keeps the foreground",
       kDark,
       [] { return std::make_shared<A::DrawLineAttribute>(3.0f); },
       {{"color", fgDark}, {"lineHeight", num(3)}, {"verticalPadding", num(2)}}},
      {"line height, light",
       kLight,
       [] { return std::make_shared<A::DrawLineAttribute>(3.0f); },
       {{"color", fgLight}, {"lineHeight", num(3)}, {"verticalPadding", num(2)}}},
      {"line height and colour",
       kDark,
       [] { return std::make_shared<A::DrawLineAttribute>(2.5f, C::red); },
       {{"color", red}, {"lineHeight", num(2.5)}, {"verticalPadding", num(2)}}},
      {"title",
       kLight,
       [] { return std::make_shared<A::DrawTitleAttribute>("T", S::small, false); },
       {{"text", text("T")},
        {"fontStyle", font(FontStyle::Bold)},
        {"color", fgLight},
        {"underline", false},
        {"titleSize", size(S::small)},
        {"verticalPadding", num(4)}}},
      {"title colour",
       kDark,
       [] { return std::make_shared<A::DrawTitleAttribute>("T", C::green, S::large, true); },
       {{"text", text("T")},
        {"fontStyle", font(FontStyle::Bold)},
        {"color", green},
        {"underline", true},
        {"titleSize", size(S::large)},
        {"verticalPadding", num(4)}}},
      {"title font",
       kDark,
       [] { return std::make_shared<A::DrawTitleAttribute>("T", FontStyle::Italic, S::medium, false); },
       {{"text", text("T")},
        {"fontStyle", font(FontStyle::Italic)},
        {"color", fgDark},
        {"underline", false},
        {"titleSize", size(S::medium)},
        {"verticalPadding", num(4)}}},
      {"title all",
       kDark,
       [] {
         // The fullest form: colour comes before font style, and both replace their defaults of
         // theme foreground and bold.
         return std::make_shared<A::DrawTitleAttribute>("T", C::black, FontStyle::BoldAndItalic, S::small, true);
       },
       {{"text", text("T")},
        {"fontStyle", font(FontStyle::BoldAndItalic)},
        {"color", black},
        {"underline", true},
        {"titleSize", size(S::small)},
        {"verticalPadding", num(4)}}},
      {"space", kDark, [] { return std::make_shared<A::DrawSpaceAttribute>(7.0f); }, {{"height", num(7)}}},
      {"array",
       kDark,
       [] { return std::make_shared<A::Array>("Head", "Item"); },
       {{"headerName", text("Head")}, {"elementsName", text("Item")}}},
      {"display only",
       kLight,
       [] { return std::make_shared<A::DisplayFieldOnlyAttribute>(); },
       {{"color", fgLight}}},
      {"display only colour",
       kLight,
       [] { return std::make_shared<A::DisplayFieldOnlyAttribute>(C::red); },
       {{"color", red}}},
      {"on change",
       kDark,
       [] { return std::make_shared<A::OnInspectorChangeAttribute>("Hook"); },
       {{"methodName", text("Hook")}}},
      {"hide only", kDark, [] { return std::make_shared<A::HideFieldOnlyAttribute>(); }, {}},
      {"show if",
       kDark,
       [] { return std::make_shared<A::ShowFieldIfAttribute>("f", 3); },
       {{"variableName", text("f")}, {"value", Value(int64_t{3})}}},
      {"hide if",
       kDark,
       [] { return std::make_shared<A::HideFieldIfAttribute>("g", std::string("x")); },
       {{"variableName", text("g")}, {"value", text("x")}}},
      {"button, dark",
       kDark,
       [] { return std::make_shared<A::MakeFieldButtonAttribute>("Go", "Run"); },
       {{"methodName", text("Run")},
        {"displayName", text("Go")},
        {"buttonColor", Bytes(150, 150, 150)},
        {"textColor", white},
        {"verticalPadding", num(4)}}},
      {"button, light",
       kLight,
       [] { return std::make_shared<A::MakeFieldButtonAttribute>("Go", "Run"); },
       {{"methodName", text("Run")},
        {"displayName", text("Go")},
        {"buttonColor", Bytes(200, 200, 200)},
        {"textColor", black},
        {"verticalPadding", num(4)}}},
      {"button colour",
       kLight,
       [] { return std::make_shared<A::MakeFieldButtonAttribute>("Go", "Run", C::red); },
       {{"methodName", text("Run")},
        {"displayName", text("Go")},
        {"buttonColor", red},
        {"textColor", black},
        {"verticalPadding", num(4)}}},
      {"button colours",
       kLight,
       [] { return std::make_shared<A::MakeFieldButtonAttribute>("Go", "Run", C::red, C::white); },
       {{"methodName", text("Run")},
        {"displayName", text("Go")},
        {"buttonColor", red},
        {"textColor", white},
        {"verticalPadding", num(4)}}},
      {"fold out",
       kDark,
       [] { return std::make_shared<A::LayoutFoldOutBeginAttribute>(); },
       {{"displayName", text("Fold Out")}}},
      {"fold out named",
       kDark,
       [] { return std::make_shared<A::LayoutFoldOutBeginAttribute>("Notes"); },
       {{"displayName", text("Notes")}}},
      {"fold out end", kDark, [] { return std::make_shared<A::LayoutFoldOutEndAttribute>(); }, {}},
      {"horizontal", kDark, [] { return std::make_shared<A::LayoutHorizontalBeginAttribute>(); }, {}},
      {"horizontal end", kDark, [] { return std::make_shared<A::LayoutHorizontalEndAttribute>(); }, {}},
      {"indent end", kDark, [] { return std::make_shared<A::LayoutIndentEndAttribute>(); }, {}},
      {"indent",
       kDark,
       [] { return std::make_shared<A::LayoutIndentBeginAttribute>(); },
       {{"indentLevel", Value(int64_t{1})}}},
      {"indent 0",
       kDark,
       [] { return std::make_shared<A::LayoutIndentBeginAttribute>(0); },
       {{"indentLevel", Value(int64_t{1})}}},
      {"indent -5",
       kDark,
       [] { return std::make_shared<A::LayoutIndentBeginAttribute>(-5); },
       {{"indentLevel", Value(int64_t{1})}}},
      {"indent 10",
       kDark,
       [] { return std::make_shared<A::LayoutIndentBeginAttribute>(10); },
       {{"indentLevel", Value(int64_t{10})}}},
      {"indent 11",
       kDark,
       [] { return std::make_shared<A::LayoutIndentBeginAttribute>(11); },
       {{"indentLevel", Value(int64_t{10})}}},
      {"vertical space",
       kDark,
       [] { return std::make_shared<A::LayoutVerticalSpaceAttribute>(12.0f); },
       {{"height", num(12)}}},
  };
  for (const auto& c : cases) {
    // Set before make() so that the constructor sees the row's skin.
    Skin skin(c.pro);
    const AttributeRecord made = c.make();
    // For "line height, light" the line is made under light with grey 56, then read under dark,
    // where a late lookup would give 194.
    Skin otherSkin(!c.pro);  // a colour is the theme's when made, not when read
    EXPECT_EQ(made->Properties(), c.want) << c.what;
  }
  // The paddings are class-wide constants, readable without an object, yet they also show up in
  // each property list above, so a change here must be made in those rows too.
  EXPECT_EQ(A::DrawLineAttribute::verticalPadding, 2.0f);
  EXPECT_EQ(A::DrawTitleAttribute::verticalPadding, 4.0f);
  EXPECT_EQ(A::MakeFieldButtonAttribute::verticalPadding, 4.0f);
}

// Covers each concrete class once, then three annotations that must be turned down: a subclass of
// a kit title and two that do not come from the kit.
TEST(FairlensAttributes, OnlyTheSeventeenConcreteClassesAreTheKitsOwn) {
  const std::vector<AttributeRecord> own = {
      std::make_shared<A::DrawLineAttribute>(),
      std::make_shared<A::DrawTitleAttribute>("t", S::small, true),
      std::make_shared<A::DrawSpaceAttribute>(1.0f),
      std::make_shared<A::Array>("h", "e"),
      std::make_shared<A::DisplayFieldOnlyAttribute>(),
      std::make_shared<A::OnInspectorChangeAttribute>("m"),
      std::make_shared<A::HideFieldOnlyAttribute>(),
      std::make_shared<A::ShowFieldIfAttribute>("v", true),
      std::make_shared<A::HideFieldIfAttribute>("v", true),
      std::make_shared<A::MakeFieldButtonAttribute>("d", "m"),
      std::make_shared<A::LayoutFoldOutBeginAttribute>(),
      std::make_shared<A::LayoutFoldOutEndAttribute>(),
      std::make_shared<A::LayoutHorizontalBeginAttribute>(),
      std::make_shared<A::LayoutHorizontalEndAttribute>(),
      std::make_shared<A::LayoutIndentBeginAttribute>(),
      std::make_shared<A::LayoutIndentEndAttribute>(),
      std::make_shared<A::LayoutVerticalSpaceAttribute>(1.0f),
  };
  // Keeps the list and the test's name in step; adding or dropping an entry stops the test here.
  ASSERT_EQ(own.size(), 17u);
  for (const AttributeRecord& a : own) {
    const Attribute& attribute = *a;  // named: a call inside typeid draws clang's warning
    EXPECT_TRUE(Fairlens::Attributes::IsAttributeAPlainlensAttribute(attribute))
        << ShortTypeName(typeid(attribute));
  }
  // LoudTitle is a DrawTitleAttribute by inheritance and is still refused, so the check compares
  // exact types and a dynamic_cast in its place would break this line.
  EXPECT_FALSE(Fairlens::Attributes::IsAttributeAPlainlensAttribute(LoudTitle()));
  EXPECT_FALSE(Fairlens::Attributes::IsAttributeAPlainlensAttribute(HideInInspector()));
  EXPECT_FALSE(Fairlens::Attributes::IsAttributeAPlainlensAttribute(TextAreaAttribute(3)));
}

TEST(FairlensAttributes, ListLookupsMatchTheExactTypeInListOrder) {
  // The locals own the annotations through shared pointers, so the raw pointers in the table stay
  // valid for the whole test.
  const auto title = std::make_shared<A::DrawTitleAttribute>("first", S::small, true);
  const auto loud = std::make_shared<LoudTitle>();
  const auto second = std::make_shared<A::DrawTitleAttribute>("second", S::small, true);
  const auto hide = std::make_shared<HideInInspector>();
  const auto area = std::make_shared<TextAreaAttribute>(2);
  const struct {
    const char* what;
    AttributeList list;
    bool fairlens, hidden;
    // The very object the lookup must return, or null when the list has no exact title. Comparing
    // addresses tells two titles of the same type apart.
    const Attribute* firstTitle;
  } cases[] = {
      {"empty", {}, false, false, nullptr},
      {"own then foreign", {title, area}, true, false, title.get()},
      {"foreign then own", {hide, second, title}, true, true, second.get()},
      {"a derived title is no title", {loud, area}, false, false, nullptr},
      {"derived before the title", {loud, title}, true, false, title.get()},
  };
  // In "foreign then own" the list is hide, second, title: the lookup skips hide and returns
  // second, although title was created first. In "derived before the title" it passes over loud
  // and returns title.
  for (const auto& c : cases) {
    EXPECT_EQ(Fairlens::Attributes::DoAttributesContainFairlensAttrbiute(c.list), c.fairlens) << c.what;
    EXPECT_EQ(Fairlens::Attributes::DoAttributesContainUsingHideInInspector(c.list), c.hidden) << c.what;
    const Attribute* first =
        Fairlens::Attributes::ReturnAttributeFromAttributes(c.list, typeid(A::DrawTitleAttribute));
    EXPECT_EQ(first, c.firstTitle) << c.what;
    // The yes/no lookup has to agree with the one that returns the object, so its expected value
    // is taken from that result and not from a column of its own.
    EXPECT_EQ(Fairlens::Attributes::DoAttributesContainThisAttributeType(c.list, typeid(A::DrawTitleAttribute)),
              first != nullptr)
        << c.what;
  }
  // Exact matching works for foreign types as well: the title that is invisible when asking for
  // DrawTitleAttribute is found under its own type.
  EXPECT_TRUE(Fairlens::Attributes::DoAttributesContainThisAttributeType({loud}, typeid(LoudTitle)));
}

// The attach-time check: a second copy of an annotation that is not repeatable does not compile.
static_assert(!Detail::EachSingleOnce<A::OnInspectorChangeAttribute, A::OnInspectorChangeAttribute>());
// The two Arrays are not neighbours, and one is a const reference. The check must look past both,
// since an argument's deduced type may carry them.
static_assert(!Detail::EachSingleOnce<A::Array, A::DrawLineAttribute, const A::Array&>());
// Lines may repeat, and so may the vertical spaces below; being repeatable is a property of each
// annotation type.
static_assert(Detail::EachSingleOnce<A::DrawLineAttribute, A::DrawLineAttribute, A::DrawSpaceAttribute>());
static_assert(Detail::EachSingleOnce<A::LayoutVerticalSpaceAttribute, A::LayoutVerticalSpaceAttribute>());
// A class derived from an annotation counts as a type of its own, so it can stand beside its base.
static_assert(Detail::EachSingleOnce<A::DrawTitleAttribute, LoudTitle>());

// Lists made at run time are checked when the type's fields are registered.
struct Gadget {
  int level = 0;
  // Shared and changeable, because Reflect takes no list of its own: the test fills this first and
  // then asks the registry to build the type.
  static inline AttributeList levelAnnotations;
  // FieldWithRecords takes a ready-made list, whose types are not known at compile time, so the
  // static check above cannot cover it.
  static void Reflect(TypeBuilder<Gadget>& t) { t.FieldWithRecords("level", &Gadget::level, levelAnnotations); }
};
const Registration<Gadget> kGadget;

// A list with a repeat must make the build throw, and the same type must build normally once the
// list is put right.
TEST(FairlensRegistry, ARunTimeListThatRepeatsASingleAnnotationIsRefused) {
  Skin skin(kLight);  // a skin nothing else in this program builds the gadget for
  // The repeated lines come first and are allowed, so the error has to name the repeated
  // HideFieldIfAttribute. Different arguments, 1 and 2, do not make the two copies distinct.
  Gadget::levelAnnotations = {std::make_shared<A::DrawLineAttribute>(), std::make_shared<A::DrawLineAttribute>(),
                              std::make_shared<A::HideFieldIfAttribute>("level", 1),
                              std::make_shared<A::HideFieldIfAttribute>("level", 2)};
  // A hand-written try block in place of EXPECT_THROW, because the text of the exception is
  // checked too.
  try {
    Registry::Of<Gadget>();
    // Reached only when the build did not throw.
    ADD_FAILURE() << "registered";
  } catch (const std::logic_error& e) {
    // The message leads from the full type name through the field to the annotation, enough to
    // find the faulty declaration.
    EXPECT_EQ(std::string(e.what()),
              "Quillmark.Kit.Fairlens.Testing.Gadget.level: HideFieldIfAttribute attached twice (it is not "
              "repeatable)");
  }
  // Removes the second HideFieldIfAttribute and leaves two lines and one condition, the three
  // annotations counted below. The failed build must not have been stored, or this second request
  // could not succeed.
  Gadget::levelAnnotations.pop_back();  // repeated lines are fine
  const TypeInfo* type = Registry::Of<Gadget>();
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->fields.at(0).annotations.size(), 3u);
  // The list outlives the test, so it is emptied to leave nothing behind for a later build of
  // Gadget.
  Gadget::levelAnnotations.clear();
}

// A widget and a widget derived from it, each with methods of every kind.
class Widget {
 public:
  // Makes the class polymorphic. Without a virtual function, typeid on a Widget reference would
  // give Widget, and a call through the base could not find the derived type's registration.
  virtual ~Widget() = default;
  int calls = 0;
  static inline int classWideCalls = 0;
  // Being a member, Reflect may take the addresses of the private methods below, which is how
  // callers outside the class reach them by name.
  static void Reflect(TypeBuilder<Widget>& t) {
    // One annotation that a derived type drops and one that it keeps, so the inheritance test can
    // see both outcomes on a single field.
    t.Field("calls", &Widget::calls, A::DrawTitleAttribute("Calls", S::small, true), TextAreaAttribute(1))
        .Method("Bump", &Widget::Bump)
        .Method("Count", &Widget::Count)
        .Method("BumpAll", &Widget::BumpAll);
  }

 private:
  // The three methods differ in kind: one changes the object, one returns a value, and one is
  // static and touches no object.
  void Bump() { ++calls; }
  int Count() { return calls; }
  static void BumpAll() { ++classWideCalls; }
};
const Registration<Widget> kWidget;

class FancyWidget : public Widget {
 public:
  double shine = 0.5;
  static void Reflect(TypeBuilder<FancyWidget>& t) {
    // Base comes first, which puts the inherited field at index 0 and shine at index 1, as the
    // test below expects.
    t.Base<Widget>().Field("shine", &FancyWidget::shine, A::DrawSpaceAttribute(2.0f));
  }
};
const Registration<FancyWidget> kFancyWidget;

TEST(FairlensRegistry, ADerivedTypesFieldsKeepOnlyTheInheritedAnnotations) {
  FancyWidget w;
  w.calls = 4;
  const TypeInfo* type = Registry::Of<FancyWidget>();
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->fullName, "Quillmark.Kit.Fairlens.Testing.FancyWidget");
  // Stops the test before the indexing below could run past the end.
  ASSERT_EQ(type->fields.size(), 2u);
  EXPECT_EQ(type->fields[0].name, "calls");
  // The inherited field's getter works on the derived object, and an int comes back as int64_t, so
  // the expected Value must hold that type.
  EXPECT_EQ(type->fields[0].get(&w), Value(int64_t{4}));
  ASSERT_EQ(type->fields[0].annotations.size(), 1u);  // the title is not inherited, the text area is
  const Attribute& textArea = *type->fields[0].annotations[0];
  EXPECT_EQ(typeid(textArea), typeid(TextAreaAttribute));
  // The type name given for a double is "float", while the value itself is still compared as a
  // double.
  EXPECT_EQ(type->fields[1].typeName, "float");
  EXPECT_EQ(type->fields[1].get(&w), Value(0.5));
  // Annotations are dropped from the derived type's copy of the field only; the base registration
  // still has both.
  EXPECT_EQ(Registry::Of<Widget>()->fields[0].annotations.size(), 2u);
}

TEST(FairlensCallMethods, CallsAnyKindOfMethodOfTheRunTimeType) {
  FancyWidget fancy;
  // A base reference to a derived object, so that the static and run-time types differ in the
  // first call.
  Widget& asBase = fancy;
  Fairlens::CallMethods::InvokeMethod(asBase, "Bump");  // private, found on the derived type's registration
  Fairlens::CallMethods::InvokeMethod(fancy, "Count");  // a result is dropped
  // The counter is static and keeps its value between tests and repeated runs, so only the
  // difference is checked.
  const int before = Widget::classWideCalls;
  Fairlens::CallMethods::InvokeMethod(fancy, "BumpAll");
  // Bump alone adds to the object's count; Count only reads it and BumpAll uses the class-wide
  // counter, so the result is 1.
  EXPECT_EQ(fancy.calls, 1);
  EXPECT_EQ(Widget::classWideCalls, before + 1);

  PlatformHelper helper;
  // The field is read through the registry, the way to see a member that is not public, before and
  // after the call that must turn it from false to true.
  const FieldInfo* must = Registry::Of<PlatformHelper>()->FindField("mustUpdatePlayerSettings");
  ASSERT_NE(must, nullptr);
  EXPECT_EQ(must->get(&helper), Value(false));
  Fairlens::CallMethods::InvokeMethod(helper, "SettingsChanged");
  EXPECT_EQ(must->get(&helper), Value(true));
}

TEST(FairlensCallMethods, AMissingMethodIsOneLogLineAndTheCallerGoesOn) {
  const struct {
    std::function<void()> call;
    const char* line;
  } cases[] = {
      {[] {
         FancyWidget w;
         Fairlens::CallMethods::InvokeMethod(w, "Polish");
       },
       "Method 'Polish' not found in Quillmark.Kit.Fairlens.Testing.FancyWidget\n"},
      {[] {
         PlatformHelper h;
         Fairlens::CallMethods::InvokeMethod(h, "platformChanged");  // names are case-sensitive
       },
       "Method 'platformChanged' not found in PlatformHelper\n"},
      {[] {
         // A type that was never registered takes the same path as a missing method: a log line
         // naming the type, and no exception.
         int unregistered = 0;
         Fairlens::CallMethods::InvokeMethod(unregistered, "Bump");
       },
       "Method 'Bump' not found in int\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream log;
    // Points the shared log at the local stream and keeps the old target in one step.
    std::ostream* const saved = std::exchange(Fairlens::CallMethods::log, &log);
    bool wentOn = false;
    c.call();
    wentOn = true;
    // Has to happen before the local stream goes out of scope, or the shared pointer would be left
    // dangling for later calls.
    Fairlens::CallMethods::log = saved;
    EXPECT_TRUE(wentOn);
    // Compares the entire output, newline included, so a second line or any extra text fails as
    // well.
    EXPECT_EQ(log.str(), c.line);
  }
}

// A record as the table of the holder's editor presentation says it: "title Amazon specs white small".
std::string Describe(const Attribute& a) {
  // Turns a stored colour back into a name by converting each enum value and comparing. It stops
  // at 8 because 9 would already give the white fallback. A theme grey such as 194 matches none
  // and becomes "other".
  const auto colour = [](const Rgba& c) -> std::string {
    for (int i = 0; i <= 8; ++i)
      if (Fairlens::Colors::ConvertToVantorEngineColor(static_cast<C>(i)) == c)
        return std::string(EnumNames<C>::kNames[i]);
    return "other";
  };
  // Covers the kinds of value that conditions and titles carry: enum, bool and string. Any other
  // kind, such as a number, makes the last std::get throw, which fails the test.
  const auto text = [](const Value& v) {
    if (const auto* e = std::get_if<EnumValue>(&v)) return std::string(e->Name());
    if (const auto* b = std::get_if<bool>(&v)) return std::string(*b ? "true" : "false");
    return std::get<std::string>(v);
  };
  // Underlined and bold are the usual case and are left unsaid; only departures are spelled out,
  // so a plain title ends in " plain" and a font other than bold adds " not bold".
  if (const auto* t = dynamic_cast<const A::DrawTitleAttribute*>(&a))
    return "title " + t->text() + " " + colour(t->color()) + " " + text(ToValue(t->titleSize())) +
           (t->underline() ? "" : " plain") + (t->fontStyle() == FontStyle::Bold ? "" : " not bold");
  if (const auto* s = dynamic_cast<const A::ShowFieldIfAttribute*>(&a))
    return "shown if " + s->variableName() + " " + text(s->value());
  if (const auto* h = dynamic_cast<const A::HideFieldIfAttribute*>(&a))
    return "hidden if " + h->variableName() + " " + text(h->value());
  // The method name is the part that must match a registered method. The text colour is left out,
  // so the table does not check it.
  if (const auto* b = dynamic_cast<const A::MakeFieldButtonAttribute*>(&a))
    return "button " + b->displayName() + " " + b->methodName() + " " + colour(b->buttonColor());
  if (const auto* c = dynamic_cast<const A::OnInspectorChangeAttribute*>(&a)) return "on change " + c->methodName();
  if (const auto* f = dynamic_cast<const A::LayoutFoldOutBeginAttribute*>(&a))
    return "fold out " + f->displayName();
  if (dynamic_cast<const A::LayoutFoldOutEndAttribute*>(&a)) return "end fold out";
  if (const auto* t = dynamic_cast<const TextAreaAttribute*>(&a)) return "text area " + std::to_string(t->lines());
  if (dynamic_cast<const HideInInspector*>(&a)) return "not shown";
  // An annotation with no wording of its own still appears under its type name, so it shows up in
  // the comparison and is not silently lost.
  return ShortTypeName(typeid(a));
}

// Pins the holder's fields and their annotations word for word. Adding, moving or re-annotating a
// field means changing the matching row.
TEST(FairlensPlatformHelper, FieldsCarryTheEditorsAnnotationsInOrder) {
  const char* change = "on change SettingsChanged";
  const struct {
    const char* field;
    std::vector<std::string> annotations;
  } table[] = {
      {"_instance", {}},
      {"mustUpdatePlayerSettings", {}},
      {"btn1",
       {"shown if mustUpdatePlayerSettings true", "button Must Update Player Settings UpdatePlayerSettings red"}},
      {"btn2",
       {"hidden if mustUpdatePlayerSettings true", "button Update Player Settings UpdatePlayerSettings green"}},
      {"generalNotes", {"text area 3"}},
      {"platform", {"title Platform Selection white medium", "on change PlatformChanged"}},
      {"setAndroidTVCompatibility", {"shown if platform GOOGLE", change}},
      {"AndroidTVIsGame", {"shown if platform GOOGLE", change}},
      {"amazonPackageId", {"title Amazon specs white small", change}},
      {"amazonVersion", {change}},
      {"amazonVersionCode", {change}},
      {"amazonNotes", {"fold out Amazon notes", "text area 3"}},
      {"googlePackageId", {"title Google Specs white small", "end fold out", change}},
      {"googleVersion", {change}},
      {"googleVersionCode", {change}},
      {"googleNotes", {"fold out Google notes", "text area 3"}},
      {"tvosBundleId", {change, "title TVOS Specs white small", "end fold out"}},
      {"tvosVersion", {change}},
      {"tvosBuild", {change}},
      {"tvosNotes", {"text area 3", "fold out TVOS notes"}},
      {"iosBundleId", {change, "title IOS specs white small", "end fold out"}},
      {"iosVersion", {change}},
      {"iosBuild", {change}},
      {"iosNotes", {"fold out IOS notes", "text area 3"}},
      {"windowsVersion", {change, "end fold out", "title Windows Store specs white small"}},
      {"windowsBuild", {change}},
      {"windwsNotes", {"fold out Windows notes", "text area 3"}},
      {"unusedEnd", {"end fold out", "not shown"}},
      {"desktopVersion", {"title Desktop specs white small"}},
  };
  const TypeInfo* type = Registry::Of<PlatformHelper>();
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->fullName, "PlatformHelper");
  // Must stop the test on a mismatch, because the loop indexes the fields by the table's length.
  ASSERT_EQ(type->fields.size(), std::size(table));
  for (size_t i = 0; i < std::size(table); ++i) {
    const FieldInfo& f = type->fields[i];
    EXPECT_EQ(f.name, table[i].field);
    std::vector<std::string> got;
    for (const AttributeRecord& a : f.annotations) got.push_back(Describe(*a));
    // Compares whole lists, so the order of annotations counts: tvosNotes has its text area before
    // the fold out, while iosNotes has them the other way round.
    EXPECT_EQ(got, table[i].annotations) << f.name;
  }
  // The indexes follow the table: 0 is _instance, which is static, 1 is mustUpdatePlayerSettings,
  // which is not public, and 5 is platform, whose enum is named with its enclosing class.
  EXPECT_TRUE(type->fields[0].classWide);
  EXPECT_FALSE(type->fields[1].isPublic);
  EXPECT_EQ(type->fields[5].typeName, "PlatformHelper.Platform");
  // These are the names used as plain strings by the on-change and button annotations above. The
  // compiler cannot check them, and a renamed method would only yield a log line when called, so
  // they are looked up here.
  for (const char* method : {"PlatformChanged", "SettingsChanged", "UpdatePlayerSettings"})
    EXPECT_NE(type->FindMethod(method), nullptr) << method;
}

}  // namespace Quillmark::Kit::Fairlens::Testing
