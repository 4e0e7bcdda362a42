#pragma once
// Finding (or creating) the user settings file at start-up and working out what the splash
// shows. Plain logic over folders given by the caller, so it runs on test folders too; the
// splash window only applies the result.

#include "core/ini_file.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>

namespace fw::app {

// The maker's defaults for the splash lines.
inline constexpr const char* kMakerCompanyName = "Nortessa";
inline constexpr const char* kMakerContact = "www.nortessa.example";
inline constexpr const char* kMakerQuote = "Cold chain records you can trust";
inline constexpr const char* kDefaultProductName = "Frostwick";
// The product title that switches the splash to its dark scheme.
inline constexpr const char* kDarkSchemeProduct = "Coldmark";
// Text colour of the dark scheme's lines, a pale blue as a colour value 0x00BBGGRR.
inline constexpr std::uint32_t kDarkSchemeTextColor = 0xFFC8C8;

// Company code 18: the OEM whose branding set a default.ini can select.
inline constexpr int kOemCompanyCode = 18;
inline constexpr const char* kOemCompanyName = "Brindlemoor Cold Systems";
inline constexpr const char* kOemContact = "www.brindlemoor.example";
inline constexpr const char* kOemQuote = "Every degree accounted for";
inline constexpr const char* kOemWeb = "https://www.brindlemoor.example";
inline constexpr const char* kOemMail = "support@brindlemoor.example";
inline constexpr const char* kOemLogoFile = "brindlemoor.jpg";

struct BootstrapFolders {
    QString userFolder;      // sub-folder "frostwick" of the user's data folder
    QString configFolder;    // sub-folder "frostwick" of the user's configuration folder
    QString programFolder;   // folder of the program file
    QString programBaseName; // program file name without extension ("frostwick")
    QString currentFolder;   // where the splash logo is looked for
};

// The folders of this run: ~/.local/share/frostwick (GenericDataLocation + "/frostwick"),
// ~/.config/frostwick (GenericConfigLocation + "/frostwick"), the program's own folder and
// name, and the current folder. Needs a QCoreApplication.
BootstrapFolders standardBootstrapFolders();

// The user settings file, in the configuration folder.
QString userSettingsPath(const BootstrapFolders& folders);
// Where the user settings file was kept before: the data folder.
QString legacyUserSettingsPath(const BootstrapFolders& folders);
QString programIniPath(const BootstrapFolders& folders);
QString defaultIniPath(const BootstrapFolders& folders);

struct SplashTexts {
    QString caption = kDefaultProductName;
    QString productName = QString(kDefaultProductName) + " is loading";
    QString companyName = kMakerCompanyName;
    QString contact = kMakerContact;
    QString quote = kMakerQuote;
};

struct BootstrapResult {
    // The user settings file, kept open for the whole run; null when it could not be created.
    std::unique_ptr<IniFile> inifile;
    // default.ini, only on a first run that found one.
    std::unique_ptr<IniFile> inifile2;
    QString userIniPath;
    // Not empty: the user settings file could not be created; show this (error dialog).
    QString errorText;
    // The user settings file did not exist before this run (copied from the seed or created).
    bool firstRun = false;
    // Texts start as the splash's design-time texts and stay so when the bootstrap fails.
    SplashTexts texts;
    QString productName;      // Global/ProductName; empty when the bootstrap failed
    QString applicationTitle; // empty: keep the title set before
    QString iconPath;         // existing product icon file, or empty
    QString logoPath;         // existing splash logo file, or empty
    bool darkScheme = false;
};

BootstrapResult runSettingsBootstrap(const BootstrapFolders& folders);

// Writes the company code, and for the OEM code its branding set; copies the OEM logo found in
// `currentFolder` to the splash logo name there (never over an existing logo).
void applyCompanyDefaults(int company, IniFile& ini, const QString& currentFolder);

struct LogoLayout {
    int splashWidth = 0;
    QRect logo;
};

// Sizes the logo to the picture's proportions (integer arithmetic) and centres it across the
// splash. `logo` is the logo's design-time place.
LogoLayout computeLogoLayout(QSize picture, int splashWidth, QRect logo);

} // namespace fw::app
