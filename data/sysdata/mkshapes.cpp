// Builds the shipped shape library: every shape's parameters with their defaults, its result
// formulas and its picture, a line drawing with the parameter names at the dimensions they
// mean, drawn here and stored as the bytes of a .bmp file. Writes the rows as SQL
// for the system database into the file named on the command line.
//
// Formulas follow the evaluator's rules: parameter names are capital Latin letters and digits
// (no lower-case "e", no function or word-operator names, none equal to another but for
// case), "^" is never used (sqr() or products instead), no text contains "/0", and every
// function has brackets.

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int Width = 300;
constexpr int Height = 192;

const QColor Ink(0, 0, 0);
const QColor Dim(20, 60, 190);
const QColor Face(225, 225, 225);
const QColor Top(245, 245, 245);
const QColor Side(195, 195, 195);
const QColor Soil(222, 200, 160);
const QColor Hole(255, 255, 255);

// One picture. Drawn without antialiasing: the few flat colours keep the stored bitmap small,
// and the dialogs scale it down smoothly, which smooths the edges.
class Pic
{
public:
    explicit Pic(const QString &title) : image(Width, Height, QImage::Format_RGB32)
    {
        image.fill(Qt::white);
        p.begin(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        QFont f(u"Noto Sans CJK SC"_s);
        f.setPixelSize(19);
        f.setBold(true);
        f.setStyleStrategy(QFont::NoAntialias);
        p.setFont(f);
        p.setPen(Ink);
        p.drawText(QRect(6, 2, Width - 12, 24), Qt::AlignLeft | Qt::AlignVCenter, title);
        QFont l(u"Noto Sans CJK SC"_s);
        l.setPixelSize(18);
        l.setBold(true);
        l.setStyleStrategy(QFont::NoAntialias);
        p.setFont(l);
        pen(Ink);
    }

    // The picture as a run-length encoded 8-bit bitmap: a line drawing is mostly long runs of
    // one colour, and every new project carries the library, so the pictures stay small.
    QByteArray bmp()
    {
        p.end();
        const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither
                                                                                  | Qt::AvoidDither);
        return encodeRle8(indexed);
    }

