// The IFC reader and the rows it makes: hand-written IFC4 and IFC2x3 models, units, strings,
// the geometry fallback against volumes worked out by hand, and damaged files.
#include "ifcmodel.h"
#include "ifcrows.h"
#include "stepfile.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace qv::ifc;

namespace {

QString dataFile(const char *name)
{
    return QStringLiteral(QV_IFC_DATA "/") + QString::fromLatin1(name);
}

std::vector<ImportRow> rowsOf(const QByteArray &text, int decimals = 2)
{
    const StepFile file = StepFile::fromData(text);
    const Model model = Model::read(file);
    RowBuilder builder(decimals, defaultItemNames());
    return builder.build(model);
}

// A model of one wall with one quantity set, in the units given.
QByteArray oneWall(const QByteArray &units, const QByteArray &quantities)
{
    return "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n"
           "#1=IFCPROJECT('p',$,'P',$,$,$,$,$,#5);\n"
           + units
           + "#10=IFCWALL('w1',$,'W',$,$,$,$,$,$);\n"
             "#11=IFCELEMENTQUANTITY('q',$,'Qto_WallBaseQuantities',$,$,(#12,#13,#14,#15));\n"
           + quantities
           + "#16=IFCRELDEFINESBYPROPERTIES('r',$,$,$,(#10),#11);\nENDSEC;\nEND-ISO-10303-21;\n";
}

} // namespace

class TestIfcReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void handWrittenModels_data();
    void handWrittenModels();
    void expressionsGiveTheModelsQuantity();
    void units_data();
    void units();
    void strings_data();
    void strings();
    void damagedFiles_data();
    void damagedFiles();
    void debianHouseModel();
    void houseUpperWallsMatchAHandComputation();
    void kernelMeasuresShapes_data();
    void kernelMeasuresShapes();
    void openingRule_data();
    void openingRule();
    void typeSetsAndParts();
    void sweepsAndArcs_data();
    void sweepsAndArcs();
};

void TestIfcReader::handWrittenModels_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("rows");
    // position | item | expression | quantity | unit | source
    QTest::newRow("IFC4") << dataFile("house_ifc4.ifc") << QStringList{
        u"一层 外墙Q1|墙体|5.2*3.0*0.24[外墙Q1]-1.2*2.1*0.24[门M1]|3.1392|m3|工程量集"_s,
        u"一层 内墙Q2|墙体|4.0*3.0*0.2[内墙Q2]-1.5*1.5*0.2[窗C1]|1.95|m3|几何"_s,
        u"一层 框架梁L1|梁|6.0*0.1[框架梁L1]|0.6|m3|工程量集"_s,
        u"一层 框架柱Z1|柱|0.4*0.4*3.0[框架柱Z1]|0.48|m3|几何"_s,
        u"一层 圆柱Z2|柱|3.14159265*0.25*0.25*3.0[圆柱Z2]|0.589049|m3|几何"_s,
        u"一层 门M1|门|1[门M1 1.2×2.1]|1|樘|构件计数"_s,
        u"一层 窗C1|窗|1[窗C1 1.5×1.5]|1|樘|构件计数"_s,
        u"二层 女儿墙Q3|墙体|0.96*2.8[女儿墙Q3]|2.688|m3|几何"_s,
        u"二层 楼板B1|楼板|24.0*0.12[楼板B1]|2.88|m3|工程量集"_s};
    QTest::newRow("IFC2x3") << dataFile("house_ifc2x3.ifc") << QStringList{
        u"首层 砖墙Q5|墙体|6.0*2.8*0.2[砖墙Q5]-0.9*2.1*0.2[门M2]|2.982|m3|工程量集"_s,
        u"首层 柱Z5|柱|0.5*0.5*2.8[柱Z5]|0.7|m3|几何"_s,
        u"首层 门M2|门|1[门M2 0.9×2.1]|1|樘|构件计数"_s,
        u"二层 楼板B5|楼板|5.0*4.0*0.15[楼板B5]-1.0*1.0*0.15[洞口]|2.85|m3|几何"_s,
        u"二层 窗C2|窗|1[窗C2 1.8×1.5]|1|樘|构件计数"_s};
}

