#include "importdialog.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

using namespace Qt::StringLiterals;

namespace qv::ifc {

namespace {

QString unitText(double factor)
{
    if (qFuzzyCompare(factor, 0.001))
        return u"毫米"_s;
    if (qFuzzyCompare(factor, 0.01))
        return u"厘米"_s;
    if (qFuzzyCompare(factor, 1.0))
        return u"米"_s;
    return u"%1米"_s.arg(factor);
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

void fitColumns(QTreeWidget *tree)
{
    for (int c = 0; c < tree->columnCount(); ++c)
        tree->resizeColumnToContents(c);
}

} // namespace

ImportDialog::ImportDialog(const Model &model, const QString &fileName, std::vector<ImportRow> rows,
                           QSet<QString> idsInSheet, int decimals, QWidget *parent)
    : QDialog(parent), m_rows(std::move(rows)), m_inSheet(std::move(idsInSheet)), m_decimals(decimals)
{
    setObjectName(u"IfcImportDialog"_s);
    setWindowTitle(u"从IFC模型导入"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"模型文件：%1　版本：%2　长度单位：%3"_s.arg(
        QFileInfo(fileName).fileName(), model.schema, unitText(model.lengthFactor))));

    auto *lists = new QHBoxLayout;
    m_storeys = new QTreeWidget;
    m_storeys->setObjectName(u"storeys"_s);
    m_storeys->setRootIsDecorated(false);
    m_storeys->setHeaderLabels({u"楼层"_s, u"标高(m)"_s, u"构件数"_s});
    std::map<int, int> perStorey;
    for (const ImportRow &r : m_rows)
        ++perStorey[r.storey];
    auto addStorey = [&](int index, const QString &name, const QString &elevation) {
        auto *item = new QTreeWidgetItem(m_storeys, {name, elevation, QString::number(perStorey[index])});
        item->setData(0, Qt::UserRole, index);
        item->setCheckState(0, Qt::Checked);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    };
    for (size_t k = 0; k < model.storeys.size(); ++k)
        addStorey(int(k), model.storeys[k].name, fixed(model.storeys[k].elevation, 3));
    if (perStorey.count(-1))
        addStorey(-1, u"未分楼层"_s, QString());
    fitColumns(m_storeys);
    lists->addWidget(m_storeys, 2);

    m_kinds = new QTreeWidget;
    m_kinds->setObjectName(u"kinds"_s);
    m_kinds->setRootIsDecorated(false);
    m_kinds->setHeaderLabels({u"构件类型"_s, u"项目名称"_s, u"构件数"_s, u"计量"_s, u"合计"_s,
                              u"工程量来源"_s});
    lists->addWidget(m_kinds, 5);
    layout->addLayout(lists, 1);

    // Measurement rules deduct a wall's or a slab's openings only from a size up.
    auto *rule = new QHBoxLayout;
    rule->addWidget(new QLabel(u"墙体、楼板的洞口："_s));
    m_net = new QRadioButton(u"扣除（净量）"_s);
    m_net->setObjectName(u"netQuantities"_s);
    m_gross = new QRadioButton(u"不扣除（毛量）"_s);
    m_gross->setObjectName(u"grossQuantities"_s);
    auto *choice = new QButtonGroup(this);
    choice->addButton(m_net);
    choice->addButton(m_gross);
    m_net->setChecked(true);
    rule->addWidget(m_net);
    rule->addWidget(m_gross);
    rule->addSpacing(16);
    auto *below = new QLabel(u"面积小于"_s);
    rule->addWidget(below);
    m_threshold = new QDoubleSpinBox;
    m_threshold->setObjectName(u"openingThreshold"_s);
    m_threshold->setRange(0, MaxOpeningThreshold);
    m_threshold->setDecimals(2);
    m_threshold->setSingleStep(0.1);
    // The rows are made again on a change: not on every key while a value is typed.
    m_threshold->setKeyboardTracking(false);
    m_threshold->setValue(m_rule.threshold);
    m_threshold->setToolTip(u"洞口在墙面（楼板面）上的面积：宽×高，或其轮廓的面积"_s);
    below->setBuddy(m_threshold);
    rule->addWidget(m_threshold);
    rule->addWidget(new QLabel(u"m²的洞口不扣除"_s));
    rule->addStretch(1);
    layout->addLayout(rule);
    for (QWidget *w : {static_cast<QWidget *>(m_net), static_cast<QWidget *>(m_gross),
                       static_cast<QWidget *>(m_threshold)})
        w->setEnabled(false);
    connect(m_net, &QRadioButton::toggled, this, &ImportDialog::ruleChanged);
    connect(m_threshold, &QDoubleSpinBox::valueChanged, this, &ImportDialog::ruleChanged);

