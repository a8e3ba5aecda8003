#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

namespace qv {

// The row clipboard: whole sheet rows (all nine columns, the hidden row kind and error flag
// included) as one byte stream. Layout: the text "RowCopyStreamSIGN", the text "V0001", the
// row count, then nine texts per row. Integers are 32-bit little-endian; a text is its GB18030
// byte count followed by those bytes, without terminator (the GBK bytes for every text GBK
// can hold).
namespace rowclipboard {

inline constexpr int ColumnsPerRow = 9;

QByteArray encode(const QList<QStringList> &rows);

// The rows of a stream; nullopt when the stream is empty, does not start with the signature
// or ends early. Rows shorter than nine texts in `encode` are padded with empty texts.
std::optional<QList<QStringList>> decode(const QByteArray &stream);

// The stream helpers of the format.
void writeInt(QByteArray &out, qint32 value);
void writeText(QByteArray &out, const QString &text);
bool readInt(const QByteArray &in, qsizetype &pos, qint32 &value);
bool readText(const QByteArray &in, qsizetype &pos, QString &text);

} // namespace rowclipboard
} // namespace qv
