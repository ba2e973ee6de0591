/*
 * Writes a registered type as JSON: its fields with their values and annotations, then the ordered
 * steps an inspector would take to draw them. RunInspection is the entry point: it lists the types
 * when no name is given, otherwise resolves the name, runs the script if there is one, and looks
 * for a component of that type in the runner's scene. WriteInspection then goes over the type's
 * fields twice, for the "fields" array and for the "draw" array. Both passes ask HiddenBy with the
 * same object, so a field's "shown" flag agrees with its drawing. Without a component the type is
 * still described, with null for instance values.
 */
#include "cli/inspect.hpp"

#include <string>
#include <variant>

#include "automation/json.hpp"
#include "cli/runner.hpp"
#include "kit/fairlens/fairlens.hpp"
#include "kit/fairlens/fairlens_attributes.hpp"

namespace Quillmark::Tunelet::Cli {

using Automation::JsonWriter;

namespace {

namespace Fl = Kit::Fairlens;
using A = Fl::FairlensAttributes;
using Fl::Core::Fairlens;

// Picks the JSON form from the alternative the value holds at run time; an empty value becomes
// null.
void WriteValue(JsonWriter& json, const Fl::Value& value) {
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          json.Null();
        } else if constexpr (std::is_same_v<V, bool>) {
          json.Bool(v);
        } else if constexpr (std::is_same_v<V, int64_t>) {
          json.Int(v);
        } else if constexpr (std::is_same_v<V, double>) {
          json.Number(v);
        } else if constexpr (std::is_same_v<V, std::string>) {
          json.String(v);
        } else if constexpr (std::is_same_v<V, Fl::EnumValue>) {
          // An enum value without a name falls back to its number, so it isn't lost as an empty
          // string.
          if (v.Name().empty())
            json.Int(v.value);
          else
            json.String(v.Name());
        } else {
          // Takes whatever alternative is not tested above, as [r, g, b, a]. A new alternative
          // without those four members fails to compile here until it gets its own branch.
          json.BeginArray().Number(v.r).Number(v.g).Number(v.b).Number(v.a).EndArray();
        }
      },
      value);
}

// The record as {"type": short name, property: value, ...}.
void WriteAnnotation(JsonWriter& json, const Fl::Attribute& a) {
  json.BeginObject().Key("type").String(Fl::ShortTypeName(typeid(a)));
  for (const auto& [name, value] : a.Properties()) {
    json.Key(name);
    WriteValue(json, value);
  }
  json.EndObject();
}

// The downcast holds because the lookup is by typeid(T). Callers test for null, which means the
// field has no such annotation.
template <class T>
const T* Find(const Fl::AttributeList& list) {
  return static_cast<const T*>(Fairlens::Attributes::ReturnAttributeFromAttributes(list, typeid(T)));
}

// Exact type match: an annotation class derived from T does not count. The static_casts in
// WriteDrawn rely on this test having passed.
template <class T>
bool Is(const Fl::Attribute& a) {
  return typeid(a) == typeid(T);
}

// What keeps the field from being drawn given the current values: the annotation's name, or empty.
std::string HiddenBy(const Fl::TypeInfo& type, const Fl::FieldInfo& field, const void* object) {
  // The first reason found wins, so a private field that also has HideInInspector reports "not
  // public". WriteDrawn compares against this exact text.
  if (!field.isPublic || field.classWide) return "not public";
  if (Fairlens::Attributes::DoAttributesContainUsingHideInInspector(field.annotations)) return "HideInInspector";
  // An unknown name, a class-wide field or a missing object gives the empty value, not an error.
  const auto current = [&](const std::string& name) -> Fl::Value {
    const Fl::FieldInfo* other = type.FindField(name);
    return other && object && !other->classWide ? other->get(object) : Fl::Value{};
  };
  // With no object the current value is empty. A field to be shown if a bool is true is then
  // hidden, while one to be hidden if that bool is true stays visible.
  if (const auto* show = Find<A::ShowFieldIfAttribute>(field.annotations))
    if (!(current(show->variableName()) == show->value())) return "ShowFieldIfAttribute";
  if (const auto* hide = Find<A::HideFieldIfAttribute>(field.annotations))
    if (current(hide->variableName()) == hide->value()) return "HideFieldIfAttribute";
  return {};
}

void WriteColour(JsonWriter& json, std::string_view key, const Fl::Rgba& c) {
  json.Key(key);
  WriteValue(json, c);
}

