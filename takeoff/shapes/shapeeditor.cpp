#include "shapeeditor.h"

#include "connection.h"
#include "datasetmodel.h"
#include "icons.h"
#include "messages.h"
#include "platform.h"
#include "shapecalc.h"
#include "shapepanels.h"
#include "texthelpers.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

// The cell editors of both grids: a full-width character of the normalisation table is
// entered as its ASCII counterpart, whether it comes as a key press or from an input method.
class HalfWidthDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *edit = qobject_cast<QLineEdit *>(object);
        if (edit && event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            if (text.size() == 1) {
                const FilteredChar f = FilterTypedChar(text.at(0));
                if (f.replaced) {
                    edit->insert(QString(f.character));
                    return true;
                }
            }
        } else if (edit && event->type() == QEvent::InputMethod) {
            auto *im = static_cast<QInputMethodEvent *>(event);
            const QString commit = im->commitString();
            const QString half = ToHalfWidth(commit);
            if (half != commit) {
                QInputMethodEvent replaced(im->preeditString(), im->attributes());
                replaced.setCommitString(half, im->replacementStart(), im->replacementLength());
                QCoreApplication::sendEvent(edit, &replaced);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

QTableView *makeGrid(QWidget *parent, DataSetModel *model, const QList<int> &widths)
{
    auto *grid = new QTableView(parent);
    grid->setModel(model);
    grid->setItemDelegate(new HalfWidthDelegate(grid));
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    grid->verticalHeader()->setDefaultSectionSize(21);
    grid->verticalHeader()->setFixedWidth(12);
    grid->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < widths.size(); ++i)
        grid->setColumnWidth(i, widths.at(i));
    return grid;
}

QToolBar *makeToolbar(QWidget *parent)
{
    auto *bar = new QToolBar(parent);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(16, 16));
    bar->setContentsMargins(0, 0, 0, 0);
    return bar;
}

QAction *addCommand(QToolBar *bar, const QString &caption, const QString &name,
                    const QString &icon, QStyle::StandardPixmap fallback)
{
    QIcon image = themeIcon(icon);
    if (image.isNull())
        image = bar->style()->standardIcon(fallback);
    QAction *a = bar->addAction(image, caption);
    a->setObjectName(name);
    return a;
}

} // namespace

