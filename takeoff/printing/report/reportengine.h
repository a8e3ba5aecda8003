#pragma once

#include "preparedreport.h"
#include "reporttemplate.h"

#include <QDate>
#include <QFont>
#include <QPageLayout>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace qv {
class Progress;
}

namespace qv::report {

// The name PrintData is bound under; the template's data band refers to it.
inline constexpr char16_t PrintDataSetName[] = u"frxdbdtst1";

// The records a data band prints: field names and one list of values per record.
struct DataSet
{
    QStringList fields;
    QList<QVariantList> records;
    // Index of a field, letter case ignored; -1 when there is none.
    int fieldIndex(const QString &name) const;
};

// A report whose pages are laid out when they are asked for: what it holds does not grow
// with the number of pages (where each page starts in the data, and the page shown last).
// Made by ReportEngine::layOut; it shares the engine's data and keeps its own template,
// so it stays valid when the engine changes or goes.
class LaidOutReport : public ReportPages
{
public:
    LaidOutReport(); // no pages
    ~LaidOutReport() override;
    LaidOutReport(LaidOutReport &&) noexcept;
    LaidOutReport &operator=(LaidOutReport &&) noexcept;

    int pageCount() const override;
    const ReportPage &page(int index) const override;
    QSizeF paperSize() const override;
    // Every page at once, for a short report.
    PreparedReport allPages() const;

private:
    friend class ReportEngine;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The report engine: a template, the data sets bound to it and the program's variables,
// turned into pages. A data row grows to its tallest cell, a row taller than the space left
// on a page continues on the next one, the title prints on the first page only, and the page
// number and page count are filled in once every page is known.
class ReportEngine
{
public:
    // Asked for the value of a variable by name while the pages are prepared. An invalid
    // QVariant prints as nothing; a QDate prints as dateText does.
    using VariableFn = std::function<QVariant(const QString &name)>;

    ReportEngine();

    // Loads the template; false (and the old template kept) when the file cannot be read.
    bool loadFromFile(const QString &path, QString *error = nullptr);
    void setTemplate(ReportTemplate t) { m_template = std::move(t); }
    const ReportTemplate &reportTemplate() const { return m_template; }

    void setDataSet(const QString &name, DataSet data);
    void setVariables(VariableFn fn) { m_variables = std::move(fn); }

    // Paper and margins chosen in the page settings; without them the template's page is used.
    void setPageLayout(const QPageLayout &layout) { m_layout = layout; }
    QPageLayout pageLayout() const;

    // Lays out every page and keeps them all. With a progress window, the bar follows the
    // records.
    PreparedReport prepare(Progress *progress = nullptr) const;
    // Counts the pages (and where each starts) in one pass that keeps none; each page is laid
    // out again when it is asked for. The same pages as prepare.
    LaidOutReport layOut(Progress *progress = nullptr) const;

    // The font a box is drawn with (宋体 maps to an installed Song face).
    static QFont fontFor(const BoxFont &font);
    // Millimetres per pixel at 96 dots per inch, and the line pitch of a font in pixels.
    static constexpr double MmPerPixel = 25.4 / 96.0;
    static double linePixels(int fontPixels) { return fontPixels * 1.2; }

    // A variable's value as the report prints it.
    static QString displayText(const QVariant &value);
    // A date as the report prints it: the Chinese short date on every machine.
    static QString dateText(const QDate &date);

private:
    // The data set the template's data band prints; none when it is not bound.
    std::shared_ptr<const DataSet> boundData() const;

    ReportTemplate m_template;
    QHash<QString, std::shared_ptr<const DataSet>> m_dataSets; // by lower-case name
    VariableFn m_variables;
    std::optional<QPageLayout> m_layout;
};

// The template laid out on a page wider than it was designed for (landscape, wider paper or
// narrower margins): the expression column takes the extra width, the columns and texts right
// of it move right, and what spans it (the title lines) widens with it.
ReportTemplate widenedForPage(const ReportTemplate &t, const QPageLayout &layout);

} // namespace qv::report
