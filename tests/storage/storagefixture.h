#pragma once

// A program folder with its system database, a sheet with its evaluator, both connections and
// the project commands, as the main window holds them, with boxes and dialogs answered from a
// script.

#include "connection.h"
#include "createadolink.h"
#include "evaluator.h"
#include "progress.h"
#include "projectcommands.h"
#include "scriptedplatform.h"
#include "settingsstore.h"
#include "sheet.h"

#include <QFile>
#include <QTest>

#include <memory>

namespace qv::test {

// Remembers the captions the progress window showed.
class RecordingProgress : public Progress
{
public:
    void open(const QString &message) override
    {
        m_open = true;
        captions << message;
    }
    void setProgress(int percent) override { last = percent; }
    void setMessage(const QString &message) override { captions << message; }
    void close() override
    {
        last = 100;
        m_open = false;
    }
    bool isOpen() const override { return m_open; }

    QStringList captions;
    int last = 0;

private:
    bool m_open = false;
};

class PlatformPrompts : public SheetPrompts
{
public:
    explicit PlatformPrompts(Platform &platform) : m_platform(platform) {}
    bool askYesNo(const QString &text) override
    {
        return m_platform.messageBox(nullptr, text, QStringLiteral("提示"),
                                     Platform::Icon::Question, Platform::Buttons::YesNo)
               == Platform::Answer::Yes;
    }
    void showInfo(const QString &text) override
    {
        m_platform.messageBox(nullptr, text, QStringLiteral("提示"),
                              Platform::Icon::Information, Platform::Buttons::Ok);
    }

private:
    Platform &m_platform;
};

struct StorageFixture
{
    explicit StorageFixture(const QString &programFolder = {})
        : platform(programFolder.isEmpty() ? folder.programFolder() : programFolder,
                   folder.systemDirectory()),
          sheet(model), prompts(platform)
    {
        eval.setShowsMessages(false);
        sheet.setEvaluator(&eval);
        sheet.setProgress(&progress);
        sheet.setPrompts(&prompts);
        if (!db::CreateAdoLink(platform.programFolder() + QStringLiteral("SysData.qvg"),
                               connSys, platform))
            qWarning("no system database in the test program folder");
        settings = loadSettings(connSys);
        commands = std::make_unique<ProjectCommands>(
            ProjectEnvironment{platform, sheet, connSys, connProj, settings, header, nullptr});
        commands->startUp();
    }

    QString path(const QString &name) const { return platform.programFolder() + name; }
    QString projectPath(const QString &name) const
    {
        return platform.programFolder() + QStringLiteral("我的文件/") + name;
    }

    // Types a text into a cell as the user would.
    void type(int col, int row, const QString &text) { sheet.commitEdit(col, row, text); }
    QString cell(int col, int row) const { return model.cell(col, row); }

    // Saves a new project under `name` in the default folder (the first save).
    QString saveNew(const QString &name)
    {
        const QString file = projectPath(name);
        platform.expectSaveFile(file);
        platform.expectBox(QStringLiteral("文件保存成功！"));
        commands->saveProject();
        return file;
    }
    // Saves a project that has its file.
    void save()
    {
        platform.expectBox(QStringLiteral("文件保存成功！"));
        commands->saveProject();
    }
    // Closes the project (unmodified) and opens `file` through the open dialog.
    void reopen(const QString &file)
    {
        commands->closeProject();
        platform.expectOpenFile(file);
        commands->openProject();
    }

    TempProgramFolder folder;
    ScriptedPlatform platform;
    SheetModel model;
    Sheet sheet;
    Evaluator eval;
    RecordingProgress progress;
    PlatformPrompts prompts;
    db::Connection connSys;
    db::Connection connProj;
    SettingsRecord settings;
    ProjectHeader header;
    std::unique_ptr<ProjectCommands> commands;
};

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace qv::test
