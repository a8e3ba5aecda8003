// ifcrows [--decimals N] [--gross] [--opening-threshold M2] FILE.ifc: prints one line per row
// the import would insert: storey, position, item, expression, quantity, unit, GlobalId and
// source (工程量集, 几何, 实体 or 构件计数), tab-separated, UTF-8. Walls and slabs are taken net of
// their openings of at least M2 square metres (0.3 unless given), or gross with --gross.
// Elements whose quantity cannot be taken, and openings left in, are listed on standard error.
// Exit status 1 for wrong arguments, 2 for a file that cannot be read as an IFC model.
#include "ifcmodel.h"
#include "ifcrows.h"
#include "stepfile.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QString cleanField(QString text)
{
    return text.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int decimals = 2;
    qv::ifc::OpeningRule rule;
    while (args.size() > 1 && args[0].startsWith(u"--"_s)) {
        bool ok = true;
        if (args[0] == u"--gross") {
            rule.net = false;
            args.removeFirst();
        } else if (args[0] == u"--decimals" && args.size() > 2) {
            decimals = args[1].toInt(&ok);
            if (!ok || decimals < 0 || decimals > 7) {
                std::fputs("ifcrows: --decimals takes 0 to 7\n", stderr);
                return 1;
            }
            args = args.mid(2);
        } else if (args[0] == u"--opening-threshold" && args.size() > 2) {
            rule.threshold = args[1].toDouble(&ok);
            if (!ok || !(rule.threshold >= 0) || rule.threshold > qv::ifc::MaxOpeningThreshold) {
                std::fputs("ifcrows: --opening-threshold takes 0 to 100 (m2)\n", stderr);
                return 1;
            }
            args = args.mid(2);
        } else {
            break;
        }
    }
    if (args.size() != 1) {
        std::fputs("usage: ifcrows [--decimals N] [--gross] [--opening-threshold M2] FILE.ifc\n", stderr);
        return 1;
    }
    try {
        const qv::ifc::StepFile file = qv::ifc::StepFile::load(args[0]);
        const qv::ifc::Model model = qv::ifc::Model::read(file);
        qv::ifc::RowBuilder builder(decimals, qv::ifc::defaultItemNames(), rule);
        QByteArray out;
        for (const qv::ifc::ImportRow &row : builder.build(model)) {
            if (row.source == qv::ifc::Source::None) {
                std::fprintf(stderr, "%s\n",
                             u"未取得工程量：%1 %2 %3：%4"_s.arg(row.storeyName, row.elementName, row.globalId, row.reason)
                                 .toUtf8().constData());
                continue;
            }
            for (const QString &left : row.openingsLeft) {
                std::fprintf(stderr, "%s\n",
                             u"未扣除洞口：%1 %2"_s.arg(row.position, left).toUtf8().constData());
            }
            const QStringList fields{cleanField(row.storeyName), cleanField(row.position),
                                     cleanField(row.item), cleanField(row.expression),
                                     QString::number(row.quantity, 'f', decimals), row.unit,
                                     cleanField(row.globalId), qv::ifc::sourceText(row.source)};
            out += fields.join(u'\t').toUtf8();
            out += '\n';
        }
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    } catch (const qv::ifc::StepError &error) {
        std::fprintf(stderr, "ifcrows: %s: %s\n", args[0].toLocal8Bit().constData(),
                     error.message().toUtf8().constData());
        return 2;
    }
    return 0;
}
