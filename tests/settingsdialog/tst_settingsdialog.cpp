// The settings dialog "系统设置" on the real main window, offscreen: what it loads, what Yes,
// No and Cancel store, what the sheet shows at once after Yes, and the interval edit's keys.
#include "colourbox.h"
#include "mainwindow.h"
#include "scriptedplatform.h"
#include "settingsdialog.h"
#include "settingsstore.h"
#include "sheetview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

namespace {

const QString AskSave = u"是否保存当前设置？"_s;

// Remembers the prompt and the start folder of each folder browser.
class FolderRecordingPlatform : public ScriptedPlatform
{
public:
    using ScriptedPlatform::ScriptedPlatform;
    QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir) override
    {
        folderPrompts << caption;
        folderStarts << dir;
        return ScriptedPlatform::existingDirectory(parent, caption, dir);
    }
    QStringList folderPrompts;
    QStringList folderStarts;
};

// The main window with a new project open.
struct Window
{
    Window() : platform(folder.programFolder(), folder.systemDirectory()), form(platform) {}
    bool start()
    {
        if (!form.initialize())
            return false;
        form.newProjectAction->trigger();
        return form.project().hasProject();
    }

    // Runs 系统设置 and hands the modal dialog to `act`, which must close it.
    bool runDialog(const std::function<void(SettingsDialog &)> &act)
    {
        ModalWatchdog watchdog;
        bool seen = false;
        watchdog.expectModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<SettingsDialog *>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            seen = true;
            act(*dialog);
            if (dialog->isVisible()) {
                QTest::qFail("the dialog is still open", __FILE__, __LINE__);
                dialog->reject();
            }
        });
        form.settingsAction->trigger();
        return seen && watchdog.failures().isEmpty();
    }

    QVariant sysValue(const QString &field) { return fieldOf(form.systemDatabase, u"SysSets"_s, field); }
    QVariant projectValue(const QString &field)
    {
        return fieldOf(form.projectDatabase, u"ProjectInfo"_s, field);
    }
    void setSysValues(const QList<std::pair<QString, QVariant>> &values)
    {
        setFields(form.systemDatabase, u"SysSets"_s, values);
    }

    static QVariant fieldOf(db::Connection &conn, const QString &table, const QString &field)
    {
        db::DataSet t(conn);
        t.openTable(table);
        t.first();
        return t.value(field);
    }
    static void setFields(db::Connection &conn, const QString &table,
                          const QList<std::pair<QString, QVariant>> &values)
    {
        db::DataSet t(conn);
        t.openTable(table);
        t.first();
        t.edit();
        for (const auto &[field, value] : values)
            t.setValue(field, value);
        t.post();
    }

    TempProgramFolder folder;
    FolderRecordingPlatform platform;
    MainWindow form;
};

QString defaultFolder(const Window &w)
{
    return w.folder.programFolder() + u"我的文件/"_s;
}

} // namespace

#define VERIFY_SCRIPT(w) QVERIFY2((w).platform.clean(), qPrintable((w).platform.report()))

class SettingsDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadsBothRecords();
    void yesStoresBothRecordsAndTheSheetShowsThemAtOnce();
    void noCancelAndEscapeStoreNothing_data();
    void noCancelAndEscapeStoreNothing();
    void printDateOfZeroTicksNoneAndIsStoredAsThree();
    void emptyIntervalIsStoredAsNoValueAndReadsAsZero();
    void autoSaveSwitchedOffStopsTheTimer();
    void intervalEditTakesDigitsOnly_data();
    void intervalEditTakesDigitsOnly();
    void folderButtons();
    void colourBoxKeepsWhatNobodyPicks();
    void sheetDisplaySettingsSurviveTheReload();
};

