#pragma once

#include <QString>
#include <QStringView>
#include <QStringList>

#include <optional>

class QLabel;
class QWidget;

namespace qv {
class Platform;
}
namespace qv::db {
class Connection;
class DataSet;
} // namespace qv::db

namespace qv::metalbook {

class HandbookGridModel;

// Names of the handbook's fixed entries and columns.
inline constexpr QStringView BasicDataCategory = u"基本资料";
inline constexpr QStringView DensityEntry = u"常用密度";
inline constexpr QStringView FormulaEntry = u"常用型材计算公式";
inline constexpr QStringView ModelHeader = u"型号";
inline constexpr QStringView DensityHeader = u"P(g/cm3)";
inline constexpr QStringView WeightHeader = u"G(kg/m)";
// The density a section row falls back to when its own is "0" or empty.
inline constexpr QStringView DefaultDensity = u"7.851";

// The three kinds of page of the handbook grid: the density list, the list of section formulas
// and the size table of one kind of section, read from and saved to the system database.
// Each operation uses the one query data set it is given, closing it before and after use.
// Database failures are thrown as qv::db::Error; a column header that names no field of the
// section table is reported to the user here and stops the operation.
class HandbookPages
{
public:
    HandbookPages(db::Connection &connection, db::DataSet &query, HandbookGridModel &grid,
                  QLabel &label1, QLabel &label2, Platform &platform, QWidget *owner);

    void showDensities();
    void showFormulas();
    void setupSectionColumns(const QString &category, const QString &entry);
    void showSectionRows(const QString &category, const QString &entry);
    void saveDensities();
    void saveSectionRows(const QString &category, const QString &entry);

    // The header names of a section table from the `Value` text of its formula row.
    static QStringList splitValueNames(const QString &value);

private:
    int categoryIndex(const QString &category);
    // First header of columns 1.. that `fields` lacks (compared without letter case); none
    // when all are fields. "型号" stands for the field XH.
    std::optional<QString> missingField(const QStringList &fields) const;
    void reportMissingField(const QString &header, bool saving);
    void setupColumns(const QStringList &headers, const QList<int> &widths,
                      const QList<Qt::Alignment> &alignments);

    db::Connection &m_connection;
    db::DataSet &m_query;
    HandbookGridModel &m_grid;
    QLabel &m_label1;
    QLabel &m_label2;
    Platform &m_platform;
    QWidget *m_owner;
};

} // namespace qv::metalbook
