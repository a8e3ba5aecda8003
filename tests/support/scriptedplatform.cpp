#include "scriptedplatform.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace qv::test {

static QString kindName(int kind)
{
    static const char *const names[] = {"message box", "open-file dialog", "save-file dialog",
                                        "folder dialog", "font dialog", "colour dialog",
                                        "save-file dialog with file types", "print dialog",
                                        "page-setup dialog"};
    return QString::fromLatin1(names[kind]);
}

ScriptedPlatform::ScriptedPlatform(QString programFolder, QString systemDirectory)
    : m_systemDirectory(std::move(systemDirectory))
{
    setProgramFolder(programFolder);
}

ScriptedPlatform::~ScriptedPlatform()
{
    // Part of every fixture that holds a script: an announced box or dialog that never came
    // fails the running test, as an unannounced one does when it shows.
    if (!m_script.isEmpty() && QTest::currentTestFunction() && !QTest::currentTestFailed())
        QTest::qFail(report().toUtf8().constData(), __FILE__, __LINE__);
}

void ScriptedPlatform::setProgramFolder(const QString &dir)
{
    m_programFolder = dir;
    if (!m_programFolder.isEmpty() && !m_programFolder.endsWith(u'/'))
        m_programFolder += u'/';
}

void ScriptedPlatform::expectBox(const QString &text, Answer answer, const QString &caption)
{
    Step s{Kind::Box, text, caption, answer, {}, {}, true};
    m_script.append(s);
}

void ScriptedPlatform::expectOpenFile(const QString &path)
{
    m_script.append(Step{Kind::OpenFile, path, {}, Answer::Ok, {}, {}, true});
}

void ScriptedPlatform::expectSaveFile(const QString &path)
{
    m_script.append(Step{Kind::SaveFile, path, {}, Answer::Ok, {}, {}, true});
}

void ScriptedPlatform::expectDirectory(const QString &path)
{
    m_script.append(Step{Kind::Directory, path, {}, Answer::Ok, {}, {}, true});
}

void ScriptedPlatform::expectFont(const QFont &font, bool accepted)
{
    m_script.append(Step{Kind::Font, {}, {}, Answer::Ok, font, {}, accepted});
}

void ScriptedPlatform::expectColor(const QColor &color, bool accepted)
{
    m_script.append(Step{Kind::Color, {}, {}, Answer::Ok, {}, color, accepted});
}

QString ScriptedPlatform::report() const
{
    QStringList lines = m_failures;
    for (const Step &s : m_script)
        lines << u"expected %1 never came: %2"_s.arg(kindName(int(s.kind)), s.text);
    return lines.join(u'\n');
}

void ScriptedPlatform::fail(const QString &message)
{
    m_failures << message;
    // Marks the running test function as failed without unwinding through Qt's event code.
    if (QTest::currentTestFunction())
        QTest::qFail(message.toUtf8().constData(), __FILE__, __LINE__);
}

bool ScriptedPlatform::take(Kind kind, const QString &what, Step &step)
{
    if (m_script.isEmpty() || m_script.first().kind != kind) {
        fail(u"unexpected %1: %2"_s.arg(kindName(int(kind)), what));
        return false;
    }
    step = m_script.takeFirst();
    return true;
}

Platform::Answer ScriptedPlatform::messageBox(QWidget *, const QString &text,
                                              const QString &caption, Icon icon,
                                              Buttons buttons)
{
    m_shown.append(Box{text, caption, icon, buttons});
    Step step;
    const Answer refused = buttons == Buttons::YesNo ? Answer::No
                           : buttons == Buttons::Ok  ? Answer::Ok
                                                     : Answer::Cancel;
    if (!take(Kind::Box, u"[%1] %2"_s.arg(caption, text), step))
        return refused;
    if (step.text != text) {
        fail(u"message box text \"%1\", expected \"%2\""_s.arg(text, step.text));
        return refused;
    }
    if (!step.caption.isEmpty() && step.caption != caption)
        fail(u"message box caption \"%1\", expected \"%2\""_s.arg(caption, step.caption));
    return step.answer;
}

QString ScriptedPlatform::openFileName(QWidget *, const QString &caption, const QString &,
                                       const QString &)
{
    Step step;
    return take(Kind::OpenFile, caption, step) ? step.text : QString();
}

QString ScriptedPlatform::saveFileName(QWidget *, const QString &caption, const QString &dir,
                                       const QString &filter)
{
    shownSaveDialogs.append(Dialog{caption, dir, filter});
    Step step;
    return take(Kind::SaveFile, caption, step) ? step.text : QString();
}

QString ScriptedPlatform::existingDirectory(QWidget *, const QString &caption, const QString &)
{
    Step step;
    return take(Kind::Directory, caption, step) ? step.text : QString();
}

