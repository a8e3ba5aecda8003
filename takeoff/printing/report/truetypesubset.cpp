#include "truetypesubset.h"

#include <QPainterPath>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace qv::report {

namespace {

struct Point
{
    double x = 0, y = 0;
};

Point mix(Point a, Point b, double t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

struct OutlinePoint
{
    int x = 0, y = 0;
    bool onCurve = true;
};

using Contour = std::vector<OutlinePoint>;

// A cubic Bézier as quadratic pieces: split into n equal parts, n chosen so that the
// distance between each part and its quadratic stays under `tolerance` (the distance is at
// most sqrt(3)/36 |p3 - 3 p2 + 3 p1 - p0| for one part, shrinking with the cube of n).
void appendCubic(Contour &contour, Point p0, Point p1, Point p2, Point p3, double tolerance)
{
    const double dx = p3.x - 3 * p2.x + 3 * p1.x - p0.x;
    const double dy = p3.y - 3 * p2.y + 3 * p1.y - p0.y;
    const double error = std::sqrt(3.0) / 36.0 * std::hypot(dx, dy);
    const int parts = std::clamp(int(std::ceil(std::cbrt(error / tolerance))), 1, 64);
    for (int k = 0; k < parts; ++k) {
        Point b0 = p0, b1 = p1, b2 = p2, b3 = p3;
        if (k < parts - 1) {
            // Split off the first 1/(parts - k) of what is left (de Casteljau).
            const double t = 1.0 / (parts - k);
            const Point a = mix(p0, p1, t), b = mix(p1, p2, t), c = mix(p2, p3, t);
            const Point ab = mix(a, b, t), bc = mix(b, c, t);
            const Point mid = mix(ab, bc, t);
            b1 = a;
            b2 = ab;
            b3 = mid;
            p0 = mid;
            p1 = bc;
            p2 = c;
        }
        const Point q{(3 * (b1.x + b2.x) - b0.x - b3.x) / 4, (3 * (b1.y + b2.y) - b0.y - b3.y) / 4};
        contour.push_back({int(std::lround(q.x)), int(std::lround(q.y)), false});
        contour.push_back({int(std::lround(b3.x)), int(std::lround(b3.y)), true});
    }
}

// The outline of a glyph in font units, y up, as TrueType contours.
std::vector<Contour> contoursOf(const QPainterPath &path)
{
    std::vector<Contour> contours;
    Point last;
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const Point p{e.x, -e.y};
        switch (e.type) {
        case QPainterPath::MoveToElement:
            contours.emplace_back();
            contours.back().push_back({int(std::lround(p.x)), int(std::lround(p.y)), true});
            last = p;
            break;
        case QPainterPath::LineToElement:
            if (contours.empty())
                contours.emplace_back();
            contours.back().push_back({int(std::lround(p.x)), int(std::lround(p.y)), true});
            last = p;
            break;
        case QPainterPath::CurveToElement: {
            if (i + 2 >= n)
                return contours;
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            if (contours.empty())
                contours.emplace_back();
            const Point to{end.x, -end.y};
            appendCubic(contours.back(), last, p, {c2.x, -c2.y}, to, 0.2);
            last = to;
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    // A contour is closed by itself: a last point on the first one goes, and so does a
    // contour too small to enclose anything.
    for (Contour &c : contours) {
        if (c.size() > 1 && c.back().onCurve && c.front().x == c.back().x
            && c.front().y == c.back().y)
            c.pop_back();
    }
    std::erase_if(contours, [](const Contour &c) { return c.size() < 2; });
    return contours;
}

void put16(QByteArray &out, int v)
{
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, int(v >> 16));
    put16(out, int(v & 0xFFFF));
}

struct GlyphBox
{
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int points = 0;
    int contours = 0;
};

// A simple glyph record (OpenType "glyf": numberOfContours, bounding box, contour ends, no
// instructions, flags, then the x and y deltas, each in one byte where it fits).
QByteArray encodeGlyph(const std::vector<Contour> &contours, GlyphBox &box)
{
    QByteArray out;
    if (contours.empty())
        return out;
    box.xMin = box.yMin = std::numeric_limits<int>::max();
    box.xMax = box.yMax = std::numeric_limits<int>::min();
    for (const Contour &c : contours) {
        for (const OutlinePoint &p : c) {
            box.xMin = std::min(box.xMin, p.x);
            box.yMin = std::min(box.yMin, p.y);
            box.xMax = std::max(box.xMax, p.x);
            box.yMax = std::max(box.yMax, p.y);
            ++box.points;
        }
    }
    box.contours = int(contours.size());
    put16(out, box.contours);
    put16(out, box.xMin);
    put16(out, box.yMin);
    put16(out, box.xMax);
    put16(out, box.yMax);
    int end = -1;
    for (const Contour &c : contours) {
        end += int(c.size());
        put16(out, end);
    }
    put16(out, 0); // no instructions
    QByteArray flags, xs, ys;
    int px = 0, py = 0;
    constexpr char OnCurve = 0x01, XShort = 0x02, YShort = 0x04, XSameOrPositive = 0x10,
                   YSameOrPositive = 0x20;
    for (const Contour &c : contours) {
        for (const OutlinePoint &p : c) {
            char flag = p.onCurve ? OnCurve : 0;
            const int dx = p.x - px, dy = p.y - py;
            if (dx == 0) {
                flag |= XSameOrPositive;
            } else if (dx > -256 && dx < 256) {
                flag |= XShort | (dx > 0 ? XSameOrPositive : 0);
                xs.append(char(std::abs(dx)));
            } else {
                put16(xs, dx);
            }
            if (dy == 0) {
                flag |= YSameOrPositive;
            } else if (dy > -256 && dy < 256) {
                flag |= YShort | (dy > 0 ? YSameOrPositive : 0);
                ys.append(char(std::abs(dy)));
            } else {
                put16(ys, dy);
            }
            flags.append(flag);
            px = p.x;
            py = p.y;
        }
    }
    out += flags;
    out += xs;
    out += ys;
    while (out.size() % 4)
        out.append('\0');
    return out;
}

quint32 checksum(const QByteArray &table)
{
    quint32 sum = 0;
    const qsizetype n = table.size();
    for (qsizetype i = 0; i < n; i += 4) {
        quint32 word = 0;
        for (qsizetype k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < n ? quint8(table.at(i + k)) : 0u);
        sum += word;
    }
    return sum;
}

} // namespace

TrueTypeSubset buildTrueTypeSubset(const QRawFont &font, const QList<quint32> &glyphs)
{
    TrueTypeSubset result;
    QRawFont design = font;
    const double unitsPerEm = font.unitsPerEm() > 0 ? font.unitsPerEm() : 1000;
    design.setPixelSize(unitsPerEm);
    result.unitsPerEm = unitsPerEm;

    QByteArray glyf, loca, hmtx;
    int maxPoints = 0, maxContours = 0, maxAdvance = 0;
    int minLsb = std::numeric_limits<int>::max(), minRsb = std::numeric_limits<int>::max(),
        maxExtent = std::numeric_limits<int>::min();
    bool anyOutline = false;
    result.xMin = result.yMin = std::numeric_limits<int>::max();
    result.xMax = result.yMax = std::numeric_limits<int>::min();
    const QList<QPointF> advances = design.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        put32(loca, quint32(glyf.size()));
        GlyphBox box;
        const QByteArray record = encodeGlyph(contoursOf(design.pathForGlyph(glyphs[i])), box);
        glyf += record;
        const int advance = int(std::lround(i < advances.size() ? advances[i].x() : 0));
        result.advances << advance;
        put16(hmtx, std::max(0, advance));
        put16(hmtx, record.isEmpty() ? 0 : box.xMin);
        maxAdvance = std::max(maxAdvance, advance);
        if (!record.isEmpty()) {
            anyOutline = true;
            maxPoints = std::max(maxPoints, box.points);
            maxContours = std::max(maxContours, box.contours);
            minLsb = std::min(minLsb, box.xMin);
            minRsb = std::min(minRsb, advance - box.xMax);
            maxExtent = std::max(maxExtent, box.xMax);
            result.xMin = std::min(result.xMin, box.xMin);
            result.yMin = std::min(result.yMin, box.yMin);
            result.xMax = std::max(result.xMax, box.xMax);
            result.yMax = std::max(result.yMax, box.yMax);
        }
    }
    put32(loca, quint32(glyf.size()));
    if (!anyOutline) {
        result.xMin = result.yMin = result.xMax = result.yMax = 0;
        minLsb = minRsb = maxExtent = 0;
    }
    result.ascent = int(std::lround(design.ascent()));
    result.descent = -int(std::lround(design.descent()));
    result.capHeight = int(std::lround(design.capHeight()));

    QByteArray head;
    put32(head, 0x00010000); // version
    put32(head, 0x00010000); // font revision
    put32(head, 0);          // checksum adjustment, set below
    put32(head, 0x5F0F3CF5); // magic number
    put16(head, 0x0001);     // baseline at y = 0
    put16(head, int(unitsPerEm));
    for (int k = 0; k < 4; ++k)
        put32(head, 0); // created, modified
    put16(head, result.xMin);
    put16(head, result.yMin);
    put16(head, result.xMax);
    put16(head, result.yMax);
    put16(head, 0);  // mac style
    put16(head, 8);  // lowest readable size
    put16(head, 2);  // font direction hint
    put16(head, 1);  // long loca offsets
    put16(head, 0);  // glyph data format

    QByteArray hhea;
    put32(hhea, 0x00010000);
    put16(hhea, result.ascent);
    put16(hhea, result.descent);
    put16(hhea, 0); // line gap
    put16(hhea, maxAdvance);
    put16(hhea, minLsb);
    put16(hhea, minRsb);
    put16(hhea, maxExtent);
    put16(hhea, 1); // caret slope rise
    put16(hhea, 0); // caret slope run
    put16(hhea, 0); // caret offset
    for (int k = 0; k < 4; ++k)
        put16(hhea, 0);
    put16(hhea, 0); // metric data format
    put16(hhea, int(glyphs.size()));

    QByteArray maxp;
    put32(maxp, 0x00010000);
    put16(maxp, int(glyphs.size()));
    put16(maxp, maxPoints);
    put16(maxp, maxContours);
    put16(maxp, 0); // composite points
    put16(maxp, 0); // composite contours
    put16(maxp, 2); // zones
    for (int k = 0; k < 8; ++k)
        put16(maxp, 0); // twilight points .. component depth: nothing is hinted or composite

    QByteArray post;
    put32(post, 0x00030000); // no glyph names
    put32(post, 0);          // italic angle
    put16(post, 0);          // underline position
    put16(post, 0);          // underline thickness
    put32(post, 0);          // proportional
    for (int k = 0; k < 4; ++k)
        put32(post, 0);

    struct Table
    {
        const char *tag;
        QByteArray data;
    };
    // Sorted by tag, as the table directory must be.
    std::array<Table, 7> tables{{{"glyf", glyf},
                                 {"head", head},
                                 {"hhea", hhea},
                                 {"hmtx", hmtx},
                                 {"loca", loca},
                                 {"maxp", maxp},
                                 {"post", post}}};
    const int count = int(tables.size());
    int power = 1, selector = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    QByteArray out;
    put32(out, 0x00010000);
    put16(out, count);
    put16(out, power * 16);
    put16(out, selector);
    put16(out, count * 16 - power * 16);
    quint32 offset = quint32(12 + 16 * count);
    qsizetype headOffset = 0;
    for (const Table &t : tables) {
        out.append(t.tag, 4);
        put32(out, checksum(t.data));
        put32(out, offset);
        put32(out, quint32(t.data.size()));
        if (qstrcmp(t.tag, "head") == 0)
            headOffset = offset;
        offset += quint32((t.data.size() + 3) & ~3);
    }
    for (const Table &t : tables) {
        out += t.data;
        while (out.size() % 4)
            out.append('\0');
    }
    const quint32 adjustment = 0xB1B0AFBAu - checksum(out);
    qToBigEndian(adjustment, out.data() + headOffset + 8);
    result.program = out;
    return result;
}

} // namespace qv::report