void TestIfcReader::handWrittenModels()
{
    QFETCH(QString, file);
    QFETCH(QStringList, rows);
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QStringList got;
    for (const ImportRow &r : rowsOf(in.readAll())) {
        got << QStringList{r.position, r.item, r.expression, QString::number(r.quantity, 'g', 6), r.unit,
                           sourceText(r.source)}
                   .join(u'|');
    }
    QCOMPARE(got, rows);
}

// The arithmetic of every expression is the model's quantity within the sheet's rounding,
// also at other decimals; where the dimensions do not multiply out, the number is written.
void TestIfcReader::expressionsGiveTheModelsQuantity()
{
    for (const char *name : {"house_ifc4.ifc", "house_ifc2x3.ifc"}) {
        QFile in(dataFile(name));
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray text = in.readAll();
        for (int decimals : {0, 2, 3}) {
            RowBuilder check(7, {});
            for (const ImportRow &r : rowsOf(text, decimals)) {
                double value = 0;
                QVERIFY2(check.evaluate(r.expression, value), qPrintable(r.expression));
                QVERIFY2(std::abs(value - r.quantity) <= 0.5 * std::pow(10.0, -decimals) + 1e-9,
                         qPrintable(r.expression));
            }
        }
    }
    // A wall whose dimensions disagree with its own volume: the volume, as a number.
    const auto rows = rowsOf(oneWall("#2=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n#5=IFCUNITASSIGNMENT((#2));\n",
                                     "#12=IFCQUANTITYLENGTH('Length',$,$,5.,$);\n"
                                     "#13=IFCQUANTITYLENGTH('Height',$,$,3.,$);\n"
                                     "#14=IFCQUANTITYLENGTH('Width',$,$,0.2,$);\n"
                                     "#15=IFCQUANTITYVOLUME('NetVolume',$,$,2.5,$);\n"));
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].expression, u"5.0*3.0*0.2[W]-0.5[洞口]"_s);
}

void TestIfcReader::units_data()
{
    QTest::addColumn<QByteArray>("units");
    QTest::addColumn<QByteArray>("length");
    QTest::addColumn<QByteArray>("volume");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<double>("quantity");
    QTest::newRow("mm, m3") << QByteArray("#2=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n#3=IFCSIUNIT(*,.VOLUMEUNIT.,$,.CUBIC_METRE.);\n#5=IFCUNITASSIGNMENT((#2,#3));\n")
                            << QByteArray("5000.") << QByteArray("3.") << u"5.0*3.0*0.2[W]"_s << 3.0;
    QTest::newRow("mm, mm3") << QByteArray("#2=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n#3=IFCSIUNIT(*,.VOLUMEUNIT.,.MILLI.,.CUBIC_METRE.);\n#5=IFCUNITASSIGNMENT((#2,#3));\n")
                             << QByteArray("5000.") << QByteArray("3.E9") << u"5.0*3.0*0.2[W]"_s << 3.0;
    QTest::newRow("cm, no volume unit") << QByteArray("#2=IFCSIUNIT(*,.LENGTHUNIT.,.CENTI.,.METRE.);\n#5=IFCUNITASSIGNMENT((#2));\n")
                                        << QByteArray("500.") << QByteArray("3000000.") << u"5.0*3.0*0.2[W]"_s << 3.0;
    QTest::newRow("feet") << QByteArray("#2=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n"
                                        "#3=IFCMEASUREWITHUNIT(IFCLENGTHMEASURE(0.3048),#2);\n"
                                        "#4=IFCCONVERSIONBASEDUNIT(#6,.LENGTHUNIT.,'FOOT',#3);\n"
                                        "#6=IFCDIMENSIONALEXPONENTS(1,0,0,0,0,0,0);\n"
                                        "#7=IFCSIUNIT(*,.VOLUMEUNIT.,$,.CUBIC_METRE.);\n"
                                        "#5=IFCUNITASSIGNMENT((#4,#7));\n")
                          << QByteArray("10.") << QByteArray("1.8288") << u"3.048*3.0*0.2[W]"_s << 1.8288;
}

