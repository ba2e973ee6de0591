// Input state as the components read it, and the device events a backend feeds in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.hpp"

namespace Quillmark::Platform {

// One device event. Backends only translate their devices into these and queue them as they arrive; the frame's
// input phase delivers them in order, and the router (pointer.hpp) decides who gets what.
struct InputEvent {
  // LiftAll: the window lost the pointer and the keys (focus lost, hidden): everything held goes up, no click.
  // CloseRequest: the window's close button (or the window manager) asked the app to close; the app decides.
  enum class Kind {
    MouseMove,
    MouseDown,
    MouseUp,
    TouchBegin,
    TouchMove,
    TouchEnd,
    KeyDown,
    KeyUp,
    LiftAll,
    CloseRequest
  };
  Kind kind = Kind::MouseMove;
  Vec2 position{};  // layout pixels
  int touchId = 0;  // touch events
  std::string key;  // KeyDown/KeyUp: "escape", "back", "space", a letter by where it lies...
  double time = 0;  // when it arrived, on the frame driver's clock (seconds)
};

class Input {
 public:
  // Fingers on the screen right now. While a touch's end is being delivered it still counts.
  int touchCount() const { return static_cast<int>(touches_.size()); }
  bool mouseButtonHeld() const { return mouseHeld_; }
  // The back key (escape on a keyboard) went down during this frame and no modal layer took it.
  bool BackKeyDown() const { return backDown_; }
  // The key went down during this frame and no modal layer took it.
  bool KeyWentDown(std::string_view key) const;
  // The window was asked to close during this frame, modal layer or not: the close button is no key of theirs.
  bool CloseRequested() const { return closeRequested_; }
  Vec2 mousePosition() const { return mouse_; }
  bool TouchOnScreen(int id) const;

  // Host side.
  void BeginFrame() {
    backDown_ = false;
    closeRequested_ = false;
    keysDown_.clear();
  }
  void RequestClose() { closeRequested_ = true; }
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
  bool closeRequested_ = false;
};

// The back key and its keyboard stand-in.
inline bool IsBackKey(std::string_view key) { return key == "escape" || key == "back"; }

}  // namespace Quillmark::Platform
