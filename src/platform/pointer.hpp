// Pointer routing: turns mouse and touch events into pointer-enter, pointer-exit, pointer-down, pointer-up and
// click on the object under the pointer (ui.hpp, PointerTargetAt), one small state machine per pointer: the mouse
// and each finger id. Per pointer it keeps `over` (target under it) and `pressed` (target it went down on).
//
// | event                  | delivered, in this order                                                         |
// |------------------------|----------------------------------------------------------------------------------|
// | mouse move, button up  | nothing (the target under the mouse is tracked): a hovering mouse presses nothing |
// | mouse move, button held| if the target changes: exit(over), enter(new)                                    |
// | mouse button down      | the button counts as held; down(over); pressed = over                             |
// | mouse button up        | up(over) - the target under the pointer, not the pressed one; click(over) if      |
// |                        | over == pressed; exit(over) while the button still counts as held; then the      |
// |                        | button is up; pressed = none                                                     |
// | touch begins           | the touch counts from now on; enter(target); down(target); over = pressed = target|
// | touch moves            | if the target changes: exit(over), enter(new); over = new                        |
// | touch ends             | up(over); click(over) if over == pressed; exit(over) while the touch still counts |
// |                        | as on the screen; then the touch is gone                                         |
// | touch begins, id in use| treated as a move of that touch                                                  |
// | touch moves/ends, id   | ignored                                                                          |
// |   not on the screen    |                                                                                  |
// | mouse down while held, | nothing more than the move                                                       |
// |   up while not held    |                                                                                  |
//
// Why: a key listens to enter/exit while any finger is down or the button is held, and to down/up only while no
// finger is down. So every enter that can press a key is matched by an exit from the same pointer while that
// pointer still counts: a finger's exit on lift, a mouse drag's exit when its button rises. A hovering mouse
// delivers nothing, or it would press keys whenever a finger happened to be on the screen and never let go.
// A target destroyed or hidden in between is simply skipped.
#pragma once

#include <map>

#include "platform/handle.hpp"
#include "platform/input.hpp"

namespace Quillmark::Platform {

class Scene;

class PointerRouter {
 public:
  PointerRouter(Scene& scene, Input& input) : scene_(scene), input_(input) {}
  // Applies one device event to the input state and delivers what the table says.
  void Deliver(const InputEvent& e);

 private:
  struct Pointer {
    ObjectRef over;
    ObjectRef pressed;
  };
  void MoveTo(Pointer& p, Vec2 position, bool deliver);
  void Release(Pointer& p);

  Scene& scene_;
  Input& input_;
  Pointer mouse_;
  std::map<int, Pointer> touches_;
};

enum class PointerEvent { Enter, Exit, Down, Up, Click };
// Calls the handlers `target` has for the event (PointerEvents lists; Button click). Nothing on an empty target.
void SendPointerEvent(const ObjectRef& target, PointerEvent event);

}  // namespace Quillmark::Platform
