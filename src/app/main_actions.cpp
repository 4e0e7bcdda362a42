// The main window's actions and its File, Logger and Tools menus.
#include "app/main_actions.h"

#include "app/qt_strings.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace fw::app {

namespace {

QAction* makeAction(QMainWindow& window, const char* name, const QString& caption,
                    const QKeySequence& key = {}) {
    auto* action = new QAction(caption, &window);
    action->setObjectName(name);
    if (!key.isEmpty()) action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    window.addAction(action);
    return action;
}

// A menu's own item for an action whose text is also a state ("No device", "Saved file") or
// which a button shows: the item keeps a fixed caption with its letter for the keyboard,
// follows the action's enabled state and shortcut, and triggers it. (A letter in the action's
// own text would also reach its buttons, where it would clash with the tabs' letters.)
QAction* menuItem(QMenu* menu, QAction* action, const char* name, const QString& caption) {
    auto* item = menu->addAction(caption);
    item->setObjectName(name);
    item->setShortcut(action->shortcut()); // shown beside the caption; the action keeps the key
    item->setShortcutContext(Qt::WidgetShortcut);
    item->setEnabled(action->isEnabled());
    QObject::connect(item, &QAction::triggered, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, item,
                     [item, action] { item->setEnabled(action->isEnabled()); });
    return item;
}

} // namespace

MainActions::MainActions(QMainWindow& window)
    : start(makeAction(window, "DoStart", "Start", QKeySequence("Ctrl+S"))),
      read(makeAction(window, "DoRead", "Read", QKeySequence("Ctrl+R"))),
      end(makeAction(window, "DoEnd", "St&op", QKeySequence("Ctrl+O"))),
      load(makeAction(window, "DoLoad", "Reload file", QKeySequence("Ctrl+L"))),
      save(makeAction(window, "DoSave", "Save")),
      saveAs(makeAction(window, "SaveAs1", "Save as...")),
      reprogram(makeAction(window, "DoReprogram", "Reprogram")),
      showCalibration(
          makeAction(window, "DoShowCalibration", "Show &Calibration", QKeySequence("Ctrl+F1"))),
      memoryUsage(makeAction(window, "DoThermocronMemoryUsage", "Thermochron &Memory Usage")),
      harvex(makeAction(window, "DoHarvex", "H&arvex")),
      diagnostics(makeAction(window, "DoDiagnostics", "&Diagnostics", QKeySequence("Ctrl+Alt+D"))),
      bulkProgram(makeAction(window, "DoBulkProgram", "&Bulk program", QKeySequence("Ctrl+Alt+B"))),
      options(makeAction(window, "DoOptions", "&Options")),
      trayIcon(makeAction(window, "DoTrayIcon", "&Minimise to tray")),
      onlineList(makeAction(window, "DoOnlineList", "Online logger &list")),
      exit(makeAction(window, "DoExit", "E&xit")),
      homeTabOptions(makeAction(window, "HomeTabOptions", "&Home Tab Options")),
      changeDescription(makeAction(window, "Changedescription1", "Change &description")) {}

void MainActions::buildMenus(QMenuBar& bar,
                             const std::function<void(QMenu& file)>& addPrintMenu) const {
    // Every item of the File, Logger and Tools menus has a letter of its own in its menu.
    QMenu* file = bar.addMenu("&File");
    file->setObjectName("File1");
    menuItem(file, load, "MenuLoad", "&Load");
    menuItem(file, save, "MenuSave", "&Save");
    menuItem(file, saveAs, "MenuSaveAs", "Save &as...");
    addPrintMenu(*file);
    file->addSeparator();
    file->addAction(trayIcon);
    file->addAction(exit);
    QMenu* logger = bar.addMenu("&Logger");
    logger->setObjectName("Logger1");
    menuItem(logger, start, "MenuStart", "&Start");
    menuItem(logger, read, "MenuRead", "&Read");
    menuItem(logger, end, "MenuEnd", "St&op");
    menuItem(logger, reprogram, "MenuReprogram", "Re&program");
    logger->addSeparator();
    logger->addAction(showCalibration);
    logger->addAction(memoryUsage);
    logger->addAction(bulkProgram);
    logger->addAction(changeDescription);
    QMenu* tools = bar.addMenu("&Tools");
    tools->setObjectName("Tools1");
    tools->addAction(options);
    tools->addAction(homeTabOptions);
    tools->addAction(harvex);
    tools->addAction(onlineList);
    tools->addAction(diagnostics);
}

void MainActions::apply(const desk::ActionStates& states) const {
    for (auto [action, state] :
         {std::pair{start, &states.start}, std::pair{end, &states.end},
          std::pair{reprogram, &states.reprogram}, std::pair{load, &states.load},
          std::pair{read, states.read ? &*states.read : nullptr}})
        if (state) {
            action->setText(qs(state->text));
            action->setEnabled(state->enabled);
        }
}

void MainActions::noDevice() const {
    read->setEnabled(false);
    start->setEnabled(false);
    load->setEnabled(true);
    // Nothing on screen to save.
    save->setEnabled(false);
    saveAs->setEnabled(false);
}

} // namespace fw::app
