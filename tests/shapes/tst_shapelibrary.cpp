// The shape library shipped in SysData.qvg: every formula, evaluated at the shape's defaults,
// agrees with the same quantity worked out here from the geometry; names and formulas keep
// clear of the evaluator's pitfalls; every picture is a bitmap that decodes.

#include "connection.h"
#include "createadolink.h"
#include "evaluator.h"
#include "scriptedplatform.h"

#include <QImage>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;
using namespace qv;

namespace {

using Values = QHash<QString, double>;
using Quantity = std::function<double(const Values &)>;

constexpr double Pi = 3.14159265358979323846;

// Simpson's rule: exact for the polynomial cross-sections of prisms, frustums and caps.
double integrate(const std::function<double(double)> &f, double a, double b)
{
    const int n = 64;
    const double h = (b - a) / n;
    double sum = f(a) + f(b);
    for (int i = 1; i < n; ++i)
        sum += f(a + i * h) * (i % 2 ? 4 : 2);
    return sum * h / 3;
}

struct Vec
{
    double x, y, z;
    Vec operator-(const Vec &o) const { return {x - o.x, y - o.y, z - o.z}; }
};

// Area of a planar quadrilateral given by its corners in order: half the cross product of
// its diagonals.
double quadArea(const Vec &a, const Vec &b, const Vec &c, const Vec &d)
{
    const Vec p = c - a, q = d - b;
    const Vec n{p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
    return 0.5 * std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
}

// Volume of a solid whose rectangular cross-section goes linearly from w1 x d1 to w2 x d2.
double loft(double w1, double d1, double w2, double d2, double h)
{
    return integrate([&](double z) {
        const double t = z / h;
        return (w1 + (w2 - w1) * t) * (d1 + (d2 - d1) * t);
    }, 0, h);
}

// Volume of a solid of revolution whose radius goes linearly from r1 to r2.
double loftRound(double r1, double r2, double h)
{
    return integrate([&](double z) {
        const double r = r1 + (r2 - r1) * z / h;
        return Pi * r * r;
    }, 0, h);
}

// The quantities each shipped shape must give, by shape and formula name.
QHash<QString, QHash<QString, Quantity>> expected()
{
    QHash<QString, QHash<QString, Quantity>> e;
    auto box = [](double a, double b, double h) { return a * b * h; };
    auto girth = [](double a, double b, double h) { return 2 * (a + b) * h; };

    e[u"矩形独立基础"_s] = {
        {u"体积"_s, [=](const Values &v) { return box(v[u"A"_s], v[u"B"_s], v[u"H"_s]); }},
        {u"模板面积"_s, [=](const Values &v) { return girth(v[u"A"_s], v[u"B"_s], v[u"H"_s]); }},
        {u"底面积"_s, [](const Values &v) { return v[u"A"_s] * v[u"B"_s]; }}};
    auto steps = [=](const Values &v, int n, bool volume) {
        double sum = 0;
        for (int i = 1; i <= n; ++i) {
            const QString k = QString::number(i);
            const double a = v[u"A"_s + k], b = v[u"B"_s + k], h = v[u"H"_s + k];
            sum += volume ? box(a, b, h) : girth(a, b, h);
        }
        return sum;
    };
    for (int n : {2, 3}) {
        e[n == 2 ? u"二阶独立基础"_s : u"三阶独立基础"_s] = {
            {u"体积"_s, [=](const Values &v) { return steps(v, n, true); }},
            {u"模板面积"_s, [=](const Values &v) { return steps(v, n, false); }},
            {u"底面积"_s, [](const Values &v) { return v[u"A1"_s] * v[u"B1"_s]; }}};
    }
    e[u"坡形独立基础"_s] = {
        {u"体积"_s, [=](const Values &v) {
             return box(v[u"A"_s], v[u"B"_s], v[u"H"_s])
                    + loft(v[u"A"_s], v[u"B"_s], v[u"A1"_s], v[u"B1"_s], v[u"H1"_s]);
         }},
        {u"模板面积"_s, [=](const Values &v) { return girth(v[u"A"_s], v[u"B"_s], v[u"H"_s]); }},
        {u"底面积"_s, [](const Values &v) { return v[u"A"_s] * v[u"B"_s]; }}};
    e[u"四棱台"_s] = {
        {u"体积"_s, [=](const Values &v) {
             return loft(v[u"A"_s], v[u"B"_s], v[u"A1"_s], v[u"B1"_s], v[u"H"_s]);
         }},
        {u"底面积"_s, [](const Values &v) { return v[u"A"_s] * v[u"B"_s]; }},
        {u"顶面积"_s, [](const Values &v) { return v[u"A1"_s] * v[u"B1"_s]; }}};
    e[u"杯形基础"_s] = {
        {u"体积"_s, [=](const Values &v) {
             return box(v[u"A"_s], v[u"B"_s], v[u"H1"_s])
                    + loft(v[u"A"_s], v[u"B"_s], v[u"A1"_s], v[u"B1"_s], v[u"H2"_s])
                    + box(v[u"A1"_s], v[u"B1"_s], v[u"H3"_s])
                    - loft(v[u"C"_s], v[u"D"_s], v[u"C1"_s], v[u"D1"_s], v[u"HB"_s]);
         }},
        {u"外侧模板面积"_s, [=](const Values &v) {
             return girth(v[u"A"_s], v[u"B"_s], v[u"H1"_s])
                    + girth(v[u"A1"_s], v[u"B1"_s], v[u"H3"_s]);
         }},
        {u"杯口内侧面积"_s, [](const Values &v) {
             // The four faces of the cup, top opening C x D at z = HB, bottom C1 x D1 at 0.
             const double c = v[u"C"_s] / 2, d = v[u"D"_s] / 2, c1 = v[u"C1"_s] / 2,
                          d1 = v[u"D1"_s] / 2, h = v[u"HB"_s];
             const Vec t[4] = {{-c, -d, h}, {c, -d, h}, {c, d, h}, {-c, d, h}};
             const Vec b[4] = {{-c1, -d1, 0}, {c1, -d1, 0}, {c1, d1, 0}, {-c1, d1, 0}};
             double sum = 0;
             for (int i = 0; i < 4; ++i)
                 sum += quadArea(b[i], b[(i + 1) % 4], t[(i + 1) % 4], t[i]);
             return sum;
         }},
        {u"底面积"_s, [](const Values &v) { return v[u"A"_s] * v[u"B"_s]; }}};
    e[u"条形基础"_s] = {
        {u"体积"_s, [=](const Values &v) {
             // Section area by the shoelace formula over its outline.
             const double b = v[u"B"_s], h = v[u"H"_s], b1 = v[u"B1"_s], h1 = v[u"H1"_s];
             const QPointF p[6] = {{-b / 2, 0}, {b / 2, 0}, {b / 2, h}, {b1 / 2, h + h1},
                                   {-b1 / 2, h + h1}, {-b / 2, h}};
             double twice = 0;
             for (int i = 0; i < 6; ++i)
                 twice += p[i].x() * p[(i + 1) % 6].y() - p[(i + 1) % 6].x() * p[i].y();
             return twice / 2 * v[u"L"_s];
         }},
        {u"模板面积"_s, [](const Values &v) { return 2 * v[u"H"_s] * v[u"L"_s]; }},
        {u"底面积"_s, [](const Values &v) { return v[u"B"_s] * v[u"L"_s]; }}};
    e[u"矩形柱"_s] = {
        {u"体积"_s, [=](const Values &v) { return box(v[u"A"_s], v[u"B"_s], v[u"H"_s]); }},
        {u"模板面积"_s, [=](const Values &v) { return girth(v[u"A"_s], v[u"B"_s], v[u"H"_s]); }}};
    e[u"圆柱"_s] = {
        {u"体积"_s, [](const Values &v) { return loftRound(v[u"D"_s] / 2, v[u"D"_s] / 2, v[u"H"_s]); }},
        {u"模板面积"_s, [](const Values &v) { return Pi * v[u"D"_s] * v[u"H"_s]; }}};
    e[u"构造柱"_s] = {
        // Teeth of depth C alternate with none: on average C/2 on each toothed side.
        {u"体积"_s, [](const Values &v) {
             return (v[u"B"_s] + v[u"N"_s] * v[u"C"_s] / 2) * v[u"D"_s] * v[u"H"_s];
         }},
        {u"柱身体积"_s, [=](const Values &v) { return box(v[u"B"_s], v[u"D"_s], v[u"H"_s]); }},
        {u"马牙槎体积"_s, [](const Values &v) {
             return v[u"N"_s] * (v[u"C"_s] / 2) * v[u"D"_s] * v[u"H"_s];
         }}};
    e[u"矩形梁"_s] = {
        {u"体积"_s, [=](const Values &v) { return box(v[u"B"_s], v[u"H"_s], v[u"L"_s]); }},
        {u"模板面积"_s, [](const Values &v) {
             // Bottom, and both sides below the slab.
             return v[u"B"_s] * v[u"L"_s] + 2 * (v[u"H"_s] - v[u"T"_s]) * v[u"L"_s];
         }}};
    e[u"圈梁"_s] = {
        {u"体积"_s, [=](const Values &v) { return box(v[u"B"_s], v[u"H"_s], v[u"L"_s]); }},
        {u"模板面积"_s, [](const Values &v) { return 2 * v[u"H"_s] * v[u"L"_s]; }}};
    e[u"平板"_s] = {
        {u"体积"_s, [=](const Values &v) { return box(v[u"A"_s], v[u"B"_s], v[u"H"_s]); }},
        {u"底模面积"_s, [](const Values &v) { return v[u"A"_s] * v[u"B"_s]; }},
        {u"侧模面积"_s, [=](const Values &v) { return girth(v[u"A"_s], v[u"B"_s], v[u"H"_s]); }}};
    e[u"圆台"_s] = {
        {u"体积"_s, [](const Values &v) { return loftRound(v[u"D"_s] / 2, v[u"D1"_s] / 2, v[u"H"_s]); }},
        {u"侧面积"_s, [](const Values &v) {
             const double r1 = v[u"D"_s] / 2, r2 = v[u"D1"_s] / 2;
             return Pi * (r1 + r2) * std::hypot(v[u"H"_s], r1 - r2);
         }},
        {u"底面积"_s, [](const Values &v) { return Pi * v[u"D"_s] * v[u"D"_s] / 4; }}};
    e[u"球缺"_s] = {
        {u"体积"_s, [](const Values &v) {
             const double r = v[u"R"_s];
             return integrate([r](double z) { return Pi * (r * r - z * z); }, r - v[u"H"_s], r);
         }},
        {u"底面积"_s, [](const Values &v) {
             const double r = v[u"R"_s], d = r - v[u"H"_s];
             return Pi * (r * r - d * d);
         }},
        {u"球冠面积"_s, [](const Values &v) {
             // A sphere's zone has the area of its band on the circumscribed cylinder.
             return integrate([&](double) { return 2 * Pi * v[u"R"_s]; }, 0, v[u"H"_s]);
         }}};
    auto pit = [](const Values &v, double a, double b) {
        const double c = v[u"C"_s], k = v[u"K"_s], h = v[u"H"_s];
        return loft(a + 2 * c, b + 2 * c, a + 2 * c + 2 * k * h, b + 2 * c + 2 * k * h, h);
    };
    e[u"矩形基坑土方"_s] = {
        {u"土方量"_s, [=](const Values &v) { return pit(v, v[u"A"_s], v[u"B"_s]); }},
        {u"坑底面积"_s, [](const Values &v) {
             return (v[u"A"_s] + 2 * v[u"C"_s]) * (v[u"B"_s] + 2 * v[u"C"_s]);
         }},
        {u"坑口面积"_s, [](const Values &v) {
             const double grow = 2 * v[u"C"_s] + 2 * v[u"K"_s] * v[u"H"_s];
             return (v[u"A"_s] + grow) * (v[u"B"_s] + grow);
         }}};
    e[u"圆形基坑土方"_s] = {
        {u"土方量"_s, [](const Values &v) {
             const double r = v[u"D"_s] / 2 + v[u"C"_s];
             return loftRound(r, r + v[u"K"_s] * v[u"H"_s], v[u"H"_s]);
         }},
        {u"坑底面积"_s, [](const Values &v) {
             const double r = v[u"D"_s] / 2 + v[u"C"_s];
             return Pi * r * r;
         }},
        {u"坑口面积"_s, [](const Values &v) {
             const double r = v[u"D"_s] / 2 + v[u"C"_s] + v[u"K"_s] * v[u"H"_s];
             return Pi * r * r;
         }}};
    e[u"基槽土方"_s] = {
        {u"土方量"_s, [](const Values &v) {
             const double bottom = v[u"B"_s] + 2 * v[u"C"_s];
             const double top = bottom + 2 * v[u"K"_s] * v[u"H"_s];
             return (bottom + top) / 2 * v[u"H"_s] * v[u"L"_s];
         }},
        {u"槽底面积"_s, [](const Values &v) { return (v[u"B"_s] + 2 * v[u"C"_s]) * v[u"L"_s]; }}};
    e[u"台阶"_s] = {
        {u"水平投影面积"_s, [](const Values &v) { return v[u"N"_s] * v[u"B"_s] * v[u"L"_s]; }},
        {u"体积"_s, [](const Values &v) {
             double sum = 0;
             for (int i = 1; i <= int(v[u"N"_s]); ++i)
                 sum += v[u"B"_s] * (i * v[u"H"_s]) * v[u"L"_s];
             return sum;
         }}};
    auto apron = [](const Values &v) {
        const double w = v[u"W"_s];
        return (v[u"A"_s] + 2 * w) * (v[u"B"_s] + 2 * w) - v[u"A"_s] * v[u"B"_s];
    };
    e[u"散水"_s] = {
        {u"面积"_s, apron},
        {u"体积"_s, [=](const Values &v) { return apron(v) * v[u"T"_s]; }}};
    e[u"垫层"_s] = {
        {u"体积"_s, [=](const Values &v) { return box(v[u"A"_s], v[u"B"_s], v[u"H"_s]); }},
        {u"模板面积"_s, [=](const Values &v) { return girth(v[u"A"_s], v[u"B"_s], v[u"H"_s]); }}};
    e[u"混凝土墙"_s] = {
        {u"体积"_s, [](const Values &v) {
             return v[u"L"_s] * v[u"H"_s] * v[u"D"_s] - v[u"S"_s] * v[u"D"_s];
         }},
        {u"模板面积"_s, [](const Values &v) {
             return 2 * v[u"L"_s] * v[u"H"_s] - 2 * v[u"S"_s];
         }}};
    e[u"灌注桩"_s] = {
        {u"体积"_s, [](const Values &v) {
             return loftRound(v[u"D"_s] / 2, v[u"D"_s] / 2, v[u"L"_s] + v[u"C"_s]);
         }},
        {u"桩身体积"_s, [](const Values &v) {
             return loftRound(v[u"D"_s] / 2, v[u"D"_s] / 2, v[u"L"_s]);
         }}};
    return e;
}

const QStringList WordOperators = {
    u"sin"_s, u"cos"_s, u"tan"_s, u"arcsin"_s, u"arccos"_s, u"arctan"_s, u"sqrt"_s, u"sqr"_s,
    u"abs"_s, u"ln"_s, u"round"_s, u"trunc"_s, u"jw"_s, u"ymj"_s, u"yzc"_s, u"not"_s,
    u"and"_s, u"or"_s, u"pi"_s};

} // namespace

class TestShapeLibrary : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ScriptedPlatform> m_platform;
    db::Connection m_conn;

private Q_SLOTS:
    void initTestCase()
    {
        const QString stage = test::stageFolder();
        m_platform = std::make_unique<test::ScriptedPlatform>(stage, stage + u"system"_s);
        QVERIFY(db::connectSystemDatabase(m_conn, *m_platform));
    }

