#pragma once

#include <QHash>
#include <QString>

#include <vector>

namespace qv::xls::biff {

class RecordWriter;

// The workbook's shared string table: every text cell refers to its string by index, and
// each distinct string is stored once. Written as SST (continued past the record limit,
// strings split between characters) and the EXTSST index that points into it.
class SharedStrings
{
public:
    // Excel keeps at most this many characters in a cell.
    static constexpr int MaxChars = 32767;

    quint32 add(const QString &text);
    quint32 totalRefs() const { return m_total; }
    size_t uniqueCount() const { return m_strings.size(); }
    void write(RecordWriter &writer) const;

private:
    QHash<QString, quint32> m_index;
    std::vector<QString> m_strings;
    quint32 m_total = 0;
};

} // namespace qv::xls::biff
