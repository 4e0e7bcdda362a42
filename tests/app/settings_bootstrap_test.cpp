/*
 * Runs the settings start-up against temporary program, current, data and configuration folders.
 * Each test checks the user settings file it leaves, the splash texts and title it picks, and the
 * logo and icon it finds. The fixture creates only the program and current folders, so the
 * start-up must create, move into or fail on the data and configuration folders itself. Several
 * tests run the start-up twice to show what a second start does with what the first one left.
 * Separate tests check the splash logo layout and the byte order of colour values.
 */
#include "app/color_value.h"
#include "app/settings_bootstrap.h"
#include "qt_test_app.h"
#include "support/temp_dir.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using fw::test::readFileText;
using fw::test::writeFileText;

// Converts a path to a QString, because the result's paths are compared as QStrings.
QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

class Bootstrap : public ::testing::Test {
protected:
    void SetUp() override {
        fw::test::qtApp();
        std::filesystem::create_directories(program());
        std::filesystem::create_directories(current());
        // The data and configuration folders are named here but not created.
        folders_.userFolder = q(tmp_.file("data") / "frostwick");
        folders_.configFolder = q(tmp_.file("config") / "frostwick");
        folders_.programFolder = q(program());
        folders_.programBaseName = "frostwick";
        folders_.currentFolder = q(current());
    }
    std::filesystem::path program() const { return tmp_.file("program"); }
    std::filesystem::path current() const { return tmp_.file("current"); }
    // Where the user's settings file is expected to end up.
    std::filesystem::path userIni() const {
        return tmp_.file("config") / "frostwick" / "frostwick.ini";
    }

    fw::test::TempDir tmp_;
    fw::app::BootstrapFolders folders_;
};

TEST_F(Bootstrap, FirstRunWithNothingCreatesEmptyFileAndMakerTexts) {
    // With no settings file anywhere, the start-up creates an empty user file.
    const auto r = fw::app::runSettingsBootstrap(folders_);
    ASSERT_TRUE(r.errorText.isEmpty());
    ASSERT_TRUE(r.inifile);
    // No default.ini exists, so no second file is read.
    EXPECT_FALSE(r.inifile2);
    EXPECT_TRUE(r.firstRun);
    EXPECT_EQ(r.userIniPath, q(userIni()));
    EXPECT_EQ(readFileText(userIni()), "");
    EXPECT_EQ(r.texts.caption, "Frostwick");
    EXPECT_EQ(r.texts.productName, "Frostwick is loading");
    EXPECT_EQ(r.texts.companyName, "Nortessa");
    EXPECT_EQ(r.texts.contact, fw::app::kMakerContact);
    EXPECT_EQ(r.texts.quote, fw::app::kMakerQuote);
    EXPECT_EQ(r.applicationTitle, "Frostwick");
    EXPECT_TRUE(r.logoPath.isEmpty());
    EXPECT_TRUE(r.iconPath.isEmpty());
    EXPECT_FALSE(r.darkScheme);

    // The next start finds the file: no longer a first run.
    const auto again = fw::app::runSettingsBootstrap(folders_);
    EXPECT_FALSE(again.firstRun);
    EXPECT_TRUE(again.errorText.isEmpty());
}

TEST_F(Bootstrap, ProgramFolderIniSeedsTheUserFileAndDefaultIniIsNotRead) {
    // The seed uses CRLF and an uppercase key, and both must survive, since the user file has to
    // equal the seed byte for byte.
    const std::string seed = "[Global]\r\nProductName=Frostwick Lab\r\nCOMPANYNAME=Seed Co\r\n"
                             "CONTACT=seed contact\r\n";
    writeFileText(program() / "frostwick.ini", seed);
    // Had this been read, the product name would be "Other"; the false `inifile2` and the seed's
    // name show that it was not.
    writeFileText(program() / "default.ini", "[Global]\nCompany=18\nProductName=Other\n");

    const auto r = fw::app::runSettingsBootstrap(folders_);
    ASSERT_TRUE(r.inifile);
    EXPECT_FALSE(r.inifile2);
    EXPECT_TRUE(r.firstRun);
    EXPECT_EQ(readFileText(userIni()), seed);
    EXPECT_EQ(r.texts.caption, "Frostwick Lab");
    EXPECT_EQ(r.texts.productName, "Frostwick Lab is loading");
    EXPECT_EQ(r.texts.companyName, "Seed Co");
    EXPECT_EQ(r.texts.contact, "seed contact");
    // The seed has no quote, so the maker's quote stays.
    EXPECT_EQ(r.texts.quote, fw::app::kMakerQuote);
    EXPECT_EQ(r.applicationTitle, "Frostwick Lab");

    // An existing user file is never replaced by the seed.
    writeFileText(program() / "frostwick.ini", "[Global]\nProductName=Changed seed\n");
    const auto again = fw::app::runSettingsBootstrap(folders_);
    EXPECT_EQ(again.productName, "Frostwick Lab");
    EXPECT_EQ(readFileText(userIni()), seed);
}