// One field's part of the drawing. Group ends close before the field and group begins open before it, whatever
// their place in the list; a hidden field still opens and closes its groups.
void WriteDrawn(JsonWriter& json, const Fl::TypeInfo& type, const Fl::FieldInfo& field, const void* object) {
  const Fl::AttributeList& list = field.annotations;
  // Ends get a pass of their own, so a field listed as [horizontal begin, fold-out end] writes
  // "foldOutEnd" and then "horizontal".
  for (const Fl::AttributeRecord& r : list) {
    if (Is<A::LayoutFoldOutEndAttribute>(*r)) json.BeginObject().Key("draw").String("foldOutEnd").EndObject();
    if (Is<A::LayoutHorizontalEndAttribute>(*r)) json.BeginObject().Key("draw").String("horizontalEnd").EndObject();
    if (Is<A::LayoutIndentEndAttribute>(*r)) json.BeginObject().Key("draw").String("indentEnd").EndObject();
  }
  for (const Fl::AttributeRecord& r : list) {
    if (Is<A::LayoutFoldOutBeginAttribute>(*r))
      json.BeginObject()
          .Key("draw")
          .String("foldOut")
          .Key("text")
          .String(static_cast<const A::LayoutFoldOutBeginAttribute&>(*r).displayName())
          .EndObject();
    if (Is<A::LayoutHorizontalBeginAttribute>(*r)) json.BeginObject().Key("draw").String("horizontal").EndObject();
    if (Is<A::LayoutIndentBeginAttribute>(*r))
      json.BeginObject()
          .Key("draw")
          .String("indent")
          .Key("level")
          .Int(static_cast<const A::LayoutIndentBeginAttribute&>(*r).indentLevel())
          .EndObject();
    // Written in this pass, so vertical space appears even for a hidden field, unlike the
    // DrawSpaceAttribute handled after the hidden check.
    if (Is<A::LayoutVerticalSpaceAttribute>(*r))
      json.BeginObject()
          .Key("draw")
          .String("verticalSpace")
          .Key("height")
          .Number(static_cast<const A::LayoutVerticalSpaceAttribute&>(*r).height())
          .EndObject();
  }
  // Must come after the group passes: returning earlier would leave begins and ends unpaired. A
  // non-public field leaves no entry here, while other hidden fields leave one naming the
  // annotation responsible.
  if (const std::string by = HiddenBy(type, field, object); !by.empty()) {
    if (by != "not public")
      json.BeginObject()
          .Key("draw")
          .String("hidden")
          .Key("field")
          .String(field.name)
          .Key("by")
          .String(by)
          .EndObject();
    return;
  }
  // Decorations go before the field itself, in the order the annotations are listed.
  for (const Fl::AttributeRecord& r : list) {
    if (Is<A::DrawTitleAttribute>(*r)) {
      const auto& t = static_cast<const A::DrawTitleAttribute&>(*r);
      json.BeginObject().Key("draw").String("title").Key("text").String(t.text());
      WriteColour(json, "color", t.color());
      json.Key("fontStyle");
      WriteValue(json, Fl::ToValue(t.fontStyle()));
      json.Key("size");
      WriteValue(json, Fl::ToValue(t.titleSize()));
      json.Key("underline").Bool(t.underline()).EndObject();
    } else if (Is<A::DrawLineAttribute>(*r)) {
      const auto& l = static_cast<const A::DrawLineAttribute&>(*r);
      json.BeginObject().Key("draw").String("line");
      WriteColour(json, "color", l.color());
      json.Key("height").Number(l.lineHeight()).EndObject();
    } else if (Is<A::DrawSpaceAttribute>(*r)) {
      json.BeginObject()
          .Key("draw")
          .String("space")
          .Key("height")
          .Number(static_cast<const A::DrawSpaceAttribute&>(*r).height)
          .EndObject();
    }
  }
  // The entry is written even under HideFieldOnlyAttribute, which just leaves out its "value" key.
  // Class-wide fields never get this far, since HiddenBy counts them as not public.
  json.BeginObject().Key("draw").String("field").Key("field").String(field.name);
  if (!Find<A::HideFieldOnlyAttribute>(list)) {
    json.Key("value");
    WriteValue(json, object ? field.get(object) : Fl::Value{});
  }
  if (const auto* d = Find<A::DisplayFieldOnlyAttribute>(list)) {
    json.Key("readOnly").Bool(true);
    WriteColour(json, "color", d->color());
  }
  if (const auto* t = Find<Fl::TextAreaAttribute>(list)) json.Key("lines").Int(t->lines());
  if (const auto* c = Find<A::OnInspectorChangeAttribute>(list)) json.Key("onChange").String(c->methodName());
  json.EndObject();
  // The button is a separate entry after the field's, so the field's object has to be closed
  // first.
  if (const auto* b = Find<A::MakeFieldButtonAttribute>(list)) {
    json.BeginObject().Key("draw").String("button").Key("text").String(b->displayName());
    json.Key("calls").String(b->methodName());
    WriteColour(json, "buttonColor", b->buttonColor());
    WriteColour(json, "textColor", b->textColor());
    json.EndObject();
  }
}

}  // namespace

