#include "platform/pointer.hpp"

#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Platform {

void SendPointerEvent(const ObjectRef& target, PointerEvent event) {
  Object* o = target.get();
  if (!o || !o->ShownInHierarchy()) return;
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
  const ObjectRef target = PointerTargetAt(scene_, position);
  if (target == p.over) return;
  const ObjectRef old = p.over;
  p.over = target;
  if (!deliver) return;
  SendPointerEvent(old, PointerEvent::Exit);
  SendPointerEvent(target, PointerEvent::Enter);
}

void PointerRouter::Release(Pointer& p) {
  const ObjectRef over = p.over;
  SendPointerEvent(over, PointerEvent::Up);
  if (over && over == p.pressed) SendPointerEvent(over, PointerEvent::Click);
  SendPointerEvent(over, PointerEvent::Exit);
  p.pressed = {};
}

void PointerRouter::Deliver(const InputEvent& e) {
  using K = InputEvent::Kind;
  switch (e.kind) {
    case K::MouseMove:
    case K::MouseDown:
    case K::MouseUp:
      input_.SetMousePosition(e.position);
      MoveTo(mouse_, e.position, input_.mouseButtonHeld());
      if (e.kind == K::MouseDown && !input_.mouseButtonHeld()) {
        input_.SetMouseHeld(true);
        mouse_.pressed = mouse_.over;
        SendPointerEvent(mouse_.over, PointerEvent::Down);
      } else if (e.kind == K::MouseUp && input_.mouseButtonHeld()) {
        Release(mouse_);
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
      Release(touches_[e.touchId]);
      touches_.erase(e.touchId);
      input_.RemoveTouch(e.touchId);
      break;
    case K::KeyDown: input_.PressKey(e.key); break;
  }
}

}  // namespace Quillmark::Platform