    static QByteArray encodeRle8(const QImage &indexed)
    {
        QByteArray pixels;
        for (int y = indexed.height() - 1; y >= 0; --y) { // bitmaps run bottom-up
            const uchar *row = indexed.constScanLine(y);
            for (int x = 0; x < indexed.width();) {
                int run = 1;
                while (x + run < indexed.width() && run < 255 && row[x + run] == row[x])
                    ++run;
                pixels.append(char(run)).append(char(row[x]));
                x += run;
            }
            pixels.append('\0').append('\0'); // end of line
        }
        pixels.append('\0').append('\1'); // end of bitmap

        const QList<QRgb> colours = indexed.colorTable();
        const quint32 headers = 14 + 40 + 4 * quint32(colours.size());
        QByteArray out;
        auto u16 = [&out](quint32 v) { out.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
        auto u32 = [&u16](quint32 v) { u16(v & 0xffff); u16(v >> 16); };
        out.append("BM");
        u32(headers + quint32(pixels.size()));
        u32(0);
        u32(headers);
        u32(40);
        u32(quint32(indexed.width()));
        u32(quint32(indexed.height()));
        u16(1);
        u16(8);
        u32(1); // BI_RLE8
        u32(quint32(pixels.size()));
        u32(2835); // 72 dpi
        u32(2835);
        u32(quint32(colours.size()));
        u32(0);
        for (QRgb c : colours) {
            out.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
        }
        out.append(pixels);

        // What is stored must read back as drawn.
        QImage check;
        if (!check.loadFromData(out, "BMP")
            || check.convertToFormat(QImage::Format_RGB32) != indexed.convertToFormat(QImage::Format_RGB32))
            qFatal("mkshapes: the encoded picture does not read back");
        return out;
    }

    void pen(const QColor &c, double width = 2, Qt::PenStyle style = Qt::SolidLine)
    {
        p.setPen(QPen(c, width, style, Qt::SquareCap, Qt::MiterJoin));
    }

    void poly(const QList<QPointF> &points, const QColor &fill)
    {
        pen(Ink);
        p.setBrush(fill);
        p.drawPolygon(QPolygonF(points));
        p.setBrush(Qt::NoBrush);
    }
    void rect(double x, double y, double w, double h, const QColor &fill)
    {
        poly({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, fill);
    }
    void line(QPointF a, QPointF b, Qt::PenStyle style = Qt::SolidLine)
    {
        pen(Ink, 2, style);
        p.drawLine(a, b);
    }
    void thin(QPointF a, QPointF b, Qt::PenStyle style = Qt::DashLine)
    {
        pen(Ink, 1, style);
        p.drawLine(a, b);
    }

    // A label centred on a point.
    void text(QPointF at, const QString &t, const QColor &c = Dim)
    {
        pen(c);
        const QRectF r(at.x() - 100, at.y() - 11, 200, 22);
        p.drawText(r, Qt::AlignCenter, t);
    }

    // A dimension line between a and b with slash ticks at both ends, its label beside the
    // middle at `offset` from it.
    void dim(QPointF a, QPointF b, const QString &label, QPointF offset)
    {
        pen(Dim, 1.5);
        p.drawLine(a, b);
        for (QPointF e : {a, b})
            p.drawLine(e + QPointF(-4, 4), e + QPointF(4, -4));
        text((a + b) / 2 + offset, label);
    }
    void dimH(double x1, double x2, double y, const QString &label, bool above = false)
    {
        dim({x1, y}, {x2, y}, label, {0, above ? -11.0 : 11.0});
    }
    void dimV(double x, double y1, double y2, const QString &label, bool left = false)
    {
        dim({x, y1}, {x, y2}, label, {left ? -16.0 : 16.0, 0});
    }

    // Oblique view: depth runs up and to the right.
    static QPointF depth(double d) { return {d * 0.55, -d * 0.4}; }

    struct Box
    {
        QPointF f0, f1, f2, f3; // front face: bottom left, bottom right, top right, top left
        QPointF b1, b2, b3;     // back corners seen: bottom right, top right, top left
    };
    // A box standing on its front bottom left corner o: width w, height h, depth d.
    Box box(QPointF o, double w, double h, double d)
    {
        Box b;
        b.f0 = o;
        b.f1 = o + QPointF(w, 0);
        b.f2 = o + QPointF(w, -h);
        b.f3 = o + QPointF(0, -h);
        b.b1 = b.f1 + depth(d);
        b.b2 = b.f2 + depth(d);
        b.b3 = b.f3 + depth(d);
        poly({b.f0, b.f1, b.f2, b.f3}, Face);
        poly({b.f1, b.b1, b.b2, b.f2}, Side);
        poly({b.f3, b.f2, b.b2, b.b3}, Top);
        return b;
    }
    // The usual three labels of a box: width under the front, depth along the right bottom
    // edge, height at the left.
    void boxDims(const Box &b, const QString &w, const QString &d, const QString &h)
    {
        if (!w.isEmpty())
            dim(b.f0 + QPointF(0, 8), b.f1 + QPointF(0, 8), w, {0, 11});
        if (!d.isEmpty())
            dim(b.f1 + QPointF(8, 4), b.b1 + QPointF(8, 4), d, {18, 4});
        if (!h.isEmpty())
            dim(b.f0 + QPointF(-8, 0), b.f3 + QPointF(-8, 0), h, {-16, 0});
    }

    // A frustum of a pyramid: bottom w1 x d1 at o (front left corner), top w2 x d2 centred,
    // height h. Returns the front-left corners of bottom and top.
    void frustum(QPointF o, double w1, double d1, double w2, double d2, double h)
    {
        const QPointF b0 = o, b1 = o + QPointF(w1, 0), b2 = b1 + depth(d1);
        const QPointF t0 = o + QPointF((w1 - w2) / 2, -h) + depth((d1 - d2) / 2);
        const QPointF t1 = t0 + QPointF(w2, 0), t2 = t1 + depth(d2), t3 = t0 + depth(d2);
        poly({b0, b1, t1, t0}, Face);
        poly({b1, b2, t2, t1}, Side);
        poly({t0, t1, t2, t3}, Top);
    }

    // An upright cylinder (or frustum of a cone) in a simple view: bottom ellipse radius r1
    // centred at c, top ellipse radius r2 at height h; ellipses flattened to a quarter.
    void cone(QPointF c, double r1, double r2, double h)
    {
        const double k = 0.28;
        QPainterPath body;
        body.moveTo(c.x() - r1, c.y());
        body.lineTo(c.x() - r2, c.y() - h);
        body.lineTo(c.x() + r2, c.y() - h);
        body.lineTo(c.x() + r1, c.y());
        body.arcTo(QRectF(c.x() - r1, c.y() - r1 * k, 2 * r1, 2 * r1 * k), 0, -180);
        pen(Ink);
        p.setBrush(Face);
        p.drawPath(body);
        p.setBrush(Top);
        p.drawEllipse(QRectF(c.x() - r2, c.y() - h - r2 * k, 2 * r2, 2 * r2 * k));
        p.setBrush(Qt::NoBrush);
        pen(Ink, 1, Qt::DashLine);
        p.drawArc(QRectF(c.x() - r1, c.y() - r1 * k, 2 * r1, 2 * r1 * k), 0, 180 * 16);
    }

    QImage image;
    QPainter p;
};

struct Shape
{
    QString name;
    QList<QPair<QString, double>> params;
    QList<QPair<QString, QString>> formulas;
    std::function<void(Pic &)> draw;
};

// A slope of an excavation: 1:K written on the slope.
void slopeMark(Pic &g, QPointF at)
{
    g.text(at, u"1:K"_s);
}

// An excavation in section, its sides sloped 1:K, between the top edges x0 and x1: soil
// reaching `margin` beyond them, the bed (`bed` in from the foot of each slope) with its
// width named `width`, the working space C, the depth H, and a note above.
void pitSection(Pic &g, double x0, double x1, double margin, double bed, const QString &width,
                const QString &note)
{
    const double y0 = 60, y1 = 160, s = 40;
    g.poly({{x0 - margin, y0}, {x0, y0}, {x0 + s, y1}, {x1 - s, y1}, {x1, y0},
            {x1 + margin, y0}, {x1 + margin, y1 + 20}, {x0 - margin, y1 + 20}},
           Soil);
    g.rect(x0 + s + bed, y1 - 20, x1 - x0 - 2 * s - 2 * bed, 20, Face);
    g.dimH(x0 + s + bed, x1 - s - bed, y1 - 30, width, true);
    g.dimH(x1 - s - bed, x1 - s, y1 + 10, u"C"_s);
    g.dimV(x1 + 14, y0, y1, u"H"_s, true);
    slopeMark(g, {x0 + 2, (y0 + y1) / 2});
    g.text({150, 40}, note, Ink);
}

QList<Shape> library()
{
    QList<Shape> s;

    s.append({u"矩形独立基础"_s,
              {{u"A"_s, 2.0}, {u"B"_s, 1.8}, {u"H"_s, 0.5}},
              {{u"体积"_s, u"A*B*H"_s},
               {u"模板面积"_s, u"2*(A+B)*H"_s},
               {u"底面积"_s, u"A*B"_s}},
              [](Pic &g) {
                  auto b = g.box({70, 158}, 140, 50, 90);
                  g.boxDims(b, u"A"_s, u"B"_s, u"H"_s);
              }});

    s.append({u"二阶独立基础"_s,
              {{u"A1"_s, 2.4}, {u"B1"_s, 2.2}, {u"H1"_s, 0.3},
               {u"A2"_s, 1.4}, {u"B2"_s, 1.2}, {u"H2"_s, 0.3}},
              {{u"体积"_s, u"A1*B1*H1+A2*B2*H2"_s},
               {u"模板面积"_s, u"2*(A1+B1)*H1+2*(A2+B2)*H2"_s},
               {u"底面积"_s, u"A1*B1"_s}},
              [](Pic &g) {
                  auto b = g.box({60, 160}, 150, 34, 100);
                  g.boxDims(b, u"A1"_s, u"B1"_s, u"H1"_s);
                  auto t = g.box(b.f3 + QPointF(45, 0) + Pic::depth(30), 60, 34, 40);
                  g.boxDims(t, QString(), u"B2"_s, u"H2"_s);
                  g.text((t.f0 + t.f2) / 2, u"A2"_s);
              }});

    s.append({u"三阶独立基础"_s,
              {{u"A1"_s, 3.0}, {u"B1"_s, 2.8}, {u"H1"_s, 0.3},
               {u"A2"_s, 2.0}, {u"B2"_s, 1.8}, {u"H2"_s, 0.3},
               {u"A3"_s, 1.0}, {u"B3"_s, 0.8}, {u"H3"_s, 0.3}},
              {{u"体积"_s, u"A1*B1*H1+A2*B2*H2+A3*B3*H3"_s},
               {u"模板面积"_s, u"2*(A1+B1)*H1+2*(A2+B2)*H2+2*(A3+B3)*H3"_s},
               {u"底面积"_s, u"A1*B1"_s}},
              [](Pic &g) {
                  auto b = g.box({50, 166}, 160, 28, 100);
                  g.boxDims(b, u"A1"_s, u"B1"_s, u"H1"_s);
                  auto m = g.box(b.f3 + QPointF(30, 0) + Pic::depth(22), 100, 28, 56);
                  g.boxDims(m, QString(), u"B2"_s, u"H2"_s);
                  auto t = g.box(m.f3 + QPointF(28, 0) + Pic::depth(14), 44, 28, 28);
                  g.boxDims(t, QString(), u"B3"_s, u"H3"_s);
                  g.text((t.f0 + t.f2) / 2, u"A3"_s);
                  g.text((m.f0 + m.f2) / 2 + QPointF(-24, 0), u"A2"_s);
              }});

    s.append({u"坡形独立基础"_s,
              {{u"A"_s, 2.4}, {u"B"_s, 2.2}, {u"H"_s, 0.3},
               {u"A1"_s, 0.6}, {u"B1"_s, 0.5}, {u"H1"_s, 0.3}},
              {{u"体积"_s, u"A*B*H+H1/6*(A*B+(A+A1)*(B+B1)+A1*B1)"_s},
               {u"模板面积"_s, u"2*(A+B)*H"_s},
               {u"底面积"_s, u"A*B"_s}},
              [](Pic &g) {
                  auto b = g.box({60, 162}, 150, 30, 100);
                  g.boxDims(b, u"A"_s, u"B"_s, u"H"_s);
                  g.frustum(b.f3, 150, 100, 40, 34, 44);
                  const QPointF t0 = b.f3 + QPointF(55, -44) + Pic::depth(33);
                  g.dim(t0 + QPointF(0, -8), t0 + QPointF(40, -8), u"A1"_s, {-30, -4});
                  g.text(t0 + QPointF(78, -22), u"B1"_s);
                  g.dim(b.f3 + QPointF(-8, 0), b.f3 + QPointF(-8, -44), u"H1"_s, {-18, 0});
              }});

    s.append({u"四棱台"_s,
              {{u"A"_s, 2.0}, {u"B"_s, 1.6}, {u"A1"_s, 1.0}, {u"B1"_s, 0.8}, {u"H"_s, 1.0}},
              {{u"体积"_s, u"H/6*(A*B+(A+A1)*(B+B1)+A1*B1)"_s},
               {u"底面积"_s, u"A*B"_s},
               {u"顶面积"_s, u"A1*B1"_s}},
              [](Pic &g) {
                  const QPointF o(70, 160);
                  g.frustum(o, 140, 90, 70, 44, 95);
                  g.dim(o + QPointF(0, 8), o + QPointF(140, 8), u"A"_s, {0, 11});
                  g.dim(o + QPointF(148, 4), o + QPointF(148, 4) + Pic::depth(90), u"B"_s, {18, 4});
                  const QPointF t0 = o + QPointF(35, -95) + Pic::depth(23);
                  g.dim(t0 + QPointF(0, -8), t0 + QPointF(70, -8), u"A1"_s, {-52, -2});
                  g.text(t0 + QPointF(70, 0) + Pic::depth(44) + QPointF(20, 0), u"B1"_s);
                  g.dim(o + QPointF(-10, 0), o + QPointF(-10, -95), u"H"_s, {-14, 0});
              }});

    s.append({u"杯形基础"_s,
              {{u"A"_s, 2.6}, {u"B"_s, 2.4}, {u"H1"_s, 0.3}, {u"H2"_s, 0.3},
               {u"A1"_s, 1.2}, {u"B1"_s, 1.0}, {u"H3"_s, 0.6},
               {u"C"_s, 0.65}, {u"D"_s, 0.55}, {u"C1"_s, 0.6}, {u"D1"_s, 0.5}, {u"HB"_s, 0.8}},
              {{u"体积"_s, u"A*B*H1+H2/6*(A*B+(A+A1)*(B+B1)+A1*B1)+A1*B1*H3"
                          u"-HB/6*(C*D+(C+C1)*(D+D1)+C1*D1)"_s},
               {u"外侧模板面积"_s, u"2*(A+B)*H1+2*(A1+B1)*H3"_s},
               {u"杯口内侧面积"_s, u"(C+C1)*sqrt(sqr(HB)+sqr((D-D1)/2))"
                                 u"+(D+D1)*sqrt(sqr(HB)+sqr((C-C1)/2))"_s},
               {u"底面积"_s, u"A*B"_s}},
              [](Pic &g) {
                  // Section through the cup.
                  const double x0 = 40, x1 = 220, y0 = 164;
                  const double cx = (x0 + x1) / 2;
                  g.poly({{x0, y0}, {x1, y0}, {x1, y0 - 28}, {cx + 42, y0 - 56}, {cx + 42, y0 - 120},
                          {cx + 22, y0 - 120}, {cx + 20, y0 - 44}, {cx - 20, y0 - 44},
                          {cx - 22, y0 - 120}, {cx - 42, y0 - 120}, {cx - 42, y0 - 56},
                          {x0, y0 - 28}},
                         Face);
                  g.dimH(x0, x1, y0 + 8, u"A"_s);
                  g.dimV(x1 + 8, y0, y0 - 28, u"H1"_s, false);
                  g.dimV(x1 + 8, y0 - 28, y0 - 56, u"H2"_s, false);
                  g.dimV(cx + 52, y0 - 56, y0 - 120, u"H3"_s, false);
                  g.dimH(cx - 42, cx + 42, y0 - 128, u"A1"_s, true);
                  g.dimV(cx - 52, y0 - 44, y0 - 120, u"HB"_s, true);
                  g.text({cx, y0 - 102}, u"C"_s);
                  g.text({cx, y0 - 60}, u"C1"_s);
                  g.text({262, 44}, u"B,B1"_s, Ink);
                  g.text({262, 66}, u"D,D1"_s, Ink);
              }});

    s.append({u"条形基础"_s,
              {{u"B"_s, 1.2}, {u"H"_s, 0.3}, {u"B1"_s, 0.5}, {u"H1"_s, 0.3}, {u"L"_s, 10.0}},
              {{u"体积"_s, u"(B*H+(B+B1)/2*H1)*L"_s},
               {u"模板面积"_s, u"2*H*L"_s},
               {u"底面积"_s, u"B*L"_s}},
              [](Pic &g) {
                  const double x0 = 60, x1 = 200, y0 = 160;
                  const double cx = (x0 + x1) / 2;
                  const QList<QPointF> sec{{x0, y0}, {x1, y0}, {x1, y0 - 36}, {cx + 26, y0 - 80},
                                           {cx - 26, y0 - 80}, {x0, y0 - 36}};
                  QList<QPointF> back;
                  for (QPointF q : sec)
                      back.append(q + Pic::depth(60));
                  g.poly({sec[1], back[1], back[2], sec[2]}, Side);
                  g.poly({sec[2], back[2], back[3], sec[3]}, Top);
                  g.poly({sec[3], back[3], back[4], sec[4]}, Top);
                  g.poly(sec, Face);
                  g.dimH(x0, x1, y0 + 8, u"B"_s);
                  g.dim({cx - 26, y0 - 88}, {cx + 26, y0 - 88}, u"B1"_s, {-46, 0});
                  g.dimV(x0 - 8, y0, y0 - 36, u"H"_s, true);
                  g.dimV(x0 - 8, y0 - 36, y0 - 80, u"H1"_s, true);
                  g.dim(sec[1] + QPointF(8, 4), sec[1] + QPointF(8, 4) + Pic::depth(60), u"L"_s, {16, 6});
              }});

    s.append({u"矩形柱"_s,
              {{u"A"_s, 0.5}, {u"B"_s, 0.5}, {u"H"_s, 3.3}},
              {{u"体积"_s, u"A*B*H"_s},
               {u"模板面积"_s, u"2*(A+B)*H"_s}},
              [](Pic &g) {
                  auto b = g.box({120, 158}, 50, 120, 40);
                  g.boxDims(b, u"A"_s, u"B"_s, u"H"_s);
              }});

    s.append({u"圆柱"_s,
              {{u"D"_s, 0.6}, {u"H"_s, 3.3}},
              {{u"体积"_s, u"ymj(D/2)*H"_s},
               {u"模板面积"_s, u"yzc(D/2)*H"_s}},
              [](Pic &g) {
                  const QPointF c(150, 170);
                  g.cone(c, 32, 32, 132);
                  g.dimH(c.x() - 32, c.x() + 32, c.y() - 132 - 18, u"D"_s, true);
                  g.dimV(c.x() + 44, c.y(), c.y() - 132, u"H"_s);
              }});

    s.append({u"构造柱"_s,
              {{u"B"_s, 0.24}, {u"D"_s, 0.24}, {u"C"_s, 0.06}, {u"N"_s, 2}, {u"H"_s, 2.8}},
              {{u"体积"_s, u"(B*D+C/2*D*N)*H"_s},
               {u"柱身体积"_s, u"B*D*H"_s},
               {u"马牙槎体积"_s, u"C/2*D*N*H"_s}},
              [](Pic &g) {
                  // Plan: the column in a wall, teeth on both wall sides (N = 2).
                  const double y0 = 84, y1 = 140, cx = 150, w = 56, c = 18;
                  g.rect(20, y0, 260, y1 - y0, Top);
                  g.poly({{cx - w / 2 - c, y0}, {cx + w / 2 + c, y0}, {cx + w / 2 + c, y0 + 14},
                          {cx + w / 2, y0 + 14}, {cx + w / 2, y1 - 14}, {cx + w / 2 + c, y1 - 14},
                          {cx + w / 2 + c, y1}, {cx - w / 2 - c, y1}, {cx - w / 2 - c, y1 - 14},
                          {cx - w / 2, y1 - 14}, {cx - w / 2, y0 + 14}, {cx - w / 2 - c, y0 + 14}},
                         Side);
                  g.thin({cx - w / 2, y0}, {cx - w / 2, y1});
                  g.thin({cx + w / 2, y0}, {cx + w / 2, y1});
                  g.dimH(cx - w / 2, cx + w / 2, y1 + 10, u"B"_s);
                  g.dimH(cx + w / 2, cx + w / 2 + c, y0 - 10, u"C"_s, true);
                  g.dimV(cx + w / 2 + c + 40, y0, y1, u"D"_s);
                  g.text({70, 60}, u"N:槎面数"_s, Ink);
                  g.text({236, 60}, u"H:柱高"_s, Ink);
              }});

    s.append({u"矩形梁"_s,
              {{u"B"_s, 0.25}, {u"H"_s, 0.5}, {u"T"_s, 0.12}, {u"L"_s, 6.0}},
              {{u"体积"_s, u"B*H*L"_s},
               {u"模板面积"_s, u"(B+2*(H-T))*L"_s}},
              [](Pic &g) {
                  // Section with the slab on top; the volume counts the beam to the slab top.
                  const double cx = 130, top = 46, bw = 50, bh = 110, t = 26;
                  g.rect(30, top, 200, t, Top);
                  g.rect(cx - bw / 2, top + t, bw, bh - t, Face);
                  g.thin({cx - bw / 2, top}, {cx - bw / 2, top + t});
                  g.thin({cx + bw / 2, top}, {cx + bw / 2, top + t});
                  g.dimH(cx - bw / 2, cx + bw / 2, top + bh + 10, u"B"_s);
                  g.dimV(cx + bw / 2 + 14, top, top + bh, u"H"_s);
                  g.dimV(24, top, top + t, u"T"_s, true);
                  g.text({250, 140}, u"L:梁长"_s, Ink);
              }});

    s.append({u"圈梁"_s,
              {{u"B"_s, 0.24}, {u"H"_s, 0.24}, {u"L"_s, 40.0}},
              {{u"体积"_s, u"B*H*L"_s},
               {u"模板面积"_s, u"2*H*L"_s}},
              [](Pic &g) {
                  const double cx = 130, bw = 60;
                  g.rect(cx - bw / 2, 100, bw, 84, Top);
                  g.rect(cx - bw / 2, 48, bw, 52, Face);
                  g.dimH(cx - bw / 2, cx + bw / 2, 40, u"B"_s, true);
                  g.dimV(cx + bw / 2 + 12, 48, 100, u"H"_s);
                  g.text({cx, 142}, u"墙"_s, Ink);
                  g.text({240, 100}, u"L:长度"_s, Ink);
              }});

    s.append({u"平板"_s,
              {{u"A"_s, 6.0}, {u"B"_s, 4.5}, {u"H"_s, 0.12}},
              {{u"体积"_s, u"A*B*H"_s},
               {u"底模面积"_s, u"A*B"_s},
               {u"侧模面积"_s, u"2*(A+B)*H"_s}},
              [](Pic &g) {
                  auto b = g.box({50, 150}, 170, 18, 120);
                  g.boxDims(b, u"A"_s, u"B"_s, u"H"_s);
              }});

    s.append({u"圆台"_s,
              {{u"D"_s, 1.2}, {u"D1"_s, 0.8}, {u"H"_s, 1.0}},
              {{u"体积"_s, u"pi*H/12*(D*D+D*D1+D1*D1)"_s},
               {u"侧面积"_s, u"pi*(D+D1)/2*sqrt(sqr(H)+sqr((D-D1)/2))"_s},
               {u"底面积"_s, u"pi*D*D/4"_s}},
              [](Pic &g) {
                  const QPointF c(140, 150);
                  g.cone(c, 70, 44, 96);
                  g.dimH(c.x() - 44, c.x() + 44, c.y() - 96 - 20, u"D1"_s, true);
                  g.dimH(c.x() - 70, c.x() + 70, c.y() + 24, u"D"_s, false);
                  g.dimV(c.x() + 84, c.y(), c.y() - 96, u"H"_s);
              }});

    s.append({u"球缺"_s,
              {{u"R"_s, 1.0}, {u"H"_s, 0.4}},
              {{u"体积"_s, u"pi*H*H*(R-H/3)"_s},
               {u"底面积"_s, u"pi*H*(2*R-H)"_s},
               {u"球冠面积"_s, u"2*pi*R*H"_s}},
              [](Pic &g) {
                  // Elevation: the cap of height H cut from a sphere of radius R.
                  const QPointF o(136, 230); // sphere centre, below the picture
                  const double r = 150, h = 60;
                  const double half = std::sqrt(h * (2 * r - h));
                  const double base = o.y() - r + h;
                  QPainterPath cap;
                  const double a = std::acos((r - h) / r) * 180 / M_PI;
                  cap.moveTo(o.x() - half, base);
                  cap.arcTo(QRectF(o.x() - r, o.y() - r, 2 * r, 2 * r), 90 + a, -2 * a);
                  cap.closeSubpath();
                  g.pen(Ink);
                  g.p.setBrush(Face);
                  g.p.drawPath(cap);
                  g.p.setBrush(Qt::NoBrush);
                  g.thin(o, {o.x() - half, base});
                  g.text({o.x() - half / 2 - 16, base + 22}, u"R"_s);
                  g.dimV(o.x() + half + 12, base, base - h, u"H"_s, true);
              }});

    s.append({u"矩形基坑土方"_s,
              {{u"A"_s, 2.4}, {u"B"_s, 2.2}, {u"C"_s, 0.3}, {u"H"_s, 1.8}, {u"K"_s, 0.33}},
              {{u"土方量"_s, u"(A+2*C+K*H)*(B+2*C+K*H)*H+K*K*H*H*H/3"_s},
               {u"坑底面积"_s, u"(A+2*C)*(B+2*C)"_s},
               {u"坑口面积"_s, u"(A+2*C+2*K*H)*(B+2*C+2*K*H)"_s}},
              [](Pic &g) { pitSection(g, 40, 260, 30, 26, u"A"_s, u"B:另一向边长"_s); }});

    s.append({u"圆形基坑土方"_s,
              {{u"D"_s, 2.0}, {u"C"_s, 0.3}, {u"H"_s, 1.5}, {u"K"_s, 0.33}},
              {{u"土方量"_s, u"pi*H/3*(sqr(D/2+C)+(D/2+C)*(D/2+C+K*H)+sqr(D/2+C+K*H))"_s},
               {u"坑底面积"_s, u"pi*sqr(D/2+C)"_s},
               {u"坑口面积"_s, u"pi*sqr(D/2+C+K*H)"_s}},
              [](Pic &g) { pitSection(g, 40, 260, 30, 26, u"D"_s, u"D:垫层直径"_s); }});

    s.append({u"基槽土方"_s,
              {{u"B"_s, 0.8}, {u"C"_s, 0.3}, {u"H"_s, 1.5}, {u"K"_s, 0.33}, {u"L"_s, 20.0}},
              {{u"土方量"_s, u"(B+2*C+K*H)*H*L"_s},
               {u"槽底面积"_s, u"(B+2*C)*L"_s}},
              [](Pic &g) { pitSection(g, 50, 250, 40, 30, u"B"_s, u"L:槽长"_s); }});

    s.append({u"台阶"_s,
              {{u"N"_s, 3}, {u"B"_s, 0.3}, {u"H"_s, 0.15}, {u"L"_s, 3.0}},
              {{u"水平投影面积"_s, u"N*B*L"_s},
               {u"体积"_s, u"B*H*L*N*(N+1)/2"_s}},
              [](Pic &g) {
                  // Side view: N steps of tread B and riser H.
                  const double x0 = 50, y0 = 170, b = 52, h = 38;
                  QList<QPointF> pts{{x0, y0}};
                  for (int i = 0; i < 3; ++i) {
                      pts.append({x0 + i * b, y0 - (i + 1) * h});
                      pts.append({x0 + (i + 1) * b, y0 - (i + 1) * h});
                  }
                  pts.append({x0 + 3 * b, y0});
                  g.poly(pts, Face);
                  g.dimH(x0, x0 + b, y0 - h - 10, u"B"_s, true);
                  g.dimV(x0 - 10, y0, y0 - h, u"H"_s, true);
                  g.text({x0 + 3 * b + 56, y0 - 60}, u"N:步数"_s, Ink);
                  g.text({x0 + 3 * b + 56, y0 - 30}, u"L:长度"_s, Ink);
              }});

    s.append({u"散水"_s,
              {{u"A"_s, 18.6}, {u"B"_s, 12.0}, {u"W"_s, 0.8}, {u"T"_s, 0.06}},
              {{u"面积"_s, u"2*(A+B)*W+4*W*W"_s},
               {u"体积"_s, u"(2*(A+B)*W+4*W*W)*T"_s}},
              [](Pic &g) {
                  // Plan: the apron of width W round the outer wall line A x B.
                  const double x0 = 60, y0 = 44, w = 170, h = 116, a = 20;
                  g.rect(x0 - a, y0 - a, w + 2 * a, h + 2 * a, Side);
                  g.rect(x0, y0, w, h, Top);
                  g.dimH(x0, x0 + w, y0 + h / 2 + 10, u"A"_s);
                  g.dimV(x0 + 24, y0, y0 + h, u"B"_s);
                  g.dim({x0 + w, y0 + 80}, {x0 + w + a, y0 + 80}, u"W"_s, {30, 0});
                  g.text({x0 + w / 2 + 30, y0 + 28}, u"T:厚度"_s, Ink);
              }});

    s.append({u"垫层"_s,
              {{u"A"_s, 2.6}, {u"B"_s, 2.4}, {u"H"_s, 0.1}},
              {{u"体积"_s, u"A*B*H"_s},
               {u"模板面积"_s, u"2*(A+B)*H"_s}},
              [](Pic &g) {
                  auto b = g.box({60, 150}, 150, 16, 110);
                  g.boxDims(b, u"A"_s, u"B"_s, u"H"_s);
              }});

    s.append({u"混凝土墙"_s,
              {{u"L"_s, 6.0}, {u"H"_s, 3.0}, {u"D"_s, 0.2}, {u"S"_s, 2.4}},
              {{u"体积"_s, u"(L*H-S)*D"_s},
               {u"模板面积"_s, u"2*(L*H-S)"_s}},
              [](Pic &g) {
                  auto b = g.box({50, 160}, 180, 120, 16);
                  g.boxDims(b, u"L"_s, u"D"_s, u"H"_s);
                  g.rect(110, 90, 50, 60, Qt::white);
                  g.text({135, 120}, u"S"_s);
                  g.text({236, 60}, u"S:洞口面积"_s, Ink);
              }});

    s.append({u"灌注桩"_s,
              {{u"D"_s, 0.8}, {u"L"_s, 20.0}, {u"C"_s, 0.5}},
              {{u"体积"_s, u"ymj(D/2)*(L+C)"_s},
               {u"桩身体积"_s, u"ymj(D/2)*L"_s}},
              [](Pic &g) {
                  const double cx = 130, w = 36, top = 44, cut = 70, bottom = 178;
                  g.rect(cx - w / 2, top, w, bottom - top, Face);
                  g.thin({cx - w / 2 - 14, cut}, {cx + w / 2 + 14, cut});
                  g.dimH(cx - w / 2, cx + w / 2, top - 8, u"D"_s, true);
                  g.dimV(cx + w / 2 + 12, top, cut, u"C"_s);
                  g.dimV(cx + w / 2 + 12, cut, bottom, u"L"_s);
                  g.text({240, 70}, u"C:超灌长度"_s, Ink);
                  g.text({240, 120}, u"L:有效桩长"_s, Ink);
              }});

    return s;
}

QString sqlText(const QString &text)
{
    QString t = text;
    t.replace(u'\'', u"''"_s);
    return u'\'' + t + u'\'';
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkshapes OUTPUT.sql\n");
        return 1;
    }
    QString sql;
    QTextStream out(&sql);
    const QList<Shape> shapes = library();
    int id = 0;
    for (const Shape &shape : shapes) {
        ++id;
        Pic pic(shape.name);
        shape.draw(pic);
        const QByteArray bytes = pic.bmp();
        out << "INSERT INTO CSPoly (PolyID, PolyName, PolyImage, PolyType) VALUES (" << id << ", "
            << sqlText(shape.name) << ", X'" << QString::fromLatin1(bytes.toHex()) << "', 0);\n";
        for (const auto &param : shape.params)
            out << "INSERT INTO CSPolyParam (PolyID, ParamID, ParamName, DefVal, InputMode, OrderNum)"
                   " VALUES ("
                << id << ", 0, " << sqlText(param.first) << ", "
                << QString::number(param.second, 'g', 17) << ", 0, 0);\n";
        for (const auto &formula : shape.formulas)
            out << "INSERT INTO CSPolyRetVal (PolyID, RetValID, RetValName, RetValFunc, CalcResult)"
                   " VALUES ("
                << id << ", 0, " << sqlText(formula.first) << ", " << sqlText(formula.second)
                << ", 0);\n";
    }
    out.flush();
    QSaveFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(sql.toUtf8()) < 0 || !file.commit()) {
        std::fprintf(stderr, "mkshapes: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
