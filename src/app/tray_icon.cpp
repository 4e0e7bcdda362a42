#include "app/tray_icon.h"

#include "app/qt_strings.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>

namespace fw::app {

namespace {

constexpr int BalloonMs = 10000;

} // namespace

TrayIcon::TrayIcon(const QString& productName, QObject* parent)
    : QObject(parent), balloonTitle_(productName) {
    menu_ = new QMenu;
    menu_->setObjectName("PopupMenu1");
    show_ = named(menu_->addAction(tx("Show", "RSTrayShow")), "Show1");
    downloadAll_ = named(menu_->addAction(tx("Download all", "RSTrayDownloadAll")), "DownloadAll1");
    menu_->addSeparator();
    exit_ = named(menu_->addAction(tx("Exit", "RSTrayExit")), "Exit1");
    connect(show_, &QAction::triggered, this, [this] {
        if (onShow) onShow();
    });
    connect(downloadAll_, &QAction::triggered, this, [this] {
        if (onDownloadAll) onDownloadAll();
    });
    connect(exit_, &QAction::triggered, this, [this] {
        if (onExit) onExit();
    });

    icon_ = new QSystemTrayIcon(this);
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    icon_->setIcon(icon);
    icon_->setContextMenu(menu_);
    hint_ = productName;
    icon_->setToolTip(hint_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick && onShow) onShow();
    });
}

TrayIcon::~TrayIcon() {
    delete menu_;
}

void TrayIcon::setHint(const QString& text) {
    hint_ = text;
    icon_->setToolTip(text);
}

void TrayIcon::showBalloon() {
    if (onBalloon) onBalloon(balloonTitle_, balloonText_);
    if (icon_->isVisible() && QSystemTrayIcon::supportsMessages())
        icon_->showMessage(balloonTitle_, balloonText_, QSystemTrayIcon::Information, BalloonMs);
}

void TrayIcon::setVisible(bool on) {
    visible_ = on;
    icon_->setVisible(on && QSystemTrayIcon::isSystemTrayAvailable());
}

} // namespace fw::app
