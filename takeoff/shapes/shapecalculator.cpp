#include "shapecalculator.h"

#include "connection.h"
#include "datasetmodel.h"
#include "numberformat.h"
#include "platform.h"
#include "messages.h"
#include "shapecalc.h"
#include "shapepanels.h"
#include "valstringgrid.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>


using namespace Qt::StringLiterals;

namespace qv {

namespace {
const QString kChooseFormula = u"请先在计算公式列表中选择要写入的公式！"_s;
const QString kCannotWrite = u"该公式计算错误，不能写入计算稿！"_s;
} // namespace

ShapeCalculator::ShapeCalculator(db::Connection &connSys, Platform &platform, QWidget *parent,
                                 ShapeValueMemory *memory)
    : QDialog(parent), m_conn(connSys), m_platform(platform),
      m_shapes(std::make_unique<db::DataSet>(connSys)),
      m_params(std::make_unique<db::DataSet>(connSys)),
      m_formulas(std::make_unique<db::DataSet>(connSys)), m_memory(memory)
{
    setObjectName(u"CSTXForm"_s);
    setWindowTitle(u"选择参数化图形"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setModal(false);

    // Top: the pictures, and the parameters beside them.
    auto *groupPictures = new QGroupBox(u"图形列表"_s, this);
    ShapePanelGrid::Look look;
    pictures = new ShapePanelGrid(look, groupPictures);
    pictures->setObjectName(u"pictures"_s);
    auto *picturesLayout = new QVBoxLayout(groupPictures);
    picturesLayout->setContentsMargins(1, 0, 1, 1);
    picturesLayout->addWidget(pictures);

    auto *groupParams = new QGroupBox(u"参数"_s, this);
    groupParams->setFixedWidth(210);
    paramGrid = new ValStringGrid(groupParams);
    paramGrid->setObjectName(u"ValStringGrid"_s);
    paramGrid->setDefaultRowHeight(21);
    auto *paramsLayout = new QVBoxLayout(groupParams);
    paramsLayout->setContentsMargins(2, 0, 2, 2);
    paramsLayout->addWidget(paramGrid);

    auto *top = new QHBoxLayout;
    top->setSpacing(2);
    top->addWidget(groupPictures);
    top->addWidget(groupParams, 1);

    // Middle: the formulas of the current shape and their results.
    auto *groupFormulas = new QGroupBox(u"计算公式列表"_s, this);
    formulaList = new QTableView(groupFormulas);
    formulaList->setObjectName(u"formulaList"_s);
    m_formulaModel = new DataSetModel(
            *m_formulas,
            {{u"RetValName"_s, u"公式名称"_s, false, false},
             {u"RetValFunc"_s, u"计算公式"_s, false, false},
             {u"FullCalcFormula"_s, u"计算式"_s, false, false},
             {u"CalcResult"_s, u"计算结果"_s, false, true}},
            this);
    formulaList->setModel(m_formulaModel);
    formulaList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    formulaList->setSelectionBehavior(QAbstractItemView::SelectRows);
    formulaList->setSelectionMode(QAbstractItemView::SingleSelection);
    formulaList->verticalHeader()->setDefaultSectionSize(21);
    formulaList->verticalHeader()->setFixedWidth(12);
    formulaList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    formulaList->setColumnWidth(0, 83);
    formulaList->setColumnWidth(1, 445);
    formulaList->setColumnHidden(2, true);
    formulaList->setColumnWidth(3, 107);
    auto *formulasLayout = new QVBoxLayout(groupFormulas);
    formulasLayout->setContentsMargins(4, 2, 4, 4);
    formulasLayout->addWidget(formulaList);

    // Bottom strip.
    btnCalc = new QPushButton(u"公式计算(&R)"_s, this);
    btnCalc->setObjectName(u"btnCalc"_s);
    btnCalc->setAutoDefault(false);
    btnWrite = new QPushButton(u"写入计算稿(&W)"_s, this);
    btnWrite->setObjectName(u"btnWrite"_s);
    btnWrite->setAutoDefault(false);
    btnWrite->setToolTip(u"把选中的公式代入参数值后写入计算稿当前行的计算表达式"_s);
    btnClose = new QPushButton(u"关闭"_s, this);
    btnClose->setObjectName(u"btnClose"_s);
    btnClose->setAutoDefault(false);
    auto *strip = new QWidget(this);
    strip->setFixedHeight(50);
    auto *bottom = new QHBoxLayout(strip);
    bottom->addStretch(1);
    bottom->addWidget(btnCalc);
    bottom->addWidget(btnWrite);
    bottom->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 4, 2, 0);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(groupFormulas, 1);
    layout->addWidget(strip);
    setFixedSize(693, 512);

    connect(btnCalc, &QPushButton::clicked, this, &ShapeCalculator::calculate);
    connect(btnWrite, &QPushButton::clicked, this, &ShapeCalculator::writeToSheet);
    connect(btnClose, &QPushButton::clicked, this, &ShapeCalculator::close);
    connect(pictures, &ShapePanelGrid::panelClicked, this, &ShapeCalculator::moveToShape);
    // Clicking the picture of the current shape brings its defaults back; the click that
    // moved to the shape keeps the values last typed for it.
    connect(pictures, &ShapePanelGrid::pictureClicked, this, [this] {
        if (std::exchange(m_movedByClick, false))
            return;
        if (m_memory)
            m_memory->remove(currentPolyID());
        fillParamGrid(false);
    });
    paramGrid->onKeyDown = [this](int key) { return handleParamGridKey(key); };
}

ShapeCalculator::~ShapeCalculator()
{
    // The formula list reads its data set, which goes before the base class hides and frees
    // the views: the list goes first.
    delete m_formulaModel;
    m_formulaModel = nullptr;
    // Closing the project destroys the calculator without closing it first.
    rememberValues();
}

qint64 ShapeCalculator::currentPolyID() const
{
    if (!m_shapes->isOpen() || m_shapes->eof())
        return 0;
    return m_shapes->integer(u"PolyID"_s);
}

void ShapeCalculator::Prepare()
{
    rememberValues();
    m_shapes->close();
    m_shapes->openQuery(u"Select * from CSPoly"_s);
    m_shapes->first();
    QList<ShapePanelGrid::Item> items;
    for (; !m_shapes->eof(); m_shapes->next())
        items.append({m_shapes->text(u"PolyName"_s), m_shapes->value(u"PolyImage"_s).toByteArray()});
    m_shapes->first();
    pictures->setItems(items, 0);

    paramGrid->setCells(0, 0, u"参数名"_s);
    paramGrid->setCells(1, 0, u"参数值"_s);
    paramGrid->setColWidth(0, 80);
    paramGrid->setColWidth(1, 100);
    paramGrid->setRowCount(2);
    shapeChanged();
}

void ShapeCalculator::moveToShape(int index)
{
    if (index < 0 || index >= m_shapes->recordCount() || index == m_shapes->position())
        return;
    rememberValues();
    m_shapes->setPosition(index);
    pictures->setCurrent(index);
    shapeChanged();
    m_movedByClick = true;
}

void ShapeCalculator::shapeChanged()
{
    m_movedByClick = false;
    fillParamGrid();
    {
        DataSetModel::Reset reset(*m_formulaModel);
        m_formulas->openQuery(u"select * from CSPolyRetVal where PolyID = :PolyID"_s,
                              {{u"PolyID"_s, currentPolyID()}});
        if (m_formulas->isEmpty())
            return;
        const int pos = m_formulas->position();
        db::Transaction transaction(m_conn);
        for (m_formulas->first(); !m_formulas->eof(); m_formulas->next()) {
            m_formulas->edit();
            m_formulas->setValue(u"CalcResult"_s, 0.0);
            m_formulas->post();
        }
        transaction.commit();
        m_formulas->setPosition(pos);
    }
    // A formula is always chosen for 「写入计算稿」: the first one to begin with.
    formulaList->setCurrentIndex(m_formulaModel->index(0, 0));
}

void ShapeCalculator::rememberValues()
{
    if (!m_memory || !m_shapes->isOpen() || currentPolyID() == 0)
        return;
    paramGrid->commitEditor();
    QList<QPair<QString, QString>> values;
    for (int row = 1; row < paramGrid->rowCount(); ++row) {
        if (!paramGrid->cells(0, row).isEmpty())
            values.append({paramGrid->cells(0, row), paramGrid->cells(1, row)});
    }
    m_memory->insert(currentPolyID(), values);
}

void ShapeCalculator::fillParamGrid(bool remembered)
{
    // An open cell editor would write its old text over the new shape's values.
    paramGrid->commitEditor();
    paramGrid->setRowCount(2);
    // A shape without parameters shows an empty value row.
    paramGrid->setCells(0, 1, QString());
    paramGrid->setCells(1, 1, QString());
    if (currentPolyID() == 0)
        return;
    m_params->openQuery(u"Select * from CSPolyParam where PolyID = "_s
                        + QString::number(currentPolyID()));
    int n = 0;
    for (m_params->first(); !m_params->eof(); m_params->next()) {
        ++n;
        if (n > 1)
            paramGrid->setRowCount(n + 1);
        QString value = formatGeneral(m_params->number(u"DefVal"_s));
        value.replace(u'.', QLocale().decimalPoint());
        const QString name = m_params->text(u"ParamName"_s);
        // The value typed last time for this parameter, while the shape still has it there.
        const QList<QPair<QString, QString>> kept =
            remembered && m_memory ? m_memory->value(currentPolyID()) : QList<QPair<QString, QString>>();
        if (n <= kept.size() && kept.at(n - 1).first == name)
            value = kept.at(n - 1).second;
        paramGrid->setCells(0, n, name);
        paramGrid->setCells(1, n, value);
    }
    m_params->close();
}

bool ShapeCalculator::readParameters(QList<ShapeParameter> &pairs)
{
    // A value still being typed counts (the button's shortcut leaves the cell editor open).
    paramGrid->commitEditor();
    for (int row = 1; row < paramGrid->rowCount(); ++row) {
        double value = 0;
        if (!readLocaleNumber(paramGrid->cells(1, row), value)) {
            ShowInfo(m_platform, this, u"请正确输入参数值！"_s);
            paramGrid->setFocus();
            paramGrid->selectCell(1, row);
            return false;
        }
        pairs.append({paramGrid->cells(0, row), value});
    }
    return true;
}

void ShapeCalculator::calculate()
{
    QList<ShapeParameter> pairs;
    if (!readParameters(pairs))
        return;
    rememberValues();
    const int chosen = formulaList->currentIndex().row();
    {
        DataSetModel::Reset reset(*m_formulaModel);
        calcShapeFormulas(pairs, *m_formulas, m_platform, this);
    }
    formulaList->setCurrentIndex(m_formulaModel->index(std::max(chosen, 0), 0));
}

void ShapeCalculator::writeToSheet()
{
    QList<ShapeParameter> pairs;
    if (!readParameters(pairs))
        return;
    rememberValues();
    const QModelIndex chosen = formulaList->currentIndex();
    if (!chosen.isValid() || chosen.row() >= m_formulas->recordCount()) {
        ShowInfo(m_platform, this, kChooseFormula);
        return;
    }
    QString formula;
    {
        const int pos = m_formulas->position();
        m_formulas->setPosition(chosen.row());
        formula = m_formulas->text(u"RetValFunc"_s);
        m_formulas->setPosition(pos);
    }
    const QString expression = shapeExpression(formula, pairs, m_shapes->text(u"PolyName"_s));
    // The sheet must show the calculator's own result: the expression is checked against it.
    double expected = 0;
    double written = 0;
    if (!evaluateShapeFormula(formula, pairs, &expected)
        || !evaluateShapeFormula(expression, {}, &written)
        || formatQuantity(expected, 7) != formatQuantity(written, 7)) {
        m_platform.messageBox(this, kCannotWrite, u"提示"_s, Platform::Icon::Error,
                              Platform::Buttons::Ok);
        return;
    }
    Q_EMIT writeRequested(expression);
}

bool ShapeCalculator::handleParamGridKey(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    const int row = paramGrid->currentRow();
    if (row >= 0 && row < paramGrid->rowCount() - 1)
        paramGrid->selectCell(qMax(1, paramGrid->currentColumn()), row + 1);
    else
        calculate();
    return true;
}

void ShapeCalculator::reject()
{
    close();
}

void ShapeCalculator::closeEvent(QCloseEvent *event)
{
    rememberValues();
    m_shapes->close();
    m_params->close();
    {
        DataSetModel::Reset reset(*m_formulaModel);
        m_formulas->close();
    }
    event->accept();
    deleteLater();
}

} // namespace qv
