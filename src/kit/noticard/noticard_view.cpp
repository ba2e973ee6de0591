#include "kit/noticard/noticard_view.hpp"

#include "platform/host.hpp"

namespace Quillmark::Kit::Noticard {

namespace {
constexpr float kFadeInSpeed = 2;
constexpr float kFadeOutSpeed = 3;
constexpr double kDestroyDelaySeconds = 0.2;

void StopTakingPointers(Platform::Object& o) {
  for (const auto& c : o.components())
    if (auto* g = dynamic_cast<Platform::Graphic*>(c.get())) g->takesPointer = false;
  for (size_t i = 0; i < o.ChildCount(); ++i)
    if (Platform::Object* child = o.Child(i)) StopTakingPointers(*child);
}
}  // namespace

void NoticardView::SetTitle(const std::string& title) {
  if (textTitle) textTitle->text = title;
}

void NoticardView::SetMessage(const std::string& message) {
  if (textMessage) textMessage->text = message;
}

void NoticardView::FadeIn() {
  // An answered dialog is on its way out: fading it in again must not give it the input back.
  if (!answered_) GetHost().modals().Open(*this);
  if (!animator) return;
  animator->speed = kFadeInSpeed;
  animator->PlayState("FadeIn");
}

void NoticardView::FadeOut() {
  if (!animator) return;
  animator->speed = kFadeOutSpeed;
  animator->PlayState("FadeOut");
}

void NoticardView::Button1Click() { Answer(actionButton1); }
void NoticardView::Button2Click() { Answer(actionButton2); }
void NoticardView::Button3Click() { Answer(actionButton3); }

void NoticardView::Back() { Answer(nullptr); }

void NoticardView::Answer(const std::function<void()>& action) {
  // One dialog, one answer: a second finger or a quick second click during the fade-out must not run a
  // callback again (a gate answered twice opens its page twice).
  if (answered_) return;
  answered_ = true;
  GetHost().modals().Close(*this);
  LetPointersThrough();
  if (action) {
    const std::function<void()> call = action;  // a copy: the callback may refill this dialog's fields
    call();
  }
  FadeOut();
  DestroyObject();
}

void NoticardView::LetPointersThrough() {
  // The fading dialog still covers the screen; without this its backdrop would keep swallowing touches.
  StopTakingPointers(GetObject());
}

void NoticardView::DestroyObject() { GetScene().Destroy(&GetObject(), kDestroyDelaySeconds); }

void NoticardView::OnDestroyed() { GetHost().modals().Close(*this); }

}  // namespace Quillmark::Kit::Noticard
