#pragma once
// The update check: at most once a month (and whenever the user asks) the program asks the
// product's web site for the newest version number and tells, by signals, whether it is newer
// than this one. Nothing is downloaded or run.

#include <QObject>
#include <QString>

#include <string>

namespace fw {
class IniFile;
}

namespace fw::desk {

// The update check's settings (section Global): where it asks and where the "Update
// available" button leads, the day of the last check, and the version that last ran.
struct UpdateCheckSettings {
    std::string updateUrl = "https://frostwick.example.org/version.txt";
    std::string downloadUrl = "https://frostwick.example.org/download";
    int lastUpdate = 32; // day number (see todayDayNumber) of the last check
    std::string appVersion;

    static UpdateCheckSettings load(const IniFile* settings);
    void store(IniFile& settings) const;
    friend bool operator==(const UpdateCheckSettings&, const UpdateCheckSettings&) = default;
};

// Days since 30 December 1899.
int todayDayNumber();
// A check is due when more than 30 days have passed since the last.
bool updateCheckDue(int today, int lastUpdate);
// A version is newer when a dotted number is greater; anything else is never newer.
bool isNewerVersion(const QString& remote, const QString& local);
// Where the "Update available" button leads (Global/DownloadURL).
QString downloadPageUrl(const IniFile* settings);

class UpdateCheck : public QObject {
    Q_OBJECT
public:
    explicit UpdateCheck(QObject* parent = nullptr) : QObject(parent) {}

    // Asks when a check is due (Global/LastUpdate) and notes today as the last check.
    void checkIfDue(IniFile* settings, int today);
    // Asks the web site (Global/UpdateURL) now; `asked`: the user asked for it. A failed check
    // is silent.
    void ask(const IniFile* settings, bool asked);

signals:
    // The web site names a newer version than this one.
    void newerVersion(const QString& remote, bool asked);
    // The user asked and the web site names this version or an older one.
    void upToDate();
    // The web site's answer (or failure) has been read; after the signals above.
    void answered();
};

} // namespace fw::desk
