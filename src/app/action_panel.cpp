#include "app/action_panel.h"

#include "app/qt_strings.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace fw::app {

namespace {

// An action's button: at least 110 pixels wide, and never narrower than its text, which is a
// state that changes ("No device", "Remove device to load"): cut short it would say nothing.
class ActionButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override {
        return QPushButton::sizeHint().expandedTo(QSize(MinimumWidth, 0));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    static constexpr int MinimumWidth = 110;
};

struct Purpose {
    const char* action; // object name
    const char* text;
    const char* key;
};

constexpr Purpose kPurposes[] = {
    {"DoStart",
     "Start: clears the logger on the reader and starts a new mission with the Settings tab's "
     "settings.",
     "RSTipStart"},
    {"DoRead", "Read: downloads the readings of the logger on the reader.", "RSTipRead"},
    {"DoEnd", "End: stops the mission of the logger on the reader; it records no more readings.",
     "RSTipEnd"},
    {"DoLoad", "Load: opens a saved results file.", "RSTipLoad"},
    {"DoSave", "Save: saves the results on screen in a results file.", "RSTipSave"},
};

// Captions that are states, and what each means.
struct Meaning {
    const char* caption;
    const char* captionKey;
    const char* text;
    const char* key;
};

constexpr Meaning kMeanings[] = {
    {"No device", "RSNoDevice",
     "\"No device\": no logger is on the reader; put one on to use this.", "RSTipNoDevice"},
    {"Saved file", "RSSavedFile",
     "\"Saved file\": the results on screen come from a saved file, not from a logger on the "
     "reader.",
     "RSTipSavedFile"},
    {"Already running", "RSAlreadyRunning",
     "\"Already running\": the logger is recording a mission; end it first to start a new one.",
     "RSTipAlreadyRunning"},
    {"Not running", "RSNotRunning",
     "\"Not running\": the logger on the reader is not recording, so there is no mission to end.",
     "RSTipNotRunning"},
    {"Remove device to load", "RSRemoveDeviceToLoad",
     "\"Remove device to load\": a logger is on the reader; take it off to load a saved file.",
     "RSTipRemoveDeviceToLoad"},
    {"Disabled", "RSDisabled",
     "\"Disabled\": starting and ending missions is switched off in Options.", "RSTipDisabled"},
    {"No readings", "RSNoReadings", "\"No readings\": the logger on the reader holds no readings.",
     "RSTipNoReadings"},
    {"Bulk Off", "RSBulkOff",
     "\"Bulk Off\": bulk programming is on; each logger put on the reader is started with these "
     "settings. Press to switch it off.",
     "RSTipBulkOff"},
};

QString plainCaption(const QString& text) {
    QString t = text;
    return t.remove('&');
}

} // namespace

QString ActionPanel::buttonTip(const QAction& action) {
    QStringList lines;
    for (const Purpose& p : kPurposes)
        if (action.objectName() == p.action) lines << tx(p.text, p.key);
    const QString caption = plainCaption(action.text());
    bool meant = false;
    for (const Meaning& m : kMeanings)
        if (caption == plainCaption(tx(m.caption, m.captionKey))) {
            lines << tx(m.text, m.key);
            meant = true;
            break;
        }
    if (!meant && !action.isEnabled())
        lines << tx("Not available now: there is nothing for it to act on.", "RSTipUnavailable");
    return lines.join('\n');
}

ActionPanel::ActionPanel(std::initializer_list<QAction*> actions, QWidget* parent)
    : QWidget(parent) {
    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    for (QAction* action : actions) {
        auto* button = new ActionButton(this);
        button->setObjectName(action->objectName() + "Btn");
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
        button->setToolTip(buttonTip(*action));
        button->setProperty("computedHint", true); // from translated messages
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button, [button, action] {
            button->setText(action->text());
            button->setEnabled(action->isEnabled());
            button->setToolTip(buttonTip(*action));
        });
        top->addWidget(button);
    }
    top->addStretch(1);
    led_ = named(new QLabel(this), "Led");
    led_->setFixedSize(18, 18);
    led_->setAccessibleName(tx("Reader light", "RSReaderLight"));
    led_->setProperty("computedHint", true);
    top->addWidget(led_);
}

void ActionPanel::setLed(bool busy) {
    const char* colour = busy ? "#00ff00" : "#0000ff";
    // Only the light itself: its tooltip (a label too) keeps the tooltip colours.
    led_->setStyleSheet(QString("#Led { background-color:%1; border:1px solid #202020; "
                                "border-radius:9px; }")
                            .arg(colour));
    led_->setProperty("busy", busy);
    led_->setToolTip(
        tx("Reader light: green while the program talks to the reader and a logger, blue while it "
           "waits.",
           "RSTipLed") +
        '\n' +
        (busy ? tx("Green now: busy; leave the logger on the reader until it turns blue.",
                   "RSTipLedBusy")
              : tx("Blue now: waiting; a logger may be put on or taken off the reader.",
                   "RSTipLedIdle")));
}

} // namespace fw::app