TEST_F(Bootstrap, DefaultIniAppliesCompanyDefaults) {
    struct Case {
        int company;
        bool branded;
    };
    // Company 18 is the branded case and 5 is not, so the same default.ini gives two different
    // outcomes.
    for (const Case c : {Case{18, true}, Case{5, false}}) {
        SCOPED_TRACE(c.company);
        // Removing the configuration folder and the previous round's logo makes each round a first
        // run.
        std::filesystem::remove_all(tmp_.file("config"));
        std::filesystem::remove(current() / "logo.jpg");
        writeFileText(program() / "default.ini",
                      "[Global]\nCompany=" + std::to_string(c.company) +
                          "\nProductName=Frostwick Pro\nLoggerType=2\nSerialProtocol=4\n");
        QImage oemLogo(40, 20, QImage::Format_RGB32);
        oemLogo.fill(Qt::blue);
        // The OEM logo goes into the current folder; only the branded round ends up with it as
        // logo.jpg.
        ASSERT_TRUE(oemLogo.save(q(current() / fw::app::kOemLogoFile), "JPG"));

        const auto r = fw::app::runSettingsBootstrap(folders_);
        ASSERT_TRUE(r.inifile);
        ASSERT_TRUE(r.inifile2);
        EXPECT_TRUE(r.firstRun);
        const fw::IniFile saved(userIni());
        // The value is read back under COMPANY, although default.ini spells the key Company.
        EXPECT_EQ(saved.value("Global", "COMPANY"), std::to_string(c.company));
        EXPECT_EQ(saved.value("Global", "ProductName"), "Frostwick Pro");
        EXPECT_EQ(saved.value("Global", "LoggerType"), "2");
        EXPECT_EQ(saved.value("Global", "SerialProtocol"), "4");
        // These keys are written only in the branded round and are absent otherwise.
        for (const char* key : {"COMPANYNAME", "CONTACT", "QUOTE", "WEB", "MAIL"})
            EXPECT_EQ(saved.hasKey("Global", key), c.branded) << key;
        EXPECT_EQ(r.texts.caption, "Frostwick Pro");
        EXPECT_EQ(r.texts.productName, "Frostwick Pro is loading");
        if (c.branded) {
            EXPECT_EQ(saved.value("Global", "MAIL"), fw::app::kOemMail);
            EXPECT_EQ(r.texts.companyName, fw::app::kOemCompanyName);
            EXPECT_EQ(r.texts.contact, fw::app::kOemContact);
            EXPECT_EQ(r.texts.quote, fw::app::kOemQuote);
            EXPECT_EQ(r.logoPath, q(current() / "logo.jpg")) << "OEM logo copied as the logo";
        } else {
            EXPECT_EQ(r.texts.companyName, "Nortessa");
            EXPECT_EQ(r.texts.contact, fw::app::kMakerContact);
            EXPECT_TRUE(r.logoPath.isEmpty());
        }
    }
}

TEST_F(Bootstrap, LogoIconAndDarkScheme) {
    writeFileText(program() / "frostwick.ini", "[Global]\nProductName=Coldmark\n");
    // Holds only "x": for the logo the file just has to exist.
    writeFileText(current() / "nortessa.jpg", "x");
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    // The icon file carries the product name from the user settings.
    ASSERT_TRUE(icon.save(q(program() / "Coldmark.ico"), "ICO"));

    // This setup must report the dark scheme.
    auto r = fw::app::runSettingsBootstrap(folders_);
    EXPECT_TRUE(r.darkScheme);
    EXPECT_EQ(r.logoPath, q(current() / "nortessa.jpg"));
    EXPECT_EQ(r.iconPath, q(program() / "Coldmark.ico"));

    // With both jpg files present, logo.jpg wins.
    writeFileText(current() / "logo.jpg", "x");
    r = fw::app::runSettingsBootstrap(folders_);
    EXPECT_EQ(r.logoPath, q(current() / "logo.jpg")) << "logo.jpg comes first";
}

