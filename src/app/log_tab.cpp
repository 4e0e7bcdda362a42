/*
 * Lays out the Log tab as a horizontal splitter: the readings table with its shortcuts, context
 * menu and two buttons on the left, and the graph panel with a row of buttons on the right. The
 * tab does no table work itself. Each user request leaves as a signal, and bindActions connects
 * those signals to a ReadingsTableActions object. The graph's button row is left open after
 * construction so the window can append its own buttons. Close only joins the row, behind a
 * stretch, when endGraphButtons is called after them.
 */
#include "app/log_tab.h"

#include "app/log_graph_panel.h"
#include "app/qt_strings.h"
#include "app/readings_table_actions.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace fw::app {

LogTab::LogTab(QWidget* parent) : QWidget(parent) {
    setObjectName("LogTab");
    auto* layout = new QVBoxLayout(this);
    auto* splitter = named(new QSplitter(Qt::Horizontal, this), "LogSplitter");

    auto* tablePanel = named(new QWidget(splitter), "LogTablePanel");
    auto* tl = new QVBoxLayout(tablePanel);
    tl->setContentsMargins(0, 0, 0, 0);
    theLog_ = named(new QTableView(tablePanel), "TheLog");
    // The selection is always one unbroken block of cells, never scattered cells.
    theLog_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    theLog_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are a fixed 20 pixels high and the user cannot resize them.
    theLog_->verticalHeader()->setDefaultSectionSize(20);
    theLog_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    theLog_->horizontalHeader()->setDefaultSectionSize(90);
    theLog_->horizontalHeader()->setMinimumSectionSize(60);
    theLog_->horizontalHeader()->setStretchLastSection(true);
    theLog_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Tab leaves the table for the next control (the arrow keys move between cells), so the
    // controls after it are reached by keyboard.
    theLog_->setTabKeyNavigation(false);
    tl->addWidget(theLog_, 1);

    // Keyboard: Ctrl+C copies the selection, Ctrl+A selects every cell.
    auto* copy = new QAction("Copy", theLog_);
    copy->setShortcut(QKeySequence::Copy);
    // WidgetShortcut makes Ctrl+C and Ctrl+A fire only while the table has focus, so the same keys
    // elsewhere in the window are not taken by the table.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &LogTab::copyRequested);
    theLog_->addAction(copy);
    auto* selectAll = new QAction("Select all", theLog_);
    selectAll->setShortcut(QKeySequence::SelectAll);
    selectAll->setShortcutContext(Qt::WidgetShortcut);
    connect(selectAll, &QAction::triggered, this, &LogTab::selectAllRequested);
    theLog_->addAction(selectAll);
    // The menu is built afresh on the stack for each request and exec blocks until it closes. The
    // position arrives in viewport coordinates, which is why it is mapped through the viewport.
    connect(theLog_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(theLog_);
        menu.setObjectName("LogPopup");
        menu.addAction("Select all", this, &LogTab::selectAllRequested);
        menu.addAction("Copy", this, &LogTab::copyRequested);
        menu.addAction("Copy all", this, &LogTab::copyAllRequested);
        menu.addSeparator();
        menu.addAction("Delete Before", this, &LogTab::deleteBeforeRequested);
        menu.addAction("Delete After", this, &LogTab::deleteAfterRequested);
        menu.exec(theLog_->viewport()->mapToGlobal(at));
    });

    auto* buttons = new QHBoxLayout;
    auto* toClipboard = named(new QPushButton("Table to clipboard", tablePanel), "BtnTableToClip");
    connect(toClipboard, &QPushButton::clicked, this, &LogTab::copyAllRequested);
    auto* toFile = named(new QPushButton("Table to file", tablePanel), "BtnTableToFile");
    connect(toFile, &QPushButton::clicked, this, &LogTab::tableToFileRequested);
    buttons->addWidget(toClipboard);
    buttons->addWidget(toFile);
    tl->addLayout(buttons);

    graphPanel_ = named(new QWidget(splitter), "LogGraphPanel");
    auto* gl = new QVBoxLayout(graphPanel_);
    gl->setContentsMargins(0, 0, 0, 0);
    logGraph_ = new LogGraphPanel(graphPanel_);
    gl->addWidget(logGraph_, 1);
    // The row starts with the second clipboard button. The window then adds its own buttons, and
    // endGraphButtons finishes the row.
    graphButtons_ = new QHBoxLayout;
    auto* toClipboard2 =
        named(new QPushButton("Table to clipboard", graphPanel_), "BtnTableToClip2");
    connect(toClipboard2, &QPushButton::clicked, this, &LogTab::copyAllRequested);
    // Close is created here but not yet put in the row; endGraphButtons places it last.
    close_ = named(new QPushButton("Close", graphPanel_), "btnCloseLog");
    connect(close_, &QPushButton::clicked, this, &LogTab::closeRequested);
    graphButtons_->addWidget(toClipboard2);
    gl->addLayout(graphButtons_);

    splitter->addWidget(tablePanel);
    splitter->addWidget(graphPanel_);
    // The table keeps the width of its columns; the graph takes the rest.
    tablePanel->setMinimumWidth(theLog_->fontMetrics().horizontalAdvance("00/00/0000 00:00:00") +
                                270);
    // With stretch 0 for the table and 1 for the graph, any width the splitter gains or loses goes
    // to the graph.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
}

void LogTab::endGraphButtons() {
    graphButtons_->addStretch(1);
    graphButtons_->addWidget(close_);
}

void LogTab::showModel(QAbstractItemModel* model) {
    theLog_->setModel(model);
    // On every model reset, column 0 is refitted to the date-and-time text plus 16 pixels of
    // padding. The table is the context object, so the connection ends when the table is
    // destroyed.
    connect(model, &QAbstractItemModel::modelReset, theLog_, [this] {
        theLog_->setColumnWidth(0, theLog_->fontMetrics().horizontalAdvance("00/00/0000 00:00:00") +
                                       16);
    });
}

void LogTab::bindActions(ReadingsTableActions& actions) {
    using A = ReadingsTableActions;
    // Each request signal is forwarded straight to the matching slot, so the tab keeps no
    // reference to the actions object.
    connect(this, &LogTab::copyRequested, &actions, &A::copySelection);
    connect(this, &LogTab::selectAllRequested, &actions, &A::selectAllCells);
    connect(this, &LogTab::copyAllRequested, &actions, &A::copyAll);
    connect(this, &LogTab::deleteBeforeRequested, &actions, &A::deleteBefore);
    connect(this, &LogTab::deleteAfterRequested, &actions, &A::deleteAfter);
    connect(this, &LogTab::tableToFileRequested, &actions, &A::tableToFile);
}

} // namespace fw::app
