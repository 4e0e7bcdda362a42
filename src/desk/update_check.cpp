/*
 * Loads and stores the update check's settings, decides when a check is due, and compares dotted
 * version numbers. checkIfDue reads the last check's day from the ini file, writes today over it
 * and hands over to ask. ask sends one HTTP GET on a QNetworkAccessManager of its own and compares
 * the reply's first line with kVersion. The result goes out as newerVersion or upToDate, and
 * answered follows in every case.
 */
#include "desk/update_check.h"

#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "core/version.h"

#include <QDate>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace fw::desk {

// Each key falls back to the field's initial value, so a missing entry keeps the built-in default.
UpdateCheckSettings UpdateCheckSettings::load(const IniFile* settings) {
    namespace k = settings::program;
    UpdateCheckSettings s;
    s.updateUrl = readIniString(k::UpdateUrl, settings, s.updateUrl);
    s.downloadUrl = readIniString(k::DownloadUrl, settings, s.downloadUrl);
    s.lastUpdate = readIniInteger(k::LastUpdate, settings, s.lastUpdate);
    s.appVersion = readIniString(k::AppVersion, settings, s.appVersion);
    return s;
}

void UpdateCheckSettings::store(IniFile& settings) const {
    namespace k = settings::program;
    auto put = [&settings](const SettingKey& key, std::string_view value) {
        settings.setValue(key.section, key.name, value);
    };
    put(k::UpdateUrl, updateUrl);
    put(k::DownloadUrl, downloadUrl);
    // The day number is written as decimal text, the same key load reads as an integer.
    put(k::LastUpdate, std::to_string(lastUpdate));
    put(k::AppVersion, appVersion);
}

int todayDayNumber() {
    // Counts whole days from the fixed epoch date to the local current date, the unit lastUpdate
    // is kept in.
    return static_cast<int>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

bool updateCheckDue(int today, int lastUpdate) {
    // Strictly more than 30: with today 100, a last check on day 69 gives 31 and is due, while day
    // 70 gives 30 and is not.
    return today - lastUpdate > 30;
}

bool isNewerVersion(const QString& remote, const QString& local) {
    const QStringList r = remote.trimmed().split('.');
    const QStringList l = local.trimmed().split('.');
    // Parts are compared left to right, and a missing part counts as 0: "1.10" against "1.9" is
    // newer because 10 > 9, and "1.2" against "1.2.0" is equal, so false.
    for (int i = 0; i < std::max(r.size(), l.size()); ++i) {
        bool okR = true, okL = true;
        const int a = i < r.size() ? r[i].toInt(&okR) : 0;
        const int b = i < l.size() ? l[i].toInt(&okL) : 0;
        // An empty answer splits into one empty part whose toInt fails, so it is never newer
        // either.
        if (!okR || !okL) return false; // not a version number: never claim an update
        if (a != b) return a > b;
    }
    return false;
}

QString downloadPageUrl(const IniFile* settings) {
    return QString::fromStdString(UpdateCheckSettings::load(settings).downloadUrl);
}

void UpdateCheck::checkIfDue(IniFile* settings, int today) {
    if (!settings) return;
    if (!updateCheckDue(today, UpdateCheckSettings::load(settings).lastUpdate)) return;
    // Today is stored before the request, so a check that fails still waits another 30 days.
    writeIniInteger(settings::program::LastUpdate, settings, today);
    ask(settings, false);
}

void UpdateCheck::ask(const IniFile* settings, bool asked) {
    const QUrl url(QString::fromStdString(UpdateCheckSettings::load(settings).updateUrl));
    // Only http and https URLs are requested; anything else returns without emitting any signal,
    // including answered.
    if (!url.isValid() || (url.scheme() != "https" && url.scheme() != "http")) return;
    auto* manager = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Transfer timeout in milliseconds: a stalled reply ends with an error after 10 s.
    request.setTransferTimeout(10000);
    QNetworkReply* reply = manager->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, manager, asked] {
        // deleteLater defers both deletions to the event loop, so the reply can still be read
        // below.
        reply->deleteLater();
        manager->deleteLater();
        // A failed check is silent.
        if (reply->error() == QNetworkReply::NoError) {
            // At most 64 bytes are read; only the first line, trimmed, counts as the version.
            const QString remote = QString::fromUtf8(reply->read(64)).section('\n', 0, 0).trimmed();
            if (isNewerVersion(remote, QString(kVersion)))
                emit newerVersion(remote, asked);
            else if (asked && QRegularExpression("^\\d+(\\.\\d+)*$").match(remote).hasMatch())
                emit upToDate();
        }
        // Emitted after any other signal, on error as well as on success.
        emit answered();
    });
}

} // namespace fw::desk
