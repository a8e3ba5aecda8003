#include "settingsdialog.h"

#include "colourbox.h"
#include "connection.h"
#include "platform.h"
#include "settingsrecord.h"
#include "settingsstore.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv {

const QString SettingsDialog::AskSave = u"是否保存当前设置？"_s;

namespace {

quint32 colourField(const db::DataSet &table, const QString &field)
{
    // Stored as a signed 32-bit integer: system colours come back negative.
    return quint32(table.integer(field) & 0xFFFFFFFF);
}

QLineEdit *lineEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

SettingsDialog::SettingsDialog(Platform &platform, db::Connection &connSys, db::Connection &connProj,
                               QWidget *parent)
    : QDialog(parent), m_platform(platform), m_connSys(connSys), m_connProj(connProj)
{
    setObjectName(u"SysSetForm"_s);
    setWindowTitle(u"系统设置"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    tabs = new QTabWidget(this);
    tabs->setObjectName(u"PageControl1"_s);
    TabSheet1 = createSystemTab();
    TabSheet2 = createTitleTab();
    tabs->addTab(TabSheet1, u"系统设置"_s);
    tabs->addTab(TabSheet2, u"打印设置"_s);

    okButton = new QPushButton(u"确  认"_s, this);
    okButton->setObjectName(u"Button1"_s);
    okButton->setDefault(true);
    cancelButton = new QPushButton(u"取  消"_s, this);
    cancelButton->setObjectName(u"Button2"_s);
    connect(okButton, &QPushButton::clicked, this, &SettingsDialog::confirmSettings);
    connect(cancelButton, &QPushButton::clicked, this, &SettingsDialog::cancelSettings);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    initialize();
}

QWidget *SettingsDialog::createSystemTab()
{
    auto *page = new QWidget;
    page->setObjectName(u"TabSheet1"_s);

    auto *units = new QGroupBox(u"工程单位"_s, page);
    auto *unitsForm = new QFormLayout(units);
    EditBZDW = lineEdit(u"EditBZDW"_s, units);
    EditJSDW = lineEdit(u"EditJSDW"_s, units);
    EditXMMC = lineEdit(u"EditXMMC"_s, units);
    unitsForm->addRow(u"编制单位名称："_s, EditBZDW);
    unitsForm->addRow(u"建设单位名称："_s, EditJSDW);
    unitsForm->addRow(u"工程项目名称："_s, EditXMMC);

    auto *folder = new QGroupBox(u"默认工作目录"_s, page);
    auto *folderRow = new QHBoxLayout(folder);
    EditPath = lineEdit(u"EditPath"_s, folder);
    sbSelectDir = new QToolButton(folder);
    sbSelectDir->setObjectName(u"sbSelectDir"_s);
    sbSelectDir->setText(u"..."_s);
    sbSysWorkPath = new QToolButton(folder);
    sbSysWorkPath->setObjectName(u"sbSysWorkPath"_s);
    sbSysWorkPath->setText(u"缺省目录"_s);
    folderRow->addWidget(EditPath, 1);
    folderRow->addWidget(sbSelectDir);
    folderRow->addWidget(sbSysWorkPath);
    connect(sbSelectDir, &QToolButton::clicked, this, &SettingsDialog::chooseProjectFolder);
    connect(sbSysWorkPath, &QToolButton::clicked, this, &SettingsDialog::useDefaultProjectFolder);

    cbAutoSave = new QGroupBox(u"开启自动保存"_s, page);
    cbAutoSave->setObjectName(u"cbAutoSave"_s);
    cbAutoSave->setCheckable(true);
    auto *autoRow = new QHBoxLayout(cbAutoSave);
    EditAutoSave = lineEdit(u"EditAutoSave"_s, cbAutoSave);
    EditAutoSave->setMaxLength(AutoSaveMaxDigits);
    EditAutoSave->setFixedWidth(80);
    // Typed keys are filtered in acceptsAutoSaveKey; the validator keeps pasted or composed
    // text to digits too, since the field is an integer that is read back at every start.
    EditAutoSave->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), EditAutoSave));
    EditAutoSave->installEventFilter(this);
    autoRow->addWidget(new QLabel(u"自动保存时间间隔："_s, cbAutoSave));
    autoRow->addWidget(EditAutoSave);
    autoRow->addWidget(new QLabel(u"分钟"_s, cbAutoSave));
    autoRow->addStretch(1);

    cbSaveNotice = new QCheckBox(u"保存成功后提示"_s, page);
    cbSaveNotice->setObjectName(u"cbSaveNotice"_s);
    cbSaveNotice->setToolTip(u"不选时，保存成功只在状态栏显示"_s);

    auto *print = new QGroupBox(u"打印设置"_s, page);
    auto *printGrid = new QGridLayout(print);
    EditHDR = lineEdit(u"EditHDR"_s, print);
    EditJSR = lineEdit(u"EditJSR"_s, print);
    cbPrintRes = new QCheckBox(u"打印网址"_s, print);
    cbPrintRes->setObjectName(u"cbPrintRes"_s);
    EditNetAdr = lineEdit(u"EditNetAdr"_s, print);
    rbSysDate = new QRadioButton(u"当前系统时间"_s, print);
    rbSysDate->setObjectName(u"rbSysDate"_s);
    rbCreateDate = new QRadioButton(u"文件创建时间"_s, print);
    rbCreateDate->setObjectName(u"rbCreateDate"_s);
    rbModifyDate = new QRadioButton(u"文件修改时间"_s, print);
    rbModifyDate->setObjectName(u"rbModifyDate"_s);
    printGrid->addWidget(new QLabel(u"核对人姓名："_s, print), 0, 0);
    printGrid->addWidget(EditHDR, 0, 1);
    printGrid->addWidget(new QLabel(u"计算人姓名："_s, print), 0, 2);
    printGrid->addWidget(EditJSR, 0, 3);
    printGrid->addWidget(cbPrintRes, 1, 0);
    printGrid->addWidget(EditNetAdr, 1, 1, 1, 3);
    auto *dates = new QHBoxLayout;
    dates->addWidget(rbSysDate);
    dates->addWidget(rbCreateDate);
    dates->addWidget(rbModifyDate);
    dates->addStretch(1);
    printGrid->addWidget(new QLabel(u"打印日期："_s, print), 2, 0);
    printGrid->addLayout(dates, 2, 1, 1, 3);

    auto *colours = new QGroupBox(u"显示颜色"_s, page);
    auto *colourGrid = new QGridLayout(colours);
    RzccbNRH = new ColourBox(m_platform, colours);
    RzccbNRH->setObjectName(u"RzccbNRH"_s);
    RzccbHZH = new ColourBox(m_platform, colours);
    RzccbHZH->setObjectName(u"RzccbHZH"_s);
    RzccbCWH = new ColourBox(m_platform, colours);
    RzccbCWH->setObjectName(u"RzccbCWH"_s);
    RzccbACH = new ColourBox(m_platform, colours);
    RzccbACH->setObjectName(u"RzccbACH"_s);
    colourGrid->addWidget(new QLabel(u"内容行颜色："_s, colours), 0, 0);
    colourGrid->addWidget(RzccbNRH, 0, 1);
    colourGrid->addWidget(new QLabel(u"汇总行颜色："_s, colours), 0, 2);
    colourGrid->addWidget(RzccbHZH, 0, 3);
    colourGrid->addWidget(new QLabel(u"错误行颜色："_s, colours), 1, 0);
    colourGrid->addWidget(RzccbCWH, 1, 1);
    lbACH = new QLabel(u"当前行颜色："_s, colours);
    colourGrid->addWidget(lbACH, 1, 2);
    colourGrid->addWidget(RzccbACH, 1, 3);
    colourGrid->setColumnStretch(4, 1);
    lbACH->hide();
    RzccbACH->hide();

    auto *layout = new QVBoxLayout(page);
    for (QGroupBox *group : {units, folder, cbAutoSave})
        layout->addWidget(group);
    layout->addWidget(cbSaveNotice);
    for (QGroupBox *group : {print, colours})
        layout->addWidget(group);
    layout->addStretch(1);
    return page;
}

