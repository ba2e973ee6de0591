// The inspector annotations: records attached to a component's fields (see TypeBuilder) that the scene editor's
// drawers read. They change nothing at run time. Properties are fixed once made; a colour left to the theme is
// the theme's at the moment the annotation is made.
#pragma once

#include <string>
#include <vector>

#include "kit/fairlens/fairlens_enums.hpp"
#include "kit/fairlens/reflection.hpp"

namespace Quillmark::Kit::Fairlens {

// A scope for the annotation types, never an object itself. The layout markers and Array derive
// from plain Attribute, the others from DrawerAttribute, directly or through
// MultiPropertyAttribute. Each class states its usage with FAIRLENS_USAGE, which TypeBuilder
// enforces when a field is registered. A new public annotation also has to be added to
// NestedTypes(), or the kit's lookups will not count it as one of its own.
class FairlensAttributes {
 public:
  FairlensAttributes() = delete;

  using PropertyList = std::vector<std::pair<std::string_view, Value>>;

  // The base of the annotations that share one field drawer.
  class MultiPropertyAttribute : public DrawerAttribute {
   public:
    // Not repeatable, but inherited; the concrete annotations below restate this with inheritance
    // off, so TypeBuilder::Base drops them from a derived type's copy of the field.
    FAIRLENS_USAGE(false, true)
    ~MultiPropertyAttribute() override = 0;

   protected:
    // Needed because declaring the copy constructor below suppresses the implicit default one.
    MultiPropertyAttribute() = default;
    // Detail::Records copies or moves an annotation into a shared record, so the base has to stay
    // copyable; being protected limits that to derived classes.
    MultiPropertyAttribute(const MultiPropertyAttribute&) = default;
  };

 protected:
  // Shared by the two conditions: the field named `variableName` compared with `value`. Protected, so it is not
  // one of the kit's own annotation types.
  class FieldCondition : public MultiPropertyAttribute {
   public:
    const std::string& variableName() const { return variableName_; }
    const Value& value() const { return value_; }
    PropertyList Properties() const override { return {{"variableName", variableName_}, {"value", value_}}; }

   protected:
    FieldCondition(std::string variableName, Value value)
        : variableName_(std::move(variableName)), value_(std::move(value)) {}

   private:
    std::string variableName_;
    // Variant equality needs the same alternative: 1 given as an int is held as int64_t and equals
    // neither true nor 1.0.
    Value value_;
  };

 public:
  class DrawLineAttribute : public DrawerAttribute {
   public:
    static constexpr float verticalPadding = 2.0f;
    DrawLineAttribute();
    explicit DrawLineAttribute(FairlensEnums::Color color);
    // A whole number such as 2 also lands here, since an int does not convert to the scoped Color.
    explicit DrawLineAttribute(float height);
    DrawLineAttribute(float height, FairlensEnums::Color color);
    // Repeatable, so one field can carry several lines; not inherited, so a derived type's copy of
    // the field loses them.
    FAIRLENS_USAGE(true, false)
    const Rgba& color() const { return color_; }
    float lineHeight() const { return lineHeight_; }
    PropertyList Properties() const override;

   private:
    // Each constructor calls this before applying its own arguments, so the initialiser 0 below
    // gives way to 1 or to the given height.
    void SetDefaults();
    Rgba color_;
    float lineHeight_ = 0;
  };

  class DrawTitleAttribute : public DrawerAttribute {
   public:
    static constexpr float verticalPadding = 4.0f;
    DrawTitleAttribute(std::string text, FairlensEnums::TitleSize titleSize, bool underline);
    DrawTitleAttribute(std::string text, FairlensEnums::Color textColor, FairlensEnums::TitleSize titleSize,
                       bool underline);
    // Has as many arguments as the overload above; the type of the second, Color or FontStyle,
    // picks between them.
    DrawTitleAttribute(std::string text, FontStyle fontStyle, FairlensEnums::TitleSize titleSize, bool underline);
    DrawTitleAttribute(std::string text, FairlensEnums::Color textColor, FontStyle fontStyle,
                       FairlensEnums::TitleSize titleSize, bool underline);
    FAIRLENS_USAGE(true, false)
    const std::string& text() const { return text_; }
    FontStyle fontStyle() const { return fontStyle_; }
    const Rgba& color() const { return color_; }
    bool underline() const { return underline_; }
    FairlensEnums::TitleSize titleSize() const { return titleSize_; }
    PropertyList Properties() const override;

   private:
    void SetDefaullts();
    std::string text_;
    // The initialisers here are replaced during construction: a title given no style ends up Bold,
    // not Normal.
    FontStyle fontStyle_ = FontStyle::Normal;
    Rgba color_;
    bool underline_ = false;
    FairlensEnums::TitleSize titleSize_ = FairlensEnums::TitleSize::large;
  };

  class DrawSpaceAttribute : public DrawerAttribute {
   public:
    // In the initialiser the outer name is the member and the inner one the parameter. The member
    // is public, but an attached record is held as const.
    explicit DrawSpaceAttribute(float height) : height(height) {}
    FAIRLENS_USAGE(true, false)
    float height;
    PropertyList Properties() const override { return {{"height", ToValue(height)}}; }
  };

  class Array : public Attribute {
   public:
    Array(std::string headerName, std::string elementsName)
        : headerName_(std::move(headerName)), elementsName_(std::move(elementsName)) {}
    FAIRLENS_USAGE(false, false)
    const std::string& headerName() const { return headerName_; }
    const std::string& elementsName() const { return elementsName_; }
    PropertyList Properties() const override {
      return {{"headerName", headerName_}, {"elementsName", elementsName_}};
    }

