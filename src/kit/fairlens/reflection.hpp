// The kit's reflection layer: what the inspector annotations need of a run-time that C++ does not have. A type
// registers its fields (in declaration order, each with a getter and its annotation records) and its callable
// methods by name, beside its definition:
//
//   class Foo : public Platform::Component { ... static void Reflect(Fairlens::TypeBuilder<Foo>& t); };
//   const Fairlens::Registration<Foo> kFooReflection;   // in foo.cpp; a non-public Reflect befriends it
//
// Nothing is built until the registry is first asked; every annotation list is then built once per editor skin,
// as annotations take their theme colours when they are made.
//
// The host pieces the annotations stand on live here too (the colour, the font style, the annotation bases, the
// "hide in inspector" marker and the text area): there is no editor in this program to provide them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace Quillmark::Kit::Fairlens {

// A colour: RGBA, each channel 0 to 1.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
  static constexpr Rgba FromBytes(int r, int g, int b, int a) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            static_cast<float>(a) / 255.0f};
  }
  bool operator==(const Rgba&) const = default;
};

// The host's font style of a title.
enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

// The names of an enumeration's values by value, for showing them; specialise with `static constexpr
// std::string_view kNames[]`.
template <class E>
struct EnumNames;

// A value of an enumeration: its type, its number and, when the enumeration has names, their table.
struct EnumValue {
  const std::type_info* type = nullptr;
  int64_t value = 0;
  std::span<const std::string_view> names;
  std::string_view Name() const {
    return value >= 0 && static_cast<size_t>(value) < names.size() ? names[static_cast<size_t>(value)] : "";
  }
  bool operator==(const EnumValue& o) const { return *type == *o.type && value == o.value; }
};

// A field's value or an annotation's property: none, bool, integer, number, text, enumeration value or colour.
using Value = std::variant<std::monostate, bool, int64_t, double, std::string, EnumValue, Rgba>;

template <class M>
Value ToValue(const M& v) {
  if constexpr (std::is_same_v<M, bool>) {
    return v;
  } else if constexpr (std::is_enum_v<M>) {
    EnumValue e{&typeid(M), static_cast<int64_t>(v), {}};
    if constexpr (requires { EnumNames<M>::kNames; }) e.names = EnumNames<M>::kNames;
    return e;
  } else if constexpr (std::is_integral_v<M>) {
    return static_cast<int64_t>(v);
  } else if constexpr (std::is_floating_point_v<M>) {
    return static_cast<double>(v);
  } else if constexpr (std::is_convertible_v<const M&, std::string_view>) {
    return std::string(std::string_view(v));
  } else if constexpr (std::is_same_v<M, Rgba>) {
    return v;
  } else if constexpr (requires { v.get(); }) {
    // A reference to a component shows as its object's name.
    if (const auto* target = v.get()) return target->GetObject().name();
    return std::monostate{};
  } else {
    static_assert(!sizeof(M), "no value form for this field type");
  }
}

// "Quillmark.Tunelet.UI.PanelInfo": a type's full name with its namespaces, dotted.
std::string FullTypeName(const std::type_info& type);
// The last part of the full name: "PanelInfo".
std::string ShortTypeName(const std::type_info& type);

// Whether one field may carry the same annotation more than once, and whether a derived type's field keeps it.
struct AttributeUsage {
  bool repeatable = false;
  bool inherited = true;
};

// The host's plain annotation, read by the inspector. Its exact run-time type is typeid(record).
class Attribute {
 public:
  static constexpr AttributeUsage kUsage{};
  virtual ~Attribute() = default;
  virtual AttributeUsage Usage() const { return kUsage; }
  // The record's properties by name, for showing them.
  virtual std::vector<std::pair<std::string_view, Value>> Properties() const { return {}; }
};

// The host's field annotation that the inspector hands to a field drawer.
class DrawerAttribute : public Attribute {};

// Declares an annotation class's usage, read both when it is attached (at compile time) and from a record.
#define FAIRLENS_USAGE(repeatable, inherited)                                                \
  static constexpr ::Quillmark::Kit::Fairlens::AttributeUsage kUsage{repeatable, inherited}; \
  ::Quillmark::Kit::Fairlens::AttributeUsage Usage() const override { return kUsage; }

