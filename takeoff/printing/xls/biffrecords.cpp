#include "biffrecords.h"

namespace qv::xls::biff {

QByteArray bofBody(BofKind kind)
{
    QByteArray b;
    put16(b, 0x0600); // BIFF8
    put16(b, kind);
    put16(b, 0x0DBB); // build
    put16(b, 0x07CC); // year
    put32(b, 0);      // file history
    put32(b, 0x0006); // lowest version that reads the file
    return b;
}

bool fitsLatin1(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() > 0xff)
            return false;
    }
    return true;
}

void putChars(QByteArray &b, QStringView text, bool compressed)
{
    const qsizetype n = text.size();
    const qsizetype at = b.size();
    if (compressed) {
        b.resize(at + n);
        char *out = b.data() + at;
        for (qsizetype i = 0; i < n; ++i)
            out[i] = char(text[i].unicode());
    } else {
        b.resize(at + 2 * n);
        char *out = b.data() + at;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = text[i].unicode();
            out[2 * i] = char(u & 0xff);
            out[2 * i + 1] = char(u >> 8);
        }
    }
}

void putShortString(QByteArray &b, QStringView text)
{
    text = text.left(255);
    const bool compressed = fitsLatin1(text);
    put8(b, quint8(text.size()));
    put8(b, compressed ? 0 : 1);
    putChars(b, text, compressed);
}

void putString(QByteArray &b, QStringView text)
{
    text = text.left(0xffff);
    const bool compressed = fitsLatin1(text);
    put16(b, quint16(text.size()));
    put8(b, compressed ? 0 : 1);
    putChars(b, text, compressed);
}

void RecordWriter::write(quint16 type, const QByteArray &body)
{
    write(type, body.constData(), int(body.size()));
}

void RecordWriter::write(quint16 type, const char *body, int size)
{
    int chunk = std::min(size, MaxBody);
    put16(m_stream, type);
    put16(m_stream, quint16(chunk));
    m_stream.append(body, chunk);
    for (int done = chunk; done < size; done += chunk) {
        chunk = std::min(size - done, MaxBody);
        put16(m_stream, CONTINUE);
        put16(m_stream, quint16(chunk));
        m_stream.append(body + done, chunk);
    }
}

void RecordWriter::patch32(qint64 at, quint32 value)
{
    char *p = m_stream.data() + at;
    p[0] = char(value & 0xff);
    p[1] = char((value >> 8) & 0xff);
    p[2] = char((value >> 16) & 0xff);
    p[3] = char(value >> 24);
}

void ContinuedRecord::ensureRoom(int bytes)
{
    if (room() < bytes)
        startContinue();
}

void ContinuedRecord::startContinue()
{
    flush();
    m_type = CONTINUE;
}

void ContinuedRecord::flush()
{
    if (m_body.isEmpty() && m_started)
        return;
    m_writer.write(m_type, m_body);
    m_body.clear();
    m_started = true;
}

} // namespace qv::xls::biff