void SettingsDialogTest::loadsBothRecords()
{
    Window w;
    QVERIFY(w.start());
    w.setSysValues({{u"BZDW"_s, u"甲建筑设计院"_s}, {u"WorkPath"_s, QString()},
                    {u"IsAutoSave"_s, true}, {u"AutoSaveM"_s, 5}, {u"HDR"_s, u"王工"_s},
                    {u"JSR"_s, u"李工"_s}, {u"IsPrintNA"_s, true},
                    {u"NetAdr"_s, u"www.example.cn"_s}, {u"PrintDate"_s, 2},
                    {u"NRHColor"_s, 0x00CCFFFF}, {u"btJSG"_s, u"计算稿"_s}});
    Window::setFields(w.form.projectDatabase, u"ProjectInfo"_s,
                      {{u"JSDW"_s, u"某房地产公司"_s}, {u"Name"_s, u"1#住宅楼"_s}});

    QVERIFY(w.runDialog([&](SettingsDialog &f) {
        QCOMPARE(f.windowTitle(), u"系统设置"_s);
        QCOMPARE(f.tabs->currentIndex(), 0);
        QCOMPARE(f.tabs->tabText(0), u"系统设置"_s);
        QCOMPARE(f.tabs->tabText(1), u"打印设置"_s);
        QCOMPARE(f.EditBZDW->text(), u"甲建筑设计院"_s);
        QCOMPARE(f.EditJSDW->text(), u"某房地产公司"_s);
        QCOMPARE(f.EditXMMC->text(), u"1#住宅楼"_s);
        QCOMPARE(f.EditPath->text(), defaultFolder(w)); // an empty folder shows the default
        QVERIFY(f.cbAutoSave->isChecked());
        QCOMPARE(f.EditAutoSave->text(), u"5"_s);
        QVERIFY(f.cbSaveNotice->isChecked());
        QCOMPARE(f.cbSaveNotice->text(), u"保存成功后提示"_s);
        QCOMPARE(f.EditHDR->text(), u"王工"_s);
        QCOMPARE(f.EditJSR->text(), u"李工"_s);
        QVERIFY(f.cbPrintRes->isChecked());
        QCOMPARE(f.EditNetAdr->text(), u"www.example.cn"_s);
        QVERIFY(!f.rbSysDate->isChecked() && f.rbCreateDate->isChecked()
                && !f.rbModifyDate->isChecked());
        QCOMPARE(f.RzccbNRH->value(), 0x00CCFFFFu);
        QCOMPARE(f.RzccbHZH->value(), 0xFF00001Cu);
        QCOMPARE(f.RzccbCWH->value(), 0x000000FFu);
        QCOMPARE(f.RzccbACH->value(), 0xFF000018u);
        QVERIFY(f.RzccbACH->isHidden());
        QCOMPARE(f.bteGCXMMC->text(), u"工程名称"_s);
        QCOMPARE(f.bteJSG->text(), u"计算稿"_s);
        QCOMPARE(f.okButton->text(), u"确  认"_s);
        QCOMPARE(f.cancelButton->text(), u"取  消"_s);
        f.cancelButton->click();
    }));
    VERIFY_SCRIPT(w);
}

