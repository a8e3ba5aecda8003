#include "pdftextlayer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QRawFont>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <cstring>
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace qv::report {

namespace {

// Radical forms (CJK Radicals Supplement and Kangxi Radicals): no text of a take-off means
// them when the same glyph also stands for an ideograph.
bool isRadical(uint c)
{
    return c >= 0x2E80 && c <= 0x2FDF;
}

// Glyph code -> the text it stands for.
using UnicodeMap = std::map<quint32, std::u32string>;

// --- The ToUnicode CMap ---------------------------------------------------------------------

struct Token
{
    enum Kind { Hex, Open, Close, Word } kind;
    QByteArray text;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

std::vector<Token> tokenize(const QByteArray &s)
{
    std::vector<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const char c = s[i];
        if (c == '<' && i + 1 < n && s[i + 1] != '<') {
            const qsizetype end = s.indexOf('>', i);
            if (end < 0)
                break;
            QByteArray hex;
            for (qsizetype k = i + 1; k < end; ++k) {
                if (!isSpace(s[k]))
                    hex += s[k];
            }
            out.push_back({Token::Hex, hex});
            i = end + 1;
        } else if (c == '[') {
            out.push_back({Token::Open, {}});
            ++i;
        } else if (c == ']') {
            out.push_back({Token::Close, {}});
            ++i;
        } else if (c == '%') {
            while (i < n && s[i] != '\n' && s[i] != '\r')
                ++i;
        } else if (isSpace(c)) {
            ++i;
        } else {
            qsizetype end = i;
            while (end < n && !isSpace(s[end]) && !std::strchr("<>[]%", s[end]))
                ++end;
            if (end == i)
                end = i + 1; // a lone '>' or '<<'
            out.push_back({Token::Word, s.mid(i, end - i)});
            i = end;
        }
    }
    return out;
}

bool hexValue(const QByteArray &hex, quint32 &value)
{
    bool ok = false;
    value = hex.toUInt(&ok, 16);
    return ok && !hex.isEmpty() && hex.size() <= 8;
}

// A destination string: UTF-16BE in hex.
bool hexText(const QByteArray &hex, std::u32string &text)
{
    if (hex.isEmpty() || hex.size() % 4 != 0)
        return false;
    QString utf16;
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        bool ok = false;
        const uint unit = hex.mid(i, 4).toUInt(&ok, 16);
        if (!ok)
            return false;
        utf16.append(QChar(char16_t(unit)));
    }
    text = utf16.toStdU32String();
    return !text.empty();
}

QByteArray toHex(const std::u32string &text)
{
    QByteArray out;
    const QString utf16 = QString::fromStdU32String(text);
    for (QChar c : utf16)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out;
}

struct ParsedCMap
{
    QByteArray codespace; // the codespace ranges as written
    UnicodeMap map;
};

bool parseCMap(const QByteArray &cmap, ParsedCMap &out)
{
    const std::vector<Token> t = tokenize(cmap);
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != Token::Word)
            continue;
        if (t[i].text == "begincodespacerange") {
            int n = 0;
            for (++i; i < t.size() && t[i].text != "endcodespacerange"; ++i) {
                if (t[i].kind == Token::Hex)
                    out.codespace += '<' + t[i].text + '>' + (n++ % 2 ? "\n" : " ");
            }
        } else if (t[i].text == "beginbfchar") {
            for (++i; i + 1 < t.size() && t[i].text != "endbfchar"; i += 2) {
                quint32 code = 0;
                std::u32string text;
                if (t[i].kind != Token::Hex || t[i + 1].kind != Token::Hex
                    || !hexValue(t[i].text, code) || !hexText(t[i + 1].text, text))
                    return false;
                out.map[code] = text;
            }
        } else if (t[i].text == "beginbfrange") {
            for (++i; i < t.size() && t[i].text != "endbfrange";) {
                quint32 lo = 0, hi = 0;
                if (i + 2 >= t.size() || t[i].kind != Token::Hex || t[i + 1].kind != Token::Hex
                    || !hexValue(t[i].text, lo) || !hexValue(t[i + 1].text, hi) || hi < lo
                    || hi - lo > 0xFFFF)
                    return false;
                i += 2;
                if (t[i].kind == Token::Open) {
                    quint32 code = lo;
                    for (++i; i < t.size() && t[i].kind == Token::Hex; ++i, ++code) {
                        std::u32string text;
                        if (!hexText(t[i].text, text))
                            return false;
                        out.map[code] = text;
                    }
                    if (i >= t.size() || t[i].kind != Token::Close)
                        return false;
                    ++i;
                } else if (t[i].kind == Token::Hex) {
                    std::u32string text;
                    if (!hexText(t[i].text, text))
                        return false;
                    for (quint32 code = lo; code <= hi; ++code) {
                        out.map[code] = text;
                        ++text.back();
                    }
                    ++i;
                } else {
                    return false;
                }
            }
        }
    }
    return !out.codespace.isEmpty();
}