void TestIfcReader::units()
{
    QFETCH(QByteArray, units);
    QFETCH(QByteArray, length);
    QFETCH(QByteArray, volume);
    QFETCH(QString, expression);
    QFETCH(double, quantity);
    // Height and width in the file's length unit, chosen so that they are 3.0 m and 0.2 m
    // in every case but the feet one (where the length is 10 ft).
    QByteArray height = "3000.", width = "200.";
    if (units.contains(".CENTI.")) {
        height = "300.";
        width = "20.";
    } else if (units.contains("FOOT")) {
        height = "9.84251968503937";
        width = "0.656167979002625";
    }
    const auto rows = rowsOf(oneWall(units, "#12=IFCQUANTITYLENGTH('Length',$,$," + length + ",$);\n"
                                            "#13=IFCQUANTITYLENGTH('Height',$,$," + height + ",$);\n"
                                            "#14=IFCQUANTITYLENGTH('Width',$,$," + width + ",$);\n"
                                            "#15=IFCQUANTITYVOLUME('NetVolume',$,$," + volume + ",$);\n"));
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].expression, expression);
    QVERIFY(std::abs(rows[0].quantity - quantity) < 1e-9);
}

void TestIfcReader::strings_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("text");
    QTest::newRow("X2") << QByteArray("\\X2\\4E005C42\\X0\\") << u"一层"_s;
    QTest::newRow("X2 mixed") << QByteArray("Q\\X2\\5916\\X0\\-1") << u"Q外-1"_s;
    QTest::newRow("X4") << QByteArray("\\X4\\0001F600\\X0\\") << QString::fromUcs4(U"\U0001F600", 1);
    QTest::newRow("X") << QByteArray("caf\\X\\E9") << u"café"_s;
    QTest::newRow("S") << QByteArray("\\S\\i") << u"é"_s;
    QTest::newRow("quote and backslash") << QByteArray("a''b\\\\c") << u"a'b\\c"_s;
    QTest::newRow("raw UTF-8") << QByteArray("墙") << u"墙"_s;
    QTest::newRow("unclosed X2") << QByteArray("\\X2\\4E00") << u"一"_s;
}

void TestIfcReader::strings()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, text);
    QCOMPARE(StepFile::decodeString(raw.constData(), raw.constData() + raw.size()), text);
}

void TestIfcReader::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    const QByteArray head = "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n";
    QTest::newRow("empty") << QByteArray() << u"不是IFC模型文件（缺少 ISO-10303-21 文件头）"_s;
    QTest::newRow("not STEP") << QByteArray("PK\x03\x04zip") << u"不是IFC模型文件（缺少 ISO-10303-21 文件头）"_s;
    QTest::newRow("cut off in a record") << head + "#1=IFCWALL('a',$,\n" << u"第6行：记录没有以分号结束（文件不完整）"_s;
    QTest::newRow("cut off in a string") << head + "#1=IFCWALL('a;\n" << u"第6行：记录没有以分号结束（文件不完整）"_s;
    QTest::newRow("no ENDSEC") << head + "#1=IFCWALL('a');\n" << u"第7行：文件不完整（数据段没有 ENDSEC）"_s;
    QTest::newRow("no number") << head + "#=IFCWALL('a');\nENDSEC;\nEND-ISO-10303-21;\n" << u"第6行：实例编号不对"_s;
    QTest::newRow("twice") << head + "#2=IFCWALL('a');\n#1=IFCWALL('b');\n#2=IFCWALL('c');\nENDSEC;\nEND-ISO-10303-21;\n"
                           << u"第8行：实例编号 #2 出现了两次"_s;
    QTest::newRow("other schema")
        << QByteArray("ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('AP214'));\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n")
        << u"不支持的模型版本：AP214（可读IFC2x3和IFC4）"_s;
    QTest::newRow("bad parameters") << head + "#1=IFCPROJECT('p',$ $);\nENDSEC;\nEND-ISO-10303-21;\n"
                                    << u"第6行（#1）：参数之间缺少逗号"_s;
    QTest::newRow("deep nesting") << head + "#1=IFCPROJECT(" + QByteArray(200, '(') + QByteArray(200, ')') + ");\nENDSEC;\nEND-ISO-10303-21;\n"
                                  << u"第6行（#1）：列表嵌套过深"_s;
}

void TestIfcReader::damagedFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    try {
        const StepFile file = StepFile::fromData(text);
        const Model model = Model::read(file);
        QFAIL("no error");
    } catch (const StepError &error) {
        QCOMPARE(error.message(), message);
    }
}

