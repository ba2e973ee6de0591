/*
 * Turns device events into handler calls on scene objects while keeping the input state in step.
 * Deliver is the way in: it first lifts holds from before a new modal layer, then gives the event
 * to that layer or to DeliverToScene, which follows the mouse and each finger through MoveTo and
 * Release. Handlers run in the middle of these steps, so the order of state changes around each
 * call matters.
 */
#include "platform/pointer.hpp"

#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Platform {

void SendPointerEvent(const ObjectRef& target, PointerEvent event) {
  Object* o = target.get();
  // The reference is resolved afresh for every event, so if an up handler hides the object, the
  // click and exit that follow are skipped.
  if (!o || !o->ShownInHierarchy()) return;
  // Click goes to Button alone and returns here, which is why `list` is always set by the time it
  // is dereferenced below.
  if (event == PointerEvent::Click) {
    if (Button* b = o->GetComponent<Button>()) b->Click();
    return;
  }
  PointerEvents* pe = o->GetComponent<PointerEvents>();
  if (!pe) return;
  std::vector<std::function<void()>>* list = nullptr;
  switch (event) {
    case PointerEvent::Enter: list = &pe->onEnter; break;
    case PointerEvent::Exit: list = &pe->onExit; break;
    case PointerEvent::Down: list = &pe->onDown; break;
    case PointerEvent::Up: list = &pe->onUp; break;
    case PointerEvent::Click: break;
  }
  // A handler may add handlers or destroy things; run a copy of the list as it stood.
  const auto handlers = *list;
  for (const auto& f : handlers)
    if (f) f();
}

void PointerRouter::MoveTo(Pointer& p, Vec2 position, bool deliver) {
  const ObjectRef target = PointerTargetAt(scene_, position, within_);
  if (target == p.over) return;
  const ObjectRef old = p.over;
  // Stored even when nothing is delivered, so a press after a silent hover finds its target.
  p.over = target;
  if (!deliver) return;
  SendPointerEvent(old, PointerEvent::Exit);
  SendPointerEvent(target, PointerEvent::Enter);
}

// Pressed on A, dragged to B and let go: B gets up and exit, but no click since `pressed` is still
// A. `over` is kept, as the mouse still rests there.
void PointerRouter::Release(Pointer& p, bool click) {
  const ObjectRef over = p.over;
  SendPointerEvent(over, PointerEvent::Up);
  if (click && over && over == p.pressed) SendPointerEvent(over, PointerEvent::Click);
  SendPointerEvent(over, PointerEvent::Exit);
  p.pressed = {};
}

void PointerRouter::LiftAll() {
  // Each pointer leaves the tables before its handlers run, so a handler that lifts again finds nothing held.
  while (!touches_.empty()) {
    auto it = touches_.begin();
    const int id = it->first;
    Pointer p = it->second;
    Release(p, false);
    touches_.erase(id);
    input_.RemoveTouch(id);
  }
  if (input_.mouseButtonHeld()) {
    Release(mouse_, false);
    input_.SetMouseHeld(false);
  }
  // KeyUp erases the entry, which is what moves this loop on.
  while (!keysHeld_.empty()) {
    const std::string key = keysHeld_.begin()->first;  // a copy: the entry goes before its up is called
    KeyUp(key);
  }
}

void PointerRouter::CatchUpWithModals() {
  if (!LiftPending()) return;
  // Marked as seen before lifting, so a handler run by the lift cannot start the same catch-up
  // again.
  modalsSeen_ = modals_.openCount();
  LiftAll();
}

void PointerRouter::KeyDown(const std::string& key) {
  if (keysHeld_.count(key)) return;  // a second down without an up is not a second press
  input_.PressKey(key);
  Object* bound = nullptr;
  scene_.ForEachObject([&](Object& o, int) {
    if (bound || !o.ShownInHierarchy()) return;
    if (const KeyBindings* k = o.GetComponent<KeyBindings>(); k && k->Binds(key)) bound = &o;
  });
  if (!bound) return;
  // Recorded before the down runs, so a handler that lifts everything finds this key. Unbound keys
  // are not recorded, so their repeated downs each reach the input state.
  keysHeld_[key] = bound;
  bound->GetComponent<KeyBindings>()->Down(key);
}

