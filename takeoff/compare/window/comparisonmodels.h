#pragma once

#include "comparisonreport.h"
#include "projectcomparison.h"

#include <QAbstractTableModel>

namespace qv {

// The changed rows of a comparison: kind, row on each side, 计算部位, 项目名称, both
// expressions, both quantities and the difference. It reads the records it is given; they
// must outlive it (reset() after they change).
class ChangesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Kind, OldRow, NewRow, Position, Item, OldExpression, NewExpression, OldQuantity,
                  NewQuantity, Difference, ColumnCount };

    explicit ChangesModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}
    void reset(const Comparison *comparison, const ComparisonTitles *titles);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const ComparedLine *oldLine(int row) const;
    const ComparedLine *newLine(int row) const;

private:
    const Comparison *m_comparison = nullptr;
    const ComparisonTitles *m_titles = nullptr;
};

// The audit table: a row per item (序号, 项目名称, 单位, both totals, 审增, 审减), then the
// totals per unit.
class TotalsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TotalsModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}
    void reset(const Comparison *comparison, const ComparisonTitles *titles);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<AuditRow> m_rows;
    int m_decimals = 2;
    const ComparisonTitles *m_titles = nullptr;
};

// The lines of one side, read-only: row, 计算部位, 项目名称, 计算表达式, 工程量, 单位.
class LinesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit LinesModel(const ComparedProject &side, QObject *parent = nullptr)
        : QAbstractTableModel(parent), m_side(side) {}
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The model row of the first line of a sheet row; -1 when none.
    int lineOfRow(int sheetRow) const;

private:
    const ComparedProject &m_side;
};

} // namespace qv
