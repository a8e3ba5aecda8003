// Every command of the main window's menus has its entry in the help's command reference
// (commands.html), so that a new menu command cannot land without one.
#include "mainwindow.h"
#include "scriptedplatform.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv;

namespace {

// A caption as the reference writes it and as the menu shows it, reduced alike: no
// accelerator ("(&N)", "(N)", "&"), no trailing dots, no surrounding space.
QString plainCaption(QString caption)
{
    static const QRegularExpression accelerator(u"\\(&?[A-Za-z]\\)"_s);
    caption.remove(accelerator);
    caption.remove(u'&');
    while (caption.endsWith(u'.') || caption.endsWith(u'…'))
        caption.chop(1);
    return caption.trimmed();
}

// The first cell of every row of the reference's tables.
QSet<QString> referenceEntries()
{
    QFile page(test::sourceFolder() + u"data/help/commands.html"_s);
    if (!page.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(page.readAll());
    static const QRegularExpression firstCell(u"<tr>\\s*<td[^>]*>(.*?)</td>"_s);
    static const QRegularExpression tag(u"<[^>]+>"_s);
    QSet<QString> entries;
    for (auto it = firstCell.globalMatch(text); it.hasNext();) {
        QString cell = it.next().captured(1);
        cell.remove(tag);
        cell.replace(u"&amp;"_s, u"&"_s);
        entries.insert(plainCaption(cell));
    }
    return entries;
}

// Every command reachable through the menu bar, with the menu it is in.
void collectCommands(QMenu *menu, const QString &path, QList<std::pair<QString, QAction *>> &out)
{
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->menu()) {
            collectCommands(a->menu(), path + u" → "_s + plainCaption(a->text()), out);
            continue;
        }
        out.append({path, a});
    }
}

} // namespace

class CommandReferenceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyMenuCommandHasAnEntry();
    void captionsAreReducedAlike_data();
    void captionsAreReducedAlike();
};

void CommandReferenceTest::everyMenuCommandHasAnEntry()
{
    const QSet<QString> entries = referenceEntries();
    QVERIFY(entries.size() > 20);

    test::TempProgramFolder folder;
    test::ScriptedPlatform platform(folder.programFolder(), folder.systemDirectory());
    MainWindow form(platform);
    QVERIFY(form.initialize());
    QList<std::pair<QString, QAction *>> commands;
    for (QAction *top : form.menuBar()->actions()) {
        if (top->menu())
            collectCommands(top->menu(), plainCaption(top->text()), commands);
    }
    QVERIFY(commands.size() > 30);
    QStringList missing;
    for (const auto &[menu, action] : std::as_const(commands)) {
        // The recent projects are one entry ("最近打开的 4 个工程"), their captions file names.
        if (action->objectName().startsWith(u"actFilePath"_s))
            continue;
        if (!entries.contains(plainCaption(action->text())))
            missing.append(menu + u" → "_s + action->text());
    }
    QVERIFY2(missing.isEmpty(),
             qPrintable(u"not in data/help/commands.html:\n"_s + missing.join(u'\n')));
}

void CommandReferenceTest::captionsAreReducedAlike_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("page");
    QTest::newRow("accelerator and dots") << u"新建(&N)..."_s << u"新建(N)..."_s;
    QTest::newRow("ellipsis") << u"从IFC模型导入…"_s << u"从IFC模型导入…"_s;
    QTest::newRow("plain") << u"构件计算"_s << u"构件计算"_s;
    QTest::newRow("inner ampersand") << u"查找(&F)..."_s << u"查找(F)"_s;
}

void CommandReferenceTest::captionsAreReducedAlike()
{
    QFETCH(QString, menu);
    QFETCH(QString, page);
    QCOMPARE(plainCaption(menu), plainCaption(page));
}

QTEST_MAIN(CommandReferenceTest)
#include "tst_commandreference.moc"
