#pragma once

#include "reopenaudit.h"

#include <QAbstractTableModel>
#include <QDialog>

class QTableView;

namespace qv {

// The rows of RecalculatedRowsWindow as a table model over the audit's entries: the texts of
// a row are made when the view asks for them, so that a list of a million rows costs the
// entries alone and no item per cell.
class RecalculatedRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { RowNumberColumn, ItemColumn, StoredColumn, RecomputedColumn, ReasonColumn, ColumnCount };

    explicit RecalculatedRowsModel(QList<RecalculatedRow> rows, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The sheet row an entry of the list stands for.
    int sheetRow(int entry) const { return m_rows.at(entry).row; }

private:
    QList<RecalculatedRow> m_rows;
};

// The list of rows whose quantity changed when an opened project was recomputed: row number,
// item name, stored and new quantity and why. It stays open beside the sheet (not modal);
// a double-click on an entry asks for that row to be selected in the sheet.
class RecalculatedRowsWindow : public QDialog
{
    Q_OBJECT
public:
    static const QString Title; // "重新计算后数值有变化的行"

    explicit RecalculatedRowsWindow(const QList<RecalculatedRow> &rows, QWidget *parent = nullptr);

    QTableView *list() const { return m_list; }
    RecalculatedRowsModel *rows() const { return m_model; }

Q_SIGNALS:
    void rowActivated(int row);

private:
    RecalculatedRowsModel *m_model;
    QTableView *m_list;
};

} // namespace qv
