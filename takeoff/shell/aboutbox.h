#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace qv {

class Platform;

// What the about box knows of the operating system: the Windows families are named from a
// table of their versions; any other system brings its own name.
struct OsVersion
{
    enum class Family { Windows9x, WindowsNT, Other };
    Family family = Family::Other;
    bool known = false; // false: the version query failed
    int major = 0;
    int minor = 0;
    int build = 0;
    QString servicePack; // may be empty
    QString name;        // Family::Other: the system's own name
};

// The system's name: from the Windows table, the system's own name otherwise, and
// "(sconosciuto)" when neither applies.
QString osName(const OsVersion &version);
// The system line: the name followed directly by "(major.minor build.servicePack)", the build
// cut to its low 16 bits.
QString systemLine(const OsVersion &version);
// The running system.
OsVersion currentOsVersion();

// The machine's total physical memory in bytes; 0 when it cannot be read.
quint64 totalPhysicalMemory();
// bytes / 1024 in decimal, followed by " KB".
QString memoryText(quint64 bytes);

// The about box of takeoff: the program's version, the holder and contact lines (values of
// the build), the web and e-mail links, the system and the memory.
class AboutBox : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 489;
    static constexpr int ClientHeight = 307;

    explicit AboutBox(Platform &platform, QWidget *parent = nullptr);

    // The web address and the e-mail address of the links.
    static QString webAddress();
    static QString emailAddress();
    // The picture at the left, drawn for the given size.
    static QPixmap drawPicture(const QSize &size);

    void prepareToShow();
    void openWebAddress();
    void writeEmail();

    QLabel *pictureLabel = nullptr;
    QLabel *versionLabel = nullptr;      // version
    QLabel *HolderLabel = nullptr;
    QLabel *PhoneLabel = nullptr;
    QLabel *WebLabel = nullptr;
    QLabel *EMailLabel = nullptr;
    QLabel *systemLabel = nullptr;
    QLabel *MemoryLabel = nullptr;
    QLabel *licenceLabel = nullptr;
    QPushButton *okButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Platform &m_platform;
};

} // namespace qv
