#include "currentcodewindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv::anchor {

namespace {

QComboBox *addList(QGridLayout *grid, int row, int column, const char *name,
                   const QString &label, const QStringList &items, const QVariantList &values)
{
    auto *list = new QComboBox;
    list->setObjectName(QString::fromLatin1(name));
    for (qsizetype i = 0; i < items.size(); ++i)
        list->addItem(items.at(i), values.value(i, items.at(i)));
    auto *caption = new QLabel(label);
    caption->setBuddy(list);
    grid->addWidget(caption, row, column * 2);
    grid->addWidget(list, row, column * 2 + 1);
    return list;
}

QLineEdit *addResult(QGridLayout *grid, int row, int column, const char *name,
                     const QString &label)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignCenter);
    auto *caption = new QLabel(label);
    caption->setBuddy(edit);
    grid->addWidget(caption, row, column * 2);
    grid->addWidget(edit, row, column * 2 + 1);
    return edit;
}

} // namespace

CurrentCodeWindow::CurrentCodeWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(u"CurrentCodeForm"_s);
    setWindowTitle(u"现行规范锚固长度 (GB 50010-2010)"_s);
    if (parent)
        setFont(parent->font());

    auto *inputs = new QGroupBox(u"参数选择"_s);
    auto *grid = new QGridLayout(inputs);
    QStringList diameters;
    QVariantList diameterValues;
    for (int d : {6, 8, 10, 12, 14, 16, 18, 20, 22, 25, 28, 32, 36, 40, 50}) {
        diameters << QString::number(d);
        diameterValues << double(d);
    }
    QVariantList concreteValues;
    for (int c = 20; c <= 80; c += 5)
        concreteValues << c;
    steelGrade = addList(grid, 0, 0, "steelGrade", u"钢筋牌号"_s, currentGrades(), {});
    concreteGrade = addList(grid, 0, 1, "concreteGrade", u"混凝土强度"_s, currentConcreteClasses(),
                    concreteValues);
    seismicGrade = addList(grid, 1, 0, "seismicGrade", u"抗震等级"_s,
                   {u"一级"_s, u"二级"_s, u"三级"_s, u"四级"_s, u"非抗震"_s}, {1, 2, 3, 4, 0});
    barDiameter = addList(grid, 1, 1, "barDiameter", u"钢筋直径(mm)"_s, diameters, diameterValues);
    lappedShare = addList(grid, 2, 0, "lappedShare", u"搭接钢筋面积百分率"_s,
                    {u"≤25%"_s, u"50%"_s, u"100%"_s}, {25.0, 50.0, 100.0});
    concreteCover = addList(grid, 2, 1, "concreteCover", u"锚固区保护层厚度"_s,
                  {u"<3d（不修正）"_s, u"3d"_s, u"4d"_s, u"≥5d"_s}, {QVariant(), 3.0, 4.0, 5.0});
    epoxyCoated = new QCheckBox(u"环氧树脂涂层带肋钢筋"_s);
    epoxyCoated->setObjectName(u"epoxyCoated"_s);
    disturbedBox = new QCheckBox(u"施工中易受扰动（如滑模施工）"_s);
    disturbedBox->setObjectName(u"disturbedBox"_s);
    grid->addWidget(epoxyCoated, 3, 0, 1, 2);
    grid->addWidget(disturbedBox, 3, 2, 1, 2);

    auto *results = new QGroupBox(u"锚固搭接长度"_s);
    auto *resultGrid = new QGridLayout(results);
    lab = addResult(resultGrid, 0, 0, "lab", u"基本锚固长度 lab"_s);
    la = addResult(resultGrid, 1, 0, "la", u"锚固长度 la"_s);
    laE = addResult(resultGrid, 1, 1, "laE", u"抗震锚固长度 laE"_s);
    ll = addResult(resultGrid, 2, 0, "ll", u"搭接长度 ll"_s);
    llE = addResult(resultGrid, 2, 1, "llE", u"抗震搭接长度 llE"_s);
    workingText = new QPlainTextEdit;
    workingText->setObjectName(u"workingText"_s);
    workingText->setReadOnly(true);
    workingText->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Room for the formula lines and two notes without scrolling.
    const QFontMetrics metrics(font());
    workingText->setMinimumSize(metrics.horizontalAdvance(u'0') * 62, metrics.lineSpacing() * 11 + 12);
    resultGrid->addWidget(new QLabel(u"计算过程"_s), 3, 0, 1, 4);
    resultGrid->addWidget(workingText, 4, 0, 1, 4);

    copyButton = new QPushButton(u"复制"_s);
    copyButton->setObjectName(u"copyButton"_s);
    copyButton->setToolTip(u"把计算结果作为文字复制到剪贴板"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copyButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(inputs);
    layout->addWidget(results);
    layout->addLayout(buttons);

    // Defaults: the common case of a frame in a seismic zone.
    steelGrade->setCurrentText(u"HRB400"_s);
    concreteGrade->setCurrentText(u"C30"_s);
    seismicGrade->setCurrentIndex(1);
    barDiameter->setCurrentText(u"20"_s);

    for (QComboBox *list : {steelGrade, concreteGrade, seismicGrade, barDiameter, lappedShare, concreteCover})
        connect(list, &QComboBox::currentIndexChanged, this, &CurrentCodeWindow::recalculate);
    for (QCheckBox *check : {epoxyCoated, disturbedBox})
        connect(check, &QCheckBox::toggled, this, &CurrentCodeWindow::recalculate);
    connect(copyButton, &QPushButton::clicked, this, &CurrentCodeWindow::copyResult);
    recalculate();
}

