// anchortable: answers each line of standard input with one line.
//
//   a <seismicGrade> <concreteGrade> <anchorageForm> <steelGrade> <barKind> <constructionState> <lappedShare> <barDiameter> <lengthDecimals>
//       nine integers (-1 = nothing chosen): the five anchorage and lap texts, or NONE when
//       no diameter is chosen
//   w <barLength> <barCount> <barDiameter>
//       the texts of the three boxes: the single and total weight, or UNCHANGED
//   g GRADE CONCRETE SEISMIC D SHARE [epoxy] [disturbed] [cover=K]
//       lengths by the current design code (GRADE e.g. HRB400, CONCRETE C20 to C80, SEISMIC
//       1 to 4 or 0 for 非抗震, D in mm, SHARE the lapped percentage, K the cover as a
//       multiple of d): labd lab la laE ll llE, labd the whole multiple of d, the rest in mm
//
// Fields are separated by tabs (the g line also takes spaces); answers are tab-separated
// UTF-8. A line that is none of these gives "ERROR <why>" and the exit status becomes 1.

#include "anchorrules.h"
#include "currentrules.h"

#include <QRegularExpression>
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
    in.seismicGrade = values[0];
    in.concreteGrade = values[1];
    in.anchorageForm = values[2];
    in.steelGrade = values[3];
    in.barKind = values[4];
    in.constructionState = values[5];
    in.lappedShare = values[6];
    in.barDiameter = values[7];
    in.lengthDecimals = values[8];
    const std::optional<AnchorResults> out = calculateAnchorageAndLap(in);
    if (!out)
        return u"NONE"_s;
    return QStringList{out->anchorageMultiple, out->anchorageLength, out->bentAnchorageLength, out->lapMultiple, out->lapLength}.join(u'\t');
}

QString answerWeight(const QStringList &fields)
{
    if (fields.size() != 4)
        return u"ERROR expected w and three texts"_s;
    const std::optional<BarWeight> out = calculateBarWeight(fields.at(1), fields.at(2), fields.at(3));
    if (!out)
        return u"UNCHANGED"_s;
    return out->barWeight + u'\t' + out->totalWeight;
}

bool readNumberField(const QString &text, double *value)
{
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok;
}

QString answerCurrent(const QStringList &fields)
{
    if (fields.size() < 6)
        return u"ERROR expected g GRADE CONCRETE SEISMIC D SHARE [epoxy] [disturbed] [cover=K]"_s;
    CurrentAnchorInputs in;
    in.grade = fields.at(1);
    const QString concrete = fields.at(2);
    bool ok = concrete.startsWith(u'C');
    if (ok)
        in.concrete = concrete.mid(1).toInt(&ok);
    if (!ok)
        return u"ERROR concrete must be written C20 to C80: "_s + concrete;
    in.seismic = fields.at(3).toInt(&ok);
    if (!ok)
        return u"ERROR seismic grade must be 1, 2, 3, 4 or 0: "_s + fields.at(3);
    if (!readNumberField(fields.at(4), &in.d))
        return u"ERROR diameter is not a number: "_s + fields.at(4);
    if (!readNumberField(fields.at(5), &in.share))
        return u"ERROR lapped share is not a number: "_s + fields.at(5);
    for (qsizetype i = 6; i < fields.size(); ++i) {
        const QString &option = fields.at(i);
        double cover = 0;
        if (option == u"epoxy")
            in.epoxy = true;
        else if (option == u"disturbed")
            in.disturbed = true;
        else if (option.startsWith(u"cover=") && readNumberField(option.mid(6), &cover))
            in.cover = cover;
        else
            return u"ERROR unknown option: "_s + option;
    }
    const CurrentAnchorResults out = calcCurrentAnchorage(in);
    if (!out.error.isEmpty())
        return u"ERROR "_s + out.error;
    QStringList numbers;
    for (int value : {out.labd, out.lab, out.la, out.laE, out.ll, out.llE})
        numbers << QString::number(value);
    return numbers.join(u'\t');
}

} // namespace

int main()
{
    int status = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const QString text = QString::fromUtf8(line);
        const QStringList fields = text.split(u'\t');
        static const QRegularExpression blanks(u"\\s+"_s);
        const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
        QString answer;
        if (!words.isEmpty() && words.first() == u"g")
            answer = answerCurrent(words);
        else if (fields.first() == u"a")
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
