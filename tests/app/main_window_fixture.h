#pragma once
// The main window's usual test set-up: a temporary folder holding the settings file
// "frostwick.ini" whose data folder (FormControl/Location) is the folder's "saves", and the
// window's messages recorded and answered (Ok unless a test says otherwise). The variant on a
// simulated network in virtual time downloads and saves a logger put on the reader without a click.

#include "app/main_window.h"
#include "core/date_time.h"
#include "core/ini_file.h"
#include "support/results_file_builder.h"
#include "support/temp_dir.h"
#include "thermochron/models.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string_view>
#include <vector>

namespace fw::test {

// A stopped DS1921 mission whose first description slot holds `description`.
inline ResultsFileBuilder withDescription(std::string_view description) {
    auto b = ResultsFileBuilder::forModel(model::DS1921G);
    b.serial({0x56, 0x34, 0x12, 0x00, 0x00, 0x00});
    auto& s = b.state();
    s.missionCount = s.lastMissionCount = 20;
    s.deviceCount = 100;
    s.sampleRate = 10;
    s.missionStartDate = *encodeDateTime(CivilDateTime{2024, 3, 12, 10, 15, 0, 0});
    s.currentDate = *encodeDateTime(CivilDateTime{2024, 3, 13, 8, 0, 0, 0});
    std::vector<uint8_t> log(20);
    for (std::size_t i = 0; i < log.size(); ++i)
        log[i] = static_cast<uint8_t>(80 + i);
    b.log(log);
    b.userPage(0, description);
    return b;
}

// A DS1921G (°C = count / 2 - 40) logging every minute from 13/03/2024 00:00: a cooking cycle
// that holds 85 °C for three minutes.
inline ResultsFileBuilder cookingMission() {
    std::vector<uint8_t> log;
    for (double c : {20, 70, 85, 85, 85, 85, 70, 50, 20})
        log.push_back(static_cast<uint8_t>((c + 40) * 2));
    auto b = withDescription("Oven 2");
    auto& s = b.state();
    s.missionCount = s.lastMissionCount = s.deviceCount = static_cast<int32_t>(log.size());
    s.sampleRate = 1;
    s.missionStartDate = *encodeDateTime(CivilDateTime{2024, 3, 13, 0, 0, 0, 0});
    b.log(log);
    return b;
}

// The first time-analysis profile for cookingMission(): begins above 65 °C, holds above 80 °C
// for more than two minutes, stops at 60 °C, fails above 87 °C.
inline void setCookingProfile(IniFile& settings) {
    for (const auto& [key, value] : {std::pair{"StartTemperature", "65"},
                                     {"EndTemperature", "30"},
                                     {"TargetTemperature1", "80"},
                                     {"TargetTimeHold1", "120"},
                                     {"TargetTemperatureStop1", "60"},
                                     {"TargetTemperatureFail1", "87"}})
        settings.setValue("Analysis1", key, value);
}

// A DS1923 mission with temperature and humidity, one byte each, `samples` readings a minute
// apart from 12/03/2024 10:15.
inline ResultsFileBuilder ds1923Mission(int samples) {
    auto b = ResultsFileBuilder::forModel(model::DS1923);
    b.device(0x0213, {0x03});
    auto& s = b.big();
    s.missionCount = samples;
    s.sampleRate = 1;
    s.missionStartDate = *encodeDateTime(CivilDateTime{2024, 3, 12, 10, 15, 0, 0});
    std::vector<uint8_t> log(8192, 0);
    for (int i = 0; i < samples; ++i) {
        log[std::size_t(i)] = static_cast<uint8_t>(160 + i % 10);
        log[std::size_t(4096 + i)] = static_cast<uint8_t>(100 + i % 50);
    }
    b.log(log);
    return b;
}

struct Message {
    QMessageBox::Icon icon;
    QString text;
};

class MainWindowFixture : public ::testing::Test {
protected:
    // makeSaves false: the "saves" folder is left for the window to make at start.
    explicit MainWindowFixture(bool makeSaves = true);
    ~MainWindowFixture() override;

    std::filesystem::path saves() const { return tmp_.file("saves"); }
    // The settings, the reader engine made but never started, every message recorded.
    app::MainWindowEnvironment environment();
    // The texts of the messages shown, and of the errors (Critical) among them.
    QStringList texts() const;
    QStringList errors() const;

    TempDir tmp_;
    TempDir dataHome_; // XDG_DATA_HOME: the workstation's key and the audit trail
    std::unique_ptr<IniFile> settings_;
    std::vector<Message> messages_;
    QMessageBox::StandardButton answer_ = QMessageBox::Ok; // what every message box answers
    int reportsShown_ = 0; // reports the window showed (taken by the environment's hook)
};

// The reader engine on a simulated network whose clock moves on with the engine's virtual
// timers; automatic download and automatic save are on, and every download is saved as
// downloadFile().
class SimulatedReaderFixture : public MainWindowFixture {
protected:
    SimulatedReaderFixture();

    QString downloadFile() const;
    // environment() with the engine started on the network and the timers.
    app::MainWindowEnvironment simulatedEnvironment();
    // The window with its engine connected to the network, 200 ms of virtual time on.
    std::unique_ptr<app::MainWindow> window();

    std::shared_ptr<sim::SimNetwork> net_;
    std::shared_ptr<VirtualTimers> time_;
};

} // namespace fw::test
