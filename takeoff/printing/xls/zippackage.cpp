#include "zippackage.h"

#include <QDateTime>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace qv::xls {

namespace {

// Record signatures and fixed fields of PKWARE's APPNOTE.TXT (sections 4.3.7 local file
// header, 4.3.12 central directory header, 4.3.16 end of central directory record).
constexpr quint32 LocalHeaderSignature = 0x04034b50;
constexpr quint32 CentralHeaderSignature = 0x02014b50;
constexpr quint32 EndOfDirectorySignature = 0x06054b50;
constexpr quint16 VersionNeeded = 20; // 2.0: deflate
constexpr quint16 MethodDeflate = 8;
constexpr quint64 Max32 = 0xFFFFFFFEu;

void put16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xff));
    b.append(char(v >> 8));
}

void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v & 0xffff));
    put16(b, quint16(v >> 16));
}

} // namespace

Deflater::Deflater(int level, QFile *file) : m_file(file), m_chunk(1 << 18)
{
    // Negative window bits: raw deflate, as zip entries hold it (zlib.h, deflateInit2).
    if (deflateInit2(&m_z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        m_failed = true;
    m_crc = quint32(crc32(0, nullptr, 0));
}

Deflater::~Deflater()
{
    deflateEnd(&m_z);
}

bool Deflater::write(const char *data, qsizetype size)
{
    if (size <= 0)
        return !m_failed;
    m_crc = quint32(crc32_z(m_crc, reinterpret_cast<const Bytef *>(data), size_t(size)));
    m_in += quint64(size);
    return run(data, size, Z_NO_FLUSH);
}

bool Deflater::run(const char *data, qsizetype size, int flush)
{
    if (m_failed)
        return false;
    m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    m_z.avail_in = uInt(size);
    for (;;) {
        m_z.next_out = m_chunk.data();
        m_z.avail_out = uInt(m_chunk.size());
        const int rc = deflate(&m_z, flush);
        if (rc == Z_STREAM_ERROR) {
            m_failed = true;
            return false;
        }
        const qsizetype produced = qsizetype(m_chunk.size() - m_z.avail_out);
        if (produced > 0) {
            const char *out = reinterpret_cast<const char *>(m_chunk.data());
            if (m_file) {
                if (m_file->write(out, produced) != produced) {
                    m_failed = true;
                    return false;
                }
            } else {
                m_bytes.append(out, produced);
            }
            m_out += quint64(produced);
        }
        // Done when the input is taken and, for a flush, the output did not fill the chunk.
        if (m_z.avail_in == 0 && m_z.avail_out != 0)
            break;
        if (flush == Z_FINISH && rc == Z_STREAM_END)
            break;
    }
    return true;
}

ZipWriter::ZipWriter(QFile &out) : m_out(out)
{
    // MS-DOS date and time of the entries (APPNOTE.TXT 4.4.6).
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    m_time = quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    m_date = quint16(((std::max(d.year(), 1980) - 1980) << 9) | (d.month() << 5) | d.day());
}

bool ZipWriter::fail(const QString &why)
{
    if (m_error.isEmpty())
        m_error = why;
    return false;
}

bool ZipWriter::put(const QByteArray &bytes)
{
    if (m_out.write(bytes) != bytes.size())
        return fail(m_out.errorString());
    m_pos += quint64(bytes.size());
    return true;
}

bool ZipWriter::addEntry(const QByteArray &name, const std::vector<Deflater *> &pieces)
{
    Entry e{name, quint32(crc32(0, nullptr, 0)), 0, 0, m_pos};
    for (const Deflater *p : pieces) {
        if (p->failed())
            return fail(p->file() ? p->file()->errorString() : u"压缩失败。"_s);
        e.crc = quint32(crc32_combine(e.crc, p->crc(), z_off_t(p->inputSize())));
        e.packed += p->outputSize();
        e.size += p->inputSize();
    }
    if (e.packed > Max32 || e.size > Max32 || m_pos > Max32)
        return fail(u"内容超过了 4 GB。"_s);
    QByteArray h;
    put32(h, LocalHeaderSignature);
    put16(h, VersionNeeded);
    put16(h, 0); // flags
    put16(h, MethodDeflate);
    put16(h, m_time);
    put16(h, m_date);
    put32(h, e.crc);
    put32(h, quint32(e.packed));
    put32(h, quint32(e.size));
    put16(h, quint16(name.size()));
    put16(h, 0); // extra field
    h += name;
    if (!put(h))
        return false;
    for (Deflater *p : pieces) {
        if (QFile *f = p->file()) {
            if (!f->flush() || !f->seek(0))
                return fail(f->errorString());
            QByteArray chunk;
            while (!(chunk = f->read(1 << 20)).isEmpty()) {
                if (!put(chunk))
                    return false;
            }
            if (f->error() != QFileDevice::NoError)
                return fail(f->errorString());
        } else if (!put(p->bytes())) {
            return false;
        }
    }
    m_entries.push_back(std::move(e));
    return true;
}

bool ZipWriter::addEntry(const QByteArray &name, const QByteArray &data, int level)
{
    Deflater d(level);
    d.write(data);
    d.finish();
    return addEntry(name, {&d});
}

bool ZipWriter::finish()
{
    const quint64 start = m_pos;
    QByteArray dir;
    for (const Entry &e : m_entries) {
        put32(dir, CentralHeaderSignature);
        put16(dir, VersionNeeded); // made by: MS-DOS attributes, version 2.0
        put16(dir, VersionNeeded);
        put16(dir, 0);
        put16(dir, MethodDeflate);
        put16(dir, m_time);
        put16(dir, m_date);
        put32(dir, e.crc);
        put32(dir, quint32(e.packed));
        put32(dir, quint32(e.size));
        put16(dir, quint16(e.name.size()));
        put16(dir, 0); // extra field
        put16(dir, 0); // comment
        put16(dir, 0); // disk number start
        put16(dir, 0); // internal attributes
        put32(dir, 0); // external attributes
        put32(dir, quint32(e.offset));
        dir += e.name;
    }
    if (start + quint64(dir.size()) > Max32 || m_entries.size() > 0xFFFF)
        return fail(u"内容超过了 4 GB。"_s);
    const quint32 directorySize = quint32(dir.size());
    put32(dir, EndOfDirectorySignature);
    put16(dir, 0); // this disk
    put16(dir, 0); // disk with the directory
    put16(dir, quint16(m_entries.size()));
    put16(dir, quint16(m_entries.size()));
    put32(dir, directorySize);
    put32(dir, quint32(start));
    put16(dir, 0); // comment
    return put(dir) && m_out.flush();
}

} // namespace qv::xls