    void everyFormulaAgreesWithTheGeometryAtItsDefaults()
    {
        const auto quantities = expected();
        db::DataSet shapes(m_conn);
        shapes.openQuery(u"Select * from CSPoly"_s);
        QVERIFY2(shapes.recordCount() >= 20, "the library ships at least 20 shapes");
        QSet<QString> seen;
        int checked = 0;
        for (shapes.first(); !shapes.eof(); shapes.next()) {
            const QString name = shapes.text(u"PolyName"_s);
            QVERIFY2(quantities.contains(name), qPrintable(u"no check for "_s + name));
            seen.insert(name);
            const qint64 id = shapes.integer(u"PolyID"_s);

            Evaluator f;
            f.setShowsMessages(false);
            Values values;
            db::DataSet params(m_conn);
            params.openQuery(u"select * from CSPolyParam where PolyID = :PolyID"_s,
                             {{u"PolyID"_s, id}});
            int slot = 0;
            for (params.first(); !params.eof(); params.next()) {
                values.insert(params.text(u"ParamName"_s), params.number(u"DefVal"_s));
                f.setParam(++slot, params.text(u"ParamName"_s), params.number(u"DefVal"_s));
            }

            db::DataSet formulas(m_conn);
            formulas.openQuery(u"select * from CSPolyRetVal where PolyID = :PolyID"_s,
                               {{u"PolyID"_s, id}});
            QVERIFY2(formulas.recordCount() >= 2, qPrintable(name));
            QCOMPARE(formulas.recordCount(), quantities[name].size());
            for (formulas.first(); !formulas.eof(); formulas.next()) {
                const QString what = name + u'/' + formulas.text(u"RetValName"_s);
                QVERIFY2(quantities[name].contains(formulas.text(u"RetValName"_s)),
                         qPrintable(u"no check for "_s + what));
                f.setExpression(formulas.text(u"RetValFunc"_s));
                const double got = f.calculate();
                QVERIFY2(!f.failed() && !f.undeclared(), qPrintable(what));
                const double want = quantities[name][formulas.text(u"RetValName"_s)](values);
                QVERIFY2(want > 0, qPrintable(what));
                // The literal pi of the evaluator is 3.1415926: agreement to 1e-7.
                QVERIFY2(std::fabs(got - want) <= 1e-7 * std::fabs(want),
                         qPrintable(u"%1: formula %2, geometry %3"_s.arg(what).arg(got, 0, 'g', 12)
                                            .arg(want, 0, 'g', 12)));
                ++checked;
            }
        }
        QCOMPARE(seen.size(), quantities.size());
        QVERIFY(checked >= 50);
    }

