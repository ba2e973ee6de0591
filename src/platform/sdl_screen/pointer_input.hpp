// What a backend built on SDL shares of its input: the mouse's left button, each finger of each touch device as a
// pointer of its own, computer keys by name (key_name.hpp), the mouse leaving, and everything held let go at once.
// It turns SDL's events into the host's input events, in window pixels, through the backend's `emit`; what is
// the backend's own (its window's size and focus, its special keys) it handles before.
#pragma once

#include <SDL.h>

#include <map>
#include <string>
#include <utility>

#include "platform/geometry.hpp"
#include "platform/input.hpp"
#include "platform/sdl_screen/key_name.hpp"

namespace Quillmark::Platform::Sdl {

class PointerInput {
 public:
  using Kind = InputEvent::Kind;

  // Turns `e` into events when it is a pointer or key event; false when it is not one of those. `size` is the
  // drawing's size in pixels, which fingers are given as fractions of; `mousePoint` maps SDL's mouse coordinates
  // to window pixels; `emit(kind, windowPoint, touchId, key)` queues one event.
  template <class MousePoint, class Emit>
  bool Translate(const SDL_Event& e, Vec2 size, const MousePoint& mousePoint, const Emit& emit) {
    switch (e.type) {
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
        mouseAt_ = mousePoint(e.motion.x, e.motion.y);
        emit(Kind::MouseMove, mouseAt_, 0, std::string());
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // A touch also comes as a mouse click, which must not press a second time.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
        mouseAt_ = mousePoint(e.button.x, e.button.y);
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (down == mouseHeld_) return true;
        mouseHeld_ = down;
        emit(down ? Kind::MouseDown : Kind::MouseUp, mouseAt_, 0, std::string());
        return true;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const Vec2 at{e.tfinger.x * size.x, e.tfinger.y * size.y};
        // Two touch devices may number their fingers alike.
        const std::pair<SDL_TouchID, SDL_FingerID> finger{e.tfinger.touchId, e.tfinger.fingerId};
        auto it = fingers_.find(finger);
        if (e.type == SDL_FINGERDOWN) {
          if (it == fingers_.end()) it = fingers_.emplace(finger, nextFinger_++).first;
          emit(Kind::TouchBegin, at, it->second, std::string());
        } else if (it != fingers_.end()) {
          emit(e.type == SDL_FINGERUP ? Kind::TouchEnd : Kind::TouchMove, at, it->second, std::string());
          if (e.type == SDL_FINGERUP) fingers_.erase(it);
        }
        return true;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (e.key.repeat) return true;
        emit(e.type == SDL_KEYDOWN ? Kind::KeyDown : Kind::KeyUp, mouseAt_, 0, KeyName(e.key.keysym));
        return true;
      default: return false;
    }
  }

  // The mouse left the window: only its own button comes up; fingers and held keys still play.
  template <class Emit>
  void MouseLeft(const Emit& emit) {
    if (mouseHeld_) emit(Kind::MouseUp, mouseAt_, 0, std::string());
    mouseHeld_ = false;
  }

  // Everything held goes up (focus lost, hidden). Fingers still down are forgotten too: their later events
  // belong to no touch.
  template <class Emit>
  void LiftAll(const Emit& emit) {
    fingers_.clear();
    mouseHeld_ = false;
    emit(Kind::LiftAll, mouseAt_, 0, std::string());
  }

  // Where the mouse was last: where events without a place of their own are said to happen.
  Vec2 mouseAt() const { return mouseAt_; }

 private:
  bool mouseHeld_ = false;
  Vec2 mouseAt_{};
  std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers_;
  int nextFinger_ = 1;
};

}  // namespace Quillmark::Platform::Sdl
