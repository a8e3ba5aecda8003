#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>

namespace qv::xls::biff {

// Record types of the Workbook stream that the writer uses.
enum RecordType : quint16 {
    BOF = 0x0809,
    EOF_ = 0x000A,
    CODEPAGE = 0x0042,
    WINDOW1 = 0x003D,
    DATEMODE = 0x0022,
    FONT = 0x0031,
    FORMAT = 0x041E,
    XF = 0x00E0,
    STYLE = 0x0293,
    PALETTE = 0x0092,
    BOUNDSHEET = 0x0085,
    SST = 0x00FC,
    EXTSST = 0x00FF,
    CONTINUE = 0x003C,
    DEFAULTROWHEIGHT = 0x0225,
    HORIZONTALPAGEBREAKS = 0x001B,
    DEFCOLWIDTH = 0x0055,
    COLINFO = 0x007D,
    DIMENSIONS = 0x0200,
    ROW = 0x0208,
    LABELSST = 0x00FD,
    NUMBER = 0x0203,
    BLANK = 0x0201,
    WINDOW2 = 0x023E,
    MERGEDCELLS = 0x00E5,
    PRINTHEADERS = 0x002A,
    PRINTGRIDLINES = 0x002B,
    GRIDSET = 0x0082,
    WSBOOL = 0x0081,
    LEFTMARGIN = 0x0026,
    RIGHTMARGIN = 0x0027,
    TOPMARGIN = 0x0028,
    BOTTOMMARGIN = 0x0029,
    SETUP = 0x00A1,
    PANE = 0x0041,
    SUPBOOK = 0x01AE,
    EXTERNSHEET = 0x0017,
    NAME = 0x0018,
};

// Little-endian appenders for record bodies.
inline void put8(QByteArray &b, quint8 v)
{
    b.append(char(v));
}
inline void put16(QByteArray &b, quint16 v)
{
    const char bytes[2] = {char(v & 0xff), char(v >> 8)};
    b.append(bytes, 2);
}
inline void put32(QByteArray &b, quint32 v)
{
    const char bytes[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff),
                           char(v >> 24)};
    b.append(bytes, 4);
}
inline void putDouble(QByteArray &b, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    put32(b, quint32(bits));
    put32(b, quint32(bits >> 32));
}

// The BOF record that opens the workbook globals or a worksheet.
enum BofKind : quint16 { BofGlobals = 0x0005, BofWorksheet = 0x0010 };
QByteArray bofBody(BofKind kind);

// True when every character fits in one byte, so the string may be stored compressed.
bool fitsLatin1(QStringView text);
// Appends the characters of a string, compressed (one byte each) or as UTF-16LE.
void putChars(QByteArray &b, QStringView text, bool compressed);
// A string with a one-byte (short) or two-byte length, its flag byte and its characters.
void putShortString(QByteArray &b, QStringView text);
void putString(QByteArray &b, QStringView text);

// The Workbook stream, written record after record. A body longer than a record may hold
// goes on in CONTINUE records; string tables split themselves (ContinuedRecord).
class RecordWriter
{
public:
    static constexpr int MaxBody = 8224;

    void write(quint16 type, const QByteArray &body);
    void write(quint16 type, const char *body, int size);
    qint64 pos() const { return m_stream.size(); }
    QByteArray &stream() { return m_stream; }
    void patch32(qint64 at, quint32 value);

private:
    QByteArray m_stream;
};

// A record that is written in pieces: bytes go into the current record until it is full,
// then a CONTINUE record starts. The caller asks for room first when a field must not be
// split (a string's header), and says what a continuation must start with (the flag byte
// of a string cut between its characters).
class ContinuedRecord
{
public:
    ContinuedRecord(RecordWriter &writer, quint16 type) : m_writer(writer), m_type(type) {}
    ~ContinuedRecord() { flush(); }

    int room() const { return RecordWriter::MaxBody - int(m_body.size()); }
    // Starts a CONTINUE record unless `bytes` more fit in the current one.
    void ensureRoom(int bytes);
    void startContinue();
    QByteArray &body() { return m_body; }
    // Stream position and offset within the record (header included) of the next byte.
    qint64 streamPos() const { return m_writer.pos() + 4 + m_body.size(); }
    int recordOffset() const { return 4 + int(m_body.size()); }
    void flush();

private:
    RecordWriter &m_writer;
    quint16 m_type;
    QByteArray m_body;
    bool m_started = false;
};

} // namespace qv::xls::biff
