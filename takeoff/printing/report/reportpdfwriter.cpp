// The file structure, objects, content operators and font dictionaries written here are those
// of ISO 32000-1:2008 (PDF 1.7): 7.3 objects, 7.4.4 FlateDecode, 7.5 file structure and the
// cross-reference table, 8.5 path construction and painting (re, f, S), 8.6.8 colour operators
// (g, rg), 9.3 text state (Tf), 9.4 text objects and operators (BT, ET, Td, Tj), 9.7.4
// CIDFontType2 fonts with /W widths and /CIDToGIDMap /Identity, 9.7.5.2 the Identity-H CMap,
// 9.8 font descriptors, 9.9 embedded font programs (FontFile2), 9.10.3 ToUnicode CMaps
// (whose syntax is Adobe Technical Note #5411, at most 100 entries in each bfchar block),
// 14.3.3 the document information dictionary.
#include "reportpdfwriter.h"

#include "pagecanvas.h"
#include "reportengine.h"
#include "truetypesubset.h"

#include <QDateTime>
#include <QGlyphRun>
#include <QHash>
#include <QIODevice>
#include <QPageSize>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace qv::report {

namespace {

constexpr double PtPerPx = 72.0 / 96.0;
// Deflate level of the page streams: level 1 saves 4 % of the time of a long report and
// makes its file a fifth larger (bench/report/README.md).
constexpr int PageCompression = 6;

// A number with at most `decimals` places and no trailing zeros.
void appendNumber(QByteArray &out, double v, int decimals = 2)
{
    const double scale = decimals == 3 ? 1000.0 : 100.0;
    double r = std::round(v * scale) / scale;
    if (r == 0)
        r = 0; // no "-0"
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, decimals);
    char *end = res.ptr;
    while (end > buf && end[-1] == '0')
        --end;
    if (end > buf && end[-1] == '.')
        --end;
    out.append(buf, end - buf);
}

void appendInt(QByteArray &out, qint64 v)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr - buf);
}

// A value given in thousandths, written in units: exact, so that relative moves add up.
void appendThousandths(QByteArray &out, qint64 v)
{
    if (v < 0) {
        out.append('-');
        v = -v;
    }
    appendInt(out, v / 1000);
    int fraction = int(v % 1000);
    if (fraction == 0)
        return;
    char digits[4] = {'.', char('0' + fraction / 100), char('0' + fraction / 10 % 10),
                      char('0' + fraction % 10)};
    int length = 4;
    while (digits[length - 1] == '0')
        --length;
    out.append(digits, length);
}

// Two-byte glyph codes as a literal string: the bytes as they are, the few that a string
// cannot hold plainly escaped (a carriage return would be read as a line feed).
void appendGlyphString(QByteArray &out, const std::vector<quint16> &glyphs)
{
    out.append('(');
    for (quint16 g : glyphs) {
        for (const char byte : {char(g >> 8), char(g & 0xFF)}) {
            switch (byte) {
            case '(':
            case ')':
            case '\\':
                out.append('\\');
                out.append(byte);
                break;
            case '\r':
                out.append("\\r");
                break;
            default:
                out.append(byte);
            }
        }
    }
    out.append(')');
}

void appendHex4(QByteArray &out, uint v)
{
    static const char digits[] = "0123456789ABCDEF";
    out.append(digits[(v >> 12) & 0xF]);
    out.append(digits[(v >> 8) & 0xF]);
    out.append(digits[(v >> 4) & 0xF]);
    out.append(digits[v & 0xF]);
}

// A text string as UTF-16BE with its byte order mark, in hexadecimal.
QByteArray textString(const QString &text)
{
    QByteArray out("<FEFF");
    for (const QChar c : text)
        appendHex4(out, c.unicode());
    out.append('>');
    return out;
}

// A font name as a PDF name: letters, digits and hyphens only.
QByteArray postScriptName(const QRawFont &font)
{
    QByteArray name;
    for (const QChar c : font.familyName() + u'-' + font.styleName()) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
            || c == u'-')
            name.append(char(c.unicode()));
    }
    if (name.isEmpty() || name == "-")
        name = "Font";
    return name;
}