void PointerRouter::KeyUp(const std::string& key) {
  auto it = keysHeld_.find(key);
  if (it == keysHeld_.end()) return;
  // Copied out because erasing the entry invalidates `it`.
  const ObjectRef holder = it->second;
  keysHeld_.erase(it);
  // The up goes to the binding that took the down, hidden or not, so nothing stays pressed.
  if (Object* o = holder.get())
    if (KeyBindings* k = o->GetComponent<KeyBindings>()) k->Up(key);
}

void PointerRouter::Deliver(const InputEvent& e) {
  using K = InputEvent::Kind;
  // Before any layer: a close request is the window's, and what comes of it is the app's to decide.
  if (e.kind == K::CloseRequest) return input_.RequestClose();
  CatchUpWithModals();
  // Read after the catch-up, whose handlers may themselves change which layer is on top.
  ModalLayer* modal = modals_.Top();
  if (!modal) return DeliverToScene(e);
  if (e.kind == K::KeyDown && IsBackKey(e.key)) return modal->Back();
  if (e.kind == K::LiftAll) return LiftAll();
  if (e.kind == K::KeyDown || e.kind == K::KeyUp) return;
  if (const Object* root = modal->Root()) {
    within_ = root;
    DeliverToScene(e);
    within_ = nullptr;
    return;
  }
  // The input state is left alone here, so if the layer closes before the finger lifts, that
  // touch's later moves and end are ignored.
  if (e.kind == K::MouseDown || e.kind == K::TouchBegin) modal->PointerDown(e);
}

void PointerRouter::DeliverToScene(const InputEvent& e) {
  using K = InputEvent::Kind;
  switch (e.kind) {
    case K::MouseMove:
    case K::MouseDown:
    case K::MouseUp:
      input_.SetMousePosition(e.position);
      // Uses the held flag from before this event: a mouse down moves silently and sends only
      // down, while a mouse up at a new target sends exit and enter before its up.
      MoveTo(mouse_, e.position, input_.mouseButtonHeld());
      if (e.kind == K::MouseDown && !input_.mouseButtonHeld()) {
        input_.SetMouseHeld(true);
        mouse_.pressed = mouse_.over;
        SendPointerEvent(mouse_.over, PointerEvent::Down);
      } else if (e.kind == K::MouseUp && input_.mouseButtonHeld()) {
        Release(mouse_, true);
        input_.SetMouseHeld(false);
      }
      break;
    case K::TouchBegin: {
      if (input_.TouchOnScreen(e.touchId)) {
        MoveTo(touches_[e.touchId], e.position, true);
        break;
      }
      input_.AddTouch(e.touchId);
      Pointer& p = touches_[e.touchId];
      p = {};
      MoveTo(p, e.position, true);
      p.pressed = p.over;
      SendPointerEvent(p.over, PointerEvent::Down);
      break;
    }
    case K::TouchMove:
      if (input_.TouchOnScreen(e.touchId)) MoveTo(touches_[e.touchId], e.position, true);
      break;
    case K::TouchEnd:
      if (!input_.TouchOnScreen(e.touchId)) break;
      // The end's own position is not used; the finger is released on the target its last begin or
      // move found.
      Release(touches_[e.touchId], true);
      touches_.erase(e.touchId);
      input_.RemoveTouch(e.touchId);
      break;
    case K::KeyDown: KeyDown(e.key); break;
    case K::KeyUp: KeyUp(e.key); break;
    case K::LiftAll: LiftAll(); break;
    case K::CloseRequest: input_.RequestClose(); break;
  }
}

}  // namespace Quillmark::Platform