// Settings kept in the data folder before move to the configuration folder at the first
// start, byte for byte, and stay there; a file already in the configuration folder wins.
TEST_F(Bootstrap, SettingsInTheDataFolderMoveToTheConfigurationFolderOnce) {
    // A settings file left in the data folder.
    const auto legacy = tmp_.file("data") / "frostwick" / "frostwick.ini";
    const std::string text = "[Global]\r\nProductName=Frostwick Lab\r\n; kept\r\n";
    std::filesystem::create_directories(legacy.parent_path());
    writeFileText(legacy, text);
    auto r = fw::app::runSettingsBootstrap(folders_);
    // Not a first run, since settings already existed.
    EXPECT_FALSE(r.firstRun);
    EXPECT_EQ(r.userIniPath, q(userIni()));
    EXPECT_EQ(readFileText(userIni()), text);
    // Moved, not copied: the old file is gone.
    EXPECT_FALSE(std::filesystem::exists(legacy));
    EXPECT_EQ(r.productName, "Frostwick Lab");

    // A file reappears in the data folder after the move; the one in the configuration folder
    // wins, and this one is left untouched.
    writeFileText(legacy, "[Global]\nProductName=Stale\n");
    r = fw::app::runSettingsBootstrap(folders_);
    EXPECT_EQ(r.productName, "Frostwick Lab");
    EXPECT_EQ(readFileText(legacy), "[Global]\nProductName=Stale\n");
}

// When the configuration folder cannot take the file, the old one stays and is used.
TEST_F(Bootstrap, SettingsThatCannotMoveAreReadWhereTheyAre) {
    const auto legacy = tmp_.file("data") / "frostwick" / "frostwick.ini";
    std::filesystem::create_directories(legacy.parent_path());
    writeFileText(legacy, "[Global]\nProductName=Frostwick Lab\n");
    // A plain file sits where the configuration folder should be, so the move cannot happen.
    writeFileText(tmp_.file("config"), "a file where the configuration folder should be");
    const auto r = fw::app::runSettingsBootstrap(folders_);
    EXPECT_EQ(r.userIniPath, q(legacy));
    EXPECT_EQ(r.productName, "Frostwick Lab");
    EXPECT_TRUE(std::filesystem::exists(legacy));
}

TEST_F(Bootstrap, UnableToCreateUserFile) {
    // With no old settings and the configuration folder blocked, there is nothing to read and
    // nothing can be created.
    writeFileText(tmp_.file("config"), "a file where the configuration folder should be");
    const auto r = fw::app::runSettingsBootstrap(folders_);
    EXPECT_FALSE(r.inifile);
    EXPECT_FALSE(r.firstRun);
    EXPECT_EQ(r.errorText, "Unable to initialise ini file: " + q(userIni()));
    // Default-constructed splash texts hold the design values, which the caption must keep.
    const fw::app::SplashTexts design;
    EXPECT_EQ(r.texts.caption, design.caption);
    EXPECT_EQ(r.texts.productName, "Frostwick is loading");
    EXPECT_TRUE(r.applicationTitle.isEmpty());
}

TEST(LogoLayout, KeepsProportionsWithIntegerDivision) {
    struct Case {
        QSize picture;
        int splashWidth;
        QRect logo;
    };
    // The logo box as designed, in a splash 460 wide.
    const QRect design(170, 10, 120, 120);
    const Case cases[] = {
        {{120, 120}, 460, {170, 10, 120, 120}}, // square: 120 x 120, centred
        {{300, 100}, 580, {190, 42, 200, 66}},  // more than twice as wide: wider splash
        {{200, 100}, 460, {170, 45, 120, 60}},  // exactly twice as wide: 120 wide
        {{100, 200}, 460, {200, 10, 60, 120}},  // taller than wide: 120 high, top unchanged
        {{301, 7}, 580, {190, 73, 200, 4}},     // 200*7/301 = 4 (rounded down)
        {{0, 0}, 460, design},                  // no picture: nothing changes
    };
    for (const auto& c : cases) {
        // Every case starts from width 460 and the design rectangle. The 300x100 case, for
        // example, gets height 200*100/300 = 66 by integer division.
        const auto layout = fw::app::computeLogoLayout(c.picture, 460, design);
        EXPECT_EQ(layout.splashWidth, c.splashWidth)
            << c.picture.width() << "x" << c.picture.height();
        EXPECT_EQ(layout.logo, c.logo) << c.picture.width() << "x" << c.picture.height();
    }
}

TEST(ColorValue, WindowsOrderIsBlueGreenRed) {
    // The colour value keeps red in the low byte and blue in the high byte.
    const QColor pale = fw::app::colorFromColorValue(fw::app::kDarkSchemeTextColor);
    EXPECT_EQ(pale, QColor(0xC8, 0xC8, 0xFF));
    // For example, red 0x12, green 0x34, blue 0x56 becomes 0x563412.
    EXPECT_EQ(fw::app::colorValueFromColor(QColor(0x12, 0x34, 0x56)), 0x563412u);
}

} // namespace