// A font at one size as embedded (its widths are those of that size): the glyphs drawn with
// it so far, numbered in the order they came.
struct EmbeddedFont
{
    QRawFont font;
    int number = 0;  // resource name /F<number>
    QHash<quint32, quint16> subsetGlyph;
    QList<quint32> glyphs{0};  // subset glyph -> the font's glyph; 0 is the missing-glyph box
    std::vector<double> widths; // per subset glyph, thousandths of the em as /W gives them
    QSet<char32_t> characters;  // every character of the lines drawn with it

    quint16 glyph(quint32 fontGlyph)
    {
        const auto it = subsetGlyph.constFind(fontGlyph);
        if (it != subsetGlyph.constEnd())
            return *it;
        const quint16 g = quint16(glyphs.size());
        glyphs << fontGlyph;
        subsetGlyph.insert(fontGlyph, g);
        widths.push_back(widthOf(fontGlyph));
        return g;
    }

    // A glyph's advance as text layout gives it at the size the font is drawn at (in 64ths
    // of a pixel), in thousandths of the em.
    double widthOf(quint32 fontGlyph) const
    {
        const QList<QPointF> a = font.advancesForGlyphIndexes(QList<quint32>{fontGlyph});
        const double pixels = font.pixelSize();
        const double advance = a.isEmpty() ? 0 : a.first().x();
        return std::round(advance / pixels * 1000.0 * 1000) / 1000;
    }
};

// A run of glyphs of one font in a laid-out line, x from the line's left edge in pixels.
struct GlyphRun
{
    EmbeddedFont *font = nullptr;
    double sizePt = 0;
    double x = 0;
    std::vector<quint16> glyphs;
};

struct LaidOutLine
{
    double width = 0; // pixels
    std::vector<GlyphRun> runs;
};

// A box font as lines are drawn with it: centred vertically on the font's own ascent and
// descent, as QPainter does on a PDF page.
struct FontSetup
{
    QFont font;
    double ascent = 0;  // pixels
    double descent = 0; // pixels
    QHash<QString, LaidOutLine> lines; // the lines drawn with it, by text
};

class PdfFile
{
public:
    explicit PdfFile(QIODevice &out)
        : m_out(out)
    {
    }

    int reserve()
    {
        m_offsets.push_back(-1);
        return int(m_offsets.size());
    }

    void beginObject(int id)
    {
        m_offsets[size_t(id - 1)] = m_pos;
        QByteArray head;
        appendInt(head, id);
        head.append(" 0 obj\n");
        write(head);
    }

    void object(int id, const QByteArray &body)
    {
        beginObject(id);
        write(body);
        write("\nendobj\n");
    }

    // A stream deflated at `level`; `extra` are further entries of its dictionary.
    void stream(int id, const QByteArray &data, int level, const QByteArray &extra = {})
    {
        const QByteArray packed = qCompress(data, level);
        // qCompress puts the length before the zlib stream; nothing to pack stays unpacked.
        const bool deflated = packed.size() > 4;
        const QByteArrayView body = deflated ? QByteArrayView(packed).sliced(4) : QByteArrayView(data);
        QByteArray dict("<< /Length ");
        appendInt(dict, body.size());
        if (deflated)
            dict.append(" /Filter /FlateDecode");
        dict.append(extra);
        dict.append(" >>\nstream\n");
        beginObject(id);
        write(dict);
        write(body);
        write("\nendstream\nendobj\n");
    }

    void write(QByteArrayView bytes)
    {
        if (!m_ok)
            return;
        if (m_out.write(bytes.data(), bytes.size()) != bytes.size())
            m_ok = false;
        m_pos += bytes.size();
    }

    bool finish(int catalog, int info)
    {
        const qint64 xref = m_pos;
        QByteArray table("xref\n0 ");
        appendInt(table, qint64(m_offsets.size()) + 1);
        table.append("\n0000000000 65535 f \n");
        for (qint64 offset : m_offsets) {
            // Each entry is exactly 20 bytes: ten digits of offset, generation, type, EOL.
            QByteArray digits;
            appendInt(digits, std::max<qint64>(offset, 0));
            table.append(QByteArray(10 - std::min<qsizetype>(10, digits.size()), '0'));
            table.append(digits);
            table.append(" 00000 n \n");
        }
        table.append("trailer\n<< /Size ");
        appendInt(table, qint64(m_offsets.size()) + 1);
        table.append(" /Root ");
        appendInt(table, catalog);
        table.append(" 0 R /Info ");
        appendInt(table, info);
        table.append(" 0 R >>\nstartxref\n");
        appendInt(table, xref);
        table.append("\n%%EOF\n");
        write(table);
        return m_ok;
    }