    void namesAndFormulasKeepClearOfTheEvaluatorsPitfalls()
    {
        static const QRegularExpression plainName(u"^[A-Z][A-Z0-9]*$"_s);
        db::DataSet shapes(m_conn);
        shapes.openQuery(u"Select * from CSPoly"_s);
        for (shapes.first(); !shapes.eof(); shapes.next()) {
            const qint64 id = shapes.integer(u"PolyID"_s);
            const QString shape = shapes.text(u"PolyName"_s);
            db::DataSet params(m_conn);
            params.openQuery(u"select * from CSPolyParam where PolyID = :PolyID"_s, {{u"PolyID"_s, id}});
            QSet<QString> names;
            for (params.first(); !params.eof(); params.next()) {
                const QString n = params.text(u"ParamName"_s);
                QVERIFY2(plainName.match(n).hasMatch(), qPrintable(shape + u": "_s + n));
                QVERIFY2(!WordOperators.contains(n.toLower()), qPrintable(shape + u": "_s + n));
                QVERIFY2(!names.contains(n.toLower()), qPrintable(shape + u": "_s + n));
                names.insert(n.toLower());
                QVERIFY2(params.number(u"DefVal"_s) > 0, qPrintable(shape + u": "_s + n));
            }
            db::DataSet formulas(m_conn);
            formulas.openQuery(u"select * from CSPolyRetVal where PolyID = :PolyID"_s, {{u"PolyID"_s, id}});
            for (formulas.first(); !formulas.eof(); formulas.next()) {
                const QString text = formulas.text(u"RetValFunc"_s);
                const QString what = shape + u": "_s + text;
                QVERIFY2(!text.contains(u'^'), qPrintable(what));
                QVERIFY2(!text.contains(u"/0"_s), qPrintable(what));
                QVERIFY2(!text.contains(u'e'), qPrintable(what));
                QCOMPARE(formulas.number(u"CalcResult"_s), 0.0);
            }
        }
    }

    void everyPictureIsABitmapThatDecodes()
    {
        db::DataSet shapes(m_conn);
        shapes.openQuery(u"Select * from CSPoly"_s);
        for (shapes.first(); !shapes.eof(); shapes.next()) {
            const QByteArray bytes = shapes.value(u"PolyImage"_s).toByteArray();
            const QString name = shapes.text(u"PolyName"_s);
            QVERIFY2(bytes.startsWith("BM"), qPrintable(name));
            QImage image;
            QVERIFY2(image.loadFromData(bytes, "BMP"), qPrintable(name));
            // Drawn at twice the calculator's frame of 150 x 96.
            QCOMPARE(image.size(), QSize(300, 192));
        }
    }
};

QTEST_MAIN(TestShapeLibrary)
#include "tst_shapelibrary.moc"
