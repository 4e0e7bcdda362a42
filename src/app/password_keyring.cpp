#include "app/password_keyring.h"

#include "app/qt_strings.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace fw::app {

namespace {

constexpr const char* Service = "Frostwick";
constexpr int WaitMs = 5000; // a keyring that does not answer by then counts as absent

// Runs `job` to its end (or the time limit); true when it finished without an error.
bool finish(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false); // never a plain-text file in place of a keyring
    QEventLoop loop;
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(WaitMs, &loop, &QEventLoop::quit);
    job.start();
    if (!done) loop.exec();
    return done && job.error() == QKeychain::NoError;
}

} // namespace

std::optional<std::string> PasswordKeyring::read(const std::string& key) {
    QKeychain::ReadPasswordJob job(Service);
    job.setKey(QString::fromStdString(key));
    if (!finish(job)) return std::nullopt;
    return job.textData().toStdString();
}

bool PasswordKeyring::write(const std::string& key, const std::string& secret, std::string& error) {
    QKeychain::WritePasswordJob job(Service);
    job.setKey(QString::fromStdString(key));
    job.setTextData(QString::fromStdString(secret));
    if (finish(job)) return true;
    error = job.errorString().toStdString();
    if (error.empty()) error = "no keyring answered";
    return false;
}

void PasswordKeyring::remove(const std::string& key) {
    QKeychain::DeletePasswordJob job(Service);
    job.setKey(QString::fromStdString(key));
    finish(job);
}

std::optional<std::string> KeyringMailPasswords::ask(const std::string& user) {
    const auto password = ask_(tx("Password", "RSPassword") + " (" + qs(user) + ")");
    if (!password) return std::nullopt;
    return password->toStdString();
}

} // namespace fw::app
