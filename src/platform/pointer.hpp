// Input routing: turns the frame's device events into pointer-enter, pointer-exit, pointer-down, pointer-up and
// click on the object under a pointer (ui.hpp, PointerTargetAt), and computer keys into the key bindings the
// scene set (ui.hpp, KeyBindings). One small state machine per pointer: the mouse and each finger id. Per pointer
// it keeps `over` (target under it) and `pressed` (target it went down on).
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
// | key down               | the first shown binding of the key: its down, and the key counts as held by it;   |
// |                        | a key already held: nothing. Unbound: the input state only (BackKeyDown...)       |
// | key up                 | the up of the binding that took its down; a key not held: nothing                |
// | lift all               | every pointer as its end but with no click, every held key's up (focus lost)      |
// | close request          | the input state only (CloseRequested), whatever layer is up                       |
//
// While a modal layer is up (modal.hpp) it takes everything: the back key goes to it (it closes), other keys go
// nowhere; a layer of the scene has its pointers routed as above among what lies in its subtree only, and a
// layer without one hears every pointer down itself, while nothing else reaches the scene. When a layer comes
// up, everything held is lifted first (as by lift all), at the start of the next event delivered or at the end of
// the frame's input phase, whichever comes first.
//
// Why: a key listens to enter/exit while any finger is down or the button is held, and to down/up only while no
// finger is down. So every enter that can press a key is matched by an exit from the same pointer while that
// pointer still counts: a finger's exit on lift, a mouse drag's exit when its button rises. A hovering mouse
// delivers nothing, or it would press keys whenever a finger happened to be on the screen and never let go.
// A target destroyed or hidden in between is simply skipped.
#pragma once

#include <map>
#include <string>

#include "platform/handle.hpp"
#include "platform/input.hpp"
#include "platform/modal.hpp"

namespace Quillmark::Platform {

class Scene;

class PointerRouter {
 public:
  PointerRouter(Scene& scene, Input& input, ModalStack& modals) : scene_(scene), input_(input), modals_(modals) {}
  // Applies one device event to the input state and delivers what the table says.
  void Deliver(const InputEvent& e);
  // Lifts what is held if a modal layer came up since the last look; the input phase calls it once more at its end.
  void CatchUpWithModals();
  // True while a modal layer came up and what is held has not been lifted yet.
  bool LiftPending() const { return modals_.openCount() != modalsSeen_; }

 private:
  struct Pointer {
    ObjectRef over;
    ObjectRef pressed;
  };
  void MoveTo(Pointer& p, Vec2 position, bool deliver);
  void Release(Pointer& p, bool click);
  void LiftAll();
  void KeyDown(const std::string& key);
  void DeliverToScene(const InputEvent& e);
  void KeyUp(const std::string& key);

  Scene& scene_;
  Input& input_;
  ModalStack& modals_;
  const Object* within_ = nullptr;  // the modal layer's subtree, while one of the scene is on top
  uint64_t modalsSeen_ = 0;
  Pointer mouse_;
  std::map<int, Pointer> touches_;
  std::map<std::string, ObjectRef> keysHeld_;  // key -> the object whose binding took its down
};

enum class PointerEvent { Enter, Exit, Down, Up, Click };
// Calls the handlers `target` has for the event (PointerEvents lists; Button click). Nothing on an empty target.
void SendPointerEvent(const ObjectRef& target, PointerEvent event);

}  // namespace Quillmark::Platform