// Debian's assimp test models hold an IFC2x3 house without quantity sets.
void TestIfcReader::debianHouseModel()
{
    const QString path = u"/usr/share/assimp/models/IFC/AC14-FZK-Haus.ifc"_s;
    if (!QFile::exists(path))
        QSKIP("assimp-testmodels is not installed");
    const StepFile file = StepFile::load(path);
    const Model model = Model::read(file);
    QCOMPARE(model.schema, u"IFC2X3"_s);
    QCOMPARE(model.storeys.size(), size_t(2));
    RowBuilder builder(2, defaultItemNames());
    RowBuilder check(7, {});
    int fromGeometry = 0;
    QStringList unmeasured;
    for (const ImportRow &r : builder.build(model)) {
        QVERIFY(r.source != Source::QuantitySet);
        if (r.source == Source::None) {
            unmeasured << r.elementName;
            QCOMPARE(r.reason, u"无工程量集；形体是面片实体，没有可量长度的轴线"_s);
        }
        // The spiral stair's core is two bodies that share a face: measured as their sum.
        if (r.elementName == u"Wendeltreppe"_s) {
            QCOMPARE(r.source, Source::Kernel);
            QVERIFY(r.quantity > 0.1 && r.quantity < 1);
        }
        if (r.source == Source::Geometry) {
            ++fromGeometry;
            double value = 0;
            QVERIFY(check.evaluate(r.expression, value));
            QVERIFY2(std::abs(value - r.quantity) <= 0.005, qPrintable(r.expression));
        }
    }
    QVERIFY(fromGeometry > 0);
    // The railings are faceted breps without a length of their own.
    unmeasured.sort();
    QCOMPARE(unmeasured, QStringList({u"Gelaender-1"_s, u"Gelaender-2"_s}));
}

namespace {

// The upper storey's walls of Debian's house are vertical extrusions of a polygon cut by
// half-spaces (some bounded by a polygon). Their volume worked out from the file's own numbers
// without the kernel: per 1 mm cell of the outline, the part of the column [0, depth] that no
// half-space takes away.
struct HalfSpace
{
    double point[3], normal[3];
    std::vector<std::pair<double, double>> bound; // empty: not bounded
};

bool inside(const std::vector<std::pair<double, double>> &poly, double x, double y)
{
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const auto [xi, yi] = poly[i];
        const auto [xj, yj] = poly[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            in = !in;
    }
    return in;
}

std::vector<double> numbers(const StepFile &f, std::uint32_t id)
{
    std::vector<double> out;
    const StepEntity e = f.entity(id);
    for (const StepValue &v : e.arg(0).items)
        out.push_back(v.number);
    out.resize(3, 0.0);
    return out;
}

std::vector<std::pair<double, double>> polyline(const StepFile &f, std::uint32_t id)
{
    std::vector<std::pair<double, double>> out;
    const StepEntity e = f.entity(id);
    for (std::uint32_t p : e.refs(0)) {
        const std::vector<double> c = numbers(f, p);
        out.emplace_back(c[0], c[1]);
    }
    if (out.size() > 1 && out.front() == out.back())
        out.pop_back();
    return out;
}

double handVolume(const StepFile &f, std::uint32_t item)
{
    std::vector<HalfSpace> cuts;
    std::uint32_t at = item;
    while (f.typeOf(at) == "IFCBOOLEANCLIPPINGRESULT") {
        const StepEntity clip = f.entity(at);
        const StepEntity half = f.entity(clip.ref(2));
        const StepEntity plane = f.entity(f.entity(half.ref(0)).ref(0));
        HalfSpace h;
        const std::vector<double> p = numbers(f, plane.ref(0)), n = numbers(f, plane.ref(1));
        const double sign = half.enumValue(1) == u"T" ? 1 : -1; // material opposite the normal
        for (int k = 0; k < 3; ++k) {
            h.point[k] = p[size_t(k)];
            h.normal[k] = sign * n[size_t(k)];
        }
        if (half.type == "IFCPOLYGONALBOUNDEDHALFSPACE")
            h.bound = polyline(f, half.ref(3)); // its position is the identity in this model
        cuts.push_back(h);
        at = clip.ref(1);
    }
    const StepEntity solid = f.entity(at);
    double depth = 0;
    solid.number(3, depth);
    const auto outline = polyline(f, f.entity(solid.ref(0)).ref(2));
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const auto &[x, y] : outline) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    const double step = 0.001;
    double volume = 0;
    for (double x = x0 + step / 2; x < x1; x += step) {
        for (double y = y0 + step / 2; y < y1; y += step) {
            if (!inside(outline, x, y))
                continue;
            double low = 0, high = depth;
            for (const HalfSpace &h : cuts) {
                if (!h.bound.empty() && !inside(h.bound, x, y))
                    continue;
                // Taken away: the points with (p - point) . normal < 0, along this column.
                const double rest = (x - h.point[0]) * h.normal[0] + (y - h.point[1]) * h.normal[1];
                const double z = h.point[2] - rest / h.normal[2];
                if (h.normal[2] < 0)
                    high = std::min(high, z);
                else
                    low = std::max(low, z);
            }
            volume += std::max(0.0, high - low) * step * step;
        }
    }
    return volume;
}

} // namespace

