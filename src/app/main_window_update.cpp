// The update check: at most once a month (and whenever Help > "Check For Updates" asks) the
// program asks the product's web site for the newest version number and, when it is newer,
// shows the "Update available" button, which opens the download page. Nothing is downloaded or
// run.
#include "app/main_window.h"
#include "app/qt_strings.h"
#include "core/ini_file.h"
#include "core/version.h"

#include <QDate>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

namespace fw::app {

namespace {
constexpr const char* DefaultUpdateUrl = "https://frostwick.example.org/version.txt";
constexpr const char* DefaultDownloadUrl = "https://frostwick.example.org/download";
} // namespace

int todayDayNumber() {
    return static_cast<int>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

bool updateCheckDue(int today, int lastUpdate) {
    return today - lastUpdate > 30;
}

bool isNewerVersion(const QString& remote, const QString& local) {
    const QStringList r = remote.trimmed().split('.');
    const QStringList l = local.trimmed().split('.');
    for (int i = 0; i < std::max(r.size(), l.size()); ++i) {
        bool okR = true, okL = true;
        const int a = i < r.size() ? r[i].toInt(&okR) : 0;
        const int b = i < l.size() ? l[i].toInt(&okL) : 0;
        if (!okR || !okL) return false; // not a version number: never claim an update
        if (a != b) return a > b;
    }
    return false;
}

void MainWindow::checkForUpdate(int today) {
    IniFile* settings = ini();
    if (!settings) return;
    if (!updateCheckDue(today, readIniInteger("Global", "LastUpdate", settings, 32))) return;
    writeIniInteger("Global", "LastUpdate", settings, today);
    askForUpdate(false);
}

void MainWindow::askForUpdate(bool sayResult) {
    const QUrl url(
        QString::fromStdString(readIniString("Global", "UpdateURL", ini(), DefaultUpdateUrl)));
    if (!url.isValid() || (url.scheme() != "https" && url.scheme() != "http")) return;
    auto* manager = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(10000);
    QNetworkReply* reply = manager->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, manager, sayResult] {
        reply->deleteLater();
        manager->deleteLater();
        if (reply->error() != QNetworkReply::NoError) return; // a failed check is silent
        const QString remote = QString::fromUtf8(reply->read(64)).section('\n', 0, 0).trimmed();
        const bool newer = isNewerVersion(remote, QString(kVersion));
        if (newer) btnUpgrade_->setVisible(true);
        // Asked for from the menu: the answer on the status line.
        if (sayResult && newer)
            setStatusPanel(tx("A newer version is available: ", "RSUpdateAvailable") + remote);
        else if (sayResult && QRegularExpression("^\\d+(\\.\\d+)*$").match(remote).hasMatch())
            setStatusPanel(tx("This is the newest version: ", "RSUpToDate") + kVersion);
    });
}

void MainWindow::openDownloadPage() {
    QDesktopServices::openUrl(QUrl(
        QString::fromStdString(readIniString("Global", "DownloadURL", ini(), DefaultDownloadUrl))));
}

} // namespace fw::app
