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

// The text of a PDF (or of one page of it) as pdftotext reads it, exactly: what a viewer's
// search and copy see.
inline QString pdfText(const QString &pdf, int page = 0)
{
    QStringList args{u"-enc"_s, u"UTF-8"_s};
    if (page > 0)
        args << u"-f"_s << QString::number(page) << u"-l"_s << QString::number(page);
    QProcess p;
    p.start(u"pdftotext"_s, args << pdf << u"-"_s);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// True when a text holds radical forms (CJK Radicals Supplement, Kangxi Radicals), which no
// printed take-off means.
inline bool hasRadicalForms(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF)
            return true;
    }
    return false;
}

// pdfinfo's fields of a PDF (Title, Creator, Pages, Page size, ...).
inline QHash<QString, QString> pdfInfo(const QString &pdf)
{
    QProcess p;
    p.start(u"pdfinfo"_s, {pdf});
    QHash<QString, QString> out;
    if (!p.waitForFinished(60000))
        return out;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            out.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return out;
}

} // namespace qv::test