// The host's marker that keeps a field out of the inspector.
class HideInInspector : public Attribute {
 public:
  FAIRLENS_USAGE(false, true)
};

// The host's multi-line text box for a text field.
class TextAreaAttribute : public DrawerAttribute {
 public:
  explicit TextAreaAttribute(int lines) : lines_(lines) {}
  int lines() const { return lines_; }
  FAIRLENS_USAGE(false, true)
  std::vector<std::pair<std::string_view, Value>> Properties() const override { return {{"lines", lines_}}; }

 private:
  int lines_;
};

using AttributeRecord = std::shared_ptr<const Attribute>;
using AttributeList = std::vector<AttributeRecord>;

struct FieldInfo {
  std::string_view name;
  std::string typeName;  // "bool", "int", "float", "text", or a type's full name
  bool classWide = false;
  bool isPublic = true;
  // The field's current value in an object of the registered type (ignored for a class-wide field).
  std::function<Value(const void* object)> get;
  AttributeList annotations;
};

struct MethodInfo {
  std::string_view name;
  std::function<void(void* object)> call;  // an instance method; a class-wide one ignores the object
};

struct TypeInfo {
  const std::type_info* type = nullptr;
  std::string fullName;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;

  const FieldInfo* FindField(std::string_view name) const {
    for (const FieldInfo& f : fields)
      if (f.name == name) return &f;
    return nullptr;
  }
  const MethodInfo* FindMethod(std::string_view name) const {
    for (const MethodInfo& m : methods)
      if (m.name == name) return &m;
    return nullptr;
  }
};

namespace Detail {

template <class M>
std::string FieldTypeName() {
  if constexpr (std::is_same_v<M, bool>)
    return "bool";
  else if constexpr (std::is_enum_v<M>)
    return FullTypeName(typeid(M));
  else if constexpr (std::is_integral_v<M>)
    return "int";
  else if constexpr (std::is_floating_point_v<M>)
    return "float";
  else if constexpr (std::is_same_v<M, std::string>)
    return "text";
  else if constexpr (requires(const M& m) { m.get(); })
    return FullTypeName(typeid(std::remove_cvref_t<decltype(*std::declval<const M&>().get())>));
  else
    return FullTypeName(typeid(M));
}

template <class X, class... A>
constexpr int CountOf() {
  return (0 + ... + (std::is_same_v<X, std::remove_cvref_t<A>> ? 1 : 0));
}

// True when no annotation that may be attached once is attached more often.
template <class... A>
constexpr bool EachSingleOnce() {
  return ((std::remove_cvref_t<A>::kUsage.repeatable || CountOf<std::remove_cvref_t<A>, A...>() == 1) && ...);
}

// Fails with "Type.field: Name attached twice (it is not repeatable)" for a list that breaks the usage.
void CheckUsage(const TypeInfo& type, std::string_view field, const AttributeList& annotations);

template <class... A>
AttributeList Records(A&&... annotations) {
  AttributeList list;
  list.reserve(sizeof...(A));
  (list.push_back(std::make_shared<const std::remove_cvref_t<A>>(std::forward<A>(annotations))), ...);
  return list;
}

}  // namespace Detail

class Registry;