    bool ok() const { return m_ok; }

private:
    QIODevice &m_out;
    qint64 m_pos = 0;
    bool m_ok = true;
    std::vector<qint64> m_offsets; // by object number - 1
};

class PdfCanvas final : public PageCanvas
{
public:
    void beginPage(double heightPt)
    {
        m_heightPt = heightPt;
        m_content.clear();
        m_frames.clear();
        m_text.clear();
        // A frame is one pixel wide; mitred joins and black are the initial state.
        m_content.append("0.75 w\n");
        m_fill = Qt::black;
        m_fontNumber = -1;
        m_sizePt = 0;
    }

    // The page's content stream, complete.
    const QByteArray &finishPage()
    {
        flush();
        return m_content;
    }

    const std::vector<std::unique_ptr<EmbeddedFont>> &fonts() const { return m_fonts; }

    // Frames and text are gathered and written as one run of strokes and one text object
    // (black lines over black text look the same in either order); a fill is painted in its
    // place, over whatever came before it.
    void fillRect(const QRectF &rect, const QColor &color) override
    {
        flush();
        setFill(color);
        appendRect(m_content, rect);
        m_content.append(" re f\n");
    }

    void frameRect(const QRectF &rect) override
    {
        appendRect(m_frames, rect);
        m_frames.append(" re S\n");
    }

    void setFont(const BoxFont &font) override
    {
        const QString key = font.family + u'/' + QString::number(font.pixels) + (font.bold ? u"b"_s : QString());
        auto it = m_setups.find(key);
        if (it == m_setups.end()) {
            auto setup = std::make_shared<FontSetup>();
            setup->font = ReportEngine::fontFor(font);
            QRawFont raw = QRawFont::fromFont(setup->font);
            const double pixels = raw.pixelSize();
            raw.setPixelSize(raw.unitsPerEm() > 0 ? raw.unitsPerEm() : 1000);
            // In 64ths of a pixel, as text layout measures.
            setup->ascent = std::round(raw.ascent() / raw.pixelSize() * pixels * 64) / 64;
            setup->descent = std::round(raw.descent() / raw.pixelSize() * pixels * 64) / 64;
            it = m_setups.insert(key, setup);
        }
        m_setup = it->get();
    }

    void drawTextLine(const QRectF &rect, Qt::Alignment hAlign, const QString &text) override
    {
        if (!m_setup || text.isEmpty())
            return;
        const LaidOutLine &line = laidOut(text);
        double x = rect.left();
        if (hAlign & Qt::AlignRight)
            x += rect.width() - line.width;
        else if (hAlign & Qt::AlignHCenter)
            x += (rect.width() - line.width) / 2;
        const double baseline =
            rect.top() + (rect.height() - m_setup->ascent - m_setup->descent) / 2 + m_setup->ascent;
        if (m_text.isEmpty()) {
            // A text object starts at the origin.
            m_lineX = 0;
            m_lineY = 0;
        }
        for (const GlyphRun &run : line.runs) {
            if (run.font->number != m_fontNumber || run.sizePt != m_sizePt) {
                m_text.append("/F");
                appendInt(m_text, run.font->number);
                m_text.append(' ');
                appendNumber(m_text, run.sizePt, 3);
                m_text.append(" Tf\n");
                m_fontNumber = run.font->number;
                m_sizePt = run.sizePt;
            }
            const qint64 lineX = std::llround((x + run.x) * PtPerPx * 1000);
            const qint64 lineY = std::llround((m_heightPt - baseline * PtPerPx) * 1000);
            appendThousandths(m_text, lineX - m_lineX);
            m_text.append(' ');
            appendThousandths(m_text, lineY - m_lineY);
            m_text.append(" Td\n");
            m_lineX = lineX;
            m_lineY = lineY;
            appendGlyphString(m_text, run.glyphs);
            m_text.append("Tj\n");
        }
    }

private:
    void flush()
    {
        m_content.append(m_frames);
        m_frames.clear();
        if (m_text.isEmpty())
            return;
        setFill(Qt::black);
        m_content.append("BT\n");
        m_content.append(m_text);
        m_content.append("ET\n");
        m_text.clear();
    }

