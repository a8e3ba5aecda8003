#pragma once

// Shared pieces of the report tests: the shipped template, PrintData-like records and lookups
// of the boxes of prepared pages.

#include "reportengine.h"
#include "scriptedplatform.h"

#include <QProcess>
#include <QTest>

namespace qv::test {

using namespace Qt::StringLiterals;

inline QString shippedTemplate() { return sourceFolder() + u"data/report/qvReport.fr3"_s; }

// A data set with the fields of PrintData; each row gives Position, XMMC, JSBDS, dw, YinYong
// and gcl (an invalid QVariant for an empty quantity). Index is numbered from 1.
struct Row
{
    Row(QString p, QString x, QString j, QVariant g, QString d = u"m2"_s, QString y = {})
        : position(std::move(p)), xmmc(std::move(x)), jsbds(std::move(j)), gcl(std::move(g)),
          dw(std::move(d)), yinyong(std::move(y))
    {
    }
    QString position;
    QString xmmc;
    QString jsbds;
    QVariant gcl;
    QString dw;
    QString yinyong;
};

inline report::DataSet printRows(const QList<Row> &rows)
{
    report::DataSet d;
    d.fields = {u"Index"_s, u"Position"_s, u"XMMC"_s, u"JSBDS"_s, u"dw"_s, u"YinYong"_s, u"gcl"_s};
    int n = 1;
    for (const Row &r : rows)
        d.records << QVariantList{QString::number(n++), r.position, r.xmmc, r.jsbds, r.dw,
                                  r.yinyong, r.gcl};
    return d;
}

inline report::DataSet simpleRows(int count)
{
    QList<Row> rows;
    for (int i = 0; i < count; ++i)
        rows << Row{u"%1层"_s.arg(i + 1), u"砌体墙"_s, u"3.6*2.4=8.64"_s, 8.64};
    return printRows(rows);
}

// The boxes of a page made from one template object, in order.
inline QList<const report::ReportBox *> boxesOf(const report::ReportPage &page,
                                                const QString &object)
{
    QList<const report::ReportBox *> out;
    for (const report::ReportBox &b : page.boxes) {
        if (b.object == object)
            out << &b;
    }
    return out;
}

inline const report::ReportBox *boxOf(const report::ReportPage &page, const QString &object)
{
    const auto list = boxesOf(page, object);
    return list.isEmpty() ? nullptr : list.first();
}

// The text of a PDF as pdftotext reads it, compatibility characters folded (the CJK fonts
// share glyphs between some characters and their radical forms, which the reader then names
// by the radical).
inline QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s});
    if (!p.waitForFinished(60000))
        return {};
    QString text =
        QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // Radical forms without a compatibility mapping that the reader reports for common
    // characters of these tests.
    const std::pair<char16_t, char16_t> radicals[] = {
        {u'\u2EDA', u'页'}, {u'\u2ED3', u'长'}, {u'\u2ED4', u'门'}, {u'\u2EC5', u'见'},
        {u'\u2ED8', u'青'}, {u'\u2EE6', u'风'}};
    for (const auto &[from, to] : radicals)
        text.replace(QChar(from), QChar(to));
    return text;
}

} // namespace qv::test
