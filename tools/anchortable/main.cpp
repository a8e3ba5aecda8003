// anchortable: answers each line of standard input with one line.
//
//   a <kzdj> <hntqd> <mgxs> <gjjb> <gjzl> <sgzt> <jtbfl> <gjzj> <LenDecimals>
//       nine integers (-1 = nothing chosen): the five anchorage and lap texts, or NONE when
//       no diameter is chosen
//   w <djc> <sl> <gjzj>
//       the texts of the three boxes: the single and total weight, or UNCHANGED
//
// Fields are separated by tabs; texts are UTF-8. A line that is neither gives "ERROR <why>"
// and the exit status becomes 1.

#include "anchorrules.h"

#include <QString>
#include <QStringList>

#include <iostream>
#include <string>

using namespace Qt::StringLiterals;
using namespace qv::anchor;

namespace {

QString answerAnchor(const QStringList &fields)
{
    if (fields.size() != 10)
        return u"ERROR expected a and nine integers"_s;
    int values[9];
    for (int i = 0; i < 9; ++i) {
        bool ok = false;
        values[i] = fields.at(i + 1).trimmed().toInt(&ok);
        if (!ok)
            return u"ERROR not an integer: "_s + fields.at(i + 1);
    }
    if (values[8] < 0 || values[8] > 15)
        return u"ERROR decimals must be 0 to 15"_s;
    AnchorInputs in;
    in.kzdj = values[0];
    in.hntqd = values[1];
    in.mgxs = values[2];
    in.gjjb = values[3];
    in.gjzl = values[4];
    in.sgzt = values[5];
    in.jtbfl = values[6];
    in.gjzj = values[7];
    in.LenDecimals = values[8];
    const std::optional<AnchorResults> out = CalcAnchorLap(in);
    if (!out)
        return u"NONE"_s;
    return QStringList{out->mg1, out->mg2, out->mg3, out->dj1, out->dj2}.join(u'\t');
}

QString answerWeight(const QStringList &fields)
{
    if (fields.size() != 4)
        return u"ERROR expected w and three texts"_s;
    const std::optional<BarWeight> out = CalcBarWeight(fields.at(1), fields.at(2), fields.at(3));
    if (!out)
        return u"UNCHANGED"_s;
    return out->djz + u'\t' + out->qbz;
}

} // namespace

int main()
{
    int status = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const QStringList fields = QString::fromUtf8(line).split(u'\t');
        QString answer;
        if (fields.first() == u"a")
            answer = answerAnchor(fields);
        else if (fields.first() == u"w")
            answer = answerWeight(fields);
        else
            answer = u"ERROR unknown request"_s;
        if (answer.startsWith(u"ERROR"))
            status = 1;
        // One flushed line per request, so a script can talk to it through a pipe.
        std::cout << answer.toStdString() << std::endl;
    }
    return status;
}
