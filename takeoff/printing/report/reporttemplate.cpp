#include "reporttemplate.h"

#include <QFile>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace qv::report {

const Band *ReportTemplate::band(BandKind kind) const
{
    for (const Band &b : bands) {
        if (b.kind == kind)
            return &b;
    }
    return nullptr;
}

namespace {

bool parseAlignment(QStringView text, Qt::Alignment &out, bool horizontal)
{
    if (horizontal) {
        if (text == u"left")
            out = Qt::AlignLeft;
        else if (text == u"center")
            out = Qt::AlignHCenter;
        else if (text == u"right")
            out = Qt::AlignRight;
        else
            return false;
    } else {
        if (text == u"top")
            out = Qt::AlignTop;
        else if (text == u"center")
            out = Qt::AlignVCenter;
        else if (text == u"bottom")
            out = Qt::AlignBottom;
        else
            return false;
    }
    return true;
}

class Parser
{
public:
    explicit Parser(const QByteArray &xml) : r(xml) {}

    bool run(ReportTemplate &t, QString *error)
    {
        if (!r.readNextStartElement() || r.name() != u"report") {
            fail(u"not a report template"_s);
        } else {
            t.name = r.attributes().value(QLatin1String("name")).toString();
            while (ok && r.readNextStartElement())
                reportChild(t);
        }
        if (ok && r.hasError())
            fail(r.errorString());
        if (ok && !t.band(BandKind::MasterData))
            fail(u"the template has no data band"_s);
        if (!ok && error)
            *error = u"line %1: %2"_s.arg(r.lineNumber()).arg(m_error);
        return ok;
    }

private:
    void fail(const QString &message)
    {
        if (ok)
            m_error = message;
        ok = false;
    }

    double number(const QXmlStreamAttributes &a, QLatin1String name, double fallback = 0)
    {
        if (!a.hasAttribute(name))
            return fallback;
        bool good = false;
        const double v = a.value(name).toDouble(&good);
        if (!good || v < 0 || v > 10000)
            fail(u"attribute %1 is not a size"_s.arg(name));
        return v;
    }

    bool flag(const QXmlStreamAttributes &a, QLatin1String name)
    {
        return a.value(name) == u"true";
    }

    void reportChild(ReportTemplate &t)
    {
        const QXmlStreamAttributes a = r.attributes();
        if (r.name() == u"page") {
            t.pageSize = QSizeF(number(a, QLatin1String("width"), 210), number(a, QLatin1String("height"), 297));
            t.landscape = a.value(QLatin1String("orientation")) == u"landscape";
            t.margins = QMarginsF(number(a, QLatin1String("left")), number(a, QLatin1String("top")), number(a, QLatin1String("right")),
                                  number(a, QLatin1String("bottom")));
            r.skipCurrentElement();
        } else if (r.name() == u"variables") {
            while (ok && r.readNextStartElement()) {
                if (r.name() == u"variable")
                    t.variables << r.attributes().value(QLatin1String("name")).toString();
                r.skipCurrentElement();
            }
        } else if (r.name() == u"band") {
            Band b;
            b.name = a.value(QLatin1String("name")).toString();
            const QStringView kind = a.value(QLatin1String("type"));
            if (kind == u"reportTitle")
                b.kind = BandKind::ReportTitle;
            else if (kind == u"pageHeader")
                b.kind = BandKind::PageHeader;
            else if (kind == u"masterData")
                b.kind = BandKind::MasterData;
            else if (kind == u"pageFooter")
                b.kind = BandKind::PageFooter;
            else
                fail(u"unknown band type %1"_s.arg(kind));
            b.height = number(a, QLatin1String("height"));
            b.dataSet = a.value(QLatin1String("dataset")).toString();
            b.stretch = flag(a, QLatin1String("stretch"));
            b.split = flag(a, QLatin1String("split"));
            while (ok && r.readNextStartElement()) {
                if (r.name() == u"text")
                    b.objects << textObject();
                else
                    r.skipCurrentElement();
            }
            t.bands << b;
        } else if (r.name() == u"script") {
            while (ok && r.readNextStartElement()) {
                const QXmlStreamAttributes s = r.attributes();
                if (r.name() == u"alignByVariable") {
                    t.alignRules << AlignRule{s.value(QLatin1String("band")).toString(),
                                              s.value(QLatin1String("object")).toString(),
                                              s.value(QLatin1String("variable")).toString()};
                } else if (r.name() == u"alignCode") {
                    Qt::Alignment al;
                    if (!parseAlignment(s.value(QLatin1String("halign")), al, true))
                        fail(u"unknown alignment"_s);
                    if (s.hasAttribute(QLatin1String("value")))
                        t.alignCodes.insert(s.value(QLatin1String("value")).toInt(), al);
                    else
                        t.alignOther = al;
                }
                r.skipCurrentElement();
            }
        } else {
            r.skipCurrentElement();
        }
    }

    TextObject textObject()
    {
        const QXmlStreamAttributes a = r.attributes();
        TextObject o;
        o.name = a.value(QLatin1String("name")).toString();
        o.left = number(a, QLatin1String("left"));
        o.top = number(a, QLatin1String("top"));
        o.width = number(a, QLatin1String("width"));
        o.height = number(a, QLatin1String("height"));
        o.fontFamily = a.hasAttribute(QLatin1String("font")) ? a.value(QLatin1String("font")).toString() : u"宋体"_s;
        o.fontPixels = int(number(a, QLatin1String("size"), 12));
        if (o.fontPixels < 1)
            fail(u"font size of %1"_s.arg(o.name));
        o.bold = flag(a, QLatin1String("bold"));
        if (a.hasAttribute(QLatin1String("halign")) && !parseAlignment(a.value(QLatin1String("halign")), o.hAlign, true))
            fail(u"unknown alignment of %1"_s.arg(o.name));
        if (a.hasAttribute(QLatin1String("valign")) && !parseAlignment(a.value(QLatin1String("valign")), o.vAlign, false))
            fail(u"unknown alignment of %1"_s.arg(o.name));
        o.frame = a.value(QLatin1String("frame")) == u"all";
        if (a.hasAttribute(QLatin1String("fill")))
            o.fill = QColor(a.value(QLatin1String("fill")).toString());
        o.stretch = flag(a, QLatin1String("stretch"));
        o.autoWidth = flag(a, QLatin1String("autowidth"));
        o.format = a.value(QLatin1String("format")).toString();
        o.continuedMark = a.value(QLatin1String("continued")).toString();
        o.text = r.readElementText();
        return o;
    }

    QXmlStreamReader r;
    bool ok = true;
    QString m_error;
};

} // namespace

bool parseTemplate(const QByteArray &xml, ReportTemplate &out, QString *error)
{
    ReportTemplate t;
    if (!Parser(xml).run(t, error))
        return false;
    out = std::move(t);
    return true;
}

bool loadTemplate(const QString &path, ReportTemplate &out, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return parseTemplate(file.readAll(), out, error);
}

} // namespace qv::report
