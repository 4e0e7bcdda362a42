/*
 * Tests how saveControlState and loadControlState walk a widget tree, keep each control's value in
 * the FormControl section of an IniFile under its object name, and read it back. The tests also
 * cover setTextField and textFieldChange, which tie a line edit to the Global section and write on
 * every edit. Password edits are never written or read, and any old value they had is removed. The
 * tests run on an in-memory IniFile except where the file on disk must be checked, and end with
 * RangeSlider's keyboard handling.
 */
#include "app/form_state.h"
#include "app/range_slider.h"
#include "core/ini_file.h"
#include "qt_test_app.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace fw::app;

// The parent owns the new widget through Qt's parent-child ownership. The object name is what the
// walk uses as the settings key.
template <class W> W* make(QWidget* parent, const char* name) {
    auto* w = new W(parent);
    w->setObjectName(name);
    return w;
}

// One control of every kind the walk knows, some inside containers it visits and some inside
// ones it must not enter.
struct Window {
    // Deleting root deletes every control below, since each one is parented to it directly or
    // through a container.
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    QCheckBox* check;
    QSpinBox* spin;
    QLineEdit* edit;
    RadioGroup* radio;
    QComboBox* combo;
    FileSaveEdit* saveEdit;
    FileOpenEdit* openEdit;
    QSlider* slider;
    RangeSlider* range;
    // Sits in a group box, which the walk neither saves nor loads.
    QCheckBox* inGroupBox;
    QSpinBox* inPanel;
    QLineEdit* onTabPage;

    Window() {
        root->setObjectName("TestFrm");
        check = make<QCheckBox>(root.get(), "Check1");
        spin = make<QSpinBox>(root.get(), "Spin1");
        // The range is wide enough for both 321 and 12, which later tests set.
        spin->setRange(-10, 500);
        edit = make<QLineEdit>(root.get(), "Edit1");
        radio = make<RadioGroup>(root.get(), "Radio1");
        radio->setItems({"a", "b", "c"});
        radio->setItemIndex(0);
        combo = make<QComboBox>(root.get(), "Combo1");
        combo->addItems({"x", "y", "z"});
        saveEdit = make<FileSaveEdit>(root.get(), "SaveEdit1");
        openEdit = make<FileOpenEdit>(root.get(), "OpenEdit1");
        slider = make<QSlider>(root.get(), "Slider1");
        slider->setRange(0, 100);
        range = make<RangeSlider>(root.get(), "Range1");
        range->setRange(0, 255);
        // Starts at 10-20 so that loading 190-200 over it shows whether the two thumbs are set in
        // the right order.
        range->setLeft(10);
        range->setRight(20);
        auto* group = make<QGroupBox>(root.get(), "Group1");
        inGroupBox = make<QCheckBox>(group, "GroupCheck");
        auto* panel = make<QFrame>(root.get(), "Panel1");
        inPanel = make<QSpinBox>(panel, "PanelSpin");
        auto* tabs = make<QTabWidget>(root.get(), "Tabs1");
        // Created without a parent; addTab reparents it to the tab widget.
        auto* page = new QWidget;
        page->setObjectName("Page1");
        tabs->addTab(page, "Page");
        onTabPage = make<QLineEdit>(page, "PageEdit");
        make<QLabel>(root.get(), "Label1")->setText("not stored");
    }

    // Every value differs from what the constructor sets, so a round trip into a fresh Window can
    // be told apart from defaults. Right goes before left here: from 10-20, a left of 190 set
    // first would be clipped at 20.
    void changeAll() {
        check->setChecked(true);
        spin->setValue(321);
        edit->setText("Fridge 3 = cold; ü");
        radio->setItemIndex(2);
        combo->setCurrentIndex(1);
        saveEdit->setFileName("/tmp/out.csv");
        openEdit->setFileName("/tmp/db.sqlite");
        slider->setValue(42);
        range->setRight(200);
        range->setLeft(190);
        inGroupBox->setChecked(true);
        inPanel->setValue(7);
        onTabPage->setText("on a page");
    }
};

class FormStateTest : public ::testing::Test {
protected:
    // Makes sure a QApplication exists before any widget is created.
    void SetUp() override { fw::test::qtApp(); }
    std::optional<std::string> stored(const char* key) const {
        return ini_.value("FormControl", key);
    }
    fw::IniFile ini_; // in memory only
};

