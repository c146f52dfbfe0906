// Controls: labels that size themselves to their text, buttons bound to a form's method by
// name, check boxes, edit boxes and multi-line text boxes. Each is made with its form as parent,
// given its settings, and then Create()d, which shows it at its place in the form's client area.
// Texts are UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "gui/component.h"
#include "gui/font.h"
#include "gui/form.h"
#include "gui/geometry.h"

namespace gui {

// A control names a method its form does not have.
class UnknownMethod : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// What every control shares: bounds in client coordinates, its own font or the form's,
// visibility, enabled state and focus.
class TControl : public TComponent {
 public:
  enum class Kind { Label, Button, CheckBox, Edit, Memo };

  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  void SetBounds(int nLeft, int nTop, int nWidth, int nHeight);
  // The bounds as shown (the stored ones before Create()).
  Rect Bounds() const;

  bool lParentFont() const { return parentFont_; }
  void lParentFont(bool on);
  const TFont& oFont() const { return parentFont_ ? form_->oFont() : font_; }
  void oFont(const TFont& font);

  bool lVisible() const;
  void lVisible(bool on);
  bool lEnabled() const;
  void lEnabled(bool on);
  void SetFocus();
  bool Focused() const;
  // Whether Tab and the arrow keys stop at the control.
  bool tabStop() const { return kind_ != Kind::Label; }

  // Makes the control at its place and adds it to the form's list of controls.
  virtual void Create();
  bool created() const { return created_; }
  TForm* form() const { return form_; }
  Kind kind() const { return kind_; }

  // The back end's control object.
  struct Native;
  Native* native() const { return native_.get(); }
  struct NativeDelete {
    void operator()(Native* n) const;  // in the back end, where Native is complete
  };

 protected:
  TControl(TForm* oParent, Kind kind);
  // The text as the control shows it, and setting it.
  std::string nativeText() const;
  void setNativeText(std::string_view text);
  // The size `text` takes in the control's font: one line (wrapWidth < 0) or wrapped at words.
  Size measureText(std::string_view text, int wrapWidth) const;

  TForm* form_;
  Kind kind_;
  Rect bounds_;
  std::string text_;
  TFont font_;
  bool parentFont_ = true;
  bool visible_ = true;
  bool enabled_ = true;
  bool created_ = false;
  std::unique_ptr<Native, NativeDelete> native_;

 private:
  void applyFont();
  // After the native control exists: the settings of its kind made before Create().
  void applyKindSettings();
};

// A label sizes itself to its text when created and whenever its text is set: width and height
// become the measured text size plus 1, the top-left corner stays. Once a text holds CR LF the
// label is multi-line for good and wraps at its current width.
class TLabel : public TControl {
 public:
  explicit TLabel(TForm* oParent) : TControl(oParent, Kind::Label) {}
  const std::string& cText() const { return text_; }
  void cText(std::string_view text);
  // Text colour, 0x00BBGGRR.
  void nClrText(std::uint32_t bgr);
  std::uint32_t nClrText() const { return color_ ? *color_ : 0; }
  bool hasColor() const { return color_.has_value(); }  // else the system's text colour
  bool lMultiLine() const { return multiLine_; }
  void Create() override;

 private:
  friend class TControl;
  void fitText();
  bool multiLine_ = false;
  std::optional<std::uint32_t> color_;
};

// A push button. Enter or Space on the focused button, or a mouse click, clicks it.
class TButton : public TControl {
 public:
  explicit TButton(TForm* oParent) : TControl(oParent, Kind::Button) {}
  std::string cText() const { return nativeText(); }
  void cText(std::string_view text) { setNativeText(text); }
  // Binds the click to the form's method of that name. Throws UnknownMethod when the form has
  // none.
  void OnClick(std::string_view methodName);
  const std::string& OnClick() const { return onClick_; }
  // The default button of a dialog answers Enter wherever the focus is; forms have none.
  void lDefault(bool on);
  bool lDefault() const { return default_; }
  // Raises the click as the user's click does.
  void Click();

 private:
  friend class TControl;
  std::string onClick_;
  TForm::Method handler_;
  bool default_ = false;
};

class TCheckBox : public TControl {
 public:
  explicit TCheckBox(TForm* oParent) : TControl(oParent, Kind::CheckBox) {}
  std::string cText() const { return nativeText(); }
  void cText(std::string_view text) { setNativeText(text); }
  bool lChecked() const;
  void lChecked(bool on);

 private:
  friend class TControl;
  bool checked_ = false;
};

// A single-line edit box. With lNumeric only the digits 0 to 9 can be typed; text placed by
// pasting or by Value() is taken as it is.
class TEdit : public TControl {
 public:
  explicit TEdit(TForm* oParent) : TControl(oParent, Kind::Edit) {}
  std::string Value() const { return nativeText(); }  // "" when nothing was typed
  void Value(std::string_view text) { setNativeText(text); }
  bool lNumeric() const { return numeric_; }
  void lNumeric(bool on);

 private:
  bool numeric_ = false;
};

// A multi-line text box. Lines end in CR LF in both directions.
class TMemo : public TControl {
 public:
  explicit TMemo(TForm* oParent) : TControl(oParent, Kind::Memo) {}
  std::string cText() const { return nativeText(); }
  void cText(std::string_view text) { setNativeText(text); }
  // Settings for Create(): read-only; scroll bars (else none, and long lines wrap at words).
  bool lReadOnly = false;
  bool lScrollBars = false;

  // The whole text selected, copied to the clipboard, deselected, and the caret at the top.
  void CopyAllToClipboard();
  bool hasSelection() const;
};

}  // namespace gui
