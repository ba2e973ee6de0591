/*
 * Fingers stay listed across frames until they are removed, while key presses pile up only until
 * BeginFrame clears them.
 */
#include "platform/input.hpp"

#include <algorithm>

namespace Quillmark::Platform {

bool Input::KeyWentDown(std::string_view key) const {
  return std::find(keysDown_.begin(), keysDown_.end(), key) != keysDown_.end();
}

bool Input::TouchOnScreen(int id) const {
  return std::find(touches_.begin(), touches_.end(), id) != touches_.end();
}

void Input::AddTouch(int id) {
  if (!TouchOnScreen(id)) touches_.push_back(id);
}

void Input::RemoveTouch(int id) { std::erase(touches_, id); }

void Input::PressKey(std::string key) {
  // Tested first, because the move below leaves `key` unspecified.
  if (IsBackKey(key)) backDown_ = true;
  keysDown_.push_back(std::move(key));
}

}  // namespace Quillmark::Platform
