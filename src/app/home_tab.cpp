/*
 * Builds the Home tab's widgets and hands them out through accessors, with no behaviour beyond
 * layout and forwarding links. At the top, an instructions panel holds a stacked widget with two
 * pages: one for a reader found (action links and four auto-action checkboxes) and one for no
 * reader, which is the page shown first. Links on both pages are re-emitted through the
 * linkActivated signal with their href, so the owner decides what "plug", "reload" and the others
 * do. Below sit an update panel with a site link, a hidden upgrade button and a Hide button, and
 * then an empty host that takes the spare height for the owner's file list.
 */
#include "app/home_tab.h"

#include "app/qt_strings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace fw::app {

namespace {

// Links in these labels are clickable and reachable by keyboard. Because external links are not
// opened by the label itself, a click emits linkActivated with the href, which is how the tab's
// own links reach the owner.
QLabel* htmlLabel(const QString& html, QWidget* parent) {
    auto* label = new QLabel(html, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    return label;
}

} // namespace

HomeTab::HomeTab(QWidget* parent) : QWidget(parent) {
    // Language files address widgets by object name (Form.Component.Caption), and componentsOf
    // skips unnamed objects, so these names act as translation keys and must not change casually.
    setObjectName("TabHome");
    auto* layout = new QVBoxLayout(this);

    pnlInstructions_ = named(new QWidget(this), "PnlInstructions");
    auto* il = new QVBoxLayout(pnlInstructions_);
    il->setContentsMargins(0, 0, 0, 0);
    instructionPages_ = named(new QStackedWidget(pnlInstructions_), "InstructionPages");

    // Created without a parent; addWidget on the stack below reparents it, and the stack then owns
    // it. The same applies to readerAbsent_.
    readerPresent_ = named(new QWidget, "ReaderPresent");
    {
        auto* l = new QVBoxLayout(readerPresent_);
        auto* heading = new QLabel("<b>When plugging in a logger:</b>", readerPresent_);
        // Named explicitly so the heading is included in the language template and can be
        // translated.
        heading->setObjectName("LblWhenPlugging");
        l->addWidget(heading);
        auto* links = htmlLabel("<a href=\"plug\">Plug in a logger</a> to read it, "
                                "<a href=\"reload\">Reload File</a> to see saved results, or "
                                "set up the program in <a href=\"options\">Options</a>.",
                                readerPresent_);
        // The link label must be named for its text to be translated; the hrefs inside the
        // translated text must stay the same words the owner expects.
        links->setObjectName("HTMLPresent");
        connect(links, &QLabel::linkActivated, this, &HomeTab::linkActivated);
        l->addWidget(links);
        // The tab only creates and lays out the four checkboxes; reading and acting on them is
        // left to whoever uses the accessors.
        autoDownload_ =
            named(new QCheckBox("Automatically download log ", readerPresent_), "AutoDownload");
        autoExportToMultigraph_ =
            named(new QCheckBox("Automatically add to multigraph once downloaded", readerPresent_),
                  "AutoExportToMultigraph");
        autoStopLogging_ =
            named(new QCheckBox("Automatically stop logging", readerPresent_), "AutoStopLogging");
        autoStart_ =
            named(new QCheckBox("Automatically restart with existing settings", readerPresent_),
                  "AutoStart");
        // These tooltips become Hint entries in the language template, separate from the warning
        // labels placed under the boxes.
        autoDownload_->setToolTip("Download the log of every logger put on the reader.");
        autoStopLogging_->setToolTip("(Warning: No more readings will be recorded until you start "
                                     "the unit again)");
        autoStart_->setToolTip(
            "(Warning: This will lose results that haven't been downloaded yet)");
        l->addWidget(named(new QLabel("(If in doubt, leave these options OFF)", readerPresent_),
                           "LblIfInDoubt"));
        l->addWidget(autoDownload_);
        l->addWidget(autoExportToMultigraph_);
        l->addWidget(autoStopLogging_);
        l->addWidget(named(new QLabel("(Warning: No more readings will be recorded until you "
                                      "start the unit again)",
                                      readerPresent_),
                           "LblStopWarning"));
        // Placed between the stop-logging and restart boxes to show them to the user as
        // alternatives.
        l->addWidget(named(new QLabel("--  OR --", readerPresent_), "LblOr"));
        l->addWidget(autoStart_);
        l->addWidget(named(new QLabel("(Warning: This will lose results that haven't been "
                                      "downloaded yet)",
                                      readerPresent_),
                           "LblRestartWarning"));
        l->addStretch(1);
    }
    readerAbsent_ = named(new QWidget, "ReaderAbsent");
    {
        auto* l = new QVBoxLayout(readerAbsent_);
        auto* text = htmlLabel(
            "<p><b>No 1-Wire reader was found.</b></p>"
            "<p>You do not need a reader to <a href=\"reload\">reload</a> saved results.</p>"
            "<p>To read loggers, plug the reader in and restart the program. If it is still not "
            "found, reinstall the adapter's access rules with administrator rights (the "
            "program's udev rule: see <a href=\"adapters\">Adapters</a> in the manual), and "
            "look for the 1-Wire adapter in the <a "
            "href=\"devices\">list of adapters</a>, which shows each one's device node and "
            "whether you may open it.</p>",
            readerAbsent_);
        // Its links ("reload", "adapters", "devices") go out through the same linkActivated signal
        // as those on the reader-present page.
        text->setObjectName("HTMLAbsent");
        connect(text, &QLabel::linkActivated, this, &HomeTab::linkActivated);
        l->addWidget(text);
        l->addStretch(1);
    }
    instructionPages_->addWidget(readerPresent_);
    instructionPages_->addWidget(readerAbsent_);
    // The no-reader page is shown until the owner switches the stack through instructionPages().
    instructionPages_->setCurrentWidget(readerAbsent_);
    il->addWidget(instructionPages_);
    layout->addWidget(pnlInstructions_);

    pnlUpdate_ = named(new QWidget(this), "PnlUpdate");
    auto* ul = new QHBoxLayout(pnlUpdate_);
    ul->setContentsMargins(0, 0, 0, 0);
    // This label has no object name, so it is never translated or written to the template.
    auto* site = htmlLabel("<a href=\"https://frostwick.example.org/\">frostwick.example.org</a>",
                           pnlUpdate_);
    // Unlike the other labels, this one opens its link in the desktop browser and is not connected
    // to linkActivated.
    site->setOpenExternalLinks(true);
    ul->addWidget(site);
    ul->addStretch(1);
    btnUpgrade_ =
        named(new QPushButton("Update available.    Install Update.", pnlUpdate_), "btnUpgrade");
    // Hidden until the owner shows it through upgradeButton(); no click handler is attached here.
    btnUpgrade_->setVisible(false);
    ul->addWidget(btnUpgrade_);
    auto* hide = named(new QPushButton("Hide", pnlUpdate_), "BtnHideInstructions");
    // Hides only the instructions panel; the update panel stays, and nothing in this class shows
    // the instructions again.
    connect(hide, &QPushButton::clicked, this, [this] { pnlInstructions_->setVisible(false); });
    ul->addWidget(hide);
    layout->addWidget(pnlUpdate_);

    fileListHost_ = named(new QWidget(this), "FileListHost");
    // A layout built with fileListHost_ as its parent installs itself there, which is why the next
    // line can reach it through layout().
    new QVBoxLayout(fileListHost_);
    fileListHost_->layout()->setContentsMargins(0, 0, 0, 0);
    // A stretch of 1 gives the file-list host all the extra height of the tab.
    layout->addWidget(fileListHost_, 1);
}

} // namespace fw::app