QWidget *SettingsDialog::createTitleTab()
{
    auto *page = new QWidget;
    page->setObjectName(u"TabSheet2"_s);
    auto *titles = new QGroupBox(u"标题名称"_s, page);
    auto *form = new QFormLayout(titles);
    const std::pair<QLineEdit *SettingsDialog::*, const char16_t *> rows[] = {
        {&SettingsDialog::bteGCXMMC, u"工程项目名称："}, {&SettingsDialog::bteJSDW, u"建设单位名称："},
        {&SettingsDialog::bteHDR, u"核对人："},          {&SettingsDialog::bteJSR, u"计算人："},
        {&SettingsDialog::bteJSBW, u"计算部位："},       {&SettingsDialog::bteXMMC, u"项目名称："},
        {&SettingsDialog::bteJSBDS, u"计算表达式："},    {&SettingsDialog::bteDW, u"单位："},
        {&SettingsDialog::bteYY, u"引用："},             {&SettingsDialog::bteJSG, u"工程量计算稿："},
    };
    for (const auto &[member, label] : rows) {
        auto *edit = new QLineEdit(titles);
        this->*member = edit;
        form->addRow(QString::fromUtf16(label), edit);
    }
    bteGCXMMC->setObjectName(u"bteGCXMMC"_s);
    bteJSDW->setObjectName(u"bteJSDW"_s);
    bteHDR->setObjectName(u"bteHDR"_s);
    bteJSR->setObjectName(u"bteJSR"_s);
    bteJSBW->setObjectName(u"bteJSBW"_s);
    bteXMMC->setObjectName(u"bteXMMC"_s);
    bteJSBDS->setObjectName(u"bteJSBDS"_s);
    bteDW->setObjectName(u"bteDW"_s);
    bteYY->setObjectName(u"bteYY"_s);
    bteJSG->setObjectName(u"bteJSG"_s);

    defaultsButton = new QPushButton(u"恢复默认"_s, titles);
    defaultsButton->setObjectName(u"SpeedButton1"_s);
    defaultsButton->setAutoDefault(false);
    connect(defaultsButton, &QPushButton::clicked, this, &SettingsDialog::restoreDefaults);
    auto *restore = new QHBoxLayout;
    restore->addStretch(1);
    restore->addWidget(defaultsButton);
    form->addRow(restore);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(titles);
    layout->addStretch(1);
    return page;
}

