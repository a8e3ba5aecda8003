// Reading IFC models: a generated model of 10,000 elements (walls with quantity sets and a
// door opening, walls, columns and slabs from geometry, doors) from file to rows, and a file
// of at least 50 MB with the peak memory (VmHWM) the reading took beside the file's size.
// Prints the median of several runs; exit status 1 when a goal is missed (10,000 elements
// under 2 s; the FZK house of Debian's assimp-testmodels under 2 s; the big file under 30 s and
// 1 GB, its peak memory at most four times the file size).
#include "ifcmodel.h"
#include "ifcrows.h"
#include "stepfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace qv::ifc;

namespace {

// A model with `storeys` storeys of `perStorey` elements each (a fifth of each kind).
QByteArray generate(int storeys, int perStorey)
{
    QByteArray out;
    out.reserve(qsizetype(storeys) * perStorey * 900);
    out += "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('generated'),'2;1');\n"
           "FILE_NAME('bench.ifc','2026-12-01T00:00:00',(''),(''),'','','');\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n"
           "#1=IFCPROJECT('0000000000000000000001',$,'Bench',$,$,$,$,(#10),#5);\n"
           "#2=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n#3=IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.);\n"
           "#4=IFCSIUNIT(*,.VOLUMEUNIT.,$,.CUBIC_METRE.);\n#5=IFCUNITASSIGNMENT((#2,#3,#4));\n"
           "#6=IFCCARTESIANPOINT((0.,0.,0.));\n#7=IFCAXIS2PLACEMENT3D(#6,$,$);\n#8=IFCDIRECTION((0.,0.,1.));\n"
           "#9=IFCAXIS2PLACEMENT2D(#11,$);\n#10=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#7,$);\n"
           "#11=IFCCARTESIANPOINT((0.,0.));\n#12=IFCLOCALPLACEMENT($,#7);\n"
           "#20=IFCBUILDING('0000000000000000000020',$,'B',$,$,#12,$,$,.ELEMENT.,$,$,$);\n";
    int id = 100;
    auto gid = [](int n) { return QByteArray::number(n).rightJustified(22, '0'); };
    auto line = [&out](int n, const QByteArray &text) {
        out += '#';
        out += QByteArray::number(n);
        out += '=';
        out += text;
        out += ";\n";
    };
    for (int s = 0; s < storeys; ++s) {
        const int storey = id++;
        line(storey, "IFCBUILDINGSTOREY('" + gid(storey) + "',$,'\\X2\\697C5C42\\X0\\" + QByteArray::number(s + 1)
                         + "',$,$,#12,$,$,.ELEMENT.," + QByteArray::number(s * 3000) + ".)");
        QByteArray contained;
        for (int e = 0; e < perStorey; ++e) {
            const int el = id;
            id += 20;
            const int kind = e % 5;
            const QByteArray len = QByteArray::number(3000 + (e % 37) * 100);
            auto body = [&](const QByteArray &profile, const QByteArray &depth) {
                line(el + 1, profile);
                line(el + 2, "IFCEXTRUDEDAREASOLID(#" + QByteArray::number(el + 1) + ",#7,#8," + depth + ")");
                line(el + 3, "IFCSHAPEREPRESENTATION(#10,'Body','SweptSolid',(#" + QByteArray::number(el + 2) + "))");
                line(el + 4, "IFCPRODUCTDEFINITIONSHAPE($,$,(#" + QByteArray::number(el + 3) + "))");
            };
            const QByteArray rep = "#" + QByteArray::number(el + 4);
            if (kind == 0) {
                line(el, "IFCWALL('" + gid(el) + "',$,'\\X2\\5899\\X0\\Q" + QByteArray::number(e) + "',$,$,#12," + rep + ",'Q',.STANDARD.)");
                body("IFCRECTANGLEPROFILEDEF(.AREA.,$,#9," + len + ".,240.)", "3000.");
                const double gross = (3000 + (e % 37) * 100) * 3.0 * 0.24 / 1000;
                line(el + 5, "IFCQUANTITYLENGTH('Length',$,$," + len + ".,$)");
                line(el + 6, "IFCQUANTITYLENGTH('Height',$,$,3000.,$)");
                line(el + 7, "IFCQUANTITYLENGTH('Width',$,$,240.,$)");
                line(el + 8, "IFCQUANTITYVOLUME('GrossVolume',$,$," + QByteArray::number(gross, 'f', 6) + ",$)");
                line(el + 9, "IFCQUANTITYVOLUME('NetVolume',$,$," + QByteArray::number(gross - 0.6048, 'f', 6) + ",$)");
                line(el + 10, "IFCELEMENTQUANTITY('" + gid(el + 10) + "',$,'Qto_WallBaseQuantities',$,$,(#"
                                  + QByteArray::number(el + 5) + ",#" + QByteArray::number(el + 6) + ",#"
                                  + QByteArray::number(el + 7) + ",#" + QByteArray::number(el + 8) + ",#"
                                  + QByteArray::number(el + 9) + "))");
                line(el + 11, "IFCRELDEFINESBYPROPERTIES('" + gid(el + 11) + "',$,$,$,(#" + QByteArray::number(el) + "),#"
                                  + QByteArray::number(el + 10) + ")");
                line(el + 12, "IFCOPENINGELEMENT('" + gid(el + 12) + "',$,'O',$,$,#12,#" + QByteArray::number(el + 16) + ",$,.OPENING.)");
                line(el + 13, "IFCRECTANGLEPROFILEDEF(.AREA.,$,#9,1200.,2100.)");
                line(el + 14, "IFCEXTRUDEDAREASOLID(#" + QByteArray::number(el + 13) + ",#7,#8,240.)");
                line(el + 15, "IFCSHAPEREPRESENTATION(#10,'Body','SweptSolid',(#" + QByteArray::number(el + 14) + "))");
                line(el + 16, "IFCPRODUCTDEFINITIONSHAPE($,$,(#" + QByteArray::number(el + 15) + "))");
                line(el + 17, "IFCRELVOIDSELEMENT('" + gid(el + 17) + "',$,$,$,#" + QByteArray::number(el) + ",#" + QByteArray::number(el + 12) + ")");
            } else if (kind == 1) {
                line(el, "IFCWALL('" + gid(el) + "',$,'W" + QByteArray::number(e) + "',$,$,#12," + rep + ",'W',.STANDARD.)");
                body("IFCRECTANGLEPROFILEDEF(.AREA.,$,#9," + len + ".,200.)", "3000.");
            } else if (kind == 2) {
                line(el, "IFCCOLUMN('" + gid(el) + "',$,'\\X2\\67F1\\X0\\Z" + QByteArray::number(e) + "',$,$,#12," + rep + ",'Z',.COLUMN.)");
                body("IFCCIRCLEPROFILEDEF(.AREA.,$,#9,250.)", "3000.");
            } else if (kind == 3) {
                line(el, "IFCSLAB('" + gid(el) + "',$,'B" + QByteArray::number(e) + "',$,$,#12," + rep + ",'B',.FLOOR.)");
                line(el + 5, "IFCCARTESIANPOINT((0.,0.))");
                line(el + 6, "IFCCARTESIANPOINT((" + len + ".,0.))");
                line(el + 7, "IFCCARTESIANPOINT((" + len + ".,4000.))");
                line(el + 8, "IFCCARTESIANPOINT((0.,4000.))");
                line(el + 9, "IFCPOLYLINE((#" + QByteArray::number(el + 5) + ",#" + QByteArray::number(el + 6) + ",#"
                                 + QByteArray::number(el + 7) + ",#" + QByteArray::number(el + 8) + "))");
                body("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#" + QByteArray::number(el + 9) + ")", "120.");
            } else {
                line(el, "IFCDOOR('" + gid(el) + "',$,'M" + QByteArray::number(e) + "',$,$,#12,$,'M',2100.,900.,.DOOR.,$,$)");
            }
            if (!contained.isEmpty())
                contained += ',';
            contained += '#' + QByteArray::number(el);
        }
        const int contains = id++, aggregates = id++;
        line(contains, "IFCRELCONTAINEDINSPATIALSTRUCTURE('" + gid(contains) + "',$,$,$,(" + contained + "),#"
                           + QByteArray::number(storey) + ")");
        line(aggregates, "IFCRELAGGREGATES('" + gid(aggregates) + "',$,$,$,#20,(#" + QByteArray::number(storey) + "))");
    }
    out += "ENDSEC;\nEND-ISO-10303-21;\n";
    return out;
}

long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &l : status.readAll().split('\n')) {
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// As the import does it: the file's text goes once the model is read.
size_t readRows(const QString &path)
{
    Model model;
    {
        const StepFile file = StepFile::load(path);
        model = Model::read(file);
    }
    RowBuilder builder(2, defaultItemNames());
    return builder.build(model).size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The reading of the big file runs in a process of its own, so that its peak memory is
    // the reading's alone: prints seconds, rows and the peak in kB.
    if (args.size() == 3 && args[1] == QStringLiteral("--read")) {
        QElapsedTimer timer;
        timer.start();
        const size_t rows = readRows(args[2]);
        std::printf("%.3f %zu %ld\n", timer.nsecsElapsed() / 1e9, rows, peakKb());
        return 0;
    }
    QTemporaryDir dir;
    bool ok = true;

    {
        const QString big = dir.filePath(QStringLiteral("big.ifc"));
        qsizetype size = 0;
        {
            const QByteArray text = generate(20, 5500);
            size = text.size();
            QFile out(big);
            if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(big));
                return 2;
            }
        }
        QProcess child;
        child.start(app.applicationFilePath(), {QStringLiteral("--read"), big});
        child.waitForFinished(-1);
        const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
        if (parts.size() != 3) {
            std::fprintf(stderr, "the reading process failed\n");
            return 2;
        }
        const double seconds = parts[0].toDouble();
        const double peakMb = parts[2].toDouble() / 1024;
        const double ratio = peakMb * 1048576 / double(size);
        std::printf("%.1f MB file, %s rows: %.2f s, peak memory of the process %.1f MB (%.2f x the file; "
                    "goals under 30 s, under 1 GB, at most 4 x the file)\n",
                    size / 1048576.0, parts[1].constData(), seconds, peakMb, ratio);
        ok = ok && seconds < 30 && peakMb < 1024 && ratio <= 4;
    }

    const QString path = dir.filePath(QStringLiteral("bench.ifc"));
    {
        const QByteArray text = generate(10, 1000);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            return 2;
        std::printf("10,000 elements: %.1f MB file\n", text.size() / 1048576.0);
    }
    std::vector<double> times;
    size_t rows = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        rows = readRows(path);
        times.push_back(timer.nsecsElapsed() / 1e9);
    }
    std::sort(times.begin(), times.end());
    std::printf("10,000 elements to %zu rows: median %.3f s (goal under 2 s)\n", rows, times[times.size() / 2]);
    ok = ok && times[times.size() / 2] < 2.0;

    // Debian's house (assimp-testmodels): shapes measured by the geometry kernel, under 2 s.
    const QString house = QStringLiteral("/usr/share/assimp/models/IFC/AC14-FZK-Haus.ifc");
    if (QFile::exists(house)) {
        std::vector<double> houseTimes;
        size_t houseRows = 0;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer timer;
            timer.start();
            houseRows = readRows(house);
            houseTimes.push_back(timer.nsecsElapsed() / 1e9);
        }
        std::sort(houseTimes.begin(), houseTimes.end());
        std::printf("FZK house to %zu rows: median %.3f s (goal under 2 s)\n", houseRows, houseTimes[1]);
        ok = ok && houseTimes[1] < 2.0;
    }
    return ok ? 0 : 1;
}
