#pragma once

#include "preparedreport.h"

#include <QFont>
#include <QList>
#include <QSet>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace qv::report {

// Draws one prepared page. The painter's coordinates must be pixels at 96 dots per inch
// from the paper's top left corner (scale the painter to the device before).
void paintPage(QPainter &painter, const ReportPage &page);

// The fonts pages are drawn with and every character drawn on them, gathered page by page
// while they are painted: what the PDF's text layer is corrected from (correctPdfTextLayer).
class DrawnText
{
public:
    void add(const ReportPage &page);
    QList<QFont> fonts() const { return m_fonts; }
    QString characters() const;

private:
    QSet<QString> m_fontKeys;
    QList<QFont> m_fonts;
    QSet<uint> m_characters;
};

// Prints pages first..last (1-based, inclusive; 0 for both means all) on a paged device
// whose page size is already set, one report page per device page, full page, each page
// laid out as it is printed. With `drawn`, what the pages draw is added to it.
// False when the device cannot be painted on.
bool paintReport(QPagedPaintDevice &device, const ReportPages &report, int first = 0,
                 int last = 0, DrawnText *drawn = nullptr);

// Writes the report as a PDF (A4 or the report's paper, vector text, fonts embedded and
// subset, its text layer the printed characters) through a temporary file that replaces `path`
// only when complete. `title` is the document title (the project's name). False: *error says
// why, and an existing file is unchanged.
// The pages are written as they are laid out: a long report is never held whole.
bool writePdf(const ReportPages &report, const QString &path, QString *error,
              const QString &title = {});

// The program's name as the creator of its PDF files.
QString pdfCreator();

// The fonts a report is drawn with and every character it draws: what the PDF's text layer
// is corrected from (correctPdfTextLayer).
QList<QFont> reportFonts(const ReportPages &report);
QString reportCharacters(const ReportPages &report);

} // namespace qv::report
