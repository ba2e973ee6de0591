// A small JSON reader for the tests: turns what the program wrote back into values, so the tests check
// meaning rather than spacing. Throws std::runtime_error, naming the offset, at anything that is not JSON.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quillmark::Tunelet::TestSupport {

struct Json {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<Json> items;                            // Array
  std::vector<std::pair<std::string, Json>> members;  // Object, in written order

  static Json Parse(std::string_view text);

  bool IsNull() const { return type == Type::Null; }
  bool Has(std::string_view key) const;
  // Member or item; throws when it is missing or this is the wrong type.
  const Json& operator[](std::string_view key) const;
  const Json& operator[](size_t index) const;
  size_t size() const { return type == Type::Object ? members.size() : items.size(); }
};

}  // namespace Quillmark::Tunelet::TestSupport