// Matches the exact dynamic type, not derived ones, and returns null if there is none. The pointer
// is borrowed from the scene's object.
Platform::Component* FindComponentOfType(const Platform::Scene& scene, const std::type_info& type) {
  Platform::Component* found = nullptr;
  scene.ForEachObject([&](Platform::Object& o, int) {
    for (const auto& c : o.components()) {
      // typeid of a named reference: of `*c` it would be a call inside typeid, which clang warns of.
      const Platform::Component& component = *c;
      // The walk is not stopped at a match, so the test on `found` is what keeps the first one.
      if (!found && typeid(component) == type) found = c.get();
    }
  });
  return found;
}

// Takes the first component, in the object's own order, whose dynamic type is registered, or null.
Platform::Component* FirstInspectable(const Platform::Object& object) {
  for (const auto& c : object.components()) {
    const Platform::Component& component = *c;
    if (Fl::Registry::Find(typeid(component))) return c.get();
  }
  return nullptr;
}

// The component's dynamic type must be `type`, because the field getters receive an untyped
// address. The dynamic_cast to void yields the start of the complete object, which can differ from
// the address of its Component base.
void WriteInspection(std::ostream& out, const Fl::TypeInfo& type, const Platform::Component* component) {
  const void* object = component ? dynamic_cast<const void*>(component) : nullptr;
  JsonWriter json(out, 2);
  json.BeginObject().Key("type").String(type.fullName).Key("object");
  if (component)
    json.String(component->GetObject().name());
  else
    json.Null();
  json.Key("theme").String(Fairlens::Globals::isProSkin ? "dark" : "light");
  json.Key("fields").BeginArray();
  for (const Fl::FieldInfo& f : type.fields) {
    json.BeginObject().Key("name").String(f.name).Key("type").String(f.typeName);
    if (f.classWide) json.Key("classWide").Bool(true);
    if (!f.isPublic) json.Key("public").Bool(false);
    json.Key("value");
    // Class-wide fields are read even without an object; instance fields are then null.
    WriteValue(json, f.classWide || object ? f.get(object) : Fl::Value{});
    json.Key("annotations").BeginArray();
    for (const Fl::AttributeRecord& a : f.annotations) WriteAnnotation(json, *a);
    json.EndArray().Key("shown").Bool(HiddenBy(type, f, object).empty()).EndObject();
  }
  json.EndArray().Key("draw").BeginArray();
  for (const Fl::FieldInfo& f : type.fields) WriteDrawn(json, type, f, object);
  json.EndArray().EndObject();
  out << '\n';
}

void WriteTypeList(std::ostream& out) {
  for (const Fl::TypeInfo* t : Fl::Registry::Types()) out << t->fullName << '\n';
}

// The name is resolved before the runner is built, so a misspelled type ends with kExitBadInput
// without running the script.
int RunInspection(const RunOptions& options, const Script* script, const std::string& typeName, std::ostream& out,
                  std::ostream& err) {
  if (typeName.empty()) {
    WriteTypeList(out);
    return kExitOk;
  }
  const Fl::TypeInfo* type = Fl::Registry::Find(typeName);
  if (!type) {
    std::string known;
    // The separator goes before each name but the first: A and B give "A, B".
    for (const Fl::TypeInfo* t : Fl::Registry::Types()) known += (known.empty() ? "" : ", ") + t->fullName;
    err << "tunelet: --inspect: unknown type '" << typeName << "' (registered: " << known << ")\n";
    return kExitBadInput;
  }
  // Has to outlive WriteInspection, which reads a component from this runner's scene.
  Runner runner(options, out, err);
  // A script that fails returns its own exit code, and no inspection is written.
  if (script)
    if (const int code = runner.Run(*script); code != kExitOk) return code;
  WriteInspection(out, *type, FindComponentOfType(runner.headless().host().scene(), *type->type));
  return kExitOk;
}

}  // namespace Quillmark::Tunelet::Cli
