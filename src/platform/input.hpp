// Input state as the components read it, and the device events a backend feeds in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.hpp"

namespace Quillmark::Platform {

// One device event. Backends only translate their devices into these; the pointer router decides who gets what.
struct InputEvent {
  enum class Kind { MouseMove, MouseDown, MouseUp, TouchBegin, TouchMove, TouchEnd, KeyDown };
  Kind kind = Kind::MouseMove;
  Vec2 position{};  // layout pixels
  int touchId = 0;  // touch events
  std::string key;  // KeyDown: "escape", "back", "space", a letter...
};

class Input {
 public:
  // Fingers on the screen right now. While a touch's end is being delivered it still counts.
  int touchCount() const { return static_cast<int>(touches_.size()); }
  bool mouseButtonHeld() const { return mouseHeld_; }
  // The back key (escape on a keyboard) went down during this frame.
  bool BackKeyDown() const { return backDown_; }
  bool KeyWentDown(std::string_view key) const;
  Vec2 mousePosition() const { return mouse_; }
  bool TouchOnScreen(int id) const;

  // Host side.
  void BeginFrame() {
    backDown_ = false;
    keysDown_.clear();
  }
  void AddTouch(int id);
  void RemoveTouch(int id);
  void SetMouseHeld(bool held) { mouseHeld_ = held; }
  void SetMousePosition(Vec2 p) { mouse_ = p; }
  void PressKey(std::string key);

 private:
  std::vector<int> touches_;
  std::vector<std::string> keysDown_;
  Vec2 mouse_{};
  bool mouseHeld_ = false;
  bool backDown_ = false;
};

}  // namespace Quillmark::Platform