// Each value is stored as text. A range slider gets two keys with _Left and _Right suffixes and no
// plain key, and neither the root form nor a label gets a key.
TEST_F(FormStateTest, EveryKindRoundTripsAndGroupBoxesAndOpenEditsStayOut) {
    Window a;
    a.changeAll();
    saveControlState(a.root.get(), &ini_);

    EXPECT_EQ(stored("Check1"), "1");
    EXPECT_EQ(stored("Spin1"), "321");
    EXPECT_EQ(stored("Edit1"), "Fridge 3 = cold; ü");
    EXPECT_EQ(stored("Radio1"), "2");
    EXPECT_EQ(stored("Combo1"), "1");
    EXPECT_EQ(stored("SaveEdit1"), "/tmp/out.csv");
    EXPECT_EQ(stored("Slider1"), "42");
    EXPECT_EQ(stored("Range1_Left"), "190");
    EXPECT_EQ(stored("Range1_Right"), "200");
    EXPECT_EQ(stored("PanelSpin"), "7");
    EXPECT_EQ(stored("PageEdit"), "on a page");
    for (const char* absent : {"GroupCheck", "Group1", "OpenEdit1", "Label1", "Range1", "TestFrm"})
        EXPECT_FALSE(stored(absent).has_value()) << absent;

    // A second, untouched Window, so every value checked must have come from the file. The open
    // edit stays empty because nothing was stored for it.
    Window b;
    loadControlState(b.root.get(), &ini_);
    EXPECT_TRUE(b.check->isChecked());
    EXPECT_EQ(b.spin->value(), 321);
    EXPECT_EQ(b.edit->text(), "Fridge 3 = cold; ü");
    EXPECT_EQ(b.radio->itemIndex(), 2);
    EXPECT_EQ(b.combo->currentIndex(), 1);
    EXPECT_EQ(b.saveEdit->fileName(), "/tmp/out.csv");
    EXPECT_EQ(b.openEdit->fileName(), "");
    EXPECT_EQ(b.slider->value(), 42);
    EXPECT_EQ(b.range->left(), 190);
    EXPECT_EQ(b.range->right(), 200);
    EXPECT_FALSE(b.inGroupBox->isChecked());
    EXPECT_EQ(b.inPanel->value(), 7);
    EXPECT_EQ(b.onTabPage->text(), "on a page");
}

TEST_F(FormStateTest, RangeSliderRestoresAcrossItsOldPositionsBothWays) {
    // Saved 190-200, restored over 10-20: a left set first would be clipped at 20.
    ini_.parse("[FormControl]\nRange1_Left=190\nRange1_Right=200\n");
    Window up;
    loadControlState(up.root.get(), &ini_);
    EXPECT_EQ(up.range->left(), 190);
    EXPECT_EQ(up.range->right(), 200);

    // Saved 10-20, restored over 190-200: a right set first would be clipped at 190.
    ini_.parse("[FormControl]\nRange1_Left=10\nRange1_Right=20\n");
    // Reuses `up`, so this load starts from the 190-200 left by the first one.
    loadControlState(up.root.get(), &ini_);
    EXPECT_EQ(up.range->left(), 10);
    EXPECT_EQ(up.range->right(), 20);
}

// Check1=maybe leaves the box unchecked. Range1_Left=300 against the constructor's right of 20
// ends at 20.
TEST_F(FormStateTest, MissingOrBadValuesLeaveControlsSensible) {
    ini_.parse("[FormControl]\nSpin1=lots\nRadio1=9\nCombo1=7\nSlider1=-5\nRange1_Left=300\n"
               "Check1=maybe\n");
    Window w;
    w.edit->setText("design");
    w.spin->setValue(12);
    loadControlState(w.root.get(), &ini_);
    EXPECT_EQ(w.edit->text(), "design"); // no key: unchanged
    EXPECT_EQ(w.spin->value(), 12);      // not a number: unchanged
    EXPECT_FALSE(w.check->isChecked());
    EXPECT_EQ(w.radio->itemIndex(), 2);     // above the list: the last choice
    EXPECT_EQ(w.combo->currentIndex(), -1); // outside the list: no selection
    EXPECT_EQ(w.slider->value(), 0);        // clipped to the range
    EXPECT_EQ(w.range->left(), 20);         // never past the right thumb
    EXPECT_EQ(w.range->right(), 20);
}

