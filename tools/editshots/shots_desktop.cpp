// The programs as a new user first sees them: the main window empty and with a 30-row
// take-off, the toolbar and its icons at 1x and 2x, Qt's own dialogs in Chinese, the handbook
// on its I-beam page and the anchorage calculator.

#include "anchoragewindow.h"
#include "findreplacedialog.h"
#include "handbookwindow.h"
#include "icons.h"
#include "mainwindow.h"
#include "scriptedplatform.h"
#include "sheet.h"
#include "sheetview.h"
#include "shots.h"
#include "translations.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QToolBar>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

// Twenty more lines after the ones the picture tool typed, with long expressions and a third
// section, so that the sheet holds 30 rows.
void fillTakeoff(MainWindow &form)
{
    int row = 1;
    while (!form.cellText(SheetCol::Position, row).isEmpty()
           || !form.cellText(SheetCol::XMMC, row).isEmpty())
        ++row;
    const TakeoffLine lines[] = {
        {u"三层", nullptr, nullptr, nullptr},
        {u"A轴/1-9", u"外墙", u"(36.9-0.24*8)*(3.3-0.6)-1.8*2.1*6[C1]-1.0*2.4*2[M1]", u"m2"},
        {u"D轴/1-9", u"外墙", u"(36.9-0.24*8)*(3.3-0.6)-1.5*1.8*8[C2]", u"m2"},
        {u"1轴/A-D", u"外墙", u"(14.4-0.24*3)*(3.3-0.6)", u"m2"},
        {u"9轴/A-D", u"外墙", u"(14.4-0.24*3)*(3.3-0.6)-0.9*1.5[C3]", u"m2"},
        {u"B轴/1-9", u"内墙", u"(36.9-0.24*8)*(3.3-0.12)-1.0*2.1*8[M2]", u"m2"},
        {u"2-8轴/A-B", u"内墙", u"(6.0-0.24)*(3.3-0.12)*7-0.9*2.1*7[M3]", u"m2"},
        {u"KL1(2)", u"梁", u"0.3*0.7*(14.4-0.5*3)*9", u"m3"},
        {u"KL2(8)", u"梁", u"0.3*0.65*(36.9-0.5*9)*4", u"m3"},
        {u"L1", u"梁", u"0.25*0.5*(6.0-0.3)*8", u"m3"},
        {u"KZ1", u"柱", u"0.5*0.5*3.3*36", u"m3"},
        {u"LB1", u"板", u"(36.9*14.4-0.5*0.5*36)*0.12", u"m3"},
        {u"GZ1", u"构造柱", u"(0.24*0.24+0.03*0.24*2)*(3.3-0.6)*16", u"m3"},
        {u"QL1", u"圈梁", u"0.24*0.24*(36.9*2+14.4*2-0.24*8)", u"m3"},
        {u"TL1", u"楼梯", u"2.7*5.4*2", u"m2"},
        {u"1-9轴", u"栏杆", u"round(3.6*2+0.3*18,2)", u"m"},
        {u"屋面", nullptr, nullptr, nullptr},
        {u"屋面", u"防水", u"(36.9+0.24)*(14.4+0.24)+(36.9+14.4)*2*0.25[上翻]", u"m2"},
        {u"屋面", u"保温", u"(36.9+0.24)*(14.4+0.24)", u"m2"},
        {u"女儿墙", u"压顶", u"0.3*0.1*(36.9+14.4)*2", u"m3"},
    };
    typeTakeoff(form, row, lines);
}

// Every icon of the command set at 16 and 22 pixels, at 1x and 2x, for judging sharpness.
void saveIconSheet(MainWindow &form, const QString &out)
{
    QList<QAction *> actions;
    for (QAction *a : form.actionList())
        if (!a->icon().isNull())
            actions << a;
    const int rowHeight = 50;
    QImage sheet(360, rowHeight * int(actions.size()) + 10, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setFont(form.font());
    int y = 5;
    for (QAction *a : std::as_const(actions)) {
        int x = 5;
        for (int size : {16, 22}) {
            for (qreal scale : {1.0, 2.0}) {
                QPixmap pixmap = a->icon().pixmap(QSize(size, size), scale);
                pixmap.setDevicePixelRatio(1); // shown pixel for pixel
                painter.drawPixmap(x, y, pixmap);
                x += int(size * scale) + 8;
            }
        }
        painter.drawText(QRect(x, y, 360 - x, rowHeight - 6), Qt::AlignVCenter,
                         a->objectName());
        y += rowHeight;
    }
    painter.end();
    sheet.save(out + u"/desktop-icons.png"_s);
}

} // namespace

