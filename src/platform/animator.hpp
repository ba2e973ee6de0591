// An animation controller model: boolean parameters, a playback speed and the state being played, by name.
// Backends that animate read it; panels only set it.
#pragma once

#include <map>
#include <string>

#include "platform/scene.hpp"

namespace Quillmark::Platform {

class Animator : public Component {
 public:
  void SetFlag(const std::string& name, bool value) { bools_[name] = value; }
  bool Flag(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
  }
  void PlayState(const std::string& state) {
    state_ = state;
    ++plays_;
  }
  const std::string& state() const { return state_; }
  int playStateCount() const { return plays_; }
  float speed = 1;

 private:
  std::map<std::string, bool> bools_;
  std::string state_;
  int plays_ = 0;
};

}  // namespace Quillmark::Platform
