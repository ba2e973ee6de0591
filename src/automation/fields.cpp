/*
 * Maps field names used by scripts to the panels' live state. One table holds each field's name,
 * type, permitted values and reader, and checking, reading and listing all go through it.
 * CheckField brings a script's value into the spelling ReadField returns, so the two can be
 * compared as plain strings. The name lists and the table are built on first use and then kept for
 * the rest of the program.
 */
#include "automation/fields.hpp"

#include <charconv>
#include <cstdint>
#include <functional>
#include <iterator>

#include "ui/top_panel.hpp"
#include "ui/instruments_panel.hpp"
#include "ui/panel_songs.hpp"

namespace Quillmark::Tunelet::Automation {

namespace {

using UI::InstrumentsPanel;
using UI::PanelSongs;
using UI::TopPanel;

// The names come from the components' own name functions, so a renamed value cannot drift from the scripts.
template <class E, E Last, const char* (*Name)(E)>
std::vector<std::string> EnumNames() {
  // Counts from 0 to Last, so the enum's values must run without gaps from 0. A value added after
  // Last is left out until the caller names it as Last.
  std::vector<std::string> names;
  for (int i = 0; i <= static_cast<int>(Last); ++i) names.emplace_back(Name(static_cast<E>(i)));
  return names;
}

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  // The separator goes in front of every name but the first: "a" and "b" give "a, b".
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// A value without a name is returned as its number, so a failed comparison can still show what was
// there.
std::string IndexName(const std::vector<std::string>& names, int i) {
  return i >= 0 && i < static_cast<int>(names.size()) ? names[i] : std::to_string(i);
}

enum class Type { Enum, Int, Bool };

// `read` gets the scene references at each call and keeps none, so it sees the current panel or
// finds it gone.
struct Field {
  std::string name;
  Type type;
  const std::vector<std::string>* values;  // Enum only
  std::function<std::optional<std::string>(const SceneRefs&)> read;
};

// The row order is the order FieldNames returns. The rows point at the name lists, which works
// because those are static and outlive every use.
const std::vector<Field>& Fields() {
  static const std::vector<Field> fields = {
      {"gameMode", Type::Enum, &GameModeNames(),
       [](const SceneRefs& r) -> std::optional<std::string> {
         if (!r.topPanel) return std::nullopt;
         return IndexName(GameModeNames(), static_cast<int>(r.topPanel->gameMode));
       }},
      {"instrumentSelected", Type::Enum, &InstrumentNames(),
       [](const SceneRefs& r) -> std::optional<std::string> {
         if (!r.instrumentsPanel) return std::nullopt;
         return IndexName(InstrumentNames(), static_cast<int>(r.instrumentsPanel->instrumentSelected));
       }},
      {"songPlayStatus", Type::Enum, &SongPlayStatusNames(),
       [](const SceneRefs& r) -> std::optional<std::string> {
         if (!r.panelSongs) return std::nullopt;
         return IndexName(SongPlayStatusNames(), static_cast<int>(r.panelSongs->songPlayStatus));
       }},
      {"SongPlayptr", Type::Int, nullptr,
       [](const SceneRefs& r) -> std::optional<std::string> {
         if (!r.panelSongs) return std::nullopt;
         return std::to_string(r.panelSongs->SongPlayptr);
       }},
      {"stepthru", Type::Bool, nullptr,
       [](const SceneRefs& r) -> std::optional<std::string> {
         if (!r.panelSongs) return std::nullopt;
         return std::string(r.panelSongs->stepthru ? "true" : "false");
       }},
  };
  return fields;
}

const Field* FindField(std::string_view name) {
  for (const Field& f : Fields())
    if (f.name == name) return &f;
  return nullptr;
}

}  // namespace

const std::vector<std::string>& GameModeNames() {
  static const auto names = EnumNames<TopPanel::GameMode, TopPanel::GameMode::Random, UI::GameModeName>();
  return names;
}

const std::vector<std::string>& InstrumentNames() {
  static const std::vector<std::string> names = [] {
    // Rows are placed by their instrument's value, not by their position, so they may stand in any
    // order. The values must stay below the number of rows, or at() throws.
    std::vector<std::string> out(std::size(InstrumentsPanel::kRows));
    for (const InstrumentsPanel::Row& row : InstrumentsPanel::kRows)
      out.at(static_cast<size_t>(row.instrument)) = row.name;
    return out;
  }();
  return names;
}

const std::vector<std::string>& SongPlayStatusNames() {
  static const auto names =
      EnumNames<PanelSongs::SongPlayStatus, PanelSongs::SongPlayStatus::playing, UI::SongPlayStatusName>();
  return names;
}

const std::vector<std::string>& FieldNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const Field& f : Fields()) out.push_back(f.name);
    return out;
  }();
  return names;
}

// Writes only the output that belongs to the result: `canonical` on Ok, `allowed` on BadValue,
// neither for an unknown field.
FieldCheck CheckField(std::string_view field, std::string_view value, std::string* canonical,
                      std::string* allowed) {
  const Field* f = FindField(field);
  if (!f) return FieldCheck::UnknownField;
  switch (f->type) {
    case Type::Enum:
      for (const auto& v : *f->values)
        if (v == value) {
          *canonical = v;
          return FieldCheck::Ok;
        }
      *allowed = Join(*f->values);
      return FieldCheck::BadValue;
    case Type::Int: {
      int32_t n = 0;
      const char* end = value.data() + value.size();
      const auto r = std::from_chars(value.data(), end, n);
      // The whole text must be one number that fits 32 bits: "12x" stops before the end, "+5" does
      // not parse and 3000000000 is out of range.
      if (value.empty() || r.ec != std::errc() || r.ptr != end) {
        *allowed = "an integer";
        return FieldCheck::BadValue;
      }
      *canonical = std::to_string(n);
      return FieldCheck::Ok;
    }
    case Type::Bool:
      if (value == "true" || value == "false") {
        *canonical = std::string(value);
        return FieldCheck::Ok;
      }
      *allowed = "true, false";
      return FieldCheck::BadValue;
  }
  return FieldCheck::UnknownField;
}

// An unknown field and a missing panel both give nullopt; CheckField is what tells them apart.
std::optional<std::string> ReadField(const SceneRefs& refs, std::string_view field) {
  const Field* f = FindField(field);
  return f ? f->read(refs) : std::nullopt;
}

}  // namespace Quillmark::Tunelet::Automation