void shotsDesktop(MainWindow &form, test::ScriptedPlatform &platform, const QString &out)
{
    loadQtChineseTranslations(*qApp);

    fillTakeoff(form);
    form.resize(1600, 1000);
    form.grid()->setCurrentCell(3, 5);
    form.grid()->scrollToTop();
    save(&form, out, u"desktop-takeoff-1600"_s);

    // A larger sheet font reaches the headers, the row numbers and the status bar.
    const QFont font = form.font();
    QFont large = font;
    large.setPointSizeF(font.pointSizeF() * 1.5);
    platform.expectFont(large);
    form.fontAction->trigger();
    // The status bar is laid out again after its panels.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    save(&form, out, u"desktop-takeoff-large-font"_s);
    platform.expectFont(font);
    form.fontAction->trigger();

    form.resize(1280, 800);
    save(&form, out, u"desktop-takeoff-1280"_s);
    save(form.mainToolBar, out, u"desktop-toolbar"_s);
    form.contextMenu->popup(form.mapToGlobal(QPoint(400, 300)));
    save(form.contextMenu, out, u"desktop-context-menu"_s);
    form.contextMenu->hide();
    form.replaceAction->trigger();
    save(form.findDialog(), out, u"desktop-find-replace"_s);
    form.findDialog()->hide();
    saveIconSheet(form, out);

    QMessageBox box(QMessageBox::Question, u"提示"_s, u"是否保存当前工程？"_s,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, &form);
    box.show();
    save(&box, out, u"desktop-message-box"_s);
    box.hide();

    QFileDialog dialog(&form, u"保存工程"_s, platform.programFolder() + u"我的文件"_s,
                       u"工程文件 (*.jsg)"_s);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(u"新工程"_s);
    dialog.resize(640, 420);
    dialog.show();
    save(&dialog, out, u"desktop-save-dialog"_s);
    dialog.hide();

    QFontDialog fonts(form.font(), &form);
    fonts.setOption(QFontDialog::DontUseNativeDialog);
    fonts.show();
    save(&fonts, out, u"desktop-font-dialog"_s);
    fonts.hide();

    // No project open: the start page, as at start, at both widths, with two recent projects.
    for (const QString &name : {u"城南花园3号楼.jsg"_s, u"一层墙体.jsg"_s}) {
        const QString path = platform.programFolder() + u"我的文件/"_s + name;
        QFile::copy(form.sampleProjectPath(), path);
        form.project().addRecentFile(path);
    }
    platform.expectBox(u"是否保存当前工程？"_s, Platform::Answer::No);
    form.closeProjectAction->trigger();
    save(&form, out, u"desktop-start-1280"_s);
    form.resize(1600, 1000);
    save(&form, out, u"desktop-start-1600"_s);
    form.resize(1280, 800);

    metalbook::HandbookWindow handbook(platform);
    handbook.setWindowIcon(programIcon(u"qv-metalbook"_s));
    handbook.show();
    const QList<QTreeWidgetItem *> found =
        handbook.entryTree->findItems(u"工字钢"_s, Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty())
        handbook.entryTree->setCurrentItem(found.first());
    save(&handbook, out, u"desktop-metalbook-i-beams"_s);
    handbook.hide();

    anchor::AnchorageWindow calculator;
    calculator.show();
    save(&calculator, out, u"desktop-anchorlen"_s);
    calculator.steelGrade->showPopup();
    QApplication::processEvents();
    if (QWidget *popup = calculator.steelGrade->view()->window()) {
        // The calculator with its open list, as one picture.
        const QPoint corner = popup->geometry().bottomRight() - calculator.geometry().topLeft();
        QPixmap picture(calculator.size().expandedTo(QSize(corner.x() + 1, corner.y() + 1)));
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, calculator.grab());
        painter.drawPixmap(popup->geometry().topLeft() - calculator.geometry().topLeft(),
                           popup->grab());
        painter.end();
        picture.save(out + u"/desktop-anchorlen-list.png"_s);
    }
    calculator.steelGrade->hidePopup();
}

} // namespace qv
