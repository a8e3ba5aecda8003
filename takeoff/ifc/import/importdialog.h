#pragma once

#include "ifcmodel.h"
#include "ifcrows.h"
#include "sheetimport.h"

#include <QDialog>
#include <QSet>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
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
    using RowsMaker = std::function<std::vector<ImportRow>(const ItemNames &names)>;
    void setNameEditing(ItemNames names, NamesEditor editor, RowsMaker maker);

    // The rows of the ticked storeys and kinds that have a quantity.
    std::vector<ImportRow> chosenRows() const;
    bool storeySummaries() const;

    QTreeWidget *storeyList() const { return m_storeys; }
    QTreeWidget *kindList() const { return m_kinds; }
    QCheckBox *summaryBox() const { return m_summaries; }
    QPushButton *importButton() const { return m_import; }
    QPushButton *namesButton() const { return m_names; }

private:
    void fillKinds();
    bool storeyChosen(const ImportRow &row) const;
    bool kindChosen(Category category) const;

    std::vector<ImportRow> m_rows;
    QSet<QString> m_inSheet;
    int m_decimals;
    ItemNames m_itemNames;
    NamesEditor m_editor;
    RowsMaker m_maker;
    QTreeWidget *m_storeys;
    QTreeWidget *m_kinds;
    QCheckBox *m_summaries;
    QLabel *m_note;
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

// The list of every change a refresh makes, shown before anything is written.
class ChangeListDialog : public QDialog
{
    Q_OBJECT
public:
    ChangeListDialog(const ImportPlan &plan, int decimals, QWidget *parent = nullptr);
    QTreeWidget *list() const { return m_list; }

private:
    QTreeWidget *m_list;
};

} // namespace qv::ifc