void SettingsDialogTest::yesStoresBothRecordsAndTheSheetShowsThemAtOnce()
{
    Window w;
    QVERIFY(w.start());
    // A project with its file: Save is off until something changes.
    w.form.sheet().commitEdit(3, 1, u"2*3"_s);
    w.platform.expectSaveFile(defaultFolder(w) + u"设置.jsg"_s);
    w.platform.expectBox(u"文件保存成功！"_s);
    w.form.saveProjectAction->trigger();
    QVERIFY(!w.form.saveProjectAction->isEnabled());
    QVERIFY(!w.form.autoSaveTimer->isActive());
    const QString folder = w.folder.programFolder() + u"工程 文件"_s;

    QVERIFY(w.runDialog([&](SettingsDialog &f) {
        f.EditBZDW->setText(u"乙咨询公司"_s);
        f.EditJSDW->setText(u"建设方"_s);
        f.EditXMMC->setText(u"办公楼"_s);
        f.EditPath->setText(folder);
        f.cbAutoSave->setChecked(true);
        f.EditAutoSave->setText(u"7"_s);
        f.cbSaveNotice->setChecked(false);
        f.EditHDR->setText(u"核对甲"_s);
        f.EditJSR->setText(u"计算乙"_s);
        f.cbPrintRes->setChecked(true);
        f.EditNetAdr->setText(u"www.yi.cn"_s);
        f.rbModifyDate->setChecked(true);
        f.RzccbNRH->setValue(0x00E1FFFF);
        w.platform.expectColor(QColor(0x20, 0x40, 0x60));
        f.RzccbHZH->chooseOther();
        f.RzccbCWH->setValue(0x00C0C0FF);
        f.tabs->setCurrentIndex(1);
        f.bteJSBW->setText(u"部位"_s);
        f.bteJSG->setText(u"工程量计算书"_s);
        w.platform.expectBox(AskSave, Platform::Answer::Yes, u"提示"_s);
        f.okButton->click();
        QVERIFY(f.isHidden());
    }));
    QCOMPARE(w.platform.shownBoxes().constLast().icon, Platform::Icon::Question);
    QCOMPARE(w.platform.shownBoxes().constLast().buttons, Platform::Buttons::YesNo);

    // Both records.
    const std::pair<const char16_t *, QVariant> stored[] = {
        {u"BZDW", u"乙咨询公司"_s}, {u"WorkPath", folder},    {u"IsAutoSave", true},
        {u"AutoSaveM", 7},          {u"HDR", u"核对甲"_s},    {u"JSR", u"计算乙"_s},
        {u"IsPrintNA", true},       {u"NetAdr", u"www.yi.cn"_s}, {u"PrintDate", 3},
        {u"NRHColor", 0x00E1FFFF},  {u"HZHColor", 0x00604020}, {u"CWHColor", 0x00C0C0FF},
        {u"ACHColor", qint32(0xFF000018)}, // hidden, written back unchanged
        {u"btGCXMMC", u"工程名称"_s}, {u"btJSBW", u"部位"_s}, {u"btJSG", u"工程量计算书"_s},
    };
    for (const auto &[field, value] : stored)
        QCOMPARE(w.sysValue(QString::fromUtf16(field)).toString(), value.toString());
    QCOMPARE(w.sysValue(u"SaveNotice"_s).toInt(), 0);
    QCOMPARE(w.projectValue(u"JSDW"_s).toString(), u"建设方"_s);
    QCOMPARE(w.projectValue(u"Name"_s).toString(), u"办公楼"_s);

    // Read again and applied: the record, the project header, the timer and the colours.
    QCOMPARE(w.form.settings().BZDW, u"乙咨询公司"_s);
    QCOMPARE(w.form.settings().btJSG, u"工程量计算书"_s);
    QCOMPARE(w.form.settings().PrintDate, 3);
    QVERIFY(!w.form.settings().showSavedBox);
    QCOMPARE(w.form.projectHeader().JSDW, u"建设方"_s);
    QCOMPARE(w.form.projectHeader().Name, u"办公楼"_s);
    QVERIFY(w.form.autoSaveTimer->isActive());
    QCOMPARE(w.form.autoSaveTimer->interval(), 7 * 60000);
    QCOMPARE(w.form.sheetModel().rowColours().content, QColor(0xFF, 0xFF, 0xE1));
    QCOMPARE(w.form.sheetModel().rowColours().summary, QColor(0x20, 0x40, 0x60));
    QCOMPARE(w.form.sheetModel().rowColours().error, QColor(0xFF, 0xC0, 0xC0));

    // The project is modified: Save is available and closing asks.
    QVERIFY(w.form.isModified());
    QVERIFY(w.form.saveProjectAction->isEnabled());
    w.platform.expectBox(u"是否保存当前工程？"_s, Platform::Answer::No);
    w.form.closeProjectAction->trigger();
    VERIFY_SCRIPT(w);
}

void SettingsDialogTest::noCancelAndEscapeStoreNothing_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("确认, then No") << 0;
    QTest::newRow("恢复默认, then 取消") << 1;
    QTest::newRow("Escape") << 2;
}

void SettingsDialogTest::noCancelAndEscapeStoreNothing()
{
    QFETCH(int, way);
    Window w;
    QVERIFY(w.start());
    w.setSysValues({{u"BZDW"_s, u"原单位"_s}, {u"btJSG"_s, u"计算稿"_s}, {u"btDW"_s, u"计量单位"_s}});
    const QString name = w.projectValue(u"Name"_s).toString();

    QVERIFY(w.runDialog([&](SettingsDialog &f) {
        f.EditBZDW->setText(u"新单位"_s);
        f.EditXMMC->setText(u"新工程名"_s);
        f.defaultsButton->click();
        QCOMPARE(f.bteJSG->text(), u"工  程  量  计  算  稿"_s);
        QCOMPARE(f.bteDW->text(), u"单位"_s);
        QCOMPARE(f.bteJSDW->text(), u"建设单位名称"_s);
        switch (way) {
        case 0:
            w.platform.expectBox(AskSave, Platform::Answer::No);
            f.okButton->click();
            break;
        case 1: f.cancelButton->click(); break;
        default: QTest::keyClick(&f, Qt::Key_Escape); break;
        }
    }));
    QCOMPARE(w.sysValue(u"BZDW"_s).toString(), u"原单位"_s);
    QCOMPARE(w.sysValue(u"btJSG"_s).toString(), u"计算稿"_s);
    QCOMPARE(w.sysValue(u"btDW"_s).toString(), u"计量单位"_s);
    QCOMPARE(w.projectValue(u"Name"_s).toString(), name);
    QVERIFY(!w.form.isModified());
    w.form.closeProjectAction->trigger(); // without the save question
    VERIFY_SCRIPT(w);
}

