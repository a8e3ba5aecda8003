#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <Qt>

namespace qv::report {

// A report template: the page, the bands and the text objects on them, as the template file
// qvReport.fr3 describes them. Positions and sizes are in millimetres, relative to the band;
// character heights are pixels at 96 dots per inch.

struct TextObject
{
    QString name;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    QString fontFamily;
    int fontPixels = 12;
    bool bold = false;
    Qt::Alignment hAlign = Qt::AlignLeft;
    Qt::Alignment vAlign = Qt::AlignTop;
    bool frame = false; // a line on all four sides
    QColor fill;        // invalid: none
    bool stretch = false;   // grows downwards to fit its text (data cells)
    bool autoWidth = false; // widens to fit its text, keeping the edge it is aligned to
    QString format;         // printf-style number format of a data field ("%2.3f")
    // A data cell on the continuation of a row split across pages shows its text again with
    // this mark after it (the row number with 「（续）」); empty: the cell goes on with its
    // remaining lines.
    QString continuedMark;
    // The text with its bracketed names: [variable], [Page#], [TotalPages#],
    // [dataset."field"].
    QString text;
};

enum class BandKind { ReportTitle, PageHeader, MasterData, PageFooter };

struct Band
{
    QString name;
    BandKind kind = BandKind::MasterData;
    double height = 0;
    QString dataSet;     // the data set of a data band
    bool stretch = false; // a data row grows to its tallest cell
    bool split = false;   // a row taller than a page may be split across a page break
    QList<TextObject> objects;
};

// Sets the horizontal alignment of a data cell for every row, by the value of a variable.
struct AlignRule
{
    QString band;
    QString object;
    QString variable;
};

struct ReportTemplate
{
    QString name;
    QSizeF pageSize{210, 297};
    bool landscape = false;
    QMarginsF margins{10, 10, 10, 10};
    QStringList variables;
    QList<Band> bands;
    QList<AlignRule> alignRules;
    // Alignment by the value of a rule's variable; values not listed use alignOther.
    QHash<int, Qt::Alignment> alignCodes;
    Qt::Alignment alignOther = Qt::AlignRight;

    const Band *band(BandKind kind) const;
};

// Reads a template file. False when the file cannot be opened or is not a template of this
// format; *error then says why.
bool loadTemplate(const QString &path, ReportTemplate &out, QString *error);
bool parseTemplate(const QByteArray &xml, ReportTemplate &out, QString *error);

} // namespace qv::report
