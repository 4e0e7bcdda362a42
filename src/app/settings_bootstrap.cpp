/*
 * Finds and prepares the user's settings file at start-up and derives the splash texts, icon, logo
 * and title from it. runSettingsBootstrap moves a settings file from the data folder to the
 * configuration folder. Otherwise it seeds a first file from the program's own ini, or creates an
 * empty one filled with company values from default.ini. It then reads the company texts back from
 * whichever file is in use. computeLogoLayout sizes and centres the splash logo by the picture's
 * shape.
 */
#include "app/settings_bootstrap.h"

#include "core/atomic_file.h"
#include "core/settings_areas.h"
#include "core/settings_keys.h"
#include "core/translate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace fw::app {

namespace {

std::filesystem::path toPath(const QString& s) {
    return std::filesystem::path(s.toStdU16String());
}

// The company texts, falling back on the maker's where the file has none.
CompanySettings companyOf(const IniFile* ini) {
    CompanySettings maker;
    maker.name = kMakerCompanyName;
    maker.contact = kMakerContact;
    maker.quote = kMakerQuote;
    maker.productName = kDefaultProductName;
    return CompanySettings::load(ini, maker);
}

// Copies the seed file to `target` unless `target` exists by now; a half-copied settings file
// can never be left behind.
void copySeed(const QString& seed, const QString& target) {
    QFile in(seed);
    // A file over IniFile::kMaxFileSize, or one that cannot be opened, is not copied. A missing
    // seed has size 0 and then fails to open.
    if (in.size() > qint64(IniFile::kMaxFileSize) || !in.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = in.readAll();
    // Checked again after reading, so a target that appeared in the meantime is not overwritten.
    if (QFileInfo::exists(target)) return;
    writeFileAtomically(toPath(target), std::string_view(bytes.constData(), size_t(bytes.size())));
}

QString firstExisting(const QString& folder, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(name));
        // Only regular files count. The first name found wins, and an empty string means none was
        // found.
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

} // namespace

BootstrapFolders standardBootstrapFolders() {
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // When Qt reports no writable location, the usual folders under the home folder are used
    // instead.
    if (data.isEmpty()) data = QDir::homePath() + "/.local/share";
    BootstrapFolders f;
    f.userFolder = QDir(data).filePath("frostwick");
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty()) config = QDir::homePath() + "/.config";
    f.configFolder = QDir(config).filePath("frostwick");
    f.programFolder = QCoreApplication::applicationDirPath();
    f.programBaseName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (f.programBaseName.isEmpty()) f.programBaseName = "frostwick";
    f.currentFolder = QDir::currentPath();
    return f;
}

QString userSettingsPath(const BootstrapFolders& folders) {
    return QDir(folders.configFolder).filePath(folders.programBaseName + ".ini");
}

QString legacyUserSettingsPath(const BootstrapFolders& folders) {
    return QDir(folders.userFolder).filePath(folders.programBaseName + ".ini");
}

QString programIniPath(const BootstrapFolders& folders) {
    return QDir(folders.programFolder).filePath(folders.programBaseName + ".ini");
}

QString defaultIniPath(const BootstrapFolders& folders) {
    return QDir(folders.programFolder).filePath("default.ini");
}

void applyCompanyDefaults(int company, IniFile& ini, const QString& currentFolder) {
    writeIniInteger(settings::company::Code, &ini, company);
    // The company code is written for every company; only the OEM code brings the other company
    // texts and the logo.
    if (company != kOemCompanyCode) return;
    writeIniString(settings::company::Name, &ini, kOemCompanyName);
    writeIniString(settings::company::Contact, &ini, kOemContact);
    writeIniString(settings::company::Quote, &ini, kOemQuote);
    writeIniString(settings::company::Web, &ini, kOemWeb);
    writeIniString(settings::company::Mail, &ini, kOemMail);
    // The splash looks for "logo.jpg"; file names are case-sensitive here, so the OEM logo is
    // copied under exactly that name. A logo the user put there is left alone.
    const QDir dir(currentFolder);
    const QString oemLogo = dir.filePath(kOemLogoFile);
    const QString logo = dir.filePath("logo.jpg");
    if (QFileInfo(oemLogo).isFile() && !QFileInfo::exists(logo)) QFile::copy(oemLogo, logo);
}

