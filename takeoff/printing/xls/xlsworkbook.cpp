#include "xlsworkbook.h"

#include "biffrecords.h"
#include "biffsheet.h"
#include "biffstyles.h"
#include "compounddocument.h"
#include "sharedstrings.h"

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace qv::xls {

QString checkXlsLimits(const Workbook &book)
{
    if (book.sheets.isEmpty())
        return u"工作簿中没有工作表。"_s;
    for (const Worksheet &sheet : book.sheets) {
        if (sheet.generateRow && sheet.generatedRows > biff::PreparedSheet::MaxRows)
            return u"Excel 97-2003 工作簿（*.xls）最多只能容纳 65,536 行，请导出为 Excel 工作簿（*.xlsx）。"_s;
        for (const Cell &c : sheet.cells) {
            if (c.row < 0 || c.col < 0)
                return u"单元格位置无效。"_s;
            if (c.row >= biff::PreparedSheet::MaxRows)
                return u"Excel 97-2003 工作簿（*.xls）最多只能容纳 65,536 行，请导出为 Excel 工作簿（*.xlsx）。"_s;
            if (c.col >= biff::PreparedSheet::MaxCols)
                return u"Excel 97-2003 工作簿（*.xls）最多只能容纳 256 列。"_s;
        }
    }
    return {};
}

QString fileSheetName(const QString &name, int index)
{
    QString s = name;
    for (QChar &c : s) {
        if (QStringView(u":\\/?*[]").contains(c))
            c = u'_';
    }
    s = s.left(31);
    return s.isEmpty() ? u"Sheet%1"_s.arg(index + 1) : s;
}

namespace {

// The rows printed at the top of every page: the built-in name Print_Titles of each sheet
// that has title rows, a 3-D reference to those rows through the workbook's own sheet list.
void writePrintTitles(biff::RecordWriter &w, const Workbook &book)
{
    using namespace biff;
    std::vector<int> titled;
    for (int i = 0; i < book.sheets.size(); ++i) {
        if (book.sheets[i].titleRows > 0)
            titled.push_back(i);
    }
    if (titled.empty())
        return;
    QByteArray b;
    put16(b, quint16(book.sheets.size())); // this workbook's sheets
    put16(b, 0x0401);                      // the reference to the workbook itself
    w.write(SUPBOOK, b);
    b.clear();
    put16(b, quint16(titled.size()));
    for (int sheet : titled) {
        put16(b, 0); // the SUPBOOK above
        put16(b, quint16(sheet));
        put16(b, quint16(sheet));
    }
    w.write(EXTERNSHEET, b);
    for (size_t i = 0; i < titled.size(); ++i) {
        const int sheet = titled[i];
        const int lastRow = std::min(book.sheets[sheet].titleRows, int(PreparedSheet::MaxRows)) - 1;
        b.clear();
        put16(b, 0x0020); // a built-in name
        put8(b, 0);       // no keyboard shortcut
        put8(b, 1);       // the name is one character: the built-in code
        put16(b, 11);     // formula size
        put16(b, 0);
        put16(b, quint16(sheet + 1)); // local to this sheet
        put32(b, 0);                  // no menu, description, help or status texts
        put8(b, 0);                   // the name in 8-bit characters
        put8(b, 0x07);                // Print_Titles
        put8(b, 0x3B);                // tArea3d
        put16(b, quint16(i));         // EXTERNSHEET entry
        put16(b, 0);
        put16(b, quint16(lastRow));
        put16(b, 0);
        put16(b, quint16(PreparedSheet::MaxCols - 1));
        w.write(NAME, b);
    }
}

QByteArray workbookStream(const Workbook &book, const ProgressFn &progress)
{
    using namespace biff;
    Styles styles;
    SharedStrings strings;
    std::vector<std::unique_ptr<PreparedSheet>> sheets;
    for (const Worksheet &sheet : book.sheets)
        sheets.push_back(std::make_unique<PreparedSheet>(sheet, styles, strings));
    if (progress)
        progress(10);

    RecordWriter w;
    w.stream().reserve(qsizetype(strings.uniqueCount()) * 24 + 64 * 1024);
    w.write(BOF, bofBody(BofGlobals));
    QByteArray b;
    put16(b, 1200); // texts are UTF-16
    w.write(CODEPAGE, b);
    b.clear();
    put16(b, 0x0168); // window position and size
    put16(b, 0x001E);
    put16(b, 0x3A5C);
    put16(b, 0x22B0);
    put16(b, 0x0038); // horizontal and vertical scroll bars, sheet tabs
    put16(b, 0);      // active sheet
    put16(b, 0);      // first visible tab
    put16(b, 1);      // selected sheets
    put16(b, 0x0258); // width of the tab bar
    w.write(WINDOW1, b);
    b.clear();
    put16(b, 0); // dates count from 1900
    w.write(DATEMODE, b);
    styles.write(w);

    std::vector<qint64> sheetOffsets;
    for (int i = 0; i < book.sheets.size(); ++i) {
        b.clear();
        put32(b, 0); // stream position of the sheet's BOF, filled in below
        put8(b, 0);  // visible
        put8(b, 0);  // worksheet
        putShortString(b, fileSheetName(book.sheets[i].name, i));
        sheetOffsets.push_back(w.pos() + 4);
        w.write(BOUNDSHEET, b);
    }
    writePrintTitles(w, book);
    strings.write(w);
    w.write(EOF_, nullptr, 0);

    for (size_t i = 0; i < sheets.size(); ++i) {
        w.patch32(sheetOffsets[i], quint32(w.pos()));
        const ProgressFn part = progress ? ProgressFn([&progress, i, n = sheets.size()](int p) {
            progress(10 + int((i * 100 + size_t(p)) * 85 / (n * 100)));
        })
                                         : ProgressFn();
        sheets[i]->write(w, i == 0, part);
    }
    return std::move(w.stream());
}

} // namespace

bool writeXls(const Workbook &book, const QString &path, QString *error, const ProgressFn &progress)
{
    const QString limits = checkXlsLimits(book);
    if (!limits.isEmpty()) {
        if (error)
            *error = limits;
        return false;
    }
    if (progress)
        progress(0);
    QByteArray file;
    if (!compoundDocument(workbookStream(book, progress), &file, error))
        return false;
    if (!commitFile(path, file, error))
        return false;
    if (progress)
        progress(100);
    return true;
}

} // namespace qv::xls
