#pragma once

#include <QAbstractTableModel>
#include <QList>

#include <functional>

namespace qv {

namespace db {
class DataSet;
}

// A table model over the records of a data set, one column per listed field: the grids of the
// shape dialogs. An edit of an editable cell is posted to the database at once; a value the
// field cannot take is refused and reported through onRefused.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;
        QString title;
        bool editable = false;
        bool number = false; // a double field: shown in the general form, edited as a number
    };

    DataSetModel(db::DataSet &data, QList<Column> columns, QObject *parent = nullptr);

    db::DataSet &dataSet() { return m_data; }
    const QList<Column> &columns() const { return m_columns; }

    // Suspends the views while the data set is worked on directly; the views show the
    // records afresh when the scope ends.
    class Reset
    {
    public:
        explicit Reset(DataSetModel &model) : m_model(model) { m_model.beginResetModel(); }
        ~Reset() { m_model.endResetModel(); }
        Reset(const Reset &) = delete;
        Reset &operator=(const Reset &) = delete;

    private:
        DataSetModel &m_model;
    };

    std::function<void(const QString &message)> onRefused;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QVariant fieldAt(int row, const QString &field) const;

    db::DataSet &m_data;
    QList<Column> m_columns;
};

} // namespace qv
