// The parts of forms and controls that every back end shares: method lookup, focus order, the
// controls' extent and label sizing.
#include <algorithm>
#include <cmath>

#include "backend.h"
#include "gui/controls.h"
#include "gui/form.h"
#include "gui/instance_lock.h"

namespace gui {
namespace {

bool sameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return up(x) == up(y);
  });
}

std::unique_ptr<NamedLock>& lockSlot() {
  static std::unique_ptr<NamedLock> lock;
  return lock;
}

}  // namespace

TApplication* Application = nullptr;

NamedLock* instanceLock() { return lockSlot().get(); }

void TApplication::lSingleInstance(bool on) {
  singleInstance_ = on;
  if (!on) return;
  auto& lock = lockSlot();
  if (lock && lock->held()) return;
  lock = std::make_unique<NamedLock>(title_);
  if (lock->tryAcquire() != NamedLock::Result::HeldElsewhere) return;
  if (OnNewInstance) OnNewInstance(this);
  lTerminate(true);
}

void TApplication::lTerminate(bool on) {
  terminate_ = on;
  if (on) backend::quitLoop();
}

void TApplication::End() {
  if (ended_) return;
  ended_ = true;
  backend::pumpPendingMessages();
  // Newest first, so that the main window goes last.
  while (!owned_.empty()) delete owned_.back();  // each deletion calls formDeleted()
  if (data_) {
    data_->Destroy();
    data_.reset();
  }
  if (Application == this) Application = nullptr;
}

void TApplication::addForm(TForm* form) {
  if (!mainForm_) mainForm_ = form;
  windows_.push_back(form);
  owned_.push_back(form);
}

void TApplication::formClosed(TForm* form) {
  std::erase(windows_, form);
  if (form == mainForm_) mainForm_ = nullptr;
  if (windows_.empty() || !mainForm_) lTerminate(true);
}

void TApplication::formDeleted(TForm* form) {
  std::erase(owned_, form);
  std::erase(windows_, form);
  if (form == mainForm_) mainForm_ = nullptr;
}

int TFont::pixelHeight(int points, int dpiY) {
  return static_cast<int>(std::lround(points * dpiY / 72.0));
}

TForm::TForm(TApplication* oParent) : app_(oParent) {
  createNative();
  if (app_) app_->addForm(this);
}

TForm::TForm(DialogTag, TForm* owner) : app_(Application), owner_(owner), dialog_(true) {
  createNative();
}

TForm* TForm::CreateForm(bool) { return this; }

void TForm::addMethod(std::string_view name, Method m) {
  methods_.emplace_back(std::string(name), std::move(m));
}

const TForm::Method* TForm::method(std::string_view name) const {
  for (const auto& [n, m] : methods_)
    if (sameName(n, name)) return &m;
  return nullptr;
}

void TForm::addControl(TControl* control) {
  controls_.push_back(control);
  controlChanged();
}

void TForm::releaseControl(TControl* control) {
  std::erase(controls_, control);
  std::erase(children_, control);
}

void TForm::deleteControls() {
  while (!children_.empty()) delete children_.back();  // each deletion releases itself
}

Size TForm::controlsExtent() const {
  Size extent;
  for (const TControl* c : controls_) {
    if (!c->lVisible()) continue;
    const Rect r = c->Bounds();
    extent.width = std::max(extent.width, r.right());
    extent.height = std::max(extent.height, r.bottom());
  }
  return extent;
}

void TForm::moveFocus(TControl* from, bool forward) {
  const auto n = static_cast<std::ptrdiff_t>(controls_.size());
  if (n == 0) return;
  auto at = std::find(controls_.begin(), controls_.end(), from);
  std::ptrdiff_t i = at == controls_.end() ? (forward ? -1 : n) : at - controls_.begin();
  for (std::ptrdiff_t step = 0; step < n; ++step) {
    i = ((forward ? i + 1 : i - 1) % n + n) % n;
    TControl* c = controls_[static_cast<std::size_t>(i)];
    if (c->tabStop() && c->lVisible() && c->lEnabled()) {
      c->SetFocus();
      return;
    }
  }
}

TDialog::TDialog(TForm* owner) : TForm(DialogTag{}, owner) {}

TControl::TControl(TForm* oParent, Kind kind) : form_(oParent), kind_(kind) {
  form_->adoptControl(this);
}

void TControl::lParentFont(bool on) {
  parentFont_ = on;
  if (created_) applyFont();
}

void TControl::oFont(const TFont& font) {
  font_ = font;
  parentFont_ = false;
  if (created_) applyFont();
}

void TControl::applyKindSettings() {
  switch (kind_) {
    case Kind::Label:
      if (auto* l = static_cast<TLabel*>(this); l->color_) l->nClrText(*l->color_);
      break;
    case Kind::Button: {
      auto* b = static_cast<TButton*>(this);
      b->lDefault(b->default_);
      break;
    }
    case Kind::CheckBox: {
      auto* c = static_cast<TCheckBox*>(this);
      c->lChecked(c->checked_);
      break;
    }
    case Kind::Edit:
    case Kind::Memo: break;
  }
}

void TButton::OnClick(std::string_view methodName) {
  const TForm::Method* m = form_->method(methodName);
  if (!m) throw UnknownMethod("no method named \"" + std::string(methodName) + "\" on the form");
  onClick_ = std::string(methodName);
  handler_ = *m;
}

void TButton::Click() {
  if (handler_) handler_(this);
}

void TLabel::cText(std::string_view text) {
  if (!multiLine_ && text.find("\r\n") != std::string_view::npos) multiLine_ = true;
  setNativeText(text);
  if (created_) fitText();
}

void TLabel::Create() {
  TControl::Create();
  fitText();
}

void TLabel::fitText() {
  if (text_.empty()) return;
  const Rect r = Bounds();
  const Size measured = measureText(text_, multiLine_ ? r.width : -1);
  SetBounds(r.left, r.top, measured.width + 1, measured.height + 1);
}

}  // namespace gui