// What a type's Reflect is given: one call a field, in declaration order, then its methods.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  // A field with its annotations, in the order they apply. An annotation that is not repeatable cannot be given
  // twice.
  template <class M, class... A>
  TypeBuilder& Field(std::string_view name, M T::*member, A&&... annotations) {
    static_assert(Detail::EachSingleOnce<A...>(), "an annotation that is not repeatable is attached twice");
    return Add(name, member, true, Detail::Records(std::forward<A>(annotations)...));
  }
  template <class M, class... A>
  TypeBuilder& PrivateField(std::string_view name, M T::*member, A&&... annotations) {
    static_assert(Detail::EachSingleOnce<A...>(), "an annotation that is not repeatable is attached twice");
    return Add(name, member, false, Detail::Records(std::forward<A>(annotations)...));
  }
  // A class-wide field.
  template <class M, class... A>
  TypeBuilder& ClassField(std::string_view name, M* field, bool isPublic, A&&... annotations) {
    static_assert(Detail::EachSingleOnce<A...>(), "an annotation that is not repeatable is attached twice");
    FieldInfo f{name,
                Detail::FieldTypeName<M>(),
                true,
                isPublic,
                [field](const void*) { return ToValue(*field); },
                Detail::Records(std::forward<A>(annotations)...)};
    return Push(std::move(f));
  }
  // A field whose records are made at run time: their usage is checked here, at registration.
  template <class M>
  TypeBuilder& FieldWithRecords(std::string_view name, M T::*member, AttributeList annotations) {
    return Add(name, member, true, std::move(annotations));
  }

  // The fields and methods of a base type first: a field keeps only the annotations that are inherited.
  template <class B>
  TypeBuilder& Base();

  // Methods called by name with no arguments; any result is dropped.
  template <class R>
  TypeBuilder& Method(std::string_view name, R (T::*method)()) {
    info_.methods.push_back({name, [method](void* object) { (static_cast<T*>(object)->*method)(); }});
    return *this;
  }
  template <class R>
  TypeBuilder& Method(std::string_view name, R (*method)()) {
    info_.methods.push_back({name, [method](void*) { method(); }});
    return *this;
  }

 private:
  template <class M>
  TypeBuilder& Add(std::string_view name, M T::*member, bool isPublic, AttributeList annotations) {
    FieldInfo f{name,
                Detail::FieldTypeName<M>(),
                false,
                isPublic,
                [member](const void* object) { return ToValue(static_cast<const T*>(object)->*member); },
                std::move(annotations)};
    return Push(std::move(f));
  }
  TypeBuilder& Push(FieldInfo f) {
    Detail::CheckUsage(info_, f.name, f.annotations);
    info_.fields.push_back(std::move(f));
    return *this;
  }

  TypeInfo& info_;
};

// One registered type: a node linked in at start-up (nothing else happens then), its description built on the
// first ask.
class RegistrationNode {
 public:
  RegistrationNode(const RegistrationNode&) = delete;
  RegistrationNode& operator=(const RegistrationNode&) = delete;

 protected:
  using Build = void (*)(TypeInfo&);
  RegistrationNode(const std::type_info& type, Build build) noexcept;

 private:
  friend class Registry;
  const std::type_info* type_;
  Build build_;
  RegistrationNode* next_ = nullptr;
  std::unique_ptr<TypeInfo> built_[2];  // by editor skin: light, dark
};

template <class T>
class Registration : public RegistrationNode {
 public:
  Registration() noexcept : RegistrationNode(typeid(T), &BuildType) {}

 private:
  static void BuildType(TypeInfo& info) {
    TypeBuilder<T> builder(info);
    T::Reflect(builder);
  }
};

class Registry {
 public:
  Registry() = delete;
  // The registered type whose exact run-time type is `type`, or nullptr.
  static const TypeInfo* Find(const std::type_info& type);
  // By full name ("PlatformHelper", "Quillmark.Tunelet.UI.PanelInfo"), or nullptr.
  static const TypeInfo* Find(std::string_view fullName);
  // Every registered type, by full name.
  static std::vector<const TypeInfo*> Types();

  template <class T>
  static const TypeInfo* Of() {
    return Find(typeid(T));
  }

 private:
  friend class RegistrationNode;
  static const TypeInfo& Built(RegistrationNode& node);
  static constinit inline RegistrationNode* head_ = nullptr;
};

template <class T>
template <class B>
TypeBuilder<T>& TypeBuilder<T>::Base() {
  static_assert(std::is_base_of_v<B, T>);
  const TypeInfo* base = Registry::Of<B>();
  if (!base) return *this;
  for (const FieldInfo& f : base->fields) {
    FieldInfo kept = f;
    kept.get = [get = f.get](const void* object) {
      return get(static_cast<const B*>(static_cast<const T*>(object)));
    };
    kept.annotations.clear();
    for (const AttributeRecord& a : f.annotations)
      if (a->Usage().inherited) kept.annotations.push_back(a);
    info_.fields.push_back(std::move(kept));
  }
  for (const MethodInfo& m : base->methods)
    info_.methods.push_back(
        {m.name, [call = m.call](void* object) { call(static_cast<B*>(static_cast<T*>(object))); }});
  return *this;
}

}  // namespace Quillmark::Kit::Fairlens
