// Templates: recipes for objects made while the scene runs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace Quillmark::Platform {

class Object;
class Scene;

// A recipe for an object: what a voice or a pop-up is made from. Held by reference (shared_ptr) or registered in
// the resource store under a path.
class Template {
 public:
  using Build = std::function<void(Object&)>;
  Template(std::string name, Build build) : name_(std::move(name)), build_(std::move(build)) {}
  const std::string& name() const { return name_; }
  // Creates the object under `parent` (last child), builds it, then runs the creation steps of its components.
  Object& CreateFrom(Scene& scene, Object* parent) const;

 private:
  std::string name_;
  Build build_;
};
using TemplateRef = std::shared_ptr<const Template>;

}  // namespace Quillmark::Platform
