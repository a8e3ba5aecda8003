#pragma once

#include <QWidget>

class QAction;
class QGridLayout;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace qv {

// What the main window shows in the sheet's place while no project is open: the commands to
// begin with (new, open, the sample project), the imports, and the recent projects with
// their folders and dates. Every button triggers a command the window passes in; the page
// opens nothing by itself.
class StartPage : public QWidget
{
    Q_OBJECT

public:
    explicit StartPage(QWidget *parent = nullptr);

    // A button of the first column: `caption`, the action's shortcut beside it, and a click
    // triggers the action.
    QPushButton *addCommand(const QString &caption, QAction *action);
    // One button per import, captioned and iconed as the action; a click asks the window
    // (importRequested) to run it, which may first have to start a project.
    void setImports(const QList<QAction *> &imports);
    // The recent projects, newest first (empty entries and "空" are left out).
    void setRecentFiles(const QStringList &paths);

    QTreeWidget *recentList = nullptr;
    QLabel *noRecentLabel = nullptr;
    QList<QPushButton *> commandButtons;
    QList<QPushButton *> importButtons;

Q_SIGNALS:
    void recentFileChosen(const QString &path);
    void importRequested(QAction *action);

private:
    QVBoxLayout *m_commands = nullptr;
    QVBoxLayout *m_imports = nullptr;
    QLabel *m_importsTitle = nullptr;
};

} // namespace qv