void TestIfcReader::houseUpperWallsMatchAHandComputation()
{
    const QString path = u"/usr/share/assimp/models/IFC/AC14-FZK-Haus.ifc"_s;
    if (!QFile::exists(path))
        QSKIP("assimp-testmodels is not installed");
    const StepFile file = StepFile::load(path);
    const Model model = Model::read(file);
    int walls = 0;
    for (const Element &el : model.elements) {
        if (!el.name.startsWith(u"Wand-Ext-OG"_s))
            continue;
        ++walls;
        QVERIFY2(el.measured, qPrintable(el.name + u' ' + el.bodyProblem));
        const StepEntity product = file.entity(el.id);
        std::uint32_t body = 0;
        for (std::uint32_t rep : file.entity(product.ref(6)).refs(2)) {
            if (file.entity(rep).text(1) == u"Body"_s)
                body = file.entity(rep).refs(3).front();
        }
        const double hand = handVolume(file, body);
        QVERIFY2(std::abs(el.measuredVolume - hand) <= 0.01 * hand,
                 qPrintable(u"%1: %2 against %3"_s.arg(el.name).arg(el.measuredVolume).arg(hand)));
    }
    QCOMPARE(walls, 4);
}

// Clipped, boolean, brep, mesh and mapped bodies and a steel section, measured by the kernel;
// the volumes are worked by hand in the file's comments.
void TestIfcReader::kernelMeasuresShapes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("volume");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("reason");
    QTest::newRow("plane clip") << u"W1"_s << 2.0 << u"2[W1 剪切实体]"_s << QString();
    QTest::newRow("bounded half-space") << u"W2"_s << 2.2 << u"2.2[W2 剪切实体]"_s << QString();
    QTest::newRow("faceted brep") << u"B1"_s << 3.0 << u"3[B1 面片实体]"_s << QString();
    QTest::newRow("triangulated") << u"F1"_s << 4.5 << u"4.5[F1 网格实体]"_s << QString();
    QTest::newRow("non-uniform map") << u"Z1"_s << 0.6 << u"0.6[Z1 拉伸实体]"_s << QString();
    QTest::newRow("I section") << u"L1"_s << 0.058 << u"0.058[L1 拉伸实体]"_s << QString();
    QTest::newRow("block less cylinder") << u"Z2"_s << 4 - M_PI * 0.25 << u"3.2146[Z2 剪切实体]"_s << QString();
    QTest::newRow("bodies face to face") << u"T1"_s << 2.0 << u"2[T1 面片实体]"_s << QString();
    QTest::newRow("faces turned inward") << u"B2"_s << 1.0 << u"1[B2 面片实体]"_s << QString();
    QTest::newRow("one face turned") << u"B3"_s << 1.0 << u"1[B3 面片实体]"_s << QString();
    QTest::newRow("open shell") << u"W3"_s << 0.0 << QString() << u"无工程量集；面片实体：面未围成封闭的实体"_s;
}

void TestIfcReader::kernelMeasuresShapes()
{
    QFETCH(QString, name);
    QFETCH(double, volume);
    QFETCH(QString, expression);
    QFETCH(QString, reason);
    QFile in(dataFile("shapes_ifc4.ifc"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    const std::vector<ImportRow> rows = rowsOf(in.readAll(), 4);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const ImportRow &r) { return r.elementName == name; });
    QVERIFY(row != rows.end());
    QCOMPARE(row->reason, reason);
    QCOMPARE(row->expression, expression);
    if (volume > 0) {
        QCOMPARE(row->source, Source::Kernel);
        QVERIFY2(std::abs(row->quantity - volume) <= 1e-6 * volume, qPrintable(QString::number(row->quantity, 'g', 12)));
    } else {
        QCOMPARE(row->source, Source::None);
    }
}