QByteArray writeCMap(const ParsedCMap &c)
{
    QByteArray s = "/CIDInit /ProcSet findresource begin\n"
                   "12 dict begin\n"
                   "begincmap\n"
                   "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                   "/CMapName /Adobe-Identity-UCS def\n"
                   "/CMapType 2 def\n";
    s += QByteArray::number(c.codespace.count('<') / 2) + " begincodespacerange\n" + c.codespace
         + "endcodespacerange\n";
    auto it = c.map.begin();
    while (it != c.map.end()) {
        QByteArray block;
        int n = 0;
        for (; it != c.map.end() && n < 100; ++it, ++n)
            block += '<' + QByteArray::number(it->first, 16).rightJustified(4, '0').toUpper()
                     + "> <" + toHex(it->second) + ">\n";
        s += QByteArray::number(n) + " beginbfchar\n" + block + "endbfchar\n";
    }
    s += "endcmap\n"
         "CMapName currentdict /CMap defineresource pop\n"
         "end\n"
         "end\n";
    return s;
}

// --- Which character a glyph was drawn for -----------------------------------------------------

class GlyphNames
{
public:
    GlyphNames(const QList<QFont> &fonts, const QString &drawnText)
    {
        for (char32_t c : drawnText.toStdU32String())
            m_drawn.insert(uint(c));
        for (const QFont &f : fonts) {
            Font font{QRawFont::fromFont(f), {}};
            if (!font.raw.isValid())
                continue;
            for (uint c : std::as_const(m_drawn)) {
                const quint32 g = glyphOf(font.raw, c);
                if (!g)
                    continue;
                auto it = font.byGlyph.find(g);
                if (it == font.byGlyph.end())
                    font.byGlyph.insert(g, c);
                else if (isRadical(*it) && !isRadical(c))
                    *it = c;
            }
            m_fonts.push_back(std::move(font));
        }
    }

    // The character a glyph named `c` by the font's lowest code point was drawn for.
    char32_t drawnFor(char32_t c) const
    {
        if (m_drawn.contains(uint(c)))
            return c;
        for (const Font &font : m_fonts) {
            const quint32 g = glyphOf(font.raw, c);
            if (g) {
                const auto it = font.byGlyph.constFind(g);
                if (it != font.byGlyph.constEnd())
                    return char32_t(*it);
            }
        }
        if (isRadical(c)) {
            // Kangxi radicals fold to their ideograph.
            const std::u32string folded =
                QString::fromStdU32String(std::u32string(1, c))
                    .normalized(QString::NormalizationForm_KC)
                    .toStdU32String();
            if (folded.size() == 1)
                return folded.front();
        }
        return c;
    }

private:
    static quint32 glyphOf(const QRawFont &font, char32_t c)
    {
        const QList<quint32> g =
            font.glyphIndexesForString(QString::fromStdU32String(std::u32string(1, c)));
        return g.size() == 1 ? g.front() : 0;
    }

    struct Font
    {
        QRawFont raw;
        QHash<quint32, uint> byGlyph;
    };
    QSet<uint> m_drawn;
    std::vector<Font> m_fonts;
};

// --- The PDF file ---------------------------------------------------------------------------

struct Replacement
{
    qsizetype begin;
    qsizetype end;
    QByteArray text;
};

qsizetype objectOffset(const std::vector<qsizetype> &xref, int object)
{
    return object >= 0 && size_t(object) < xref.size() ? xref[size_t(object)] : -1;
}

// Receives the corrected file piece by piece; false when it could not take a piece.
using Sink = std::function<bool(const char *data, qsizetype size)>;

