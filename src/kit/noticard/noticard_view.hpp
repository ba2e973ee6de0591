// The component on a pop-up dialog object: its title, message, up to three buttons and the fades. The host
// (noticard.hpp) fills it in; the view answers the first click, fades out and removes its object.
//
// While it is up the dialog is a modal layer: pointers reach only its own controls, computer keys sound nothing
// beneath it, and the back key closes it like a button without a callback. It steps down from the modal stack as
// soon as it is answered, so what lies beneath hears input again while it fades out.
#pragma once

#include <functional>
#include <string>

#include "platform/animator.hpp"
#include "platform/handle.hpp"
#include "platform/modal.hpp"
#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Kit::Noticard {

class NoticardView : public Platform::Component, public Platform::ModalLayer {
 public:
  Platform::Ref<Platform::Text> textTitle;
  Platform::Ref<Platform::Text> textMessage;
  Platform::ObjectRef button1;
  Platform::ObjectRef button2;
  Platform::ObjectRef button3;
  Platform::Ref<Platform::Canvas> canvas;
  Platform::Ref<Platform::Animator> animator;
  Platform::ObjectRef eventSystem;
  std::function<void()> actionButton1;
  std::function<void()> actionButton2;
  std::function<void()> actionButton3;

  void SetTitle(const std::string& title);
  void SetMessage(const std::string& message);
  void FadeIn();
  void FadeOut();
  void Button1Click();
  void Button2Click();
  void Button3Click();

  // Whether a button (or the back key) has answered this dialog; it takes no other answer after that.
  bool answered() const { return answered_; }

  // Modal layer.
  const Platform::Object* Root() const override { return &GetObject(); }
  void Back() override;

  void OnDestroyed() override;

 private:
  void Answer(const std::function<void()>& action);
  void LetPointersThrough();
  void DestroyObject();

  bool answered_ = false;
};

// The view of each platform style: the same view under the name its template uses.
namespace Core {
class NoticardAndroid final : public NoticardView {};
}  // namespace Core

}  // namespace Quillmark::Kit::Noticard

class NoticardIOS final : public Quillmark::Kit::Noticard::NoticardView {};
class NoticardWindows final : public Quillmark::Kit::Noticard::NoticardView {};
