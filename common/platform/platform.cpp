#include "platform.h"

#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char **environ;
#endif

using namespace Qt::StringLiterals;

namespace qv {

QString Platform::executableSuffix()
{
#ifdef Q_OS_WIN
    return u".exe"_s;
#else
    return {};
#endif
}

static QString withTrailingSeparator(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString Platform::projectFolder() const { return dataFolder() + u"我的文件/"_s; }

namespace {

const QString SystemDatabaseFile = u"SysData.qvg"_s;

bool isWritableFolder(const QString &folder)
{
    // Judged by trying, not by the permission bits: only a real write tells whether a
    // read-only mount or an access-control list lets this user write here.
    QFile probe(folder + u".qv-write-probe-"_s + QString::number(QCoreApplication::applicationPid()));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

} // namespace

QtPlatform::QtPlatform(QString programFolder, QString systemDirectory)
    : m_programFolder(withTrailingSeparator(programFolder.isEmpty()
                                                ? QCoreApplication::applicationDirPath()
                                                : programFolder))
{
    const bool dataBeside = QFileInfo::exists(m_programFolder + SystemDatabaseFile);
    if (dataBeside && isWritableFolder(m_programFolder)) {
        m_installedDataFolder = m_programFolder;
        m_dataFolder = m_programFolder;
        m_projectFolder = m_programFolder + u"我的文件/"_s;
    } else {
        if (dataBeside) {
            m_installedDataFolder = m_programFolder;
        } else {
            // <prefix>/lib/<name>/ holds the programs, <prefix>/share/<name>/ their data.
            const QDir programs(m_programFolder);
            m_installedDataFolder = withTrailingSeparator(QDir::cleanPath(
                m_programFolder + u"../../share/"_s + programs.dirName()));
        }
        // The application data folder of the suite rather than of each program: takeoff and
        // metalbook share the system database, so they share the folder its copy lives in.
        m_dataFolder = withTrailingSeparator(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + u"/qelvomarnis"_s);
        QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (documents.isEmpty())
            documents = QDir::homePath();
        m_projectFolder = withTrailingSeparator(documents) + u"我的文件/"_s;
    }
    m_systemDirectory = systemDirectory.isEmpty() ? m_installedDataFolder + u"system"_s
                                                  : systemDirectory;
}

Platform::Answer QtPlatform::messageBox(QWidget *parent, const QString &text,
                                        const QString &caption, Icon icon, Buttons buttons)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
}

QString QtPlatform::openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString QtPlatform::saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString QtPlatform::saveFileNameOfType(QWidget *parent, const QString &caption,
                                       const QString &dir, const QString &filters,
                                       QString *selectedFilter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filters, selectedFilter,
                                        QFileDialog::DontConfirmOverwrite);
}

QString Platform::saveFileNameOfType(QWidget *parent, const QString &caption, const QString &dir,
                                     const QString &filters, QString *)
{
    return saveFileName(parent, caption, dir, filters);
}

QString QtPlatform::existingDirectory(QWidget *parent, const QString &caption,
                                      const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

bool QtPlatform::chooseFont(QWidget *parent, QFont &font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (ok)
        font = chosen;
    return ok;
}

bool QtPlatform::chooseColor(QWidget *parent, QColor &color)
{
    const QColor chosen = QColorDialog::getColor(color, parent);
    if (!chosen.isValid())
        return false;
    color = chosen;
    return true;
}

QString QtPlatform::programFolder() const { return m_programFolder; }

QString QtPlatform::systemDirectory() const { return m_systemDirectory; }

#ifdef Q_OS_UNIX
// Starts the program as our own child in a session of its own, and waits for it on a thread
// of its own, so that it is reaped the moment it ends. A double-forked program would belong
// to whatever reaps the session's orphans, and where that is a process that does not, every
// closed companion stays behind as a zombie.
static bool spawnAndReap(const QString &path)
{
    QByteArray file = QFile::encodeName(path);
    char *argv[] = {file.data(), nullptr};
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0)
        return false;
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK
                                        | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, file.constData(), nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return false;
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
        }
    }).detach();
    return true;
}
#endif

bool QtPlatform::startProgram(const QString &path)
{
    // No working directory of its own: the companion inherits ours.
#ifdef Q_OS_UNIX
    return spawnAndReap(path);
#else
    return QProcess::startDetached(path, {});
#endif
}

bool QtPlatform::openUrl(const QString &address)
{
    const QUrl url = QFileInfo::exists(address) ? QUrl::fromLocalFile(address)
                                                : QUrl::fromUserInput(address);
    return QDesktopServices::openUrl(url);
}

QByteArray toGbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.isValid() ? QByteArray(encoder(text)) : text.toLocal8Bit();
}

QString fromGbk(const QByteArray &bytes)
{
    QStringDecoder decoder("GBK");
    return decoder.isValid() ? QString(decoder(bytes)) : QString::fromLocal8Bit(bytes);
}

bool Platform::printDialog(QWidget *parent, QPrinter &printer)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool Platform::pageSetupDialog(QWidget *parent, QPrinter &printer)
{
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace qv
