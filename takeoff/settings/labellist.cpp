#include "labellist.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

const QString LabelsName = u"Labels"_s;

QString labelFile(const QString &programFolder)
{
    return programFolder + QString::fromUtf16(LabelFileName);
}

// Loads the file into `doc`, or starts a document with the root "BaseData" when there is no
// file. `declaration` receives the file's XML declaration as written, if it has one.
bool loadDocument(const QString &path, QDomDocument &doc, QString *error,
                  QByteArray *declaration = nullptr)
{
    if (!QFileInfo::exists(path)) {
        doc = QDomDocument();
        doc.appendChild(doc.createElement(u"BaseData"_s));
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = u"无法读取文件“%1”：%2"_s.arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    QString message;
    int line = 0;
    int column = 0;
    if (!doc.setContent(bytes, false, &message, &line, &column)) {
        if (error)
            *error = u"文件“%1”不是有效的XML文件（第%2行第%3列：%4），标注未能读取。"_s.arg(
                path, QString::number(line), QString::number(column), message);
        return false;
    }
    if (doc.documentElement().isNull()) {
        if (error)
            *error = u"文件“%1”没有根元素，标注未能读取。"_s.arg(path);
        return false;
    }
    if (declaration) {
        const qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        if (bytes.mid(start, 5) == "<?xml") {
            const qsizetype end = bytes.indexOf("?>", start);
            if (end > 0)
                *declaration = bytes.mid(start, end + 2 - start);
        }
    }
    return true;
}

QDomElement labelsElement(const QDomDocument &doc)
{
    return doc.documentElement().firstChildElement(LabelsName);
}

// Spaces and control characters at both ends, as the list has always been trimmed; other
// blanks (such as the ideographic space) are part of the label.
QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// The document as bytes, with the file's own declaration kept as it was written and the
// rest in the encoding it declares (UTF-8 when it declares none).
QByteArray serialize(QDomDocument &doc, const QByteArray &declaration)
{
    QString encoding;
    if (!declaration.isEmpty()) {
        for (QDomNode n = doc.firstChild(); !n.isNull(); n = n.nextSibling()) {
            if (n.isProcessingInstruction() && n.nodeName() == u"xml"_s) {
                doc.removeChild(n);
                break;
            }
        }
        static const QRegularExpression pattern(u"encoding\\s*=\\s*[\"']([^\"']*)[\"']"_s);
        const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(declaration));
        if (m.hasMatch())
            encoding = m.captured(1).trimmed();
    }
    const QString xml = doc.toString(-1);
    QByteArray body;
    if (!encoding.isEmpty() && encoding.compare(u"UTF-8"_s, Qt::CaseInsensitive) != 0) {
        QStringEncoder encoder(encoding.toLatin1().constData());
        if (encoder.isValid()) {
            body = encoder.encode(xml);
            if (encoder.hasError())
                body.clear();
        }
    }
    if (body.isEmpty())
        body = xml.toUtf8();
    return declaration + body;
}

} // namespace

bool loadLabels(const QString &programFolder, QStringList &labels, QString *error)
{
    labels.clear();
    QDomDocument doc;
    if (!loadDocument(labelFile(programFolder), doc, error))
        return false;
    const QDomElement list = labelsElement(doc);
    for (QDomNode n = list.firstChild(); !n.isNull(); n = n.nextSibling()) {
        QString text;
        if (n.isElement())
            text = n.toElement().text();
        else if (n.isText() || n.isCDATASection())
            text = n.nodeValue();
        if (!text.isEmpty())
            labels.append(text);
    }
    return true;
}

bool writeLabels(const QString &programFolder, const QStringList &texts, QString *error)
{
    const QString path = labelFile(programFolder);
    QDomDocument doc;
    QByteArray declaration;
    if (!loadDocument(path, doc, error, &declaration))
        return false;
    QDomElement list = labelsElement(doc);
    if (list.isNull())
        list = doc.documentElement().appendChild(doc.createElement(LabelsName)).toElement();
    while (!list.firstChild().isNull())
        list.removeChild(list.firstChild());
    for (const QString &text : texts) {
        const QString label = trimBlanks(text);
        if (label.isEmpty())
            continue;
        QDomElement element = doc.createElement(u"Label"_s);
        element.appendChild(doc.createTextNode(label));
        list.appendChild(element);
    }

    // Written beside the old file and renamed over it, so a failed write leaves the old list.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = u"无法保存文件“%1”：%2"_s.arg(path, file.errorString());
        return false;
    }
    file.write(serialize(doc, declaration));
    if (!file.commit()) {
        if (error)
            *error = u"无法保存文件“%1”：%2"_s.arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace qv
