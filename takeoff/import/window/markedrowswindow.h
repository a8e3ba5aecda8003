#pragma once

#include "sheetinsert.h"

#include <QAbstractTableModel>
#include <QDialog>

class QTableView;

namespace qv::tableimport {

// The marked rows of an import as a table: 行号, 项目名称, 表格中的工程量, 计算的工程量, 原因.
class MarkedRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit MarkedRowsModel(std::vector<MarkedRow> rows, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const MarkedRow &markedRow(int index) const { return m_rows[size_t(index)]; }

private:
    std::vector<MarkedRow> m_rows;
};

// The rows an import marked: error rows and rows whose quantity differs from the workbook's,
// with the subtotal rows that were not imported named in the text above. It stays open
// beside the sheet; a double-click asks for that row to be selected in the sheet.
class MarkedRowsWindow : public QDialog
{
    Q_OBJECT
public:
    static const QString Title; // "导入的行与表格不同之处"

    MarkedRowsWindow(const ImportOutcome &outcome, int subtotals, QWidget *parent = nullptr);

    QTableView *list() const { return m_list; }

Q_SIGNALS:
    void rowActivated(int row);

private:
    QTableView *m_list;
};

} // namespace qv::tableimport