    m_summaries = new QCheckBox(u"每个楼层加一行工程量汇总行"_s);
    m_summaries->setToolTip(u"汇总行统计其下各行，直到下一个汇总行"_s);
    layout->addWidget(m_summaries);
    m_placementText = new QLabel;
    m_placementText->setObjectName(u"placement"_s);
    m_placementText->setWordWrap(true);
    m_placementText->hide();
    layout->addWidget(m_placementText);
    connect(m_summaries, &QCheckBox::toggled, this, &ImportDialog::showPlacement);
    m_note = new QLabel;
    m_note->setWordWrap(true);
    layout->addWidget(m_note);

    // The elements left out, one line each, for the user to follow up in the model.
    m_unmeasuredTitle = new QLabel;
    m_unmeasuredTitle->setWordWrap(true);
    layout->addWidget(m_unmeasuredTitle);
    m_unmeasured = new QTreeWidget;
    m_unmeasured->setObjectName(u"unmeasured"_s);
    m_unmeasured->setRootIsDecorated(false);
    m_unmeasured->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_unmeasured->setHeaderLabels({u"楼层"_s, u"构件类型"_s, u"名称"_s, u"GlobalId"_s, u"原因"_s});
    auto *copySelected = new QAction(u"复制"_s, m_unmeasured);
    copySelected->setShortcut(QKeySequence::Copy);
    copySelected->setShortcutContext(Qt::WidgetShortcut);
    m_unmeasured->addAction(copySelected);
    m_unmeasured->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(copySelected, &QAction::triggered, this, [this] {
        QStringList lines;
        for (int k = 0; k < m_unmeasured->topLevelItemCount(); ++k) {
            const QTreeWidgetItem *item = m_unmeasured->topLevelItem(k);
            if (!item->isSelected())
                continue;
            QStringList cells;
            for (int c = 0; c < m_unmeasured->columnCount(); ++c)
                cells << item->text(c);
            lines << cells.join(u'\t');
        }
        if (!lines.isEmpty())
            QGuiApplication::clipboard()->setText(lines.join(u'\n') + u'\n');
    });
    layout->addWidget(m_unmeasured, 1);
    m_copy = new QPushButton(u"复制列表"_s);
    m_copy->setToolTip(u"把上面的构件列表（含表头）复制到剪贴板，可粘贴到电子表格"_s);
    connect(m_copy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(unmeasuredText()); });
    auto *copyRow = new QHBoxLayout;
    copyRow->addStretch(1);
    copyRow->addWidget(m_copy);
    layout->addLayout(copyRow);
    fillUnmeasured();

    auto *buttons = new QDialogButtonBox;
    m_names = buttons->addButton(u"项目名称对照..."_s, QDialogButtonBox::ResetRole);
    m_names->setEnabled(false);
    m_import = buttons->addButton(u"导入"_s, QDialogButtonBox::AcceptRole);
    buttons->addButton(u"取消"_s, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_names, &QPushButton::clicked, this, [this] {
        ItemNames names = m_itemNames;
        if (!m_editor || !m_editor(names))
            return;
        m_itemNames = names;
        if (m_maker)
            m_rows = m_maker(names, m_rule);
        fillKinds();
    });
    layout->addWidget(buttons);

    connect(m_storeys, &QTreeWidget::itemChanged, this, [this] {
        if (!m_filling)
            fillKinds();
    });
    connect(m_kinds, &QTreeWidget::itemChanged, this, [this] {
        if (!m_filling)
            fillKinds();
    });
    fillKinds();
    resize(900, m_unmeasured->isHidden() ? 440 : 620);
}

void ImportDialog::setOpeningRule(const OpeningRule &rule)
{
    m_filling = true;
    m_net->setChecked(rule.net);
    m_gross->setChecked(!rule.net);
    m_threshold->setValue(rule.threshold);
    m_filling = false;
    ruleChanged();
}