void SettingsDialogTest::printDateOfZeroTicksNoneAndIsStoredAsThree()
{
    Window w;
    QVERIFY(w.start());
    w.setSysValues({{u"PrintDate"_s, 0}});
    QVERIFY(w.runDialog([&](SettingsDialog &f) {
        QVERIFY(!f.rbSysDate->isChecked() && !f.rbCreateDate->isChecked()
                && !f.rbModifyDate->isChecked());
        w.platform.expectBox(AskSave, Platform::Answer::Yes);
        f.okButton->click();
    }));
    QCOMPARE(w.sysValue(u"PrintDate"_s).toInt(), 3);
    VERIFY_SCRIPT(w);
}

void SettingsDialogTest::emptyIntervalIsStoredAsNoValueAndReadsAsZero()
{
    Window w;
    QVERIFY(w.start());
    QVERIFY(w.runDialog([&](SettingsDialog &f) {
        f.cbAutoSave->setChecked(true);
        f.EditAutoSave->clear();
        w.platform.expectBox(AskSave, Platform::Answer::Yes);
        f.okButton->click();
    }));
    QVERIFY(w.sysValue(u"AutoSaveM"_s).isNull());
    QVERIFY(w.form.settings().IsAutoSave);
    QCOMPARE(w.form.settings().AutoSaveM, 0);
    QVERIFY(!w.form.autoSaveTimer->isActive());
    // The next start reads the record as well.
    QCOMPARE(loadSettings(w.form.systemDatabase).AutoSaveM, 0);
    VERIFY_SCRIPT(w);
}

void SettingsDialogTest::autoSaveSwitchedOffStopsTheTimer()
{
    Window w;
    QVERIFY(w.start());
    auto confirm = [&](bool autoSave) {
        return w.runDialog([&](SettingsDialog &f) {
            f.cbAutoSave->setChecked(autoSave);
            f.EditAutoSave->setText(u"5"_s);
            w.platform.expectBox(AskSave, Platform::Answer::Yes);
            f.okButton->click();
        });
    };
    QVERIFY(confirm(true));
    QVERIFY(w.form.autoSaveTimer->isActive());
    QCOMPARE(w.form.autoSaveTimer->interval(), 300000);
    QVERIFY(confirm(false));
    QVERIFY(!w.form.autoSaveTimer->isActive());
    VERIFY_SCRIPT(w);
}

void SettingsDialogTest::intervalEditTakesDigitsOnly_data()
{
    // The edit holds "15" with the cursor at its end; `keys` are typed, one character each,
    // with "<BS>", "<DEL>", "<HOME>", "<ALL>" (select all), "<CTRL-A>" and "<PASTE>" (of
    // "ab2") for keys. It edits as any number field does.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("expected");
    QTest::newRow("digit") << QStringList{u"3"_s} << u"153"_s;
    QTest::newRow("letter") << QStringList{u"a"_s} << u"15"_s;
    QTest::newRow("minus and point") << QStringList{u"-"_s, u"."_s} << u"15"_s;
    QTest::newRow("full-width digit") << QStringList{u"５"_s} << u"15"_s;
    QTest::newRow("Backspace") << QStringList{u"<BS>"_s} << u"1"_s;
    QTest::newRow("Backspace twice, then digits") << QStringList{u"<BS>"_s, u"<BS>"_s, u"3"_s, u"0"_s}
                                                  << u"30"_s;
    QTest::newRow("Ctrl+A, then digits") << QStringList{u"<CTRL-A>"_s, u"2"_s, u"0"_s} << u"20"_s;
    QTest::newRow("Ctrl+A, then Delete") << QStringList{u"<CTRL-A>"_s, u"<DEL>"_s} << QString();
    QTest::newRow("Delete") << QStringList{u"<HOME>"_s, u"<DEL>"_s} << u"5"_s;
    QTest::newRow("selection replaced by a digit") << QStringList{u"<ALL>"_s, u"8"_s} << u"8"_s;
    QTest::newRow("selection and a letter") << QStringList{u"<ALL>"_s, u"x"_s} << u"15"_s;
    QTest::newRow("pasted letters") << QStringList{u"<PASTE>"_s} << u"15"_s;
}

