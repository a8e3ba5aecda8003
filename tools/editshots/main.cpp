// Fills a sheet the way a surveyor would and saves pictures of the main window, the three
// palette pages, the label dialog and the expression input box.

#include "editingcommands.h"
#include "exprcommands.h"
#include "inputbox.h"
#include "labellistdialog.h"
#include "mainwindow.h"
#include "scriptedplatform.h"
#include "sheetview.h"
#include "shots.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

using namespace Qt::StringLiterals;
using namespace qv;

int qv::typeTakeoff(MainWindow &form, int row, std::span<const TakeoffLine> lines)
{
    Sheet &sheet = form.sheet();
    for (const TakeoffLine &l : lines) {
        if (!l.item) {
            form.grid()->setCurrentCell(1, row);
            form.summaryRowAction->trigger();
            sheet.commitEdit(SheetCol::Position, row, QString::fromUtf16(l.position));
            ++row;
            continue;
        }
        sheet.commitEdit(SheetCol::Position, row, QString::fromUtf16(l.position));
        sheet.commitEdit(SheetCol::XMMC, row, QString::fromUtf16(l.item));
        sheet.commitEdit(SheetCol::JSBDS, row, QString::fromUtf16(l.expression));
        sheet.commitEdit(SheetCol::dw, row, QString::fromUtf16(l.unit));
        if (l.reference)
            sheet.commitEdit(SheetCol::YinYong, row, QString::fromUtf16(l.reference));
        ++row;
    }
    return row;
}

void qv::save(QWidget *w, const QString &folder, const QString &name)
{
    QApplication::processEvents();
    w->grab().save(folder + u'/' + name + u".png"_s);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);

    test::TempProgramFolder folder;
    test::ScriptedPlatform platform(folder.programFolder(), folder.systemDirectory());
    MainWindow form(platform);
    if (!form.initialize())
        return 1;
    form.openBlankSheet();
    form.resize(1500, 900);
    form.show();

    const TakeoffLine lines[] = {
        {u"一层", nullptr, nullptr, nullptr, nullptr},
        {u"A轴/1-5", u"外墙", u"(18.6-0.24*4)*3.3-1.8*2.1*3[门窗洞]", u"m2", nullptr},
        {u"B轴/1-5", u"外墙", u"18.6*3.3-1.5*1.8*4[窗]", u"m2", nullptr},
        {u"1-5轴", u"内墙", u"(6.0-0.24)*3.0*4", u"m2", u"NQ"},
        {u"KL1", u"梁", u"0.3*0.6*(18.6-0.5*4)", u"m3", nullptr},
        {u"Z1", u"柱", u"0.5*0.5*3.3*8", u"m3", nullptr},
        {u"二层", nullptr, nullptr, nullptr, nullptr},
        {u"楼板", u"板", u"18.6*12.0*0.12", u"m3", nullptr},
        {u"GL1", u"过梁", u"0.24*0.18*(1.8+0.5)*3", u"m3", nullptr},
        {u"GZ", u"构造柱", u"0.24*0.24*3.0*6+B", u"m3", nullptr},
    };
    typeTakeoff(form, 1, lines);
    form.summaryTreeAction->trigger();
    form.grid()->setCurrentCell(3, 3);
    save(&form, out, u"sheet"_s);

    // An item name of 3,000 characters: its summary row stays within the screen and shows
    // whole lines only; the row of the name shows one line ending in "…".
    const QString longName = QString(u"很长的项目名称"_s).repeated(429).left(3000);
    const int longRow = 12;
    form.sheet().commitEdit(SheetCol::XMMC, longRow, longName);
    form.sheet().commitEdit(SheetCol::JSBDS, longRow, u"2.675"_s);
    form.sheet().commitEdit(SheetCol::dw, longRow, u"m"_s);
    save(&form, out, u"sheet-long-item"_s);
    form.sheetModel().undoStack()->undo();
    form.sheetModel().undoStack()->undo();
    form.sheetModel().undoStack()->undo();

    QAction *pages[] = {form.specialCharsAction, form.functionsAction, form.notesAction};
    const char16_t *names[] = {u"palette-special", u"palette-functions", u"palette-labels"};
    for (int i = 0; i < 3; ++i) {
        pages[i]->trigger();
        save(form.paletteWindow, out, QString::fromUtf16(names[i]));
    }

    LabelListDialog labels(platform, &form);
    labels.show();
    save(&labels, out, u"labels-dialog"_s);
    labels.hide();

    InputBoxDialog box(u"表达式录入"_s, ExprCommands::AddPrompt, u"-1.8[门窗洞]"_s, &form);
    box.show();
    save(&box, out, u"input-box"_s);
    box.hide();

    shotsSettings(form, platform, out);
    shotsHelp(form, platform, out);
    shotsShapes(form, platform, out);
    shotsDesktop(form, platform, out);
    return 0;
}
