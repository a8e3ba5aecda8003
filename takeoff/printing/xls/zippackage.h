#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

#include <zlib.h>

namespace qv::xls {

// Raw deflate (no zlib or gzip wrapper, as zip entries hold it) of a stream of bytes into a
// file or into memory, with the CRC-32 and the length of what went in. finish() ends the
// stream; syncEnd() ends it on a byte boundary without the final-block mark, so that another
// raw deflate stream may follow it in the same entry: a reader then inflates both as one.
class Deflater
{
public:
    // Into `file` (written as the output grows) or, when null, into memory (bytes()).
    Deflater(int level, QFile *file = nullptr);
    ~Deflater();
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    bool write(const char *data, qsizetype size);
    bool write(const QByteArray &data) { return write(data.constData(), data.size()); }
    bool finish() { return run(nullptr, 0, Z_FINISH); }
    bool syncEnd() { return run(nullptr, 0, Z_SYNC_FLUSH); }

    quint32 crc() const { return m_crc; }
    quint64 inputSize() const { return m_in; }
    quint64 outputSize() const { return m_out; }
    const QByteArray &bytes() const { return m_bytes; }
    QFile *file() const { return m_file; }
    bool failed() const { return m_failed; }

private:
    bool run(const char *data, qsizetype size, int flush);

    z_stream m_z{};
    QFile *m_file;
    QByteArray m_bytes;
    std::vector<unsigned char> m_chunk;
    quint32 m_crc = 0;
    quint64 m_in = 0;
    quint64 m_out = 0;
    bool m_failed = false;
};

// A zip file written front to back (the container of .xlsx packages: ECMA-376-2,
// annex C, after PKWARE's APPNOTE.TXT): each entry's local header with its sizes known,
// its deflated bytes, and at the end the central directory. No zip64: an entry or a file
// beyond 4 GiB is refused.
class ZipWriter
{
public:
    explicit ZipWriter(QFile &out);

    // One entry made of deflated pieces laid end to end (each but the last ended by
    // syncEnd()), in the order given.
    // A piece deflated into a file is read back from that file's start.
    bool addEntry(const QByteArray &name, const std::vector<Deflater *> &pieces);
    // A small entry deflated whole from memory.
    bool addEntry(const QByteArray &name, const QByteArray &data, int level);
    bool finish();
    QString errorString() const { return m_error; }

private:
    struct Entry
    {
        QByteArray name;
        quint32 crc;
        quint64 packed;
        quint64 size;
        quint64 offset;
    };
    bool put(const QByteArray &bytes);
    bool fail(const QString &why);

    QFile &m_out;
    std::vector<Entry> m_entries;
    quint64 m_pos = 0;
    quint16 m_time = 0;
    quint16 m_date = 0;
    QString m_error;
};

} // namespace qv::xls
