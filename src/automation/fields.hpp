// The app state `expect FIELD VALUE` compares, written the way scripts write it: enum values by their names,
// integers in decimal, booleans true/false.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scene/tunelet_scene.hpp"

namespace Quillmark::Tunelet::Automation {

// Every field name, in the order the help lists them.
const std::vector<std::string>& FieldNames();

enum class FieldCheck { Ok, UnknownField, BadValue };
// Checks a value written in a script. Ok: `canonical` gets the value as ReadField spells it ("007" -> "7").
// BadValue: `allowed` gets what the field takes, for the message.
FieldCheck CheckField(std::string_view field, std::string_view value, std::string* canonical, std::string* allowed);

// The field's value now, or nullopt when the component that holds it is gone.
std::optional<std::string> ReadField(const SceneRefs& refs, std::string_view field);

// The enum value names the fields use, index = enum value.
const std::vector<std::string>& GameModeNames();
const std::vector<std::string>& InstrumentNames();
const std::vector<std::string>& SongPlayStatusNames();

}  // namespace Quillmark::Tunelet::Automation
