#include "datasetmodel.h"

#include "connection.h"
#include "numberformat.h"
#include "shapecalc.h"

#include <QLocale>


using namespace Qt::StringLiterals;

namespace qv {

DataSetModel::DataSetModel(db::DataSet &data, QList<Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_data(data), m_columns(std::move(columns))
{
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_data.isOpen())
        return 0;
    return m_data.recordCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::fieldAt(int row, const QString &field) const
{
    if (row == m_data.position() || m_data.state() != db::DataSet::State::Browse)
        return row == m_data.position() ? m_data.value(field) : QVariant();
    // Reading another record moves the cursor there and back.
    const int pos = m_data.position();
    m_data.setPosition(row);
    const QVariant v = m_data.value(field);
    m_data.setPosition(pos);
    return v;
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_columns.size())
        return {};
    const Column &col = m_columns.at(index.column());
    if (role == Qt::TextAlignmentRole && col.number)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const QVariant v = fieldAt(index.row(), col.field);
    if (!v.isValid())
        return QString();
    if (col.number) {
        QString text = formatGeneral(v.toDouble());
        return text.replace(u'.', QLocale().decimalPoint());
    }
    return v.toString();
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const Column &col = m_columns.at(index.column());
    QVariant stored = value;
    if (col.number) {
        const QString text = value.toString().trimmed();
        double d = 0;
        if (!readLocaleNumber(text, d)) {
            if (onRefused)
                onRefused(u"“%1”不是有效的数值。"_s.arg(text));
            return false;
        }
        stored = d;
    }
    if (fieldAt(index.row(), col.field) == stored)
        return true;
    m_data.setPosition(index.row());
    m_data.edit();
    m_data.setValue(col.field, stored);
    try {
        m_data.post();
    } catch (const db::Error &e) {
        m_data.cancel();
        if (onRefused)
            onRefused(e.text());
        return false;
    }
    Q_EMIT dataChanged(index, index);
    return true;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size()) {
        if (role == Qt::DisplayRole)
            return m_columns.at(section).title;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_columns.at(index.column()).editable)
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace qv