    void appendRect(QByteArray &out, const QRectF &rect)
    {
        appendNumber(out, rect.left() * PtPerPx);
        out.append(' ');
        appendNumber(out, m_heightPt - rect.bottom() * PtPerPx);
        out.append(' ');
        appendNumber(out, rect.width() * PtPerPx);
        out.append(' ');
        appendNumber(out, rect.height() * PtPerPx);
    }

    void setFill(const QColor &color)
    {
        if (color == m_fill)
            return;
        m_fill = color;
        if (color.red() == color.green() && color.green() == color.blue()) {
            appendNumber(m_content, color.redF(), 3);
            m_content.append(" g\n");
        } else {
            appendNumber(m_content, color.redF(), 3);
            m_content.append(' ');
            appendNumber(m_content, color.greenF(), 3);
            m_content.append(' ');
            appendNumber(m_content, color.blueF(), 3);
            m_content.append(" rg\n");
        }
    }

    EmbeddedFont *embedded(const QRawFont &font)
    {
        const QString key = font.familyName() + u'/' + font.styleName() + u'/'
                            + QString::number(font.weight()) + u'/' + QString::number(int(font.style()))
                            + u'/' + QString::number(font.pixelSize());
        auto it = m_fontByKey.constFind(key);
        if (it != m_fontByKey.constEnd())
            return *it;
        auto f = std::make_unique<EmbeddedFont>();
        f->font = font;
        f->number = int(m_fonts.size()) + 1;
        f->subsetGlyph.insert(0, 0);
        f->widths.push_back(f->widthOf(0));
        EmbeddedFont *raw = f.get();
        m_fonts.push_back(std::move(f));
        m_fontByKey.insert(key, raw);
        return raw;
    }

    const LaidOutLine &laidOut(const QString &text)
    {
        auto it = m_setup->lines.constFind(text);
        if (it != m_setup->lines.constEnd())
            return *it;
        // Distinct lines are kept for reuse (names, units and numbers repeat on every page),
        // within a bound.
        if (m_setup->lines.size() > 20000)
            m_setup->lines.clear();
        // Qt chooses the glyphs (and the fonts of characters the box's font lacks); they are
        // placed one after the other by the widths the file gives them, so that the text is
        // where a reader expects it.
        QTextLayout layout(text, m_setup->font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine l = layout.createLine();
        if (l.isValid())
            l.setLineWidth(1e6);
        layout.endLayout();
        struct Placed
        {
            double x;
            EmbeddedFont *font;
            double sizePt;
            quint16 glyph;
        };
        std::vector<Placed> placed;
        const std::u32string characters = text.toStdU32String();
        for (const QGlyphRun &g : layout.glyphRuns()) {
            const QRawFont raw = g.rawFont();
            EmbeddedFont *font = embedded(raw);
            const double sizePt = raw.pixelSize() * PtPerPx;
            const QList<quint32> indexes = g.glyphIndexes();
            const QList<QPointF> positions = g.positions();
            for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i)
                placed.push_back({positions[i].x(), font, sizePt, font->glyph(indexes[i])});
            for (char32_t c : characters)
                font->characters.insert(c);
        }
        // Runs of one font come merged: the glyphs in the order of the line.
        std::stable_sort(placed.begin(), placed.end(),
                         [](const Placed &a, const Placed &b) { return a.x < b.x; });
        LaidOutLine line;
        double pen = 0;
        for (const Placed &p : placed) {
            if (line.runs.empty() || line.runs.back().font != p.font
                || line.runs.back().sizePt != p.sizePt) {
                GlyphRun run;
                run.font = p.font;
                run.sizePt = p.sizePt;
                run.x = pen;
                line.runs.push_back(std::move(run));
            }
            line.runs.back().glyphs.push_back(p.glyph);
            pen += p.font->widths[p.glyph] / 1000.0 * p.sizePt / PtPerPx;
        }
        line.width = pen;
        return *m_setup->lines.insert(text, std::move(line));
    }