ShapeEditor::ShapeEditor(db::Connection &connSys, Platform &platform, QWidget *parent)
    : QDialog(parent), m_conn(connSys), m_platform(platform),
      m_shapes(std::make_unique<db::DataSet>(connSys)),
      m_params(std::make_unique<db::DataSet>(connSys)),
      m_formulas(std::make_unique<db::DataSet>(connSys))
{
    setObjectName(u"CSTXEditorFrm"_s);
    setWindowTitle(u"参数化图形编辑"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    // Upper part: the shapes.
    auto *groupShapes = new QGroupBox(u"参数图形列表"_s, this);
    // As high as its toolbar and three rows of panels need.
    groupShapes->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QToolBar *shapeBar = makeToolbar(groupShapes);
    tbxAddShape = addCommand(shapeBar, u"增加图形"_s, u"tbxAddShape"_s, u"list-add"_s,
                             QStyle::SP_FileIcon);
    tbxDeleteShape = addCommand(shapeBar, u"删除图形"_s, u"tbxDeleteShape"_s, u"list-remove"_s,
                                QStyle::SP_TrashIcon);
    shapeBar->addSeparator();
    tbxSetPicture = addCommand(shapeBar, u"设置图形"_s, u"tbxSetPicture"_s, u"insert-image"_s,
                               QStyle::SP_DirOpenIcon);
    ShapePanelGrid::Look look;
    look.columns = 4;
    look.rows = 3;
    look.panel = QSize(217, 143);
    look.picture = QSize(158, 111);
    look.mark = QColor(0xA6, 0xCA, 0xF0); // sky blue
    look.nameBox = true;
    pictures = new ShapePanelGrid(look, groupShapes);
    pictures->setObjectName(u"pictures"_s);
    auto *shapesLayout = new QVBoxLayout(groupShapes);
    shapesLayout->setContentsMargins(2, 0, 2, 2);
    shapesLayout->setSpacing(0);
    shapesLayout->addWidget(shapeBar);
    shapesLayout->addWidget(pictures, 1, Qt::AlignLeft | Qt::AlignTop);

    // Lower left: the parameters.
    auto *groupParams = new QGroupBox(u"参数列表"_s);
    groupParams->setMinimumWidth(261);
    QToolBar *paramBar = makeToolbar(groupParams);
    tbxAddParam = addCommand(paramBar, u"增加参数"_s, u"tbxAddParam"_s, u"list-add"_s,
                             QStyle::SP_FileIcon);
    tbxDeleteParam = addCommand(paramBar, u"删除参数"_s, u"tbxDeleteParam"_s, u"list-remove"_s,
                                QStyle::SP_TrashIcon);
    m_paramModel = new DataSetModel(*m_params,
                                    {{u"ParamName"_s, u"参数名称"_s, true, false},
                                     {u"DefVal"_s, u"默认值"_s, true, true}},
                                    this);
    paramTable = makeGrid(groupParams, m_paramModel, {113, 106});
    paramTable->setObjectName(u"dgParams"_s);
    auto *paramsLayout = new QVBoxLayout(groupParams);
    paramsLayout->setContentsMargins(2, 0, 2, 2);
    paramsLayout->setSpacing(2);
    paramsLayout->addWidget(paramBar);
    paramsLayout->addWidget(paramTable, 1);

    // Lower right: the formulas.
    auto *groupFormulas = new QGroupBox(u"计算公式列表"_s);
    QToolBar *formulaBar = makeToolbar(groupFormulas);
    tbxAddFormula = addCommand(formulaBar, u"增加公式"_s, u"tbxAddFormula"_s, u"list-add"_s,
                               QStyle::SP_FileIcon);
    tbxDeleteFormula = addCommand(formulaBar, u"删除公式"_s, u"tbxDeleteFormula"_s,
                                  u"list-remove"_s, QStyle::SP_TrashIcon);
    tbxCalc = addCommand(formulaBar, u"公式计算"_s, u"tbxCalc"_s, u"media-playback-start"_s,
                         QStyle::SP_MediaPlay);
    m_formulaModel = new DataSetModel(*m_formulas,
                                      {{u"RetValName"_s, u"公式名称"_s, true, false},
                                       {u"RetValFunc"_s, u"计算公式"_s, true, false},
                                       {u"CalcResult"_s, u"计算结果"_s, false, true}},
                                      this);
    formulaTable = makeGrid(groupFormulas, m_formulaModel, {108, 396});
    formulaTable->setObjectName(u"DBGrid2"_s);
    auto *formulasLayout = new QVBoxLayout(groupFormulas);
    formulasLayout->setContentsMargins(2, 0, 2, 2);
    formulasLayout->setSpacing(2);
    formulasLayout->addWidget(formulaBar);
    formulasLayout->addWidget(formulaTable, 1);

    auto *splitter = m_splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(groupParams);
    splitter->addWidget(groupFormulas);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({261, 626});
    splitter->setChildrenCollapsible(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(groupShapes);
    layout->addWidget(splitter, 1);
    setFixedSize(899, 746);

    auto refusedHandler = [this](const QString &message) { refused(message); };
    m_paramModel->onRefused = refusedHandler;
    m_formulaModel->onRefused = refusedHandler;

    connect(tbxAddShape, &QAction::triggered, this, &ShapeEditor::addShape);
    connect(tbxDeleteShape, &QAction::triggered, this, &ShapeEditor::deleteShape);
    connect(tbxSetPicture, &QAction::triggered, this, &ShapeEditor::setPicture);
    connect(tbxAddParam, &QAction::triggered, this, &ShapeEditor::addParam);
    connect(tbxDeleteParam, &QAction::triggered, this, &ShapeEditor::deleteParam);
    connect(tbxAddFormula, &QAction::triggered, this, &ShapeEditor::addFormula);
    connect(tbxDeleteFormula, &QAction::triggered, this, &ShapeEditor::deleteFormula);
    connect(tbxCalc, &QAction::triggered, this, &ShapeEditor::calc);
    connect(pictures, &ShapePanelGrid::panelClicked, this, &ShapeEditor::moveToShape);
    connect(pictures, &ShapePanelGrid::pictureDoubleClicked, this, [this] { setPicture(); });
    connect(pictures, &ShapePanelGrid::nameEdited, this, [this](int index, const QString &name) {
        if (m_closing || index < 0 || index >= m_shapes->recordCount())
            return;
        const int pos = m_shapes->position();
        m_shapes->setPosition(index);
        m_shapes->edit();
        m_shapes->setValue(u"PolyName"_s, name);
        try {
            m_shapes->post();
        } catch (const db::Error &e) {
            m_shapes->cancel();
            refused(e.text());
        }
        m_shapes->setPosition(pos);
    });
}

ShapeEditor::~ShapeEditor()
{
    dropOpenEdits();
    // The lists read their data sets, which go before the base class hides and frees the
    // views: the lists go first.
    delete m_paramModel;
    m_paramModel = nullptr;
    delete m_formulaModel;
    m_formulaModel = nullptr;
}

void ShapeEditor::dropOpenEdits()
{
    // Closing posts nothing: a cell being edited and a name being typed are dropped, before
    // hiding the window could commit them.
    m_closing = true;
    for (QTableView *grid : {paramTable, formulaTable}) {
        if (QWidget *editor = grid->indexWidget(grid->currentIndex()))
            Q_EMIT grid->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
}

void ShapeEditor::closeEvent(QCloseEvent *event)
{
    dropOpenEdits();
    QDialog::closeEvent(event);
}

void ShapeEditor::reject()
{
    dropOpenEdits();
    QDialog::reject();
}

void ShapeEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_opened) {
        m_splitter->setSizes({261, m_splitter->width() - 261 - m_splitter->handleWidth()});
        openLists();
    }
}

void ShapeEditor::openLists()
{
    m_opened = true;
    m_shapes->openQuery(u"select * from CSPoly"_s);
    m_shapes->first();
    reloadPictures(0);
    openDetails();
}

bool ShapeEditor::shapeExists() const
{
    return m_shapes->isOpen() && !m_shapes->isEmpty();
}

qint64 ShapeEditor::currentPolyID() const
{
    if (!shapeExists() || m_shapes->eof())
        return 0;
    return m_shapes->integer(u"PolyID"_s);
}

void ShapeEditor::reloadPictures(int current)
{
    QList<ShapePanelGrid::Item> items;
    const int pos = m_shapes->position();
    for (m_shapes->first(); !m_shapes->eof(); m_shapes->next())
        items.append({m_shapes->text(u"PolyName"_s), m_shapes->value(u"PolyImage"_s).toByteArray()});
    m_shapes->setPosition(pos);
    pictures->setItems(items, current);
}

void ShapeEditor::moveToShape(int index)
{
    if (index < 0 || index >= m_shapes->recordCount() || index == m_shapes->position())
        return;
    commitOpenEdits();
    m_shapes->setPosition(index);
    pictures->setCurrent(index);
    openDetails();
}

// The parameter and formula lists follow the current shape.
void ShapeEditor::openDetails()
{
    const db::Params id{{u"PolyID"_s, currentPolyID()}};
    {
        DataSetModel::Reset reset(*m_paramModel);
        m_params->openQuery(u"select * from CSPolyParam where PolyID = :PolyID"_s, id);
    }
    {
        DataSetModel::Reset reset(*m_formulaModel);
        m_formulas->openQuery(u"select * from CSPolyRetVal where PolyID = :PolyID"_s, id);
    }
}

void ShapeEditor::commitOpenEdits()
{
    // What is being typed belongs to the current records: post it before the lists move.
    for (QTableView *grid : {paramTable, formulaTable}) {
        if (QWidget *editor = grid->indexWidget(grid->currentIndex())) {
            Q_EMIT grid->itemDelegate()->commitData(editor);
            Q_EMIT grid->itemDelegate()->closeEditor(editor);
        }
    }
    postPendingName();
}

void ShapeEditor::postPendingName()
{
    // A name being typed belongs to the current shape: post it before anything else.
    QLineEdit *box = pictures->nameBox(m_shapes->position());
    if (box && box->isModified())
        Q_EMIT box->editingFinished();
}

void ShapeEditor::addShape()
{
    commitOpenEdits();
    m_shapes->append();
    m_shapes->setValue(u"PolyName"_s, u"新图形"_s);
    m_shapes->setValue(u"PolyType"_s, 0);
    try {
        m_shapes->post();
    } catch (const db::Error &e) {
        m_shapes->cancel();
        refused(e.text());
        return;
    }
    const int current = m_shapes->position();
    reloadPictures(current);
    openDetails();
}

void ShapeEditor::deleteShape()
{
    if (!shapeExists())
        return;
    commitOpenEdits();
    if (AskConfirm(m_platform, this, u"删除当前图标确认？"_s) != Platform::Answer::Yes)
        return;
    // Only the shape's own record goes; its parameters and formulas stay in their tables,
    // and since a shape id is never reused they attach to no other shape.
    m_shapes->remove();
    reloadPictures(m_shapes->position());
    openDetails();
}

void ShapeEditor::setPicture()
{
    if (!shapeExists())
        return;
    const QString path = m_platform.openFileName(this, u"打开"_s, QString(), u"*.bmp (*.bmp)"_s);
    if (path.isEmpty())
        return;
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // A file that cannot be read, or whose bytes are no picture, changes nothing.
    if (file.error() != QFileDevice::NoError || bytes.isEmpty()
        || QImage::fromData(bytes).isNull()) {
        m_platform.messageBox(this, u"无法读取图形文件“%1”。"_s.arg(path), u"错误"_s,
                              Platform::Icon::Error, Platform::Buttons::Ok);
        return;
    }
    m_shapes->edit();
    m_shapes->setValue(u"PolyImage"_s, bytes);
    try {
        m_shapes->post();
    } catch (const db::Error &e) {
        m_shapes->cancel();
        refused(e.text());
        return;
    }
    pictures->setImage(m_shapes->position(), bytes);
}

void ShapeEditor::addParam()
{
    if (!shapeExists())
        return;
    commitOpenEdits();
    {
        DataSetModel::Reset reset(*m_paramModel);
        m_params->append();
        m_params->setValue(u"PolyID"_s, currentPolyID());
        m_params->setValue(u"ParamName"_s, u"新参数"_s);
        m_params->setValue(u"DefVal"_s, 0.0);
        m_params->setValue(u"ParamID"_s, 0);
        m_params->setValue(u"InputMode"_s, 0);
        m_params->setValue(u"OrderNum"_s, 0);
        m_params->post();
    }
    editNewRecord(paramTable, *m_paramModel, *m_params);
}

void ShapeEditor::deleteParam()
{
    deleteCurrentRecord(paramTable, *m_paramModel, *m_params, u"删除当前参数确认？"_s);
}

// Puts the record just appended into edit mode in its list.
void ShapeEditor::editNewRecord(QTableView *grid, DataSetModel &model, db::DataSet &set)
{
    const QModelIndex index = model.index(set.position(), 0);
    grid->setCurrentIndex(index);
    grid->setFocus();
    grid->edit(index);
}

// Deletes the list's current record after the question.
void ShapeEditor::deleteCurrentRecord(QTableView *grid, DataSetModel &model, db::DataSet &set,
                                      const QString &question)
{
    if (!shapeExists() || set.isEmpty())
        return;
    commitOpenEdits();
    const int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : set.position();
    if (AskConfirm(m_platform, this, question) != Platform::Answer::Yes)
        return;
    DataSetModel::Reset reset(model);
    set.setPosition(row);
    set.remove();
}

void ShapeEditor::addFormula()
{
    if (!shapeExists())
        return;
    commitOpenEdits();
    {
        DataSetModel::Reset reset(*m_formulaModel);
        m_formulas->append();
        m_formulas->setValue(u"PolyID"_s, currentPolyID());
        m_formulas->setValue(u"RetValName"_s, u"新公式"_s);
        m_formulas->setValue(u"RetValFunc"_s, QString());
        m_formulas->setValue(u"RetValID"_s, 0);
        m_formulas->post();
    }
    editNewRecord(formulaTable, *m_formulaModel, *m_formulas);
}

void ShapeEditor::deleteFormula()
{
    deleteCurrentRecord(formulaTable, *m_formulaModel, *m_formulas, u"删除当前公式确认？"_s);
}

void ShapeEditor::calc()
{
    if (!shapeExists() || m_params->isEmpty())
        return;
    calculateAllFormulas();
}

void ShapeEditor::calculateAllFormulas()
{
    commitOpenEdits();

    QList<ShapeParameter> pairs;
    {
        DataSetModel::Reset reset(*m_paramModel);
        const int pos = m_params->position();
        for (m_params->first(); !m_params->eof(); m_params->next())
            pairs.append({m_params->text(u"ParamName"_s), m_params->number(u"DefVal"_s)});
        m_params->setPosition(pos);
    }
    DataSetModel::Reset reset(*m_formulaModel);
    calcShapeFormulas(pairs, *m_formulas, m_platform, this);
}

void ShapeEditor::refused(const QString &message)
{
    m_platform.messageBox(this, message, u"错误"_s, Platform::Icon::Error, Platform::Buttons::Ok);
}

void editShapeLibrary(db::Connection &connSys, Platform &platform, QWidget *parent)
{
    ShapeEditor editor(connSys, platform, parent);
    editor.exec();
}

} // namespace qv