// Walls and slabs taken net of their big openings, of all, or gross; a beam's opening is
// always taken out. Each taken-out opening is its own term; those left in are named.
void TestIfcReader::openingRule_data()
{
    QTest::addColumn<bool>("net");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<QStringList>("rows"); // name | expression | quantity | openings left in
    const QString beam = u"L1|0.3*0.6*5.0[L1]-0.1*0.1*0.3[洞口]|0.897|"_s;
    QTest::newRow("net of openings from 0.3 m2") << true << 0.3 << QStringList{
        u"W1|4.0*3.0*0.2[W1]-1.0*2.1*0.2[门M1]|1.98|洞口 0.2m²"_s,
        u"W2|5.0*3.0*0.24[W2]-1.5*1.5*0.24[窗C1]|3.06|洞口 0.09m²"_s,
        u"K1|2[K1 剪切实体]-0.4[门M2]|1.6|洞口 0.2m²"_s,
        u"K2|2[K2 剪切实体]-0.4[洞口]|1.6|"_s,
        u"S1|6.0*4.0*0.15[S1]-1.0*1.0*0.15[洞口]|3.45|洞口 0.04m²"_s, beam};
    QTest::newRow("net of every opening") << true << 0.01 << QStringList{
        u"W1|4.0*3.0*0.2[W1]-1.0*2.1*0.2[门M1]-0.4*0.5*0.2[洞口]|1.94|"_s,
        u"W2|5.0*3.0*0.24[W2]-1.5*1.5*0.24[窗C1]-0.3*0.3*0.24[洞口]|3.0384|"_s,
        u"K1|2[K1 剪切实体]-0.4[门M2]-0.04[洞口]|1.56|"_s,
        u"K2|2[K2 剪切实体]-0.4[洞口]|1.6|"_s,
        u"S1|6.0*4.0*0.15[S1]-1.0*1.0*0.15[洞口]-0.2*0.2*0.15[洞口]|3.444|"_s, beam};
    QTest::newRow("gross") << false << 0.3 << QStringList{
        u"W1|4.0*3.0*0.2[W1]|2.4|门M1 2.1m²;洞口 0.2m²"_s,
        u"W2|5.0*3.0*0.24[W2]|3.6|窗C1 2.25m²;洞口 0.09m²"_s,
        u"K1|2[K1 剪切实体]|2|门M2 2m²;洞口 0.2m²"_s,
        u"K2|2[K2 剪切实体]|2|洞口 2m²"_s,
        u"S1|6.0*4.0*0.15[S1]|3.6|洞口 1m²;洞口 0.04m²"_s, beam};
}

