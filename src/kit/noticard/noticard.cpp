/*
 * Turns a static call with texts and callbacks into a dialog on screen. Each Show overload passes
 * its arguments, packed into lists if it has buttons, to the registered host, whose _Show loads
 * the template for the current style, builds the dialog and fills in its view. From then on the
 * view runs alone: clicks reach the callbacks stored in it, and it removes the dialog itself. A
 * host must therefore be registered before the first Show.
 */
#include "kit/noticard/noticard.hpp"

#include <utility>

#include "kit/noticard/noticard_view.hpp"
#include "platform/host.hpp"
#include "platform/ui.hpp"

namespace Quillmark::Kit::Noticard {

namespace {

// Shows one view button and gives it its label and callback. The callback is stored before the
// handle is checked, so an empty handle skips only the visible part.
void Fill(Platform::ObjectRef button, std::function<void()>& action, const std::string& name,
          const std::function<void()>& callback) {
  action = callback;
  Platform::Object* o = button.get();
  if (!o) return;
  o->SetShown(true);
  // The label is among the button's children, never the button's own graphic.
  for (size_t i = 0; i < o->ChildCount(); ++i)
    if (Platform::Object* child = o->Child(i))
      if (auto* label = child->GetComponentInSubtree<Platform::Text>()) {
        // Only the first text found is set; further texts under the button keep what the template
        // gave them.
        label->text = name;
        break;
      }
}

}  // namespace

const char* TemplatePath(Noticard::PlatformStyle style) {
  switch (style) {
    case Noticard::PlatformStyle::Android: return "QuillmarkKit/Noticard/NoticardAndroid";
    case Noticard::PlatformStyle::IOS: return "QuillmarkKit/Noticard/NoticardIOS";
    case Noticard::PlatformStyle::Windows: return "QuillmarkKit/Noticard/NoticardWindows";
  }
  // Reached only by a value cast from outside the enumeration, such as 3; _Show then returns
  // before creating anything.
  return nullptr;
}

void Noticard::OnCreate() {
  if (!_instance)
    _instance = this;
  else if (_instance.get() != this)
    GetScene().Destroy(&GetObject());
  GetScene().KeepAcrossLoads(&GetObject());
}

void Noticard::Show(const std::string& title, const std::string& message) {
  // With no live host the call does nothing.
  if (Noticard* host = Instance()) host->_Show(title, message);
}

void Noticard::Show(const std::string& title, const std::string& message, const std::string& button1Name,
                    std::function<void()> button1Callback) {
  if (Noticard* host = Instance()) host->_Show(title, message, {button1Name}, {std::move(button1Callback)});
}

void Noticard::Show(const std::string& title, const std::string& message, const std::string& button1Name,
                    const std::string& button2Name, std::function<void()> button1Callback,
                    std::function<void()> button2Callback) {
  if (Noticard* host = Instance())
    host->_Show(title, message, {button1Name, button2Name},
                {std::move(button1Callback), std::move(button2Callback)});
}

void Noticard::Show(const std::string& title, const std::string& message, const std::string& button1Name,
                    const std::string& button2Name, const std::string& button3Name,
                    std::function<void()> button1Callback, std::function<void()> button2Callback,
                    std::function<void()> button3Callback) {
  if (Noticard* host = Instance())
    host->_Show(title, message, {button1Name, button2Name, button3Name},
                {std::move(button1Callback), std::move(button2Callback), std::move(button3Callback)});
}

void Noticard::_Show(const std::string& title, const std::string& message) {
  // The empty function still counts as one callback, so one button appears; clicking it just
  // closes the dialog.
  _Show(title, message, {"OK"}, {std::function<void()>()});
}

void Noticard::_Show(const std::string& title, const std::string& message,
                     const std::vector<std::string>& buttonnames,
                     const std::vector<std::function<void()>>& callbacks) {
  const char* path = TemplatePath(platformStyle);
  if (!path) return;
  const Platform::TemplateRef view = GetHost().resources().LoadTemplate(path);
  if (!view) return;
  Platform::Object& dialog = GetScene().CreateFrom(*view, &GetObject());
  NoticardView* v = dialog.GetComponent<NoticardView>();
  if (!v) return;

  v->SetTitle(title);
  v->SetMessage(message);
  if (v->canvas) v->canvas->SetSortOrder(Platform::Canvas::kMaxSortOrder);
  // All three are hidden first, so only those filled below show. This must be settled before the
  // dialog starts, when ButtonRow arranges the shown ones.
  for (const Platform::ObjectRef& b : {v->button1, v->button2, v->button3})
    if (Platform::Object* o = b.get()) o->SetShown(false);

  // The first given button lands on the highest-numbered view button in use; filled from button1 upwards.
  const size_t n = callbacks.size();
  // The number of callbacks, not of names, decides how many buttons appear.
  if (n >= 1 && n <= 3) {
    const Platform::ObjectRef buttons[3] = {v->button1, v->button2, v->button3};
    std::function<void()>* actions[3] = {&v->actionButton1, &v->actionButton2, &v->actionButton3};
    for (size_t k = 0; k < n; ++k) {
      // With n = 3, button1 takes entry 2, button2 entry 1 and button3 entry 0; with n = 2,
      // button1 takes entry 1 and button2 entry 0.
      const size_t entry = n - 1 - k;
      Fill(buttons[k], *actions[k], entry < buttonnames.size() ? buttonnames[entry] : std::string(),
           callbacks[entry]);
    }
  }
  v->FadeIn();
}

}  // namespace Quillmark::Kit::Noticard
