#pragma once

#include "ifcmodel.h"
#include "ifcrows.h"
#include "sheetimport.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QSet>

#include <functional>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QRadioButton;
class QPushButton;
class QTreeView;
class QTreeWidget;

namespace qv {
class Platform;
}

namespace qv::ifc {

// The window of 「从IFC模型导入…」: the model's storeys and kinds of element with their counts,
// the quantity taken for each kind and where it came from; the user ticks what to import.
class ImportDialog : public QDialog
{
    Q_OBJECT
public:
    // `rebuild` makes the rows again from new item names (after the mapping was edited);
    // `editNames` shows the mapping editor and returns the names, or nothing when cancelled.
    ImportDialog(const Model &model, const QString &fileName, std::vector<ImportRow> rows,
                 QSet<QString> idsInSheet, int decimals, QWidget *parent = nullptr);

    using NamesEditor = std::function<bool(ItemNames &names)>;
    using RowsMaker = std::function<std::vector<ImportRow>(const ItemNames &names, const OpeningRule &rule)>;
    void setNameEditing(ItemNames names, NamesEditor editor, RowsMaker maker);

    // Net or gross for walls and slabs and the smallest opening taken out: shown in the
    // window, the rows made again when the user changes them (only with a RowsMaker).
    void setOpeningRule(const OpeningRule &rule);
    OpeningRule openingRule() const { return m_rule; }

    // Where the rows go: the row after which they are inserted, with or without storey
    // summaries (0: at the top). The window says it and follows the summary box.
    using Placement = std::function<int(bool storeySummaries)>;
    void setPlacement(Placement placement);

    // The rows of the ticked storeys and kinds that have a quantity.
    std::vector<ImportRow> chosenRows() const;
    bool storeySummaries() const;
    // The elements without a quantity as tab-separated lines with a header line: what 复制列表
    // puts on the clipboard.
    QString unmeasuredText() const;

    QTreeWidget *storeyList() const { return m_storeys; }
    QTreeWidget *kindList() const { return m_kinds; }
    QCheckBox *summaryBox() const { return m_summaries; }
    QPushButton *importButton() const { return m_import; }
    QPushButton *namesButton() const { return m_names; }
    QTreeWidget *unmeasuredList() const { return m_unmeasured; }
    QPushButton *copyButton() const { return m_copy; }
    QLabel *placementLabel() const { return m_placementText; }
    QRadioButton *netButton() const { return m_net; }
    QRadioButton *grossButton() const { return m_gross; }
    QDoubleSpinBox *thresholdBox() const { return m_threshold; }
    QLabel *noteLabel() const { return m_note; }

private:
    void fillKinds();
    void fillUnmeasured();
    void ruleChanged();
    void showPlacement();
    bool storeyChosen(const ImportRow &row) const;
    bool kindChosen(Category category) const;

    std::vector<ImportRow> m_rows;
    QSet<QString> m_inSheet;
    int m_decimals;
    ItemNames m_itemNames;
    NamesEditor m_editor;
    RowsMaker m_maker;
    OpeningRule m_rule;
    QRadioButton *m_net;
    QRadioButton *m_gross;
    QDoubleSpinBox *m_threshold;
    QTreeWidget *m_storeys;
    QTreeWidget *m_kinds;
    QCheckBox *m_summaries;
    QLabel *m_note;
    QLabel *m_unmeasuredTitle;
    QTreeWidget *m_unmeasured;
    QPushButton *m_copy;
    QLabel *m_placementText;
    Placement m_placement;
    // The user's tick per kind, kept while a kind has nothing to import in the chosen storeys.
    QHash<int, bool> m_wanted;
    QPushButton *m_import;
    QPushButton *m_names;
    bool m_filling = false;
};

// The editor of the item-name mapping: one line per kind of element.
class ItemNamesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ItemNamesDialog(const ItemNames &names, QWidget *parent = nullptr);
    ItemNames names() const;
    QTreeWidget *table() const { return m_table; }

private:
    QTreeWidget *m_table;
};

// The changes of a refresh as a list: 行, 构件, 原工程量, 新工程量, 变化; the updated rows,
// then the added ones, then those whose element is gone. It reads the plan it is given (the
// plan must outlive it); texts are made when they are shown, so a refresh of a million rows
// costs no more than the plan.
class ChangeListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    ChangeListModel(const ImportPlan &plan, int decimals, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const ImportPlan &m_plan;
    int m_decimals;
};

// The list of every change a refresh makes, shown before anything is written. The plan must
// outlive the window.
class ChangeListDialog : public QDialog
{
    Q_OBJECT
public:
    ChangeListDialog(const ImportPlan &plan, int decimals, QWidget *parent = nullptr);
    QTreeView *list() const { return m_list; }

private:
    QTreeView *m_list;
};

} // namespace qv::ifc
