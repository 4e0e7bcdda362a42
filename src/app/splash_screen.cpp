/*
 * Builds the splash window at its design size and then applies the settings bootstrap's result to
 * it. runBootstrap records the program ini path and hands the result to applyBootstrap.
 * applyBootstrap takes the settings files, then either reports a failure through the injected
 * dialog or sets texts, icon, title, logo and scheme before centring. step() moves the progress
 * bar, and hideSplash stops the hide timer and runs the after-splash hook.
 */
#include "app/splash_screen.h"

#include "app/app_globals.h"
#include "app/color_value.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

namespace fw::app {

namespace {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text,
                  Qt::Alignment align = Qt::AlignHCenter | Qt::AlignVCenter) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(align);
    return label;
}

void setTextColor(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

} // namespace

ErrorDialog messageBoxErrorDialog(QWidget* parent) {
    return [parent](const QString& text) {
        // applicationTitle() is read each time the box opens, not when this dialog is made.
        QMessageBox::critical(parent, applicationTitle(), text, QMessageBox::Ok);
    };
}

SplashScreen::SplashScreen(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("SplashFrm");
    setWindowTitle(kDefaultProductName);
    setAutoFillBackground(true);

    logoImage = new QLabel(this);
    logoImage->setObjectName("Image1");
    logoImage->setScaledContents(true);
    // The 120 by 120 logo starts centred across the design width: (460 - 120) / 2 = 170.
    logoImage->setGeometry((kDesignWidth - 120) / 2, 10, 120, 120);

    productName = makeLabel(this, "ProductName", "Frostwick is loading");
    QFont big = productName->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    productName->setFont(big);
    // A default SplashTexts supplies the design-time company, contact and quote lines.
    const SplashTexts design;
    companyName = makeLabel(this, "CompanyName", design.companyName);
    QFont bold = companyName->font();
    bold.setBold(true);
    companyName->setFont(bold);
    contact = makeLabel(this, "Contact", design.contact);
    quote = makeLabel(this, "Quote", design.quote);
    QFont italic = quote->font();
    italic.setItalic(true);
    quote->setFont(italic);
    statusText = makeLabel(this, "StatusText", "Loading module:", Qt::AlignLeft | Qt::AlignVCenter);
    version = makeLabel(this, "Version", QString(), Qt::AlignRight | Qt::AlignVCenter);

    progress = new QProgressBar(this);
    progress->setObjectName("Progress");
    // With range 0 to 15, fifteen step() calls with position 0 fill the bar from empty.
    progress->setRange(0, 15);
    progress->setValue(0);
    progress->setTextVisible(false);

    hideTimer = new QTimer(this);
    hideTimer->setObjectName("Timer1");
    hideTimer->setInterval(kTimerInterval);
    hideTimer->setSingleShot(false);
    connect(hideTimer, &QTimer::timeout, this, &SplashScreen::hideSplash);

    setSplashWidth(kDesignWidth);
    registerSplash(this);
}

SplashScreen::~SplashScreen() {
    unregisterSplash(this);
}

void SplashScreen::setSplashWidth(int width) {
    setFixedSize(width, kDesignHeight);
    layOutLines();
}

void SplashScreen::layOutLines() {
    const int w = width();
    // Lines keep 10-pixel margins: at width 460 the inner width is 440. The version box sits at x
    // = 330, right after a 320-wide status line.
    const int inner = w - 20;
    productName->setGeometry(10, 140, inner, 30);
    companyName->setGeometry(10, 172, inner, 22);
    contact->setGeometry(10, 194, inner, 22);
    quote->setGeometry(10, 216, inner, 22);
    statusText->setGeometry(10, 246, inner - 120, 20);
    version->setGeometry(w - 130, 246, 120, 20);
    progress->setGeometry(10, 272, inner, 16);
}

void SplashScreen::centreOnScreen() {
    // Falls back to the primary screen while the window has no screen; with no screen at all, the
    // window stays where it is.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void SplashScreen::runBootstrap(const BootstrapFolders& folders, const ErrorDialog& error) {
    setProgramIniPath(std::filesystem::path(programIniPath(folders).toStdU16String()));
    applyBootstrap(runSettingsBootstrap(folders), error);
}

void SplashScreen::applyBootstrap(BootstrapResult r, const ErrorDialog& error) {
    // The settings files and the first-run flag are taken before the error check. A failed
    // bootstrap still hands over what it opened, while the splash keeps its design-time texts.
    inifile_ = std::move(r.inifile);
    inifile2_ = std::move(r.inifile2);
    firstRun_ = r.firstRun;
    if (!r.errorText.isEmpty()) {
        if (error) error(r.errorText);
        return;
    }
    setWindowTitle(r.texts.caption);
    productName->setText(r.texts.productName);
    companyName->setText(r.texts.companyName);
    contact->setText(r.texts.contact);
    quote->setText(r.texts.quote);
    if (!r.iconPath.isEmpty()) {
        const QIcon icon(r.iconPath);
        // The icon is applied only when it loads with at least one available size; otherwise the
        // application icon stays as it was.
        if (!icon.isNull() && !icon.availableSizes().isEmpty()) QApplication::setWindowIcon(icon);
    }
    if (!r.applicationTitle.isEmpty()) setApplicationTitle(r.applicationTitle);
    if (!r.logoPath.isEmpty()) loadLogo(r.logoPath);
    if (r.darkScheme) applyDarkScheme();
    centreOnScreen();
}

void SplashScreen::loadLogo(const QString& path) {
    const QPixmap picture(path);
    if (picture.isNull()) return;
    logoImage->setPixmap(picture);
    const LogoLayout layout = computeLogoLayout(picture.size(), width(), logoImage->geometry());
    // The layout may widen the splash, and setSplashWidth moves only the text lines. So the logo
    // geometry is set afterwards from the same layout.
    if (layout.splashWidth != width()) setSplashWidth(layout.splashWidth);
    logoImage->setGeometry(layout.logo);
}

void SplashScreen::applyDarkScheme() {
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setTextColor(productName, Qt::white);
    const QColor pale = colorFromColorValue(kDarkSchemeTextColor);
    for (QLabel* label : {companyName, contact, quote, statusText, version})
        setTextColor(label, pale);
    companyName->hide();
}

void SplashScreen::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // Without a window frame, a thin border keeps the splash apart from what lies behind it.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // adjusted(0, 0, -1, -1) keeps the right and bottom edges inside the widget; drawRect(rect())
    // would put them one pixel outside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SplashScreen::step(int position, const QString& text) {
    // Position 0 means one more than the current value: from 4 the bar goes to 5.
    if (position != 0)
        progress->setValue(position);
    else
        progress->setValue(progress->value() + 1);
    if (!text.isEmpty()) statusText->setText(text);
    // repaint() paints at once instead of scheduling an update, so the change shows even when no
    // events are processed between steps.
    repaint();
}

void SplashScreen::hideSplash() {
    hideTimer->stop();
    hide();
    if (afterSplash_) afterSplash_();
}

} // namespace fw::app
