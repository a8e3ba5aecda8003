#include "sharedstrings.h"

#include "biffrecords.h"

namespace qv::xls::biff {

quint32 SharedStrings::add(const QString &text)
{
    ++m_total;
    const QString &key = text.size() > MaxChars ? text.left(MaxChars) : text;
    auto it = m_index.constFind(key);
    if (it != m_index.constEnd())
        return *it;
    const quint32 i = quint32(m_strings.size());
    m_index.insert(key, i);
    m_strings.push_back(key);
    return i;
}

void SharedStrings::write(RecordWriter &writer) const
{
    // EXTSST holds at most 128 buckets; at least 8 strings each.
    const size_t count = m_strings.size();
    const quint16 perBucket = quint16(std::max<size_t>(8, (count + 127) / 128));
    struct Bucket
    {
        quint32 streamPos;
        quint16 offset;
    };
    std::vector<Bucket> buckets;

    {
        ContinuedRecord sst(writer, SST);
        put32(sst.body(), m_total);
        put32(sst.body(), quint32(count));
        for (size_t i = 0; i < count; ++i) {
            const QString &s = m_strings[i];
            const bool compressed = fitsLatin1(s);
            const int charBytes = compressed ? 1 : 2;
            // The length and flag byte stay with the first character.
            sst.ensureRoom(3 + (s.isEmpty() ? 0 : charBytes));
            if (i % perBucket == 0)
                buckets.push_back({quint32(sst.streamPos()), quint16(sst.recordOffset())});
            put16(sst.body(), quint16(s.size()));
            put8(sst.body(), compressed ? 0 : 1);
            QStringView rest(s);
            while (!rest.isEmpty()) {
                int n = std::min<int>(int(rest.size()), sst.room() / charBytes);
                if (n == 0) {
                    // A string cut between characters goes on after its flag byte again.
                    sst.startContinue();
                    put8(sst.body(), compressed ? 0 : 1);
                    continue;
                }
                putChars(sst.body(), rest.left(n), compressed);
                rest = rest.mid(n);
            }
        }
    }

    QByteArray ext;
    put16(ext, perBucket);
    for (const Bucket &b : buckets) {
        put32(ext, b.streamPos);
        put16(ext, b.offset);
        put16(ext, 0);
    }
    writer.write(EXTSST, ext);
}

} // namespace qv::xls::biff
