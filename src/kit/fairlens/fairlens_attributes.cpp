/*
 * Gives the annotations their starting values and lists their types for the lookups. Constructors
 * that mix theme defaults with the caller's choices apply the defaults first, so that the choices
 * win. The theme is asked once, at construction, and the colour is stored; a later change of skin
 * does not reach an existing annotation, which is why the registry keeps a separate description
 * for each skin. Properties() then hands the stored values out by name.
 */
#include "kit/fairlens/fairlens_attributes.hpp"

#include <algorithm>
#include <array>
#include <type_traits>

#include "kit/fairlens/fairlens.hpp"

namespace Quillmark::Kit::Fairlens {

namespace {

using Colors = Core::Fairlens::Colors;
using A = FairlensAttributes;

// The pack expands to one entry per type in the order given, with abstractness worked out at
// compile time: DrawLineAttribute gives false, MultiPropertyAttribute true.
template <class... T>
constexpr std::array<A::NestedType, sizeof...(T)> Nested() {
  return {A::NestedType{&typeid(T), std::is_abstract_v<T>}...};
}

}  // namespace

// Pure virtual in the class to make it abstract, yet it still needs this body, because destroying
// a derived annotation runs it.
FairlensAttributes::MultiPropertyAttribute::~MultiPropertyAttribute() = default;

// Kept by hand: an annotation class missing here is not recognised by
// IsAttributeAPlainlensAttribute. The array is static so that the returned span stays valid after
// the call.
std::span<const FairlensAttributes::NestedType> FairlensAttributes::NestedTypes() {
  static const auto kNested =
      Nested<MultiPropertyAttribute, DrawLineAttribute, DrawTitleAttribute, DrawSpaceAttribute, Array,
             DisplayFieldOnlyAttribute, OnInspectorChangeAttribute, HideFieldOnlyAttribute, ShowFieldIfAttribute,
             HideFieldIfAttribute, MakeFieldButtonAttribute, LayoutFoldOutBeginAttribute, LayoutFoldOutEndAttribute,
             LayoutHorizontalBeginAttribute, LayoutHorizontalEndAttribute, LayoutIndentBeginAttribute,
             LayoutIndentEndAttribute, LayoutVerticalSpaceAttribute>();
  return kNested;
}

void FairlensAttributes::DrawLineAttribute::SetDefaults() {
  color_ = Colors::GetForeGroundColorAccordingToVantorTheme();
  lineHeight_ = 1.0f;
}

FairlensAttributes::DrawLineAttribute::DrawLineAttribute() { SetDefaults(); }

FairlensAttributes::DrawLineAttribute::DrawLineAttribute(FairlensEnums::Color color) {
  // Must come before the next line, or it would put the theme colour back over the chosen one; the
  // line height stays 1.
  SetDefaults();
  color_ = Colors::ConvertToVantorEngineColor(color);
}

FairlensAttributes::DrawLineAttribute::DrawLineAttribute(float height) {
  SetDefaults();
  lineHeight_ = height;
}

FairlensAttributes::DrawLineAttribute::DrawLineAttribute(float height, FairlensEnums::Color color) {
  SetDefaults();
  lineHeight_ = height;
  color_ = Colors::ConvertToVantorEngineColor(color);
}

// The names are literals, so the views in the list stay valid after the annotation is gone; the
// numbers pass through ToValue, which widens float to double.
FairlensAttributes::PropertyList FairlensAttributes::DrawLineAttribute::Properties() const {
  return {{"color", color_}, {"lineHeight", ToValue(lineHeight_)}, {"verticalPadding", ToValue(verticalPadding)}};
}

// The three-argument constructor, which the others delegate to, then replaces the text, size and
// underline, so the theme colour and the bold style are the defaults that can last.
void FairlensAttributes::DrawTitleAttribute::SetDefaullts() {
  text_ = "Title";
  color_ = Colors::GetForeGroundColorAccordingToVantorTheme();
  fontStyle_ = FontStyle::Bold;
  titleSize_ = FairlensEnums::TitleSize::medium;
  underline_ = true;
}

FairlensAttributes::DrawTitleAttribute::DrawTitleAttribute(std::string text, FairlensEnums::TitleSize titleSize,
                                                           bool underline) {
  SetDefaullts();
  text_ = std::move(text);
  titleSize_ = titleSize;
  underline_ = underline;
}

// The delegated constructor finishes before this body runs, so the named colour replaces the
// theme's while the bold style stays.
FairlensAttributes::DrawTitleAttribute::DrawTitleAttribute(std::string text, FairlensEnums::Color textColor,
                                                           FairlensEnums::TitleSize titleSize, bool underline)
    : DrawTitleAttribute(std::move(text), titleSize, underline) {
  color_ = Colors::ConvertToVantorEngineColor(textColor);
}

// Replaces the bold style but leaves the colour to the theme.
FairlensAttributes::DrawTitleAttribute::DrawTitleAttribute(std::string text, FontStyle fontStyle,
                                                           FairlensEnums::TitleSize titleSize, bool underline)
    : DrawTitleAttribute(std::move(text), titleSize, underline) {
  fontStyle_ = fontStyle;
}

FairlensAttributes::DrawTitleAttribute::DrawTitleAttribute(std::string text, FairlensEnums::Color textColor,
                                                           FontStyle fontStyle, FairlensEnums::TitleSize titleSize,
                                                           bool underline)
    : DrawTitleAttribute(std::move(text), titleSize, underline) {
  color_ = Colors::ConvertToVantorEngineColor(textColor);
  fontStyle_ = fontStyle;
}

FairlensAttributes::PropertyList FairlensAttributes::DrawTitleAttribute::Properties() const {
  return {
      {"text", text_},           {"fontStyle", ToValue(fontStyle_)}, {"color", color_},
      {"underline", underline_}, {"titleSize", ToValue(titleSize_)}, {"verticalPadding", ToValue(verticalPadding)}};
}

FairlensAttributes::DisplayFieldOnlyAttribute::DisplayFieldOnlyAttribute()
    : color_(Colors::GetForeGroundColorAccordingToVantorTheme()) {}

FairlensAttributes::DisplayFieldOnlyAttribute::DisplayFieldOnlyAttribute(FairlensEnums::Color color)
    : color_(Colors::ConvertToVantorEngineColor(color)) {}

// On the dark skin this gives a grey of 150 with white text, on the light one a grey of 200 with
// black text.
void FairlensAttributes::MakeFieldButtonAttribute::SetDefaults() {
  buttonColor_ = Colors::GetBackgroundColorAccordingToVantorTheme();
  textColor_ = Colors::GetColorAccordingToVantorThemeForError();
}

FairlensAttributes::MakeFieldButtonAttribute::MakeFieldButtonAttribute(std::string displayName,
                                                                       std::string methodName)
    : methodName_(std::move(methodName)), displayName_(std::move(displayName)) {
  // Touches the colours only, so the two names moved in above are kept.
  SetDefaults();
}

FairlensAttributes::MakeFieldButtonAttribute::MakeFieldButtonAttribute(std::string displayName,
                                                                       std::string methodName,
                                                                       FairlensEnums::Color buttonColor)
    : MakeFieldButtonAttribute(std::move(displayName), std::move(methodName)) {
  buttonColor_ = Colors::ConvertToVantorEngineColor(buttonColor);
}

// Chains through the three-argument constructor, which chains through the two-argument one, so
// each step overwrites one more default colour.
FairlensAttributes::MakeFieldButtonAttribute::MakeFieldButtonAttribute(std::string displayName,
                                                                       std::string methodName,
                                                                       FairlensEnums::Color buttonColor,
                                                                       FairlensEnums::Color textColor)
    : MakeFieldButtonAttribute(std::move(displayName), std::move(methodName), buttonColor) {
  textColor_ = Colors::ConvertToVantorEngineColor(textColor);
}

FairlensAttributes::PropertyList FairlensAttributes::MakeFieldButtonAttribute::Properties() const {
  return {{"methodName", methodName_},
          {"displayName", displayName_},
          {"buttonColor", buttonColor_},
          {"textColor", textColor_},
          {"verticalPadding", ToValue(verticalPadding)}};
}

// For example, 0 or -3 becomes 1, 4 stays 4 and 25 becomes 10.
FairlensAttributes::LayoutIndentBeginAttribute::LayoutIndentBeginAttribute(int indentLevel)
    : indentLevel_(std::clamp(indentLevel, 1, 10)) {}

}  // namespace Quillmark::Kit::Fairlens
