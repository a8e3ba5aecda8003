// evalexpr: reads one expression per line on standard input, optionally followed by a tab
// and "name=value;name=value" parameters (slots 2, 3, ... in order; slot 1 stays empty),
// and prints for each line: the value (%.17g), a tab, failed (0/1), a tab,
// undeclared (0/1), and with --decimals N a tab and the value in the quantity format with N
// decimals, and with --reason a tab and why the evaluation failed (empty when it did not). In a
// line, \t, \n, \r and \\ stand for tab, line feed, carriage return and
// backslash. Input and output are UTF-8. Messages are off.
#include "evaluator.h"
#include "numberformat.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

QString unescape(const QByteArray &raw)
{
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\\' && i + 1 < raw.size()) {
            const char d = raw[i + 1];
            if (d == 't' || d == 'n' || d == 'r' || d == '\\') {
                out += d == 't' ? '\t' : d == 'n' ? '\n' : d == 'r' ? '\r' : '\\';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return QString::fromUtf8(out);
}

void usage()
{
    std::fputs("usage: evalexpr [--decimals N] [--reason] < lines\n"
               "  each line: expression[<TAB>name=value;name=value...]\n"
               "  prints: value(%.17g)<TAB>failed<TAB>undeclared[<TAB>quantity format]"
               "[<TAB>reason]\n",
               stderr);
}

} // namespace

int main(int argc, char **argv)
{
    int decimals = -1;
    bool reason = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--decimals") == 0 && i + 1 < argc) {
            char *end = nullptr;
            const long d = std::strtol(argv[++i], &end, 10);
            if (!end || *end || d < 0 || d > 100) {
                usage();
                return 2;
            }
            decimals = int(d);
        } else if (std::strcmp(argv[i], "--reason") == 0) {
            reason = true;
        } else if (std::strncmp(argv[i], "--decimals=", 11) == 0) {
            decimals = std::atoi(argv[i] + 11);
        } else {
            usage();
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }

    qv::Evaluator f;
    f.setShowsMessages(false);
    std::string line;
    int ch;
    bool more = true;
    while (more) {
        line.clear();
        while ((ch = std::getchar()) != EOF && ch != '\n')
            line.push_back(char(ch));
        if (ch == EOF) {
            more = false;
            if (line.empty())
                break;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const QByteArray raw(line.data(), qsizetype(line.size()));
        const qsizetype tab = raw.indexOf('\t');
        const QString expr = unescape(tab < 0 ? raw : raw.left(tab));
        f.clearParams(2, qv::Evaluator::paramCount);
        if (tab >= 0) {
            const QString params = unescape(raw.mid(tab + 1));
            int slot = 2;
            for (const QString &item : params.split(u';', Qt::SkipEmptyParts)) {
                if (slot > qv::Evaluator::paramCount)
                    break;
                const qsizetype eq = item.indexOf(u'=');
                const QString name = eq < 0 ? item : item.left(eq);
                bool ok = false;
                const double value = eq < 0 ? 0 : item.mid(eq + 1).trimmed().toDouble(&ok);
                f.setParam(slot++, name, ok ? value : 0);
            }
        }
        f.setExpression(expr);
        const double v = f.calculate();
        std::printf("%.17g\t%d\t%d", v, f.failed() ? 1 : 0, f.undeclared() ? 1 : 0);
        if (decimals >= 0)
            std::printf("\t%s", qv::formatQuantity(v, decimals).toUtf8().constData());
        if (reason)
            std::printf("\t%s", f.failureReason().toUtf8().constData());
        std::putchar('\n');
    }
    return 0;
}
