#include "app/communication_log.h"

#include "core/version.h"

#include <QDateTime>

namespace fw::app {

namespace {

std::shared_ptr<log::RingSink>& ring() {
    static std::shared_ptr<log::RingSink> r;
    return r;
}

} // namespace

std::shared_ptr<log::RingSink> communicationLog() {
    return ring();
}

std::shared_ptr<log::RingSink> installCommunicationLog(size_t capacity) {
    ring() = std::make_shared<log::RingSink>(capacity);
    log::setSink(ring());
    log::setLevel(log::Level::Trace);
    log::writef(log::Tag::App, log::Level::Info, "Frostwick %s started", kVersion);
    return ring();
}

std::string communicationLogText(const log::RingSink& ring) {
    const QString saved = QDateTime::currentDateTime().toString(Qt::ISODate);
    return "Frostwick " + std::string(kVersion) + " communication log, saved " +
           saved.toStdString() + "\n" + ring.text();
}

} // namespace fw::app
