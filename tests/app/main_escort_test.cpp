// The main window's Escort paths through the tests' stand-in library: an .ESC file from the
// reload path (any case of the extension), the live read on the options' serial port, and
// the plain message when the library is not there.

#include "app/log_graph_panel.h"
#include "app/readings_table_model.h"
#include "main_window_fixture.h"
#include "main_window_peer.h"

#include <QTextEdit>

#include <fstream>

namespace fw::app {
namespace {

class MainEscortTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        settings_->setValue("FormControl", "ThePort", "5");
        settings_->setValue("FormControl", "EscortLibrary", FW_ESCORT_STAND_IN);
        std::ofstream out(tmp_.file("freezer.esc"));
        out << "ESCORT STAND-IN\nserial=ESC0001234\ndescription=Walk-in freezer\n"
               "start=2024-03-12 10:00:00\ninterval=600\nreadings=-18.5,-18.25,-17.75\n";
    }
    std::unique_ptr<MainWindow> window() {
        auto w = std::make_unique<MainWindow>("Frostwick", environment());
        messages_.clear();
        return w;
    }
    QString file(const char* name) const {
        return QString::fromStdString(tmp_.file(name).string());
    }
};

TEST_F(MainEscortTest, EscFileComesInThroughTheLibrary) {
    auto w = window();
    w->files().reloadFile(file("freezer.esc"));
    ASSERT_EQ(texts(), QStringList{"File read in successfully."});
    const ReadingsTable& table = w->readingsModel().table();
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.cell(0, 0).substr(0, 16), "12/03/2024 10:00");
    EXPECT_EQ(table.cell(1, 1), "-18.25");
    EXPECT_TRUE(test::ui(*w).detailsTxt->toPlainText().contains("Walk-in freezer"));
    EXPECT_EQ(test::ui(*w).tabControl->currentWidget(), test::ui(*w).logTab);

    // Not an Escort file: said, and the table keeps what it had.
    std::ofstream(tmp_.file("bad.ESC")) << "something else\n";
    messages_.clear();
    w->files().reloadFile(file("bad.ESC"));
    EXPECT_EQ(texts(), QStringList{"Failed to read in the file."});
    EXPECT_EQ(w->readingsModel().table().rowCount(), 3);
}

TEST_F(MainEscortTest, LiveReadOnTheSerialPortOfTheOptions) {
    auto w = window();
    w->readEscort();
    EXPECT_TRUE(messages_.empty()) << texts().join("|").toStdString();
    EXPECT_EQ(w->readingsModel().table().rowCount(), 8);
    settings_->setValue("FormControl", "ThePort", "0");
    w->readEscort();
    EXPECT_EQ(texts(), QStringList{"Failed to initialise port."});
}

TEST_F(MainEscortTest, WithoutTheLibraryEveryPathSaysSo) {
    settings_->setValue("FormControl", "EscortLibrary", tmp_.file("nothere.so").string());
    auto w = window();
    w->files().reloadFile(file("freezer.esc"));
    w->readEscort();
    ASSERT_EQ(errors().size(), 2);
    for (const QString& text : errors()) {
        EXPECT_TRUE(text.startsWith("Unable to load DLL. Please contact your supplier."));
        EXPECT_TRUE(text.contains(file("nothere.so"))) << text.toStdString();
    }
    EXPECT_EQ(w->readingsModel().table().rowCount(), 0);
}

} // namespace
} // namespace fw::app
