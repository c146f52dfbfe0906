// The main window as built: geometry, texts, fonts, label sizing, digits-only boxes, focus and
// keys, driven through real input on whichever window system the build uses.
#include <gtest/gtest.h>

#include "gui/dialogs.h"
#include "gui/testing.h"
#include "gui_test_util.h"
#include "testing.h"

namespace {

using gui::Rect;
using gui::Size;
using gui::test::Key;
using gui_test::shownForm;

TEST(MainWindow, WindowAsBuilt) {
  auto form = shownForm();
  EXPECT_EQ(form->cText(), "Form1");
  EXPECT_EQ(form->Position(), (gui::Point{371, 199}));
  EXPECT_EQ(form->ClientSize(), (Size{379, 177}));
  EXPECT_TRUE(form->lVisible());
  EXPECT_EQ(gui::Application->oMainForm(), form.get());
  EXPECT_EQ(form->oFont().cName, "MS Sans Serif");
  const gui::test::FontFacts font = gui::test::fontOf(form.get());
  EXPECT_EQ(font.face, "MS Sans Serif");
  EXPECT_EQ(font.pixelHeight, 11);  // 8 pt at 96 DPI
  EXPECT_FALSE(gui::test::scrollBarShown(form.get(), true));
  EXPECT_FALSE(gui::test::scrollBarShown(form.get(), false));
}

TEST(MainWindow, ControlsAsBuilt) {
  auto form = shownForm();
  // Buttons, the check box and the edit boxes keep their design geometry.
  EXPECT_EQ(form->oButton1->Bounds(), (Rect{192, 16, 162, 25}));
  EXPECT_EQ(form->oCheckbox1->Bounds(), (Rect{24, 20, 142, 18}));
  EXPECT_EQ(form->oButton2->Bounds(), (Rect{192, 80, 162, 50}));
  EXPECT_EQ(form->oEdit1->Bounds(), (Rect{80, 80, 90, 20}));
  EXPECT_EQ(form->oEdit2->Bounds(), (Rect{80, 104, 90, 20}));
  EXPECT_EQ(form->oButton1->cText(), "Cargar productos");
  EXPECT_EQ(form->oButton2->cText(), "Limpiar folios");
  EXPECT_EQ(form->oCheckbox1->cText(), "Borrar inventario anterior.");
  EXPECT_FALSE(form->oCheckbox1->lChecked());
  EXPECT_EQ(form->oButton1->OnClick(), "Button1Click");
  EXPECT_EQ(form->oButton2->OnClick(), "Button2Click");
  for (gui::TEdit* e : {form->oEdit1, form->oEdit2}) {
    EXPECT_EQ(e->Value(), "");
    EXPECT_TRUE(e->lNumeric());
  }

  // Labels keep their corner and take the size of their text plus one pixel.
  struct LabelCase {
    gui::TLabel* label;
    gui::Point corner;
    const char* text;
  };
  for (const LabelCase& c :
       {LabelCase{form->oLabel1, {12, 152}, "Status"},
        LabelCase{form->oLabel2, {24, 80}, "Folio inicial:"},
        LabelCase{form->oLabel3, {24, 104}, "Folio final"},
        LabelCase{form->oLabel4, {20, 44}, "VER INSTRUCTIVO DE ESTA CARPETA"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.label->cText(), c.text);
    const Rect r = c.label->Bounds();
    EXPECT_EQ((gui::Point{r.left, r.top}), c.corner);
    const Size text = gui::test::textExtent(c.label, c.text);
    EXPECT_EQ((Size{r.width, r.height}), (Size{text.width + 1, text.height + 1}));
    // A stand-in font keeps the design sizes within a few pixels.
    EXPECT_NEAR(r.height, c.label == form->oLabel4 ? 21 : 14, 3);
  }
  EXPECT_NEAR(form->oLabel1->Bounds().width, 31, 3);
  EXPECT_NEAR(form->oLabel2->Bounds().width, 55, 4);

  // Every control but the instruction label uses the window's font.
  const gui::test::FontFacts windowFont = gui::test::fontOf(form.get());
  for (gui::TControl* c : std::initializer_list<gui::TControl*>{
           form->oButton1, form->oLabel1, form->oCheckbox1, form->oEdit1, form->oLabel3}) {
    const gui::test::FontFacts f = gui::test::fontOf(c);
    EXPECT_EQ(f.face, windowFont.face);
    EXPECT_EQ(f.pixelHeight, windowFont.pixelHeight);
    EXPECT_FALSE(f.bold);
  }
  EXPECT_FALSE(form->oLabel4->lParentFont());
  const gui::test::FontFacts big = gui::test::fontOf(form->oLabel4);
  EXPECT_EQ(big.face, "MS Sans Serif");
  EXPECT_EQ(big.pixelHeight, 16);  // 12 pt at 96 DPI
  EXPECT_TRUE(big.bold);
}

TEST(MainWindow, MissingFaceFallsBackToCloseMetrics) {
  auto form = shownForm();
  // Without the classic face, the stand-in must not be a wide face: "Status" stays near 30 px.
  EXPECT_NEAR(gui::test::textExtent(form->oLabel1, "Status").width, 30, 3);
}

TEST(MainWindow, StatusLabelFollowsItsText) {
  auto form = shownForm();
  gui::TLabel* status = form->oLabel1;
  auto width = [status] { return status->Bounds().width; };
  const int initial = width();
  status->cText("No se encontro el archivo plantilla plantilla.csv");
  const int wide = width();
  EXPECT_GT(wide, initial + 150);
  status->cText("Proceso terminado!");
  EXPECT_LT(width(), wide);
  EXPECT_GT(width(), initial);
  EXPECT_EQ(status->Bounds().left, 12);
  EXPECT_EQ(status->Bounds().top, 152);
  status->cText("");  // an empty text keeps the size
  EXPECT_GT(width(), initial);

  // CR LF makes the label multi-line for good; it then wraps at its current width.
  EXPECT_FALSE(status->lMultiLine());
  const int oneLine = status->Bounds().height;
  status->cText("Uno\r\nDos");
  EXPECT_TRUE(status->lMultiLine());
  EXPECT_GE(status->Bounds().height, 2 * (oneLine - 1));
  status->cText("palabra palabra palabra palabra palabra palabra");
  EXPECT_TRUE(status->lMultiLine());
  EXPECT_GE(status->Bounds().height, 2 * (oneLine - 1));
}

TEST(MainWindow, ResizingKeepsControlsAndScrollsOnlyWhenSmaller) {
  auto form = shownForm();
  form->SetClientSize(600, 400);
  gui::test::processEvents();
  EXPECT_EQ(form->oButton1->Bounds(), (Rect{192, 16, 162, 25}));
  EXPECT_FALSE(gui::test::scrollBarShown(form.get(), true));
  EXPECT_FALSE(gui::test::scrollBarShown(form.get(), false));
  form->SetClientSize(200, 100);
  gui::test::processEvents();
  EXPECT_TRUE(gui::test::scrollBarShown(form.get(), true));
  EXPECT_TRUE(gui::test::scrollBarShown(form.get(), false));
  EXPECT_EQ(form->oButton2->Bounds(), (Rect{192, 80, 162, 50}));
}

TEST(MainWindow, DigitsOnlyBoxesRefuseOtherTypingButTakePastedText) {
  auto form = shownForm();
  form->oEdit1->SetFocus();
  gui::test::type(form->oEdit1, "1a-2.b3 +,e");
  EXPECT_EQ(form->oEdit1->Value(), "123");
  gui::test::press(form->oEdit1, Key::Backspace);
  EXPECT_EQ(form->oEdit1->Value(), "12");

  gui::setClipboardText("-4.5x");
  form->oEdit2->SetFocus();
  gui::test::press(form->oEdit2, Key::Paste);
  EXPECT_EQ(form->oEdit2->Value(), "-4.5x");
}

TEST(MainWindow, FocusOrderAndArrowKeys) {
  auto form = shownForm();
  EXPECT_EQ(form->focusedControl(), form->oButton1);  // "Cargar productos" first
  const std::vector<gui::TControl*> order{form->oButton1, form->oCheckbox1, form->oButton2,
                                          form->oEdit1, form->oEdit2};
  for (std::size_t i = 0; i < order.size(); ++i) {
    gui::test::press(form->focusedControl(), Key::Tab);
    EXPECT_EQ(form->focusedControl(), order[(i + 1) % order.size()]) << "Tab " << i;
  }
  for (std::size_t i = order.size(); i > 0; --i) {
    gui::test::press(form->focusedControl(), Key::BackTab);
    EXPECT_EQ(form->focusedControl(), order[i - 1]) << "Shift+Tab " << i;
  }
  // From a button or the check box the arrows move like Tab; an edit box keeps them.
  struct ArrowCase {
    gui::TControl* from;
    Key key;
    gui::TControl* to;
  };
  for (const ArrowCase& c : {ArrowCase{form->oButton1, Key::Right, form->oCheckbox1},
                             ArrowCase{form->oCheckbox1, Key::Down, form->oButton2},
                             ArrowCase{form->oButton2, Key::Up, form->oCheckbox1},
                             ArrowCase{form->oButton1, Key::Left, form->oEdit2},
                             ArrowCase{form->oEdit1, Key::Right, form->oEdit1},
                             ArrowCase{form->oEdit2, Key::Up, form->oEdit2}}) {
    c.from->SetFocus();
    gui::test::press(c.from, c.key);
    EXPECT_EQ(form->focusedControl(), c.to);
  }
}

TEST(MainWindow, EnterAndSpaceClickTheFocusedButtonOnly) {
  testing_support::HandlerScope handler;
  testing_support::TempDir dir;
  struct KeyCase {
    const char* name;
    bool onButton;
    Key key;
    bool runs;
  };
  for (const KeyCase& c : {KeyCase{"Enter on button", true, Key::Return, true},
                           KeyCase{"Space on button", true, Key::Space, true},
                           KeyCase{"Escape on button", true, Key::Escape, false},
                           KeyCase{"Enter in edit box", false, Key::Return, false},
                           KeyCase{"Escape in edit box", false, Key::Escape, false}}) {
    SCOPED_TRACE(c.name);
    auto form = shownForm();
    gui::TControl* target = c.onButton ? static_cast<gui::TControl*>(form->oButton1) : form->oEdit1;
    target->SetFocus();
    gui::test::press(target, c.key);
    gui::test::processEvents();
    EXPECT_EQ(form->oLabel1->cText() != "Status", c.runs);
    EXPECT_TRUE(form->lVisible());
    EXPECT_EQ(form->focusedControl(), target);
  }
}

TEST(MainWindow, CheckBoxTogglesOnClickAndSpace) {
  auto form = shownForm();
  gui::test::click(form->oCheckbox1);
  EXPECT_TRUE(form->oCheckbox1->lChecked());
  gui::test::press(form->oCheckbox1, Key::Space);
  EXPECT_FALSE(form->oCheckbox1->lChecked());
}

TEST(MainWindow, ClickBindingNeedsAnExistingMethod) {
  auto form = shownForm();
  gui::TButton button(form.get());
  EXPECT_THROW(button.OnClick("Button3Click"), gui::UnknownMethod);
  EXPECT_NO_THROW(button.OnClick("button2click"));  // names match in any letter case
}

}  // namespace
