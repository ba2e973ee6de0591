/*
 * Answers what the inspector drawers ask: a colour for the current editor skin, whether a field
 * carries some annotation, and a call to a method known only by name. The theme colours follow
 * Globals::isProSkin at each call, so a caller that stores one keeps the skin of that moment. The
 * searches compare exact run-time types, and the calls go through the reflection registry.
 */
#include "kit/fairlens/fairlens.hpp"

#include <algorithm>

#include "kit/fairlens/fairlens_attributes.hpp"

namespace Quillmark::Kit::Fairlens::Core {

Rgba Fairlens::Colors::ConvertToVantorEngineColor(FairlensEnums::Color c) {
  using C = FairlensEnums::Color;
  switch (c) {
    case C::black: return {0, 0, 0, 1};
    case C::blue: return {0, 0, 1, 1};
    case C::cyan: return {0, 1, 1, 1};
    case C::green: return {0, 1, 0, 1};
    case C::grey: return {0.5f, 0.5f, 0.5f, 1};
    case C::magenta: return {1, 0, 1, 1};
    case C::red: return {1, 0, 0, 1};
    // Softer than pure yellow: the bytes come to about (1, 0.92, 0.016, 1).
    case C::yellow: return Rgba::FromBytes(255, 235, 4, 255);
    // White shares the final return with numbers outside the enumeration; having no default label
    // lets the compiler warn about an enumerator left out.
    case C::white: break;
  }
  return {1, 1, 1, 1};
}

Rgba Fairlens::Colors::GetBackgroundColorAccordingToVantorTheme() {
  return Globals::isProSkin ? Styles::proSkinBackGroundColor : Styles::notProSkinBackGroundColor;
}

Rgba Fairlens::Colors::GetForeGroundColorAccordingToVantorTheme() {
  return Globals::isProSkin ? Rgba::FromBytes(194, 194, 194, 255) : Rgba::FromBytes(56, 56, 56, 255);
}

Rgba Fairlens::Colors::GetColorAccordingToVantorThemeForError() {
  return Globals::isProSkin ? Rgba::FromBytes(255, 255, 255, 255) : Rgba::FromBytes(0, 0, 0, 255);
}

bool Fairlens::Attributes::DoAttributesContainFairlensAttrbiute(const AttributeList& fieldAttributes) {
  return std::any_of(fieldAttributes.begin(), fieldAttributes.end(),
                     [](const AttributeRecord& a) { return IsAttributeAPlainlensAttribute(*a); });
}

// True only for types listed by NestedTypes(), so HideInInspector and TextAreaAttribute give
// false.
bool Fairlens::Attributes::IsAttributeAPlainlensAttribute(const Attribute& attr) {
  for (const FairlensAttributes::NestedType& t : FairlensAttributes::NestedTypes())
    if (!t.isAbstract && *t.type == typeid(attr)) return true;
  return false;
}

const Attribute* Fairlens::Attributes::ReturnAttributeFromAttributes(const AttributeList& attributes,
                                                                     const std::type_info& type) {
  // Records must not be null, and the pointer handed back lives only as long as its shared record.
  for (const AttributeRecord& a : attributes) {
    // typeid of a named reference: of `*a` it would be a call inside typeid, which clang warns of.
    const Attribute& attribute = *a;
    if (typeid(attribute) == type) return a.get();
  }
  return nullptr;
}

bool Fairlens::Attributes::DoAttributesContainUsingHideInInspector(const AttributeList& fieldAttributes) {
  return DoAttributesContainThisAttributeType(fieldAttributes, typeid(HideInInspector));
}

bool Fairlens::Attributes::DoAttributesContainThisAttributeType(const AttributeList& attributes,
                                                                const std::type_info& typeOfAttribute) {
  return ReturnAttributeFromAttributes(attributes, typeOfAttribute) != nullptr;
}

void Fairlens::CallMethods::InvokeMethod(void* target, const std::type_info& type, std::string_view methodName) {
  const TypeInfo* info = Registry::Find(type);
  // An unregistered type and an unknown name both fall through to the log line. `target` must
  // really be of `type`, as the stored call casts it back unchecked.
  if (const MethodInfo* method = info ? info->FindMethod(methodName) : nullptr) {
    method->call(target);
    return;
  }
  *log << "Method '" << methodName << "' not found in " << (info ? info->fullName : FullTypeName(type)) << '\n';
}

}  // namespace Quillmark::Kit::Fairlens::Core
