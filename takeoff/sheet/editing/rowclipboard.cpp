#include "rowclipboard.h"

#include "platform.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace qv::rowclipboard {

namespace {
const QString Signature = u"RowCopyStreamSIGN"_s;
const QString Version = u"V0001"_s;

// GB18030 gives the same bytes as GBK for every character GBK has, and carries the rest of
// Unicode as well ("m³", "€"), which GBK would turn into substitutes.
// A Qt without GB18030 (no ICU) falls back to GBK rather than losing every text.
QByteArray toStreamBytes(const QString &text)
{
    QStringEncoder encoder("GB18030");
    if (!encoder.isValid())
        return toGbk(text);
    return encoder.encode(text);
}

QString fromStreamBytes(QByteArrayView bytes)
{
    QStringDecoder decoder("GB18030");
    if (!decoder.isValid())
        return fromGbk(bytes.toByteArray());
    return decoder.decode(bytes);
}
} // namespace

void writeInt(QByteArray &out, qint32 value)
{
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    out.append(bytes, 4);
}

void writeText(QByteArray &out, const QString &text)
{
    const QByteArray bytes = toStreamBytes(text);
    writeInt(out, qint32(bytes.size()));
    out.append(bytes);
}

bool readInt(const QByteArray &in, qsizetype &pos, qint32 &value)
{
    if (pos < 0 || in.size() - pos < 4)
        return false;
    value = qFromLittleEndian<qint32>(in.constData() + pos);
    pos += 4;
    return true;
}

bool readText(const QByteArray &in, qsizetype &pos, QString &text)
{
    qint32 count = 0;
    if (!readInt(in, pos, count) || count < 0 || in.size() - pos < count)
        return false;
    text = fromStreamBytes(QByteArrayView(in).sliced(pos, count));
    pos += count;
    return true;
}

QByteArray encode(const QList<QStringList> &rows)
{
    QByteArray out;
    writeText(out, Signature);
    writeText(out, Version);
    writeInt(out, qint32(rows.size()));
    for (const QStringList &row : rows) {
        for (int c = 0; c < ColumnsPerRow; ++c)
            writeText(out, c < row.size() ? row.at(c) : QString());
    }
    return out;
}

std::optional<QList<QStringList>> decode(const QByteArray &stream)
{
    qsizetype pos = 0;
    QString text;
    if (!readText(stream, pos, text) || text != Signature)
        return std::nullopt;
    if (!readText(stream, pos, text))
        return std::nullopt;
    qint32 n = 0;
    if (!readInt(stream, pos, n) || n < 0)
        return std::nullopt;
    // Each row takes at least 36 bytes; a count beyond that is a damaged stream.
    if (qint64(n) * ColumnsPerRow * 4 > stream.size() - pos)
        return std::nullopt;
    QList<QStringList> rows;
    rows.reserve(n);
    for (qint32 r = 0; r < n; ++r) {
        QStringList row;
        row.reserve(ColumnsPerRow);
        for (int c = 0; c < ColumnsPerRow; ++c) {
            if (!readText(stream, pos, text))
                return std::nullopt;
            row.append(text);
        }
        rows.append(row);
    }
    return rows;
}

} // namespace qv::rowclipboard
