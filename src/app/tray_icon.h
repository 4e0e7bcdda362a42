#pragma once
// TrayIcon: the program's icon in the notification area. Its hint (tooltip) says which loggers
// log online, its balloon tells alarms, and its menu offers "Show", "Download all" and "Exit".
// While the application is hidden to the tray the icon shows; "Show" (or a double click)
// hides it again and brings the windows back.
//
// Desktops without a notification area still get every text set (the hint and balloon are
// kept here), so the program's behaviour does not depend on the desktop.

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace fw::app {

class TrayIcon : public QObject {
public:
    explicit TrayIcon(const QString& productName, QObject* parent = nullptr);
    ~TrayIcon() override;

    // What the menu and a double click do.
    std::function<void()> onShow;
    std::function<void()> onDownloadAll;
    std::function<void()> onExit;
    // Told of every balloon shown (title, text); tests and the log.
    std::function<void(const QString& title, const QString& text)> onBalloon;

    void setHint(const QString& text);
    QString hint() const { return hint_; }
    void setBalloonTitle(const QString& title) { balloonTitle_ = title; }
    void setBalloonText(const QString& text) { balloonText_ = text; }
    QString balloonTitle() const { return balloonTitle_; }
    QString balloonText() const { return balloonText_; }
    // Shows the balloon with the title and text set (an information balloon).
    void showBalloon();

    void setVisible(bool on);
    bool isVisible() const { return visible_; }

    QMenu* menu() const { return menu_; }
    QAction* showAction() const { return show_; }
    QAction* downloadAllAction() const { return downloadAll_; }
    QAction* exitAction() const { return exit_; }

private:
    QSystemTrayIcon* icon_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* show_ = nullptr;
    QAction* downloadAll_ = nullptr;
    QAction* exit_ = nullptr;
    QString hint_;
    QString balloonTitle_;
    QString balloonText_;
    bool visible_ = false;
};

} // namespace fw::app