void ImportDialog::ruleChanged()
{
    if (m_filling)
        return;
    m_threshold->setEnabled(m_maker && m_net->isChecked());
    const OpeningRule rule{m_net->isChecked(), m_threshold->value()};
    if (!m_maker || (rule.net == m_rule.net && rule.threshold == m_rule.threshold))
        return;
    m_rule = rule;
    m_rows = m_maker(m_itemNames, m_rule);
    fillUnmeasured();
    fillKinds();
}

void ImportDialog::fillUnmeasured()
{
    m_unmeasured->clear();
    int count = 0;
    for (const ImportRow &r : m_rows) {
        if (r.source != Source::None)
            continue;
        ++count;
        new QTreeWidgetItem(m_unmeasured, {r.storeyName, categoryKey(r.category), r.elementName, r.globalId, r.reason});
    }
    fitColumns(m_unmeasured);
    m_unmeasuredTitle->setText(u"以下%1个构件既无工程量集、其几何形体也无法计算，不导入（可选中后按Ctrl+C复制）："_s.arg(count));
    m_unmeasuredTitle->setVisible(count > 0);
    m_unmeasured->setVisible(count > 0);
    m_copy->setVisible(count > 0);
}

QString ImportDialog::unmeasuredText() const
{
    QStringList lines;
    QStringList header;
    for (int c = 0; c < m_unmeasured->columnCount(); ++c)
        header << m_unmeasured->headerItem()->text(c);
    lines << header.join(u'\t');
    for (int k = 0; k < m_unmeasured->topLevelItemCount(); ++k) {
        const QTreeWidgetItem *item = m_unmeasured->topLevelItem(k);
        QStringList cells;
        for (int c = 0; c < m_unmeasured->columnCount(); ++c)
            cells << item->text(c);
        lines << cells.join(u'\t');
    }
    return lines.join(u'\n') + u'\n';
}

void ImportDialog::setPlacement(Placement placement)
{
    m_placement = std::move(placement);
    showPlacement();
}

void ImportDialog::showPlacement()
{
    if (!m_placement) {
        m_placementText->hide();
        return;
    }
    const bool summaries = m_summaries->isChecked();
    const int after = m_placement(summaries);
    QString text = after > 0 ? u"新增的行插在第%1行之后"_s.arg(after) : u"新增的行插在计算稿开头"_s;
    if (summaries)
        text += u"（当前行所在汇总段的末尾）：导入的行与各楼层汇总行自成一段，原有的行仍由原来的汇总行统计。"_s;
    else
        text += u"。"_s;
    m_placementText->setText(text);
    m_placementText->show();
}

void ImportDialog::setNameEditing(ItemNames names, NamesEditor editor, RowsMaker maker)
{
    m_itemNames = std::move(names);
    m_editor = std::move(editor);
    m_maker = std::move(maker);
    m_names->setEnabled(bool(m_editor));
    m_net->setEnabled(bool(m_maker));
    m_gross->setEnabled(bool(m_maker));
    m_threshold->setEnabled(m_maker && m_net->isChecked());
}

bool ImportDialog::storeyChosen(const ImportRow &row) const
{
    for (int k = 0; k < m_storeys->topLevelItemCount(); ++k) {
        const QTreeWidgetItem *item = m_storeys->topLevelItem(k);
        if (item->data(0, Qt::UserRole).toInt() == row.storey)
            return item->checkState(0) == Qt::Checked;
    }
    return false;
}

bool ImportDialog::kindChosen(Category category) const
{
    for (int k = 0; k < m_kinds->topLevelItemCount(); ++k) {
        const QTreeWidgetItem *item = m_kinds->topLevelItem(k);
        if (item->data(0, Qt::UserRole).toInt() == int(category))
            return item->checkState(0) == Qt::Checked;
    }
    return true;
}