TEST_F(FormStateTest, TextFieldsLiveInGlobalAndFollowEveryChange) {
    // A trailing slash and colon in the value must come back as they are.
    ini_.parse("[Global]\nWebURL=https://example.org/\n");
    QLineEdit url;
    url.setObjectName("WebURL");
    QLineEdit login;
    login.setObjectName("WebLogin");
    setTextField(&url, &ini_);
    // The third argument is used when Global has no key for the object name.
    setTextField(&login, &ini_, "guest");
    EXPECT_EQ(url.text(), "https://example.org/");
    EXPECT_EQ(login.text(), "guest");
    // Typing one character writes "guest" plus "s" at once, with no explicit save.
    QTest::keyClicks(&login, "s");
    EXPECT_EQ(ini_.value("Global", "WebLogin"), "guests");
    EXPECT_FALSE(ini_.value("FormControl", "WebLogin").has_value());
}

// A password edit: never written, never read back, and an old stored value is removed, by the
// walk and by the text field pattern alike; the file on disk never holds the text.
TEST_F(FormStateTest, PasswordEditsNeverReachTheSettingsFile) {
    // A real file, because the last checks read the raw text on disk.
    fw::test::TempDir tmp;
    fw::IniFile file(tmp.file("settings.ini"));
    // The old secret goes in both sections, so removal from each can be checked.
    file.parse("[Global]\nSecret1=old-secret\n[FormControl]\nSecret1=old-secret\nEdit1=kept\n");
    ASSERT_TRUE(file.save());
    Window w;
    auto* secret = make<QLineEdit>(w.root.get(), "Secret1");
    secret->setEchoMode(QLineEdit::Password);

    loadControlState(w.root.get(), &file);
    EXPECT_EQ(w.edit->text(), "kept");
    EXPECT_EQ(secret->text(), "");
    secret->setText("typed-secret");
    saveControlState(w.root.get(), &file);
    // Binding a password edit as a text field clears it rather than filling it from Global.
    setTextField(secret, &file);
    EXPECT_EQ(secret->text(), "");
    QTest::keyClicks(secret, "typed-secret");
    EXPECT_EQ(secret->text(), "typed-secret");

    for (const char* section : {"Global", "FormControl"})
        EXPECT_FALSE(file.hasKey(section, "Secret1")) << section;
    // Searching for "secret" catches both the old value and the typed one. The Edit1 line shows
    // that the other keys survive the rewrite.
    const std::string text = fw::test::readFileText(tmp.file("settings.ini"));
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    EXPECT_NE(text.find("Edit1=kept"), std::string::npos);

    // Other hidden echo modes are secrets too.
    secret->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    // The change handler, called with the edit in PasswordEchoOnEdit mode, must still leave the
    // file without the text.
    textFieldChange(secret, &file);
    EXPECT_EQ(fw::test::readFileText(tmp.file("settings.ini")).find("secret"), std::string::npos);
}

// The left thumb is active first: Right moves it from 10 to 11, and End takes it to the right
// thumb at 12. Space switches to the right thumb, PageUp raises it by 10 from 12 to 22, and Home
// brings it down only as far as the left thumb at 12.
TEST_F(FormStateTest, RangeSliderKeyboard) {
    RangeSlider r;
    r.setRange(0, 50);
    r.setLeft(10);
    r.setRight(12);
    QTest::keyClick(&r, Qt::Key_Right);
    EXPECT_EQ(r.left(), 11);
    QTest::keyClick(&r, Qt::Key_End); // the left thumb stops at the right one
    EXPECT_EQ(r.left(), 12);
    QTest::keyClick(&r, Qt::Key_Space); // now the right thumb
    QTest::keyClick(&r, Qt::Key_PageUp);
    EXPECT_EQ(r.right(), 22);
    QTest::keyClick(&r, Qt::Key_Home);
    EXPECT_EQ(r.right(), 12);
    EXPECT_EQ(r.left(), 12);
}

} // namespace
