// ifcrows [--decimals N] FILE.ifc: prints one line per row the import would insert: storey,
// position, item, expression, quantity, unit, GlobalId and source (工程量集, 几何 or 构件计数),
// tab-separated, UTF-8. Elements whose quantity cannot be taken are listed on standard error.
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
    if (args.size() == 3 && args[0] == u"--decimals") {
        bool ok = false;
        decimals = args[1].toInt(&ok);
        if (!ok || decimals < 0 || decimals > 7) {
            std::fputs("ifcrows: --decimals takes 0 to 7\n", stderr);
            return 1;
        }
        args = args.mid(2);
    }
    if (args.size() != 1) {
        std::fputs("usage: ifcrows [--decimals N] FILE.ifc\n", stderr);
        return 1;
    }
    try {
        const qv::ifc::StepFile file = qv::ifc::StepFile::load(args[0]);
        const qv::ifc::Model model = qv::ifc::Model::read(file);
        qv::ifc::RowBuilder builder(decimals, qv::ifc::defaultItemNames());
        QByteArray out;
        for (const qv::ifc::ImportRow &row : builder.build(model)) {
            if (row.source == qv::ifc::Source::None) {
                std::fprintf(stderr, "%s\n",
                             u"未取得工程量：%1 %2 %3：%4"_s.arg(row.storeyName, row.elementName, row.globalId, row.reason)
                                 .toUtf8().constData());
                continue;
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
