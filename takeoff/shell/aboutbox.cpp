#include "aboutbox.h"

#include "buildinfo.h"
#include "platform.h"

#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QOperatingSystemVersion>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>

#include <algorithm>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_UNIX)
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace qv {

QString osName(const OsVersion &v)
{
    const QString unknown = u"(sconosciuto)"_s;
    if (!v.known)
        return unknown;
    switch (v.family) {
    case OsVersion::Family::Windows9x:
        if (v.major == 4 && v.minor == 0)
            return u"Microsoft Windows 95"_s;
        if (v.major == 4 && v.minor == 10)
            return v.servicePack.size() > 1 && v.servicePack.at(1) == u'A'
                       ? u"Microsoft Windows 98 SE"_s
                       : u"Microsoft Windows 98"_s;
        if (v.major == 4 && v.minor == 90)
            return u"Microsoft Windows ME"_s;
        return unknown;
    case OsVersion::Family::WindowsNT:
        if (v.major <= 4)
            return u"Microsoft Windows NT"_s;
        if (v.major == 5 && v.minor == 0)
            return u"Microsoft Windows 2000"_s;
        if (v.major == 5 && v.minor == 1)
            return u"Microsoft Windows XP"_s;
        if (v.major == 5 && v.minor == 2)
            return u"Microsoft Windows Server 2003"_s;
        if (v.major == 6)
            return u"Microsoft Windows Vista"_s;
        return unknown;
    case OsVersion::Family::Other:
        return v.name.isEmpty() ? unknown : v.name;
    }
    return unknown;
}

QString systemLine(const OsVersion &v)
{
    return osName(v)
           + u"(%1.%2 %3.%4)"_s.arg(v.major).arg(v.minor).arg(v.build & 0xFFFF).arg(v.servicePack);
}

OsVersion currentOsVersion()
{
    OsVersion v;
#if defined(Q_OS_WIN)
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    v.family = OsVersion::Family::WindowsNT;
    v.known = os.majorVersion() > 0;
    v.major = os.majorVersion();
    v.minor = std::max(os.minorVersion(), 0);
    v.build = std::max(os.microVersion(), 0);
#else
    // The distribution's name, and the kernel's version split as major.minor build.rest.
    v.family = OsVersion::Family::Other;
    v.name = QSysInfo::prettyProductName();
    static const QRegularExpression kernel(u"^(\\d+)\\.(\\d+)(?:\\.(\\d+))?[-.+_]?(.*)$"_s);
    const QRegularExpressionMatch m = kernel.match(QSysInfo::kernelVersion());
    v.known = m.hasMatch();
    if (v.known) {
        v.major = m.captured(1).toInt();
        v.minor = m.captured(2).toInt();
        v.build = m.captured(3).toInt();
        v.servicePack = m.captured(4);
    }
#endif
    return v;
}

quint64 totalPhysicalMemory()
{
#if defined(Q_OS_WIN)
    MEMORYSTATUSEX status;
    status.dwLength = sizeof(status);
    return GlobalMemoryStatusEx(&status) ? quint64(status.ullTotalPhys) : 0;
#elif defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? quint64(pages) * quint64(pageSize) : 0;
#else
    return 0;
#endif
}

QString memoryText(quint64 bytes)
{
    return QString::number(bytes / 1024) + u" KB"_s;
}

QString AboutBox::webAddress()
{
    return QString::fromUtf8(QV_WEB_ADDRESS_TEXT);
}

QString AboutBox::emailAddress()
{
    return QString::fromUtf8(QV_EMAIL_TEXT);
}

QPixmap AboutBox::drawPicture(const QSize &size)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();

    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(0x1d, 0x3b, 0x6e));
    sky.setColorAt(1, QColor(0x0e, 0x6b, 0x78));
    p.fillRect(QRectF(0, 0, w, h), sky);

    // A sheet of the take-off: ruled rows, a column of quantities and one summary row.
    const QRectF sheet(w * 0.14, h * 0.09, w * 0.72, h * 0.42);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(sheet.translated(3, 3), 3, 3);
    p.setBrush(QColor(0xfb, 0xfa, 0xf4));
    p.drawRoundedRect(sheet, 3, 3);
    const int rows = 9;
    const qreal rowHeight = sheet.height() / (rows + 1);
    p.setPen(QPen(QColor(0x9a, 0xb5, 0xc8), 0.8));
    for (int r = 1; r <= rows; ++r) {
        const qreal y = sheet.top() + r * rowHeight;
        p.drawLine(QPointF(sheet.left() + 4, y), QPointF(sheet.right() - 4, y));
    }
    const qreal split = sheet.left() + sheet.width() * 0.68;
    p.drawLine(QPointF(split, sheet.top() + rowHeight), QPointF(split, sheet.bottom() - 4));
    p.fillRect(QRectF(sheet.left() + 1, sheet.top() + 6 * rowHeight + 0.5, sheet.width() - 2,
                      rowHeight - 1),
               QColor(0xd7, 0xe4, 0xf2));
    p.setPen(QPen(QColor(0x44, 0x55, 0x66), 1.2));
    for (int r = 1; r < rows; ++r) {
        const qreal y = sheet.top() + (r + 0.5) * rowHeight;
        const qreal len = (0.25 + 0.35 * ((r * 37) % 10) / 10.0) * (split - sheet.left() - 10);
        p.drawLine(QPointF(sheet.left() + 6, y), QPointF(sheet.left() + 6 + len, y));
        p.drawLine(QPointF(sheet.right() - 6 - (r % 3 + 2) * 3.0, y),
                   QPointF(sheet.right() - 6, y));
    }

    // A set square and a pencil across the sheet's corner.
    QPainterPath square;
    square.moveTo(w * 0.08, h * 0.62);
    square.lineTo(w * 0.08, h * 0.47);
    square.lineTo(w * 0.40, h * 0.62);
    square.closeSubpath();
    p.setPen(QPen(QColor(0xff, 0xd5, 0x6a), 1.0));
    p.setBrush(QColor(0xff, 0xc8, 0x3c, 150));
    p.drawPath(square);
    p.save();
    p.translate(w * 0.78, h * 0.44);
    p.rotate(35);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe8, 0x6a, 0x2c));
    p.drawRect(QRectF(-3, -h * 0.12, 6, h * 0.12));
    p.setBrush(QColor(0xf3, 0xd2, 0xa5));
    QPolygonF tip;
    tip << QPointF(-3, 0) << QPointF(3, 0) << QPointF(0, 9);
    p.drawPolygon(tip);
    p.restore();

    // The program's name, written down the lower half.
    QFont font(u"宋体"_s);
    font.setPixelSize(int(w * 0.16));
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0xff, 0xff, 0xff, 230));
    const QString name = u"工程量计算稿"_s;
    const qreal step = w * 0.19;
    for (int i = 0; i < name.size(); ++i) {
        const qreal col = i < 3 ? w * 0.56 : w * 0.30; // read from the right column
        const qreal y = h * 0.70 + (i % 3) * step;
        p.drawText(QRectF(col, y, step, step), Qt::AlignCenter, name.mid(i, 1));
    }
    p.setPen(QPen(QColor(0xff, 0xff, 0xff, 120), 1));
    p.drawLine(QPointF(w * 0.5, h * 0.70), QPointF(w * 0.5, h * 0.70 + 3 * step));
    return pixmap;
}

