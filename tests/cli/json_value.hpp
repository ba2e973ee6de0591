// A small JSON reader for the tests: turns what the program wrote back into values, so the tests check
// meaning rather than spacing. Throws std::runtime_error, naming the offset, at anything that is not JSON.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quillmark::Tunelet::TestSupport {

struct Json {
  struct Member;
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<Json> items;  // Array
  // Object, in written order. A member type of its own: a std::pair naming Json here, where Json is not yet
  // complete, is refused by clang with libstdc++.
  std::vector<Member> members;

  static Json Parse(std::string_view text);

  bool IsNull() const { return type == Type::Null; }
  bool Has(std::string_view key) const;
  // Member or item; throws when it is missing or this is the wrong type.
  const Json& operator[](std::string_view key) const;
  const Json& operator[](size_t index) const;
  size_t size() const;
};

struct Json::Member {
  std::string key;
  Json value;
};

inline size_t Json::size() const { return type == Type::Object ? members.size() : items.size(); }

}  // namespace Quillmark::Tunelet::TestSupport