BootstrapResult runSettingsBootstrap(const BootstrapFolders& folders) {
    BootstrapResult r;
    r.userIniPath = userSettingsPath(folders);
    QDir().mkpath(folders.userFolder);
    QDir().mkpath(folders.configFolder);
    // A settings file still in the data folder moves to the configuration folder: copied
    // whole (atomically), then the old one removed. When it cannot be copied, the old one
    // stays in use.
    const QString legacy = legacyUserSettingsPath(folders);
    // Migrates only while the configuration folder has no settings file yet, so a file already
    // there wins over the old one.
    if (!QFileInfo::exists(r.userIniPath) && QFileInfo(legacy).isFile()) {
        copySeed(legacy, r.userIniPath);
        if (QFileInfo::exists(r.userIniPath))
            QFile::remove(legacy);
        else
            r.userIniPath = legacy;
    }

    // firstRun means no settings file was found, even when one is then seeded from the program
    // folder.
    const bool existedBefore = QFileInfo::exists(r.userIniPath);
    r.firstRun = !existedBefore;
    const QString seed = programIniPath(folders);
    if (!existedBefore && QFileInfo(seed).isFile()) copySeed(seed, r.userIniPath);

    if (QFileInfo::exists(r.userIniPath)) {
        r.inifile = std::make_unique<IniFile>(toPath(r.userIniPath));
        const CompanySettings company = companyOf(r.inifile.get());
        const QString product = QString::fromStdString(company.productName);
        r.texts.caption = product;
        r.texts.productName = product + " is loading";
        r.texts.companyName = QString::fromStdString(company.name);
        r.texts.contact = QString::fromStdString(company.contact);
        r.texts.quote = QString::fromStdString(company.quote);
    } else {
        // An empty file is written first and then opened as the settings file. If even that write
        // fails, the result holds only the error text and no IniFile, and firstRun is cleared.
        if (!writeFileAtomically(toPath(r.userIniPath), std::string_view())) {
            r.errorText = QString::fromStdString(
                              translate("Unable to initialise ini file: ", "RSUnableInitIni")) +
                          r.userIniPath;
            r.firstRun = false;
            return r;
        }
        r.inifile = std::make_unique<IniFile>(toPath(r.userIniPath));
        IniFile* ini = r.inifile.get();
        const QString defaults = defaultIniPath(folders);
        if (QFileInfo(defaults).isFile()) {
            // default.ini stays open as inifile2 next to the new user file. Its company code,
            // product name and seed logger and protocol values are copied into the user file.
            r.inifile2 = std::make_unique<IniFile>(toPath(defaults));
            const CompanySettings seed = companyOf(r.inifile2.get());
            applyCompanyDefaults(seed.code, *ini, folders.currentFolder);
            writeIniString(settings::company::ProductName, ini, seed.productName);
            // Read back from the user file: the OEM name for the OEM code, otherwise whatever load
            // gives for a file without that entry.
            r.texts.companyName = QString::fromStdString(companyOf(ini).name);
            writeIniInteger(settings::company::SeedLoggerType, ini, seed.seedLoggerType);
            writeIniInteger(settings::company::SeedSerialProtocol, ini, seed.seedSerialProtocol);
        } else {
            r.texts.companyName = kMakerCompanyName;
            r.texts.contact = kMakerContact;
            r.texts.quote = kMakerQuote;
        }
    }

    // Read from the user file in every branch that reaches this point, so the contact, quote and
    // product name match the file in use. The company name keeps what each branch set.
    const CompanySettings company = companyOf(r.inifile.get());
    r.texts.contact = QString::fromStdString(company.contact);
    r.texts.quote = QString::fromStdString(company.quote);
    r.productName = QString::fromStdString(company.productName);
    r.texts.productName = r.productName + " is loading";
    const QString icon = QDir(folders.programFolder).filePath(r.productName + ".ico");
    if (QFileInfo(icon).isFile()) r.iconPath = icon;
    r.texts.caption = r.productName;
    r.logoPath = firstExisting(folders.currentFolder, {"logo.jpg", "nortessa.jpg"});
    r.applicationTitle = r.productName;
    // The dark scheme is chosen only when the caption equals kDarkSchemeProduct exactly.
    r.darkScheme = r.texts.caption == kDarkSchemeProduct;
    return r;
}

LogoLayout computeLogoLayout(QSize picture, int splashWidth, QRect logo) {
    LogoLayout out{splashWidth, logo};
    const int w = picture.width();
    const int h = picture.height();
    if (w <= 0 || h <= 0) return out;
    // Wide picture, for example 300x100: twice its height is under its width, so the splash
    // becomes 580 wide and the logo 200 wide, 200*100/300 = 66 high, top (140-66)/2+5 = 42. A
    // 200x150 picture keeps the splash width and gets 120x90, top 30.
    if (w > h) {
        int width = 120;
        if (2 * h < w) {
            out.splashWidth = 580;
            width = 200;
        }
        const int height = width * h / w;
        out.logo.setWidth(width);
        out.logo.setHeight(height);
        out.logo.moveTop((140 - height) / 2 + 5);
    } else {
        // Tall or square pictures are 120 high with the width scaled: 100x200 gives 60x120, and
        // the top stays where `logo` had it.
        out.logo.setHeight(120);
        out.logo.setWidth(120 * w / h);
    }
    // Centred across the splash: a 200-wide logo on a 580-wide splash sits at 190.
    out.logo.moveLeft((out.splashWidth - out.logo.width()) / 2);
    return out;
}

} // namespace fw::app