// Sends the PDF with its text layer corrected to `sink`, or unchanged when it cannot be read
// as the simple PDF QPdfWriter writes. False when the sink failed.
bool correctInto(const QByteArray &pdf, const QList<QFont> &fonts, const QString &drawnText,
                 const Sink &sink)
{
    auto unchanged = [&] { return sink(pdf.constData(), pdf.size()); };
    // The cross-reference table: one section from object 0.
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return unchanged();
    static const QRegularExpression number(u"^\\s*(\\d+)"_s);
    const QRegularExpressionMatch sx =
        number.match(QString::fromLatin1(pdf.mid(startxref + 9, 24)));
    if (!sx.hasMatch())
        return unchanged();
    const qsizetype xrefPos = sx.captured(1).toLongLong();
    static const QRegularExpression header(u"^xref\\s+0\\s+(\\d+)\\s*?\\r?\\n"_s);
    const QRegularExpressionMatch xh =
        header.match(QString::fromLatin1(pdf.mid(xrefPos, 40)));
    if (xrefPos <= 0 || xrefPos >= pdf.size() || !xh.hasMatch())
        return unchanged();
    const int count = xh.captured(1).toInt();
    const qsizetype entries = xrefPos + xh.capturedLength(0);
    if (count <= 0 || entries + qsizetype(count) * 20 > pdf.size())
        return unchanged();
    std::vector<qsizetype> xref(size_t(count), -1);
    for (int i = 0; i < count; ++i) {
        const QByteArray e = pdf.mid(entries + qsizetype(i) * 20, 20);
        if (e.size() != 20 || (e[17] != 'n' && e[17] != 'f'))
            return unchanged();
        if (e[17] == 'n')
            xref[size_t(i)] = e.left(10).toLongLong();
    }

    const GlyphNames names(fonts, drawnText);
    std::vector<Replacement> replacements;
    static const QRegularExpression toUnicode(u"^/ToUnicode\\s+(\\d+)\\s+0\\s+R"_s);
    static const QRegularExpression lengthRe(u"/Length\\s+(\\d+)(\\s+0\\s+R)?"_s);
    QSet<int> done;
    for (qsizetype key = pdf.indexOf("/ToUnicode"); key >= 0 && key < xrefPos;
         key = pdf.indexOf("/ToUnicode", key + 10)) {
        const QRegularExpressionMatch m = toUnicode.match(QString::fromLatin1(pdf.mid(key, 40)));
        if (!m.hasMatch())
            continue;
        const int object = m.captured(1).toInt();
        if (done.contains(object))
            continue;
        done.insert(object);
        const qsizetype at = objectOffset(xref, object);
        const QByteArray head = QByteArray::number(object) + " 0 obj";
        if (at < 0 || pdf.mid(at, head.size()) != head)
            return unchanged();
        const qsizetype streamKey = pdf.indexOf("stream", at);
        if (streamKey < 0)
            return unchanged();
        const QString dict = QString::fromLatin1(pdf.mid(at, streamKey - at));
        if (dict.contains(u"/Filter"_s))
            return unchanged(); // written uncompressed by QPdfWriter; anything else is left alone
        const QRegularExpressionMatch lm = lengthRe.match(dict);
        if (!lm.hasMatch())
            return unchanged();
        qsizetype length = lm.captured(1).toLongLong();
        if (!lm.captured(2).isEmpty()) {
            const qsizetype lengthAt = objectOffset(xref, int(length));
            const QRegularExpressionMatch v = QRegularExpression(u"^\\d+\\s+0\\s+obj\\s*(\\d+)"_s)
                                                  .match(QString::fromLatin1(pdf.mid(lengthAt, 40)));
            if (lengthAt < 0 || !v.hasMatch())
                return unchanged();
            length = v.captured(1).toLongLong();
        }
        qsizetype data = streamKey + 6;
        if (pdf.mid(data, 2) == "\r\n")
            data += 2;
        else if (pdf.mid(data, 1) == "\n")
            data += 1;
        const qsizetype endobj = pdf.indexOf("endobj", data + length);
        if (data + length > pdf.size() || endobj < 0)
            return unchanged();

        ParsedCMap cmap;
        if (!parseCMap(pdf.mid(data, length), cmap))
            return unchanged();
        bool changed = false;
        // Glyph 0 draws nothing that could be read.
        for (auto it = cmap.map.begin(); it != cmap.map.end();) {
            if (it->second == std::u32string(1, U'\0'))
                it = cmap.map.erase(it);
            else
                ++it;
        }
        for (auto &[code, text] : cmap.map) {
            for (char32_t &c : text) {
                const char32_t drawn = names.drawnFor(c);
                changed |= drawn != c;
                c = drawn;
            }
        }
        if (!changed)
            continue;
        const QByteArray body = writeCMap(cmap);
        replacements.push_back({at, endobj + 6,
                                head + "\n<< /Length " + QByteArray::number(body.size())
                                    + " >>\nstream\n" + body + "\nendstream\nendobj"});
    }
    // Embedded fonts are subsets (only the glyphs used): their names carry the tag that says
    // so, the same tag wherever the same font is named.
    auto dictionaryOf = [&pdf](qsizetype at) {
        qsizetype end = pdf.indexOf("endobj", at);
        const qsizetype stream = pdf.indexOf("stream", at);
        if (stream >= 0 && (end < 0 || stream < end))
            end = stream;
        return end < 0 ? QByteArray() : pdf.mid(at, end - at);
    };
    static const QRegularExpression fontName(u"/(BaseFont|FontName)\\s*/([A-Za-z0-9_.+-]+)"_s);
    auto isTagged = [](const QString &name) {
        return name.size() > 7 && name.at(6) == u'+'
               && std::all_of(name.begin(), name.begin() + 6,
                              [](QChar c) { return c >= u'A' && c <= u'Z'; });
    };
    QHash<QString, QByteArray> tags; // untagged name -> tag of the embedded subset
    for (qsizetype at : xref) {
        if (at <= 0 || at >= xrefPos)
            continue;
        const QByteArray dict = dictionaryOf(at);
        if (!dict.contains("/FontFile"))
            continue;
        const QRegularExpressionMatch m = fontName.match(QString::fromLatin1(dict));
        if (!m.hasMatch() || m.captured(1) != u"FontName"_s)
            continue;
        const QString name = m.captured(2);
        if (isTagged(name)) {
            tags.insert(name.mid(7), name.left(6).toLatin1());
        } else {
            const QByteArray hash =
                QCryptographicHash::hash(name.toLatin1(), QCryptographicHash::Md5);
            QByteArray tag;
            for (int k = 0; k < 6; ++k)
                tag += char('A' + quint8(hash[k]) % 26);
            tags.insert(name, tag);
        }
    }
    for (qsizetype at : xref) {
        if (at <= 0 || at >= xrefPos || tags.isEmpty())
            continue;
        const QByteArray dict = dictionaryOf(at);
        if (!dict.contains("/BaseFont") && !dict.contains("/FontName"))
            continue;
        for (auto it = fontName.globalMatch(QString::fromLatin1(dict)); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const auto tag = tags.constFind(m.captured(2));
            if (tag == tags.constEnd())
                continue;
            const qsizetype nameAt = at + m.capturedStart(2);
            replacements.push_back({nameAt, nameAt, *tag + '+'});
        }
    }
    if (replacements.empty())
        return unchanged();
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement &a, const Replacement &b) { return a.begin < b.begin; });

    // The file is sent in pieces (the unchanged stretches straight from the input), so a
    // long PDF is never copied whole in memory.
    qsizetype written = 0;
    auto send = [&](const char *data, qsizetype size) {
        written += size;
        return size <= 0 || sink(data, size);
    };
    qsizetype from = 0;
    for (const Replacement &r : replacements) {
        if (!send(pdf.constData() + from, r.begin - from)
            || !send(r.text.constData(), r.text.size()))
            return false;
        from = r.end;
    }
    if (!send(pdf.constData() + from, xrefPos - from))
        return false;
    // Where an offset of the old file lies in the new one (only offsets outside the
    // replaced objects, or at their start, are asked for).
    auto moved = [&replacements](qsizetype old) {
        qsizetype shift = 0;
        for (const Replacement &r : replacements) {
            if (r.begin < old)
                shift += r.text.size() - (r.end - r.begin);
        }
        return old + shift;
    };
    const qsizetype newXref = written;
    QByteArray out = pdf.mid(xrefPos, entries - xrefPos);
    for (int i = 0; i < count; ++i) {
        QByteArray e = pdf.mid(entries + qsizetype(i) * 20, 20);
        if (e[17] == 'n')
            e.replace(0, 10, QByteArray::number(moved(xref[size_t(i)])).rightJustified(10, '0'));
        out += e;
    }
    const qsizetype trailer = entries + qsizetype(count) * 20;
    out += pdf.mid(trailer, startxref - trailer);
    out += "startxref\n" + QByteArray::number(newXref) + "\n%%EOF\n";
    return send(out.constData(), out.size());
}

} // namespace

QByteArray correctPdfTextLayer(const QByteArray &pdf, const QList<QFont> &fonts,
                               const QString &drawnText)
{
    QByteArray out;
    out.reserve(pdf.size() + 4096);
    correctInto(pdf, fonts, drawnText, [&out](const char *data, qsizetype size) {
        out.append(data, size);
        return true;
    });
    return out;
}

bool writeCorrectedPdf(const QByteArray &pdf, const QList<QFont> &fonts,
                       const QString &drawnText, QIODevice &out)
{
    return correctInto(pdf, fonts, drawnText, [&out](const char *data, qsizetype size) {
        return out.write(data, size) == size;
    });
}


bool correctPdfFileTextLayer(const QString &path, const QList<QFont> &fonts,
                             const QString &drawnText, QString *error)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    const QByteArray pdf = in.readAll();
    in.close();
    const QByteArray corrected = correctPdfTextLayer(pdf, fonts, drawnText);
    if (corrected == pdf)
        return true;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(corrected) != corrected.size()
        || !out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace qv::report
