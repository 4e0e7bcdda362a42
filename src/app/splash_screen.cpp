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
        QMessageBox::critical(parent, applicationTitle(), text, QMessageBox::Ok);
    };
}

SplashScreen::SplashScreen(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("SplashFrm");
    setWindowTitle(kDefaultProductName);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setScaledContents(true);
    Image1->setGeometry((kDesignWidth - 120) / 2, 10, 120, 120);

    ProductName = makeLabel(this, "ProductName", "Frostwick is loading");
    QFont big = ProductName->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    ProductName->setFont(big);
    const SplashTexts design;
    CompanyName = makeLabel(this, "CompanyName", design.companyName);
    QFont bold = CompanyName->font();
    bold.setBold(true);
    CompanyName->setFont(bold);
    Contact = makeLabel(this, "Contact", design.contact);
    Quote = makeLabel(this, "Quote", design.quote);
    QFont italic = Quote->font();
    italic.setItalic(true);
    Quote->setFont(italic);
    StatusText = makeLabel(this, "StatusText", "Loading module:", Qt::AlignLeft | Qt::AlignVCenter);
    Version = makeLabel(this, "Version", QString(), Qt::AlignRight | Qt::AlignVCenter);

    Progress = new QProgressBar(this);
    Progress->setObjectName("Progress");
    Progress->setRange(0, 15);
    Progress->setValue(0);
    Progress->setTextVisible(false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kTimerInterval);
    Timer1->setSingleShot(false);
    connect(Timer1, &QTimer::timeout, this, &SplashScreen::Timer1Timer);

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
    const int inner = w - 20;
    ProductName->setGeometry(10, 140, inner, 30);
    CompanyName->setGeometry(10, 172, inner, 22);
    Contact->setGeometry(10, 194, inner, 22);
    Quote->setGeometry(10, 216, inner, 22);
    StatusText->setGeometry(10, 246, inner - 120, 20);
    Version->setGeometry(w - 130, 246, 120, 20);
    Progress->setGeometry(10, 272, inner, 16);
}

void SplashScreen::centreOnScreen() {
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
    inifile_ = std::move(r.inifile);
    inifile2_ = std::move(r.inifile2);
    firstRun_ = r.firstRun;
    if (!r.errorText.isEmpty()) {
        if (error) error(r.errorText);
        return;
    }
    setWindowTitle(r.texts.caption);
    ProductName->setText(r.texts.productName);
    CompanyName->setText(r.texts.companyName);
    Contact->setText(r.texts.contact);
    Quote->setText(r.texts.quote);
    if (!r.iconPath.isEmpty()) {
        const QIcon icon(r.iconPath);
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
    Image1->setPixmap(picture);
    const LogoLayout layout = computeLogoLayout(picture.size(), width(), Image1->geometry());
    if (layout.splashWidth != width()) setSplashWidth(layout.splashWidth);
    Image1->setGeometry(layout.logo);
}

void SplashScreen::applyDarkScheme() {
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setTextColor(ProductName, Qt::white);
    const QColor pale = colorFromColorValue(kDarkSchemeTextColor);
    for (QLabel* label : {CompanyName, Contact, Quote, StatusText, Version})
        setTextColor(label, pale);
    CompanyName->hide();
}

void SplashScreen::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // Without a window frame, a thin border keeps the splash apart from what lies behind it.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SplashScreen::step(int position, const QString& text) {
    if (position != 0)
        Progress->setValue(position);
    else
        Progress->setValue(Progress->value() + 1);
    if (!text.isEmpty()) StatusText->setText(text);
    repaint();
}

void SplashScreen::Timer1Timer() {
    Timer1->stop();
    hide();
    if (afterSplash_) afterSplash_();
}

} // namespace fw::app