void SettingsDialogTest::intervalEditTakesDigitsOnly()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, expected);
    Window w;
    QVERIFY(w.start());
    SettingsDialog f(w.platform, w.form.systemDatabase, w.form.projectDatabase);
    f.show();
    f.cbAutoSave->setChecked(true);
    QLineEdit *edit = f.EditAutoSave;
    edit->setText(u"15"_s);
    edit->setFocus();
    edit->end(false);
    for (const QString &key : std::as_const(keys)) {
        if (key == u"<BS>")
            QTest::keyClick(edit, Qt::Key_Backspace);
        else if (key == u"<DEL>")
            QTest::keyClick(edit, Qt::Key_Delete);
        else if (key == u"<HOME>")
            QTest::keyClick(edit, Qt::Key_Home);
        else if (key == u"<ALL>")
            edit->selectAll();
        else if (key == u"<CTRL-A>")
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        else if (key == u"<PASTE>") {
            QApplication::clipboard()->setText(u"ab2"_s);
            edit->paste();
        } else {
            const QChar ch = key.at(0);
            const auto code = ch.isDigit() && ch.unicode() < 128 ? Qt::Key(ch.unicode())
                                                                 : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, edit, code, key, Qt::NoModifier);
        }
    }
    QCOMPARE(edit->text(), expected);
    VERIFY_SCRIPT(w);
}

void SettingsDialogTest::folderButtons()
{
    Window w;
    QVERIFY(w.start());
    const QString picked = w.folder.programFolder() + u"另一个 目录"_s;
    QVERIFY(w.runDialog([&](SettingsDialog &f) {
        f.EditPath->setText(u"/原来的/目录"_s);
        w.platform.expectDirectory(QString()); // cancelled
        f.sbSelectDir->click();
        QCOMPARE(f.EditPath->text(), u"/原来的/目录"_s);
        w.platform.expectDirectory(picked);
        f.sbSelectDir->click();
        QCOMPARE(f.EditPath->text(), picked);
        f.sbSysWorkPath->click();
        QCOMPARE(f.EditPath->text(), defaultFolder(w));
        f.cancelButton->click();
    }));
    QCOMPARE(w.platform.folderPrompts, QStringList({u"Directory:"_s, u"Directory:"_s}));
    QCOMPARE(w.platform.folderStarts.value(0), defaultFolder(w));
    VERIFY_SCRIPT(w);
}

void SettingsDialogTest::colourBoxKeepsWhatNobodyPicks()
{
    Window w;
    QVERIFY(w.start());
    ColourBox box(w.platform);
    box.setValue(0xFF000018); // a system colour
    w.platform.expectColor(QColor(Qt::green), false);
    box.chooseOther();
    QCOMPARE(box.value(), 0xFF000018u);
    // A colour of the drop-down grid, picked with the mouse.
    QToolButton *cell = box.menu()->findChildren<QToolButton *>().value(9);
    QVERIFY(cell);
    cell->click();
    QCOMPARE(box.value(), ColourBox::gridColours().at(9));
    VERIFY_SCRIPT(w);
}

void SettingsDialogTest::sheetDisplaySettingsSurviveTheReload()
{
    // Decimals and alignments changed on the sheet live in memory until exit; confirming the
    // dialog must not take the sheet back to the stored ones.
    Window w;
    QVERIFY(w.start());
    QCOMPARE(w.form.settings().XSW, 2);
    w.form.sheet().commitEdit(3, 1, u"1/3"_s);
    w.form.moreDecimalsAction->trigger();
    QCOMPARE(w.form.cellText(4, 1), u"0.333"_s);
    w.form.grid()->setCurrentCell(2, 1);
    w.form.alignRightAction->trigger();
    QVERIFY(w.runDialog([&](SettingsDialog &f) {
        w.platform.expectBox(AskSave, Platform::Answer::Yes);
        f.okButton->click();
    }));
    QCOMPARE(w.form.settings().XSW, 3);
    QCOMPARE(w.form.settings().numberFormat, u"0.###"_s);
    QCOMPARE(w.form.settings().XMMCType, 3);
    QCOMPARE(w.form.sheetModel().columnAlignment(2) & Qt::AlignHorizontal_Mask,
             Qt::AlignRight);
    w.form.sheet().commitEdit(3, 2, u"2/3"_s);
    QCOMPARE(w.form.cellText(4, 2), u"0.667"_s);
    // Still stored at exit only.
    QCOMPARE(w.sysValue(u"XSW"_s).toInt(), 2);
    VERIFY_SCRIPT(w);
}

QTEST_MAIN(SettingsDialogTest)
#include "tst_settingsdialog.moc"
