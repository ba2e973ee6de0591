// The text inspector behind `tunelet --inspect`: a registered type's fields with their values in the scene, their
// annotations, and what the editor's inspector would draw of them.
#pragma once

#include <ostream>
#include <string>
#include <typeinfo>

#include "cli/runner.hpp"
#include "cli/script.hpp"

#include "kit/fairlens/reflection.hpp"
#include "platform/scene.hpp"

namespace Quillmark::Tunelet::Cli {

// The first component in scene order whose exact type is `type`, or nullptr.
Platform::Component* FindComponentOfType(const Platform::Scene& scene, const std::type_info& type);

// The first component on `object` of a registered type, or nullptr.
Platform::Component* FirstInspectable(const Platform::Object& object);

// JSON: {type, object, theme, fields [{name, type, value, annotations, shown}], draw [...]}. `component` is of
// `type`'s exact type, or nullptr when the scene has none (values are then null).
void WriteInspection(std::ostream& out, const Kit::Fairlens::TypeInfo& type, const Platform::Component* component);

// The registered types' full names, one a line.
void WriteTypeList(std::ostream& out);

// `--inspect TYPE`: builds the scene as a run does, runs `script` if given, then writes TYPE's inspection to
// `out`. An empty TYPE lists the registered types. An unknown TYPE: one line on `err` and kExitBadInput.
int RunInspection(const RunOptions& options, const Script* script, const std::string& typeName, std::ostream& out,
                  std::ostream& err);

}  // namespace Quillmark::Tunelet::Cli