   private:
    std::string headerName_, elementsName_;
  };

  class DisplayFieldOnlyAttribute : public MultiPropertyAttribute {
   public:
    DisplayFieldOnlyAttribute();
    explicit DisplayFieldOnlyAttribute(FairlensEnums::Color color);
    FAIRLENS_USAGE(false, false)
    const Rgba& color() const { return color_; }
    PropertyList Properties() const override { return {{"color", color_}}; }

   private:
    Rgba color_;
  };

  class OnInspectorChangeAttribute : public MultiPropertyAttribute {
   public:
    // Only the name is stored; whether the type registers such a method is not checked here.
    explicit OnInspectorChangeAttribute(std::string methodName) : methodName_(std::move(methodName)) {}
    FAIRLENS_USAGE(false, false)
    const std::string& methodName() const { return methodName_; }
    PropertyList Properties() const override { return {{"methodName", methodName_}}; }

   private:
    std::string methodName_;
  };

  class HideFieldOnlyAttribute : public MultiPropertyAttribute {
   public:
    // Has no properties of its own, so Properties() returns the base's empty list and the
    // annotation's presence is the whole message.
    HideFieldOnlyAttribute() = default;
    FAIRLENS_USAGE(false, false)
  };

  class ShowFieldIfAttribute : public FieldCondition {
   public:
    // Takes what ToValue accepts: "Advanced" is stored as text, 3 as int64_t and an enumerator as
    // an EnumValue with its type. A type without a value form fails to compile.
    template <class V>
    ShowFieldIfAttribute(std::string variableName, const V& value)
        : FieldCondition(std::move(variableName), ToValue(value)) {}
    FAIRLENS_USAGE(false, false)
  };

  // Holds the same data as ShowFieldIfAttribute, so only the run-time type tells the two
  // conditions apart.
  class HideFieldIfAttribute : public FieldCondition {
   public:
    template <class V>
    HideFieldIfAttribute(std::string variableName, const V& value)
        : FieldCondition(std::move(variableName), ToValue(value)) {}
    FAIRLENS_USAGE(false, false)
  };

  class MakeFieldButtonAttribute : public MultiPropertyAttribute {
   public:
    static constexpr float verticalPadding = 4.0f;
    // Both arguments are text, so swapping them still compiles: the label comes first, the method
    // name second.
    MakeFieldButtonAttribute(std::string displayName, std::string methodName);
    MakeFieldButtonAttribute(std::string displayName, std::string methodName, FairlensEnums::Color buttonColor);
    MakeFieldButtonAttribute(std::string displayName, std::string methodName, FairlensEnums::Color buttonColor,
                             FairlensEnums::Color textColor);
    FAIRLENS_USAGE(false, false)
    const std::string& methodName() const { return methodName_; }
    const std::string& displayName() const { return displayName_; }
    const Rgba& buttonColor() const { return buttonColor_; }
    const Rgba& textColor() const { return textColor_; }
    PropertyList Properties() const override;

   private:
    void SetDefaults();
    std::string methodName_, displayName_;
    Rgba buttonColor_, textColor_;
  };

  class LayoutFoldOutBeginAttribute : public Attribute {
   public:
    LayoutFoldOutBeginAttribute() : displayName_("Fold Out") {}
    explicit LayoutFoldOutBeginAttribute(std::string displayName) : displayName_(std::move(displayName)) {}
    FAIRLENS_USAGE(false, false)
    const std::string& displayName() const { return displayName_; }
    PropertyList Properties() const override { return {{"displayName", displayName_}}; }

   private:
    std::string displayName_;
  };

  // Holds no link to a begin marker, and since it is not repeatable one field can carry at most
  // one.
  class LayoutFoldOutEndAttribute : public Attribute {
   public:
    FAIRLENS_USAGE(false, false)
  };

  class LayoutHorizontalBeginAttribute : public Attribute {
   public:
    FAIRLENS_USAGE(false, false)
  };

  class LayoutHorizontalEndAttribute : public Attribute {
   public:
    FAIRLENS_USAGE(false, false)
  };

  class LayoutIndentBeginAttribute : public Attribute {
   public:
    // Keeps the initialiser 1, the lowest level the other constructor allows.
    LayoutIndentBeginAttribute() = default;
    // Limited to 1 to 10.
    explicit LayoutIndentBeginAttribute(int indentLevel);
    FAIRLENS_USAGE(false, false)
    int indentLevel() const { return indentLevel_; }
    PropertyList Properties() const override { return {{"indentLevel", ToValue(indentLevel_)}}; }

   private:
    int indentLevel_ = 1;
  };

  class LayoutIndentEndAttribute : public Attribute {
   public:
    FAIRLENS_USAGE(false, false)
  };

  class LayoutVerticalSpaceAttribute : public Attribute {
   public:
    // The height is stored as given, without the limits the indent level has; one field may carry
    // several.
    explicit LayoutVerticalSpaceAttribute(float height) : height_(height) {}
    FAIRLENS_USAGE(true, false)
    float height() const { return height_; }
    PropertyList Properties() const override { return {{"height", ToValue(height_)}}; }

   private:
    float height_;
  };

  // The public nested types, as the kit's lookups list them.
  struct NestedType {
    // Points at a typeid object, which lasts until the program ends.
    const std::type_info* type;
    bool isAbstract;
  };
  static std::span<const NestedType> NestedTypes();
};

}  // namespace Quillmark::Kit::Fairlens