CurrentAnchorInputs CurrentCodeWindow::inputs() const
{
    CurrentAnchorInputs in;
    in.grade = steelGrade->currentText();
    in.concrete = concreteGrade->currentData().toInt();
    in.seismic = seismicGrade->currentData().toInt();
    in.d = barDiameter->currentData().toDouble();
    in.share = lappedShare->currentData().toDouble();
    in.epoxy = epoxyCoated->isChecked();
    in.disturbed = disturbedBox->isChecked();
    if (concreteCover->currentData().isValid())
        in.cover = concreteCover->currentData().toDouble();
    return in;
}

void CurrentCodeWindow::recalculate()
{
    const CurrentAnchorInputs in = inputs();
    const CurrentAnchorResults out = calcCurrentAnchorage(in);
    workingText->setPlainText(currentAnchorageText(in, out).join(u'\n'));
    if (!out.error.isEmpty()) {
        // No number may stand beside an error.
        for (QLineEdit *edit : {lab, la, laE, ll, llE})
            edit->clear();
        return;
    }
    const auto mm = [](int v) { return QString::number(v) + u" mm"_s; };
    lab->setText(u"%1d = %2"_s.arg(out.labd).arg(mm(out.lab)));
    la->setText(mm(out.la));
    laE->setText(mm(out.laE));
    ll->setText(mm(out.ll));
    llE->setText(mm(out.llE));
}

QString CurrentCodeWindow::resultText() const
{
    const CurrentAnchorInputs in = inputs();
    QString head = u"%1  %2  %3  d = %4 mm  搭接钢筋面积百分率 %5"_s.arg(
        in.grade, concreteGrade->currentText(), seismicGrade->currentText(), barDiameter->currentText(),
        lappedShare->currentText());
    if (in.epoxy)
        head += u"  "_s + epoxyCoated->text();
    if (in.disturbed)
        head += u"  "_s + disturbedBox->text();
    if (in.cover)
        head += u"  保护层 "_s + concreteCover->currentText();
    return head + u'\n' + currentAnchorageText(in, calcCurrentAnchorage(in)).join(u'\n');
}

void CurrentCodeWindow::copyResult()
{
    QApplication::clipboard()->setText(resultText());
}

} // namespace qv::anchor
