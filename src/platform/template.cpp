/*
 * Creates an object and runs build_ with buildDepth_ raised, lowering it again before
 * RunCreationSteps is called.
 */
#include "platform/template.hpp"

#include "platform/scene.hpp"

namespace Quillmark::Platform {

Object& Template::CreateFrom(Scene& scene, Object* parent) const {
  ++scene.buildDepth_;
  Object& o = scene.CreateObject(name_, parent);
  if (build_) build_(o);
  --scene.buildDepth_;
  scene.RunCreationSteps();
  return o;
}

}  // namespace Quillmark::Platform