QString SettingsDialog::defaultWorkPath() const
{
    return QDir::toNativeSeparators(m_platform.projectFolder());
}

void SettingsDialog::initialize()
{
    tabs->setCurrentIndex(0);
    if (!m_connSys.isOpen())
        m_connSys.open();
    db::DataSet table(m_connSys);
    table.openTable(u"SysSets"_s);
    table.first();
    EditBZDW->setText(table.text(u"BZDW"_s));
    const QString workPath = table.text(u"WorkPath"_s);
    EditPath->setText(workPath.isEmpty() ? defaultWorkPath() : workPath);
    cbAutoSave->setChecked(table.boolean(u"IsAutoSave"_s));
    EditAutoSave->setText(table.text(u"AutoSaveM"_s));
    cbSaveNotice->setChecked(!table.hasField(SaveNoticeField) || table.boolean(SaveNoticeField));
    EditHDR->setText(table.text(u"HDR"_s));
    EditJSR->setText(table.text(u"JSR"_s));
    cbPrintRes->setChecked(table.boolean(u"IsPrintNA"_s));
    EditNetAdr->setText(table.text(u"NetAdr"_s));
    switch (table.integer(u"PrintDate"_s)) {
    case 1: rbSysDate->setChecked(true); break;
    case 2: rbCreateDate->setChecked(true); break;
    case 3: rbModifyDate->setChecked(true); break;
    default: break;
    }
    RzccbNRH->setValue(colourField(table, u"NRHColor"_s));
    RzccbHZH->setValue(colourField(table, u"HZHColor"_s));
    RzccbACH->setValue(colourField(table, u"ACHColor"_s));
    RzccbCWH->setValue(colourField(table, u"CWHColor"_s));
    bteGCXMMC->setText(table.text(u"btGCXMMC"_s));
    bteJSDW->setText(table.text(u"btJSDWMC"_s));
    bteHDR->setText(table.text(u"btHDR"_s));
    bteJSR->setText(table.text(u"btJSR"_s));
    bteJSBW->setText(table.text(u"btJSBW"_s));
    bteXMMC->setText(table.text(u"btXMMC"_s));
    bteJSBDS->setText(table.text(u"btJSBDS"_s));
    bteDW->setText(table.text(u"btDW"_s));
    bteYY->setText(table.text(u"btYY"_s));
    bteJSG->setText(table.text(u"btJSG"_s));
    table.close();

    db::DataSet info(m_connProj);
    info.openTable(u"ProjectInfo"_s);
    info.first();
    EditJSDW->setText(info.text(u"JSDW"_s));
    EditXMMC->setText(info.text(u"Name"_s));
    info.close();
}

void SettingsDialog::confirmSettings()
{
    // The dialog goes whatever the answer, also when storing fails below.
    done(QDialog::Rejected);
    if (m_platform.messageBox(parentWidget(), AskSave, u"提示"_s, Platform::Icon::Question,
                              Platform::Buttons::YesNo)
        != Platform::Answer::Yes)
        return;
    Q_EMIT modifiedRequested();
    Store();
    setResult(QDialog::Accepted);
}

