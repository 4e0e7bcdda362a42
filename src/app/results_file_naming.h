#pragma once
// Names of new results files in the main window: the FileNamer bound to the window's dialogs
// and settings, the naming options it reads, and the data folder made at start-up. One per
// window: the save dialog keeps its folder for the run.

#include "core/file_naming.h"

#include <QMessageBox>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace fw {
class IniFile;
}

namespace fw::app {

// What the file naming reads from the window.
class NamingHost {
public:
    virtual ~NamingHost() = default;
    virtual IniFile* namingSettings() const = 0;
    // The folder new results files go to (empty: none set).
    virtual QString resultsFolder() const = 0;
    // The description a new file is named after.
    virtual std::string namingDescription() const = 0;
    virtual void tellNaming(QMessageBox::Icon icon, const QString& text) = 0;
};

class ResultsFileNaming {
public:
    // Each unset dialog: the real one.
    struct Dialogs {
        // Input box (title, prompt, default text): the text entered, nullopt when cancelled.
        std::function<std::optional<QString>(const QString& title, const QString& prompt,
                                             const QString& defaultText)>
            text;
        // Save dialog: the chosen name, empty when cancelled.
        std::function<QString(const QString& startName, const QString& filter)> saveFile;
    };
    ResultsFileNaming(QWidget* window, NamingHost& host, Dialogs dialogs);

    // Binds the namer to the dialogs; makes the data folder when missing (a failure told).
    void setUpDataFolder();
    FileNameOptions options() const;
    // The name of a new results file (the save dialog first with `saveAs`); empty: cancelled.
    // `withoutDialog`: no save dialog even when "Confirm before save" is ticked (a download's
    // save with "Save downloads without the dialog"); `saveAs` still shows it.
    QString newResultsFileName(bool saveAs, bool withoutDialog = false);
    // The name of a file the collector downloaded.
    std::filesystem::path collectorFileName(const std::string& description);

private:
    QWidget* window_;
    NamingHost& host_;
    Dialogs dialogs_;
    FileNamer fileNamer_;
};

} // namespace fw::app
