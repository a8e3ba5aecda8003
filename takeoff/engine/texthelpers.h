#pragma once

// Full-width to half-width normalisation.
//
// The table has 94 pairs: U+FF01..U+FF5E (the full-width forms of "!".."~") map to the ASCII
// character 0xFEE0 below, except "＊" (U+FF0A), "．" (U+FF0E) and "＠" (U+FF20), which are not
// in the table (91 pairs); plus "【" (U+3010) -> "[", "】" (U+3011) -> "]" and "。" (U+3002)
// -> ".". The full-width space U+3000 is not in the table. Every character of the table is in
// the BMP, so matching by UTF-16 code unit is matching by whole character.

#include <QChar>
#include <QString>

namespace qv {

// Every full-width character of the table replaced by its ASCII counterpart; all other
// characters unchanged. Text without such characters is returned as is (shared, no copy).
QString ToHalfWidth(const QString &text);

struct FilteredChar
{
    QChar character; // the ASCII counterpart, or the character unchanged
    bool replaced;   // true when the character was a full-width character of the table
};

// For key-press handlers: FilterTypedChar(u'Ｌ') gives {'L', true};
// FilterTypedChar(u'×') gives {'×', false}.
FilteredChar FilterTypedChar(QChar character);

// The table itself: the ASCII counterpart of `c`, or 0 when `c` is not in the table.
char16_t halfWidthOf(char16_t c);

} // namespace qv
