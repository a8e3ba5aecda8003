#pragma once

#include "table.h"
#include "tablerows.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

namespace qv::tableimport {

// The first rows of an import as they will land in the sheet.
class PreviewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int MaxRows = 200;
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(const std::vector<ImportRow> &rows);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<ImportRow> m_rows;
};

// The import window: the sheet to read, the text encoding and separator of a text file, the
// header row (found automatically), the column of each field (guessed from the header words,
// or the mapping last chosen for the same header), the choice to make summary rows of the
// subtotals, and a preview of the rows.
class TableImportDialog : public QDialog
{
    Q_OBJECT
public:
    // Reads the file again with other text options; throws table::ReadError.
    using Reader = std::function<table::Table(const table::ReadOptions &)>;
    // The mapping remembered for a header layout.
    using MappingLookup = std::function<std::optional<ColumnMap>(const QString &layout)>;

    TableImportDialog(const QString &path, table::Table book, Reader reread, MappingLookup lookup,
                      QWidget *parent = nullptr);

    const table::Sheet &sheet() const;
    BuildOptions options() const;
    const BuiltRows &rows() const { return m_built; }
    QString layout() const;

    QComboBox *sheetBox() const { return m_sheetBox; }
    QComboBox *encodingBox() const { return m_encodingBox; }
    QComboBox *separatorBox() const { return m_separatorBox; }
    QSpinBox *headerRowBox() const { return m_headerRow; }
    QComboBox *fieldBox(Field f) const { return m_fieldBoxes[size_t(f)]; }
    QCheckBox *summariesBox() const { return m_summaries; }
    QTableView *preview() const { return m_preview; }
    QLabel *countLabel() const { return m_count; }

private:
    void sheetChosen();
    void headerChosen();
    void textOptionsChosen();
    void fillFieldBoxes(const ColumnMap &map);
    void rebuild();
    int headerIndex() const;

    QString m_path;
    table::Table m_book;
    Reader m_reread;
    MappingLookup m_lookup;
    BuiltRows m_built;
    bool m_filling = false;

    QComboBox *m_sheetBox;
    QComboBox *m_encodingBox;
    QComboBox *m_separatorBox;
    QSpinBox *m_headerRow;
    std::array<QComboBox *, FieldCount> m_fieldBoxes{};
    QCheckBox *m_summaries;
    QTableView *m_preview;
    PreviewModel *m_model;
    QLabel *m_count;
    QLabel *m_problem;
    QPushButton *m_ok = nullptr;
};

} // namespace qv::tableimport
