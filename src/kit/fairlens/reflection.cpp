/*
 * Turns registered types into descriptions on demand and finds them again. Registration only links
 * a node into a list; the first Find or Types call that needs a node under the current skin runs
 * its build function, and Built keeps the result for later calls. While that function runs,
 * TypeBuilder calls CheckUsage on the annotations of the fields it adds.
 */
#include "kit/fairlens/reflection.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "kit/fairlens/fairlens.hpp"

namespace Quillmark::Kit::Fairlens {

std::string FullTypeName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  // The demangled buffer comes from malloc; if demangling failed it is null, which free accepts.
  std::free(demangled);
  // Turns "a::b::C" into "a.b.C".
  for (size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at + 1)) name.replace(at, 2, ".");
  return name;
}

std::string ShortTypeName(const std::type_info& type) {
  std::string name = FullTypeName(type);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

void Detail::CheckUsage(const TypeInfo& type, std::string_view field, const AttributeList& annotations) {
  for (size_t i = 0; i < annotations.size(); ++i) {
    const Attribute& a = *annotations[i];
    if (a.Usage().repeatable) continue;
    // Looking only ahead is enough: two records of one type share the same usage, so each pair
    // needs one visit.
    for (size_t j = i + 1; j < annotations.size(); ++j) {
      const Attribute& other = *annotations[j];  // named: a call inside typeid draws clang's warning
      if (typeid(other) == typeid(a))
        throw std::logic_error(type.fullName + "." + std::string(field) + ": " + ShortTypeName(typeid(a)) +
                               " attached twice (it is not repeatable)");
    }
  }
}

RegistrationNode::RegistrationNode(const std::type_info& type, Build build) noexcept : type_(&type), build_(build) {
  // Pushes at the front without allocating. The head is constant-initialised, so it is ready
  // whatever order static objects are constructed in.
  next_ = Registry::head_;
  Registry::head_ = this;
}

const TypeInfo& Registry::Built(RegistrationNode& node) {
  // Annotations take their theme colours when made, so each skin has its own lists.
  std::unique_ptr<TypeInfo>& slot = node.built_[Core::Fairlens::Globals::isProSkin ? 1 : 0];
  if (!slot) {
    auto info = std::make_unique<TypeInfo>();
    info->type = node.type_;
    info->fullName = FullTypeName(*node.type_);
    node.build_(*info);  // a broken list throws and leaves nothing built
    slot = std::move(info);
  }
  return *slot;
}

const TypeInfo* Registry::Find(const std::type_info& type) {
  for (RegistrationNode* n = head_; n; n = n->next_)
    if (*n->type_ == type) return &Built(*n);
  return nullptr;
}

// Demangles the name of node after node until one matches, so the lookup by type_info is the
// cheaper one.
const TypeInfo* Registry::Find(std::string_view fullName) {
  for (RegistrationNode* n = head_; n; n = n->next_)
    if (FullTypeName(*n->type_) == fullName) return &Built(*n);
  return nullptr;
}

std::vector<const TypeInfo*> Registry::Types() {
  std::vector<const TypeInfo*> types;
  for (RegistrationNode* n = head_; n; n = n->next_) types.push_back(&Built(*n));
  // The list follows the order of static construction, which can vary between source files, so
  // sorting gives a steady result.
  std::sort(types.begin(), types.end(),
            [](const TypeInfo* a, const TypeInfo* b) { return a->fullName < b->fullName; });
  return types;
}

}  // namespace Quillmark::Kit::Fairlens