AboutBox::AboutBox(Platform &platform, QWidget *parent)
    : QDialog(parent), m_platform(platform)
{
    // 宋体 is a Windows face; a Song-style CJK face stands in where it is missing.
    if (!QFontDatabase::families().contains(u"宋体"_s))
        QFont::insertSubstitutions(u"宋体"_s, {u"SimSun"_s, u"Noto Serif CJK SC"_s,
                                               u"Noto Sans CJK SC"_s});
    setObjectName(u"aboutsys"_s);
    setWindowTitle(u"关于QelvoMarnis工程量计算稿软件"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                   | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);
    QFont song(u"宋体"_s);
    song.setPixelSize(12);
    setFont(song);

    pictureLabel = new QLabel(this);
    pictureLabel->setObjectName(u"Image1"_s);
    pictureLabel->setGeometry(0, 0, 137, ClientHeight);
    pictureLabel->setPixmap(drawPicture(pictureLabel->size()));
    pictureLabel->setScaledContents(true);

    auto label = [this](const QString &text, int x, int y, const QString &name = {}) {
        auto *l = new QLabel(text, this);
        if (!name.isEmpty())
            l->setObjectName(name);
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    label(u"程序版本："_s, 153, 23);
    versionLabel = label({}, 213, 23, u"Label2"_s);
    label(u"版权所有："_s, 153, 47);
    HolderLabel = label(QString::fromUtf8(QV_HOLDER_TEXT), 213, 47, u"HolderLabel"_s);
    label(u"联系电话："_s, 153, 70);
    PhoneLabel = label(QString::fromUtf8(QV_TELEPHONE_TEXT), 213, 70, u"PhoneLabel"_s);
    label(u"互联网址："_s, 153, 93);
    WebLabel = label(webAddress(), 213, 92, u"WebLabel"_s);
    label(u"电子信箱："_s, 153, 117);
    EMailLabel = label(emailAddress(), 213, 116, u"EMailLabel"_s);
    QFont link(u"宋体"_s);
    link.setPixelSize(13);
    link.setUnderline(true);
    for (QLabel *l : {WebLabel, EMailLabel}) {
        l->setFont(link);
        l->setStyleSheet(u"color: blue;"_s);
        l->setCursor(Qt::PointingHandCursor);
        l->adjustSize();
        l->installEventFilter(this);
    }

    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(152, 138, 278, 2);

    systemLabel = label(u"WinVer："_s, 154, 146, u"WinVLable"_s);
    label(u"可用内存："_s, 154, 164);
    MemoryLabel = label({}, 212, 164, u"MemoryLabel"_s);

    licenceLabel = new QLabel(u"本软件是自由软件，依照 GNU 通用公共许可证第 3 版或（由您选择）"
                              u"任何更新的版本（GPL-3.0-or-later）发布，不提供任何担保。"
                              u"许可证全文见随软件提供的 LICENSE 文件。"_s,
                              this);
    licenceLabel->setObjectName(u"LicenceLabel"_s);
    licenceLabel->setWordWrap(true);
    licenceLabel->setGeometry(154, 190, ClientWidth - 154 - 12, 72);
    licenceLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    okButton = new QPushButton(u"确定[&O]"_s, this);
    okButton->setObjectName(u"Button1"_s);
    okButton->setGeometry(399, 275, 73, 25);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void AboutBox::prepareToShow()
{
    versionLabel->setText(QString::fromUtf8(QV_VERSION_TEXT));
    systemLabel->setText(systemLine(currentOsVersion()));
    MemoryLabel->setText(memoryText(totalPhysicalMemory()));
    for (QLabel *l : {versionLabel, systemLabel, MemoryLabel})
        l->adjustSize();
    // A long system name stops at the dialog's edge rather than running out of it.
    systemLabel->setMaximumWidth(ClientWidth - systemLabel->x() - 8);
}

static QString withScheme(const QString &address, const QString &scheme)
{
    return address.contains(u':') ? address : scheme + address;
}

void AboutBox::openWebAddress()
{
    m_platform.openUrl(withScheme(webAddress(), u"http://"_s));
}

void AboutBox::writeEmail()
{
    m_platform.openUrl(withScheme(emailAddress(), u"mailto:"_s));
}

void AboutBox::showEvent(QShowEvent *event)
{
    prepareToShow();
    QDialog::showEvent(event);
}

bool AboutBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == WebLabel) {
            openWebAddress();
            return true;
        }
        if (watched == EMailLabel) {
            writeEmail();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qv