bool ScriptedPlatform::chooseFont(QWidget *, QFont &font)
{
    Step step;
    if (!take(Kind::Font, font.family(), step) || !step.accepted)
        return false;
    font = step.font;
    return true;
}

bool ScriptedPlatform::chooseColor(QWidget *, QColor &color)
{
    Step step;
    if (!take(Kind::Color, color.name(), step) || !step.accepted)
        return false;
    color = step.color;
    return true;
}

bool ScriptedPlatform::startProgram(const QString &path)
{
    m_started << path;
    return QFile::exists(path);
}

bool ScriptedPlatform::openUrl(const QString &address)
{
    m_opened << address;
    return true;
}

void ScriptedPlatform::expectPrintDialog(bool accepted, PrinterFn setup)
{
    m_script.append(Step{Kind::Print, {}, {}, Answer::Ok, {}, {}, accepted});
    m_printerSteps.append({accepted, std::move(setup)});
}

void ScriptedPlatform::expectPageSetup(bool accepted, PrinterFn setup)
{
    m_script.append(Step{Kind::PageSetup, {}, {}, Answer::Ok, {}, {}, accepted});
    m_printerSteps.append({accepted, std::move(setup)});
}

static bool runPrinterStep(bool taken, QList<std::pair<bool, ScriptedPlatform::PrinterFn>> &steps,
                           QPrinter &printer)
{
    if (!taken || steps.isEmpty())
        return false;
    auto [accepted, setup] = steps.takeFirst();
    if (accepted && setup)
        setup(printer);
    return accepted;
}

bool ScriptedPlatform::printDialog(QWidget *, QPrinter &printer)
{
    Step step;
    return runPrinterStep(take(Kind::Print, {}, step), m_printerSteps, printer);
}

bool ScriptedPlatform::pageSetupDialog(QWidget *, QPrinter &printer)
{
    Step step;
    return runPrinterStep(take(Kind::PageSetup, {}, step), m_printerSteps, printer);
}

ModalWatchdog::ModalWatchdog(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
    m_timer.start();
}

void ModalWatchdog::expectModal(std::function<void(QWidget *)> handler)
{
    m_handlers.append(std::move(handler));
}

void ModalWatchdog::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == m_handled)
        return;
    m_handled = modal;
    if (!m_handlers.isEmpty()) {
        auto handler = m_handlers.takeFirst();
        handler(modal);
        return;
    }
    const QString message = u"unexpected modal window: %1 \"%2\""_s.arg(
        QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle());
    m_failures << message;
    if (QTest::currentTestFunction())
        QTest::qFail(message.toUtf8().constData(), __FILE__, __LINE__);
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->reject();
    else
        modal->close();
}

static QString envFolder(const char *name)
{
    QString dir = qEnvironmentVariable(name);
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

QString stageFolder() { return envFolder("QV_STAGE_DIR"); }
QString sourceFolder() { return envFolder("QV_SOURCE_DIR"); }

static bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    bool ok = true;
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString target = to + u'/' + info.fileName();
        if (info.isDir())
            ok = copyTree(info.filePath(), target) && ok;
        else if (info.isFile() && !info.isExecutable())
            ok = QFile::copy(info.filePath(), target) && ok;
    }
    return ok;
}

TempProgramFolder::TempProgramFolder()
{
    QTemporaryDir dir;
    dir.setAutoRemove(false);
    if (!dir.isValid())
        return;
    m_root = dir.path();
    const QString stage = stageFolder();
    if (!stage.isEmpty()) {
        // Data files and the system directory; the programs themselves stay in the stage.
        copyTree(stage, m_root);
    }
    QDir().mkpath(m_root + u"/我的文件"_s);
    QDir().mkpath(m_root + u"/system"_s);
}

TempProgramFolder::~TempProgramFolder()
{
    if (!m_root.isEmpty())
        QDir(m_root).removeRecursively();
}

QString TempProgramFolder::programFolder() const { return m_root + u'/'; }

QString TempProgramFolder::systemDirectory() const { return m_root + u"/system"_s; }

void ScriptedPlatform::expectSaveFileOfType(const QString &path, const QString &filter)
{
    m_script.append(Step{Kind::SaveFileOfType, path, {}, Answer::Ok, {}, {}, true});
    m_typeFilters.append(filter);
}

QString ScriptedPlatform::saveFileNameOfType(QWidget *, const QString &caption, const QString &dir,
                                             const QString &filters, QString *selectedFilter)
{
    shownTypedDialogs.append(Dialog{caption, dir, filters});
    Step step;
    if (!take(Kind::SaveFileOfType, caption, step))
        return {};
    const QString filter = m_typeFilters.takeFirst();
    if (selectedFilter && !filter.isEmpty())
        *selectedFilter = filter;
    return step.text;
}

} // namespace qv::test