void ImportDialog::fillKinds()
{
    m_filling = true;
    struct Tally
    {
        int count = 0, fromSets = 0, fromGeometry = 0, fromKernel = 0, counted = 0, none = 0;
        double total = 0;
        bool seen = false;
    };
    std::map<int, Tally> tallies;
    for (int k = 0; k < m_kinds->topLevelItemCount(); ++k) {
        const QTreeWidgetItem *item = m_kinds->topLevelItem(k);
        if (item->flags() & Qt::ItemIsUserCheckable)
            m_wanted.insert(item->data(0, Qt::UserRole).toInt(), item->checkState(0) == Qt::Checked);
    }
    for (const ImportRow &r : m_rows) {
        Tally &t = tallies[int(r.category)];
        t.seen = true;
        if (!storeyChosen(r))
            continue;
        ++t.count;
        t.total += r.source == Source::None ? 0 : r.quantity;
        switch (r.source) {
        case Source::QuantitySet: ++t.fromSets; break;
        case Source::Geometry: ++t.fromGeometry; break;
        case Source::Kernel: ++t.fromKernel; break;
        case Source::Count: ++t.counted; break;
        case Source::None: ++t.none; break;
        }
    }
    m_kinds->clear();
    int geometry = 0, kernel = 0;
    for (const auto &[kind, t] : tallies) {
        const Category category = Category(kind);
        const QuantityKind q = quantityKindOf(category);
        QStringList sources;
        if (t.fromSets)
            sources << u"工程量集 %1"_s.arg(t.fromSets);
        if (t.fromGeometry)
            sources << u"几何计算 %1"_s.arg(t.fromGeometry);
        if (t.fromKernel)
            sources << u"实体计算 %1"_s.arg(t.fromKernel);
        if (t.counted)
            sources << u"按樘计数 %1"_s.arg(t.counted);
        if (t.none)
            sources << u"无法计算 %1"_s.arg(t.none);
        const ImportRow *sample = nullptr;
        for (const ImportRow &r : m_rows) {
            if (r.category == category) {
                sample = &r;
                break;
            }
        }
        // A kind with nothing to import in the chosen storeys cannot be ticked: a tick with
        // 合计 0 would promise rows that never come.
        const bool measurable = t.count > t.none;
        auto *item = new QTreeWidgetItem(
            m_kinds, {categoryKey(category), sample ? sample->item : QString(), QString::number(t.count),
                      q.what + u' ' + q.unit, measurable ? fixed(t.total, m_decimals) : u"—"_s,
                      sources.join(u"，"_s)});
        item->setData(0, Qt::UserRole, kind);
        item->setCheckState(0, measurable && m_wanted.value(kind, true) ? Qt::Checked : Qt::Unchecked);
        if (!measurable) {
            item->setFlags(item->flags() & ~(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
            item->setToolTip(0, u"这类构件都没有工程量，不导入"_s);
        }
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
        if (item->checkState(0) == Qt::Checked) {
            geometry += t.fromGeometry;
            kernel += t.fromKernel;
        }
    }
    fitColumns(m_kinds);

    const std::vector<ImportRow> chosen = chosenRows();
    int already = 0;
    for (const ImportRow &r : chosen) {
        if (m_inSheet.contains(r.globalId))
            ++already;
    }
    QStringList notes;
    if (geometry)
        notes << u"%1个构件的工程量由几何形体算出（模型中没有工程量集）。"_s.arg(geometry);
    if (kernel)
        notes << u"%1个构件的形体不是简单拉伸体，其体积由几何内核实测（表达式为实测值，备注中写明形体）。"_s.arg(kernel);
    QStringList left;
    for (const ImportRow &r : chosen) {
        for (const QString &o : r.openingsLeft)
            left << r.position + u' ' + o;
    }
    if (!left.isEmpty() && !m_rule.net) {
        notes << u"按毛量：墙体、楼板的%1个洞口均不扣除。"_s.arg(left.size());
    } else if (!left.isEmpty()) {
        constexpr qsizetype Shown = 6;
        notes << u"%1个洞口面积小于%2m²，不扣除：%3%4"_s.arg(left.size())
                     .arg(formatNumber(m_rule.threshold), left.mid(0, Shown).join(u"；"_s),
                          left.size() > Shown ? u"等。"_s : u"。"_s);
    }
    m_note->setToolTip(left.join(u'\n'));
    if (already) {
        notes << u"%1个构件已在计算稿中：有变化的行将被更新，更新前先列出全部变化。"_s.arg(already);
        m_import->setText(u"更新"_s);
    } else {
        m_import->setText(u"导入"_s);
    }
    m_note->setText(notes.join(u"\n"_s));
    m_import->setEnabled(!chosen.empty());
    m_filling = false;
}

std::vector<ImportRow> ImportDialog::chosenRows() const
{
    std::vector<ImportRow> out;
    for (const ImportRow &r : m_rows) {
        if (r.source != Source::None && storeyChosen(r) && kindChosen(r.category))
            out.push_back(r);
    }
    return out;
}

bool ImportDialog::storeySummaries() const
{
    return m_summaries->isChecked();
}

ItemNamesDialog::ItemNamesDialog(const ItemNames &names, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"IfcItemNamesDialog"_s);
    setWindowTitle(u"项目名称对照"_s);
    auto *layout = new QVBoxLayout(this);
    m_table = new QTreeWidget;
    m_table->setRootIsDecorated(false);
    m_table->setHeaderLabels({u"IFC构件类型"_s, u"项目名称"_s});
    for (int k = 0; k < CategoryCount; ++k) {
        const QString key = categoryKey(Category(k));
        auto *item = new QTreeWidgetItem(m_table, {key, names.value(key)});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::SelectedClicked);
    fitColumns(m_table);
    m_table->setColumnWidth(1, 160);
    layout->addWidget(m_table);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(u"确定"_s, QDialogButtonBox::AcceptRole);
    buttons->addButton(u"取消"_s, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(360, 420);
}

ItemNames ItemNamesDialog::names() const
{
    ItemNames out = defaultItemNames();
    for (int k = 0; k < m_table->topLevelItemCount(); ++k) {
        const QTreeWidgetItem *item = m_table->topLevelItem(k);
        const QString name = item->text(1).simplified();
        if (!name.isEmpty())
            out.insert(item->text(0), name);
    }
    return out;
}

ChangeListModel::ChangeListModel(const ImportPlan &plan, int decimals, QObject *parent)
    : QAbstractTableModel(parent), m_plan(plan), m_decimals(decimals)
{
}

int ChangeListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0
                            : int(m_plan.changes.size() + m_plan.added.size() + m_plan.removed.size());
}

int ChangeListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant ChangeListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rowCount())
        return {};
    size_t k = size_t(index.row());
    const int column = index.column();
    if (k < m_plan.changes.size()) {
        const ImportPlan::Change &c = m_plan.changes[k];
        switch (column) {
        case 0: return QString::number(c.row);
        case 1: return c.update.position;
        case 2: return c.oldQuantity;
        case 3: return fixed(c.update.quantity, m_decimals);
        default: return u"更新"_s;
        }
    }
    k -= m_plan.changes.size();
    if (k < m_plan.added.size()) {
        const ImportRow &r = m_plan.added[k];
        switch (column) {
        case 1: return r.position;
        case 3: return fixed(r.quantity, m_decimals);
        case 4: return u"新增"_s;
        default: return QString();
        }
    }
    k -= m_plan.added.size();
    const ImportPlan::Removed &r = m_plan.removed[k];
    switch (column) {
    case 0: return QString::number(r.row);
    case 1: return r.position;
    case 2: return r.quantity;
    case 4: return u"模型中已删除"_s;
    default: return QString();
    }
}

QVariant ChangeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList captions{u"行"_s, u"构件"_s, u"原工程量"_s, u"新工程量"_s, u"变化"_s};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return captions.value(section);
}

ChangeListDialog::ChangeListDialog(const ImportPlan &plan, int decimals, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"IfcChangeListDialog"_s);
    setWindowTitle(u"模型更新：变化列表"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"更新%1行，新增%2行，模型中已删除%3个构件（其行保留，请自行处理）。"_s.arg(
        plan.changes.size()).arg(plan.added.size()).arg(plan.removed.size())));
    m_list = new QTreeView;
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true); // row positions computed, not measured row by row
    m_list->setModel(new ChangeListModel(plan, decimals, m_list));
    // Sized from the rows in view, as the columns of a long list are.
    for (int c = 0; c < m_list->model()->columnCount(); ++c)
        m_list->resizeColumnToContents(c);
    layout->addWidget(m_list, 1);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(u"写入计算稿"_s, QDialogButtonBox::AcceptRole);
    buttons->addButton(u"取消"_s, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(720, 400);
}

} // namespace qv::ifc