    QByteArray m_content;
    QByteArray m_frames; // strokes not yet written
    QByteArray m_text;   // text operations not yet written
    qint64 m_lineX = 0;  // where the text object's line starts, thousandths of a point
    qint64 m_lineY = 0;
    double m_heightPt = 0;
    QColor m_fill;
    int m_fontNumber = -1;
    double m_sizePt = 0;
    QHash<QString, std::shared_ptr<FontSetup>> m_setups;
    FontSetup *m_setup = nullptr;
    std::vector<std::unique_ptr<EmbeddedFont>> m_fonts;
    QHash<QString, EmbeddedFont *> m_fontByKey;
};

bool isRadicalForm(char32_t c)
{
    // CJK Radicals Supplement and Kangxi Radicals: fonts draw them with the glyph of the
    // ideograph, which they should read as.
    return c >= 0x2E80 && c <= 0x2FDF;
}

// The ToUnicode map of a font: each glyph drawn names the character it was drawn for.
QByteArray toUnicodeMap(const EmbeddedFont &font)
{
    std::vector<char32_t> characters(font.characters.begin(), font.characters.end());
    std::sort(characters.begin(), characters.end(), [](char32_t a, char32_t b) {
        if (isRadicalForm(a) != isRadicalForm(b))
            return !isRadicalForm(a);
        return a < b;
    });
    std::vector<char32_t> named(size_t(font.glyphs.size()), 0);
    for (char32_t c : characters) {
        const QString s = QString::fromUcs4(&c, 1);
        quint32 glyphs[2] = {0, 0};
        int count = 2;
        if (!font.font.glyphIndexesForChars(s.constData(), int(s.size()), glyphs, &count) || count < 1
            || glyphs[0] == 0)
            continue;
        const auto it = font.subsetGlyph.constFind(glyphs[0]);
        if (it != font.subsetGlyph.constEnd() && named[*it] == 0)
            named[*it] = c;
    }
    QByteArray entries;
    int inBlock = 0;
    QByteArray out("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                   "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                   "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                   "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    auto flush = [&] {
        if (inBlock == 0)
            return;
        appendInt(out, inBlock);
        out.append(" beginbfchar\n");
        out.append(entries);
        out.append("endbfchar\n");
        entries.clear();
        inBlock = 0;
    };
    for (size_t g = 1; g < named.size(); ++g) {
        if (named[g] == 0)
            continue;
        entries.append('<');
        appendHex4(entries, uint(g));
        entries.append("> <");
        const QString s = QString::fromUcs4(&named[g], 1);
        for (const QChar c : s)
            appendHex4(entries, c.unicode());
        entries.append(">\n");
        if (++inBlock == 100)
            flush();
    }
    flush();
    out.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    return out;
}

// Six capital letters before a subset's name mark it as a subset.
QByteArray subsetTag(const EmbeddedFont &font)
{
    size_t h = qHash(font.glyphs) ^ (size_t(font.number) * 2654435761u);
    QByteArray tag;
    for (int i = 0; i < 6; ++i) {
        tag.append(char('A' + h % 26));
        h /= 26;
    }
    return tag;
}

void writeFont(PdfFile &file, const EmbeddedFont &font, int type0)
{
    const TrueTypeSubset subset = buildTrueTypeSubset(font.font, font.glyphs);
    const int cidFont = file.reserve();
    const int descriptor = file.reserve();
    const int program = file.reserve();
    const int toUnicode = file.reserve();
    const QByteArray name = "/" + subsetTag(font) + "+" + postScriptName(font.font);
    const double scale = 1000.0 / subset.unitsPerEm;

    QByteArray t0("<< /Type /Font /Subtype /Type0 /BaseFont ");
    t0.append(name);
    t0.append(" /Encoding /Identity-H /DescendantFonts [");
    appendInt(t0, cidFont);
    t0.append(" 0 R] /ToUnicode ");
    appendInt(t0, toUnicode);
    t0.append(" 0 R >>");
    file.object(type0, t0);

    QByteArray cid("<< /Type /Font /Subtype /CIDFontType2 /BaseFont ");
    cid.append(name);
    cid.append(" /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
               " /FontDescriptor ");
    appendInt(cid, descriptor);
    cid.append(" 0 R /CIDToGIDMap /Identity /DW 1000 /W [0 [");
    for (size_t i = 0; i < font.widths.size(); ++i) {
        if (i)
            cid.append(' ');
        appendNumber(cid, font.widths[i], 3);
    }
    cid.append("]] >>");
    file.object(cidFont, cid);

    QByteArray desc("<< /Type /FontDescriptor /FontName ");
    desc.append(name);
    desc.append(" /Flags 4 /FontBBox [");
    const char *separator = "";
    for (const double edge : {double(subset.xMin), double(subset.yMin), double(subset.xMax),
                              double(subset.yMax)}) {
        desc.append(separator);
        appendInt(desc, std::lround(edge * scale));
        separator = " ";
    }
    desc.append("] /ItalicAngle 0 /Ascent ");
    appendInt(desc, std::lround(subset.ascent * scale));
    desc.append(" /Descent ");
    appendInt(desc, std::lround(subset.descent * scale));
    desc.append(" /CapHeight ");
    appendInt(desc, std::lround((subset.capHeight > 0 ? subset.capHeight : subset.ascent) * scale));
    // The stem width is not read from the outlines; 80 is a common value for regular text.
    desc.append(" /StemV 80 /FontFile2 ");
    appendInt(desc, program);
    desc.append(" 0 R >>");
    file.object(descriptor, desc);

    QByteArray length1(" /Length1 ");
    appendInt(length1, subset.program.size());
    file.stream(program, subset.program, 6, length1);
    file.stream(toUnicode, toUnicodeMap(font), 6);
}

} // namespace