void TestIfcReader::openingRule()
{
    QFETCH(bool, net);
    QFETCH(double, threshold);
    QFETCH(QStringList, rows);
    QFile in(dataFile("openings_ifc4.ifc"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    const StepFile file = StepFile::fromData(in.readAll());
    const Model model = Model::read(file);
    RowBuilder builder(4, defaultItemNames(), OpeningRule{net, threshold});
    RowBuilder check(7, {});
    QStringList got;
    for (const ImportRow &r : builder.build(model)) {
        if (r.source == Source::Count)
            continue;
        double value = 0;
        QVERIFY2(check.evaluate(r.expression, value) && std::abs(value - r.quantity) < 1e-9, qPrintable(r.expression));
        got << QStringList{r.elementName, r.expression, QString::number(r.quantity, 'g', 6),
                           r.openingsLeft.join(u';')}
                   .join(u'|');
    }
    QCOMPARE(got, rows);
}

// Quantity sets through the type serve occurrences without their own; parts of a stair or a
// roof are rows of their own named with the whole, and the whole is never counted with them.
void TestIfcReader::typeSetsAndParts()
{
    QFile in(dataFile("parts_ifc4.ifc"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QStringList got;
    for (const ImportRow &r : rowsOf(in.readAll(), 3)) {
        got << QStringList{r.position, r.item, r.expression, QString::number(r.quantity, 'g', 6), r.unit,
                           sourceText(r.source)}
                   .join(u'|');
    }
    QCOMPARE(got, (QStringList{
        u"一层 W5|墙体|4.0*3.0*0.2[W5]|2.4|m3|工程量集"_s,
        u"一层 W6|墙体|1.5[W6]|1.5|m3|工程量集"_s,
        u"一层 LT1 TD1|楼梯|1.2*3.0*0.2[LT1 TD1]|0.72|m3|几何"_s,
        u"一层 LT1 PT1|楼梯|1.2*1.2*0.1[LT1 PT1]|0.144|m3|几何"_s,
        u"一层 LT2|楼梯|1.0*2.0*0.5[LT2]|1|m3|几何"_s,
        u"一层 WM1 B1|屋面|20[WM1 B1]|20|m2|工程量集"_s,
        u"一层 WM1 B2|屋面|25[WM1 B2]|25|m2|工程量集"_s,
        u"一层 LT1 LG1|栏杆|3.5[LT1 LG1]|3.5|m|工程量集"_s}));
}

// Revolved solids, swept disks (a railing's row is the length of its path) and outlines with
// arcs; the quantities are worked by hand in the file's comments.
void TestIfcReader::sweepsAndArcs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("reason");
    QTest::newRow("bar along a polyline") << u"R1"_s << 7.0 << u"7[R1 扫掠圆盘实体]"_s << QString();
    QTest::newRow("tube along a line and an arc")
        << u"M1"_s << 0.0016 * M_PI * (2 + M_PI) << u"0.0258[M1 扫掠圆盘实体]"_s << QString();
    QTest::newRow("bar along a trimmed circle") << u"R2"_s << M_PI + 1 << u"4.1416[R2 扫掠圆盘实体]"_s << QString();
    QTest::newRow("clipped bar") << u"C1"_s << M_PI * 0.01 * 3 << u"0.0942[C1 剪切实体]"_s << QString();
    QTest::newRow("corner too tight") << u"R4"_s << 0.0 << QString()
                                      << u"无工程量集；扫掠圆盘实体：路径的转角太急，圆盘在转角处自交"_s;
    QTest::newRow("part of a path") << u"R3"_s << 0.0 << QString()
                                    << u"无工程量集；扫掠圆盘实体只取路径的一部分，其起止参数不能换算"_s;
    QTest::newRow("quarter turn") << u"V1"_s << 0.75 * M_PI << u"2.3562[V1 旋转实体]"_s << QString();
    QTest::newRow("full turn") << u"V2"_s << 3 * M_PI << u"9.4248[V2 旋转实体]"_s << QString();
    QTest::newRow("pipe bend") << u"V4"_s << M_PI * M_PI * 0.0075 / 2 << u"0.037[V4 旋转实体]"_s << QString();
    QTest::newRow("profile across the axis") << u"V3"_s << 0.0 << QString() << u"无工程量集；旋转实体：轮廓跨过旋转轴"_s;
    QTest::newRow("outline with an arc index") << u"P1"_s << (4 + M_PI / 2) * 0.5 << u"2.7854[P1 拉伸实体]"_s
                                               << QString();
    QTest::newRow("outline with a trimmed circle") << u"P2"_s << M_PI / 2 << u"1.5708[P2 拉伸实体]"_s << QString();
    QTest::newRow("round-headed opening") << u"W1"_s << 2.4 - (1 + M_PI / 8) * 0.2 << u"2.1215[W1 剪切实体]"_s
                                          << QString();
}

void TestIfcReader::sweepsAndArcs()
{
    QFETCH(QString, name);
    QFETCH(double, quantity);
    QFETCH(QString, expression);
    QFETCH(QString, reason);
    QFile in(dataFile("sweeps_ifc4.ifc"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    const std::vector<ImportRow> rows = rowsOf(in.readAll(), 4);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const ImportRow &r) { return r.elementName == name; });
    QVERIFY(row != rows.end());
    QCOMPARE(row->reason, reason);
    QCOMPARE(row->expression, expression);
    if (quantity > 0) {
        QCOMPARE(row->source, Source::Kernel);
        QVERIFY2(std::abs(row->quantity - quantity) <= 1e-6 * quantity, qPrintable(QString::number(row->quantity, 'g', 12)));
    } else {
        QCOMPARE(row->source, Source::None);
    }
}

QTEST_GUILESS_MAIN(TestIfcReader)
#include "tst_ifcreader.moc"