void SettingsDialog::cancelSettings()
{
    reject();
}

void SettingsDialog::Store()
{
    addMissingSettingsFields(m_connSys);
    db::DataSet table(m_connSys);
    table.openTable(u"SysSets"_s);
    table.first();
    table.edit();
    table.setValue(u"BZDW"_s, EditBZDW->text());
    table.setValue(u"WorkPath"_s, EditPath->text());
    table.setValue(u"IsAutoSave"_s, cbAutoSave->isChecked());
    table.setValue(SaveNoticeField, cbSaveNotice->isChecked());
    // An empty interval is stored as no value, which reads back as 0.
    const QString interval = EditAutoSave->text();
    table.setValue(u"AutoSaveM"_s, interval.isEmpty() ? QVariant() : QVariant(interval));
    table.setValue(u"HDR"_s, EditHDR->text());
    table.setValue(u"JSR"_s, EditJSR->text());
    table.setValue(u"IsPrintNA"_s, cbPrintRes->isChecked());
    table.setValue(u"NetAdr"_s, EditNetAdr->text());
    table.setValue(u"PrintDate"_s, rbSysDate->isChecked() ? 1 : rbCreateDate->isChecked() ? 2 : 3);
    table.setValue(u"NRHColor"_s, qint32(RzccbNRH->value()));
    table.setValue(u"HZHColor"_s, qint32(RzccbHZH->value()));
    table.setValue(u"ACHColor"_s, qint32(RzccbACH->value()));
    table.setValue(u"CWHColor"_s, qint32(RzccbCWH->value()));
    table.setValue(u"btGCXMMC"_s, bteGCXMMC->text());
    table.setValue(u"btJSDWMC"_s, bteJSDW->text());
    table.setValue(u"btHDR"_s, bteHDR->text());
    table.setValue(u"btJSR"_s, bteJSR->text());
    table.setValue(u"btJSBW"_s, bteJSBW->text());
    table.setValue(u"btXMMC"_s, bteXMMC->text());
    table.setValue(u"btJSBDS"_s, bteJSBDS->text());
    table.setValue(u"btDW"_s, bteDW->text());
    table.setValue(u"btYY"_s, bteYY->text());
    table.setValue(u"btJSG"_s, bteJSG->text());
    table.post();
    table.close();

    db::DataSet info(m_connProj);
    info.openTable(u"ProjectInfo"_s);
    info.first();
    info.edit();
    info.setValue(u"JSDW"_s, EditJSDW->text());
    info.setValue(u"Name"_s, EditXMMC->text());
    info.post();
    info.close();
}

void SettingsDialog::chooseProjectFolder()
{
    const QString preselected = QFileInfo::exists(m_platform.projectFolder())
                                    ? defaultWorkPath()
                                    : QString();
    const QString chosen = m_platform.existingDirectory(this, u"Directory:"_s, preselected);
    if (!chosen.isEmpty())
        EditPath->setText(QDir::toNativeSeparators(chosen));
}

void SettingsDialog::useDefaultProjectFolder()
{
    EditPath->setText(defaultWorkPath());
}

void SettingsDialog::restoreDefaults()
{
    SettingsRecord defaults;
    defaults.restoreDefaultCaptions();
    bteGCXMMC->setText(defaults.btGCXMMC);
    bteJSDW->setText(defaults.btJSDWMC);
    bteHDR->setText(defaults.btHDR);
    bteJSR->setText(defaults.btJSR);
    bteJSBW->setText(defaults.btJSBW);
    bteXMMC->setText(defaults.btXMMC);
    bteJSBDS->setText(defaults.btJSBDS);
    bteDW->setText(defaults.btDW);
    bteYY->setText(defaults.btYY);
    bteJSG->setText(defaults.btJSG);
}

bool SettingsDialog::acceptsAutoSaveKey(const QKeyEvent *event) const
{
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false; // not characters: Delete still deletes, the dialog keys still work
    default:
        break;
    }
    const QString text = event->text();
    // Keys without a printable character (cursor keys, Backspace) and shortcuts (Ctrl+A,
    // Ctrl+V...) edit as in any field; the validator keeps what they leave to digits.
    if (text.isEmpty() || !text.at(0).isPrint()
        || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    return !(text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9');
}

bool SettingsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EditAutoSave && event->type() == QEvent::KeyPress)
        return acceptsAutoSaveKey(static_cast<QKeyEvent *>(event));
    return QDialog::eventFilter(watched, event);
}

} // namespace qv