bool writeReportPdf(QIODevice &out, const ReportPages &report, const QString &title,
                    const QString &creator)
{
    PdfFile file(out);
    file.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    const int catalog = file.reserve();
    const int pages = file.reserve();
    const int resources = file.reserve();
    const int info = file.reserve();

    // The paper in whole points, as printers and the system's other PDF files give it.
    const QSizeF paperMm = report.paperSize();
    const bool landscape = paperMm.width() > paperMm.height();
    QSize paper = QPageSize(landscape ? paperMm.transposed() : paperMm, QPageSize::Millimeter).sizePoints();
    if (landscape)
        paper.transpose();
    QByteArray mediaBox("/MediaBox [0 0 ");
    appendInt(mediaBox, paper.width());
    mediaBox.append(' ');
    appendInt(mediaBox, paper.height());
    mediaBox.append(']');

    PdfCanvas canvas;
    std::vector<int> pageObjects;
    const int count = std::max(report.pageCount(), 1);
    for (int p = 0; p < count && file.ok(); ++p) {
        canvas.beginPage(paper.height());
        if (p < report.pageCount())
            paintPage(canvas, report.page(p));
        const int content = file.reserve();
        const int page = file.reserve();
        file.stream(content, canvas.finishPage(), PageCompression);
        QByteArray dict("<< /Type /Page /Parent ");
        appendInt(dict, pages);
        dict.append(" 0 R ");
        dict.append(mediaBox);
        dict.append(" /Resources ");
        appendInt(dict, resources);
        dict.append(" 0 R /Contents ");
        appendInt(dict, content);
        dict.append(" 0 R >>");
        file.object(page, dict);
        pageObjects.push_back(page);
    }

    QByteArray fontList;
    for (const auto &font : canvas.fonts()) {
        const int type0 = file.reserve();
        writeFont(file, *font, type0);
        fontList.append(" /F");
        appendInt(fontList, font->number);
        fontList.append(' ');
        appendInt(fontList, type0);
        fontList.append(" 0 R");
    }
    file.object(resources, "<< /ProcSet [/PDF /Text] /Font <<" + fontList + " >> >>");

    QByteArray kids("<< /Type /Pages /Kids [");
    for (size_t i = 0; i < pageObjects.size(); ++i) {
        if (i)
            kids.append(' ');
        appendInt(kids, pageObjects[i]);
        kids.append(" 0 R");
    }
    kids.append("] /Count ");
    appendInt(kids, qint64(pageObjects.size()));
    kids.append(" >>");
    file.object(pages, kids);

    QByteArray catalogDict("<< /Type /Catalog /Pages ");
    appendInt(catalogDict, pages);
    catalogDict.append(" 0 R >>");
    file.object(catalog, catalogDict);

    const QByteArray date = "(D:" + QDateTime::currentDateTimeUtc().toString(u"yyyyMMddHHmmss"_s).toLatin1() + "Z)";
    file.object(info, "<< /Title " + textString(title) + " /Creator " + textString(creator)
                          + " /Producer " + textString(creator) + " /CreationDate " + date + " >>");
    return file.finish(catalog, info);
}

} // namespace qv::report
