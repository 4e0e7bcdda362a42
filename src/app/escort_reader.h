#pragma once
// Escort loggers through their library (opened at the first Escort operation): the live read
// on the options' serial port, run on the device thread like every adapter, and the .ESC file
// of the reload path. What was read goes to the window as the logger's details and its
// readings (time and value texts, and the graph's points).

#include "analysis/graph_data.h"
#include "escort/escort_session.h"

#include <QMessageBox>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace fw {
class IniFile;
}
namespace fw::desk {
class ResultsSession;
}

namespace fw::app {

class DeviceIoRunner;

// What the Escort reads ask of the window.
class EscortHost {
public:
    virtual ~EscortHost() = default;
    virtual IniFile* reportSettings() const = 0;
    virtual const desk::ResultsSession& reportSession() const = 0;
    // The serial port of the options.
    virtual int escortPort() const = 0;
    virtual void tellEscort(QMessageBox::Icon icon, const QString& text) = 0;
    virtual void reportStatus(const QString& text) = 0;
    // The logger's details, its readings into the table (time and value texts) and the graph,
    // and the Log tab on show.
    virtual void showEscortReadings(const QString& details,
                                    const std::vector<std::vector<std::string>>& rows,
                                    GraphData graph) = 0;
};

class EscortReader {
public:
    EscortReader(EscortHost& host, DeviceIoRunner& io);
    ~EscortReader();

    void readLive();
    void readFile(const QString& fileName);

private:
    EscortApi* api(); // null, with the message shown, when it is not installed
    void show(const EscortOutcome& outcome);

    EscortHost& host_;
    DeviceIoRunner& io_;
    std::unique_ptr<EscortApi> api_;
};

} // namespace fw::app
