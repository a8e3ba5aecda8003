#include "texthelpers.h"

namespace qv {

char16_t halfWidthOf(char16_t c)
{
    if (c >= 0xFF01 && c <= 0xFF5E) {
        if (c == 0xFF0A || c == 0xFF0E || c == 0xFF20) // ＊ ． ＠ are not in the table
            return 0;
        return char16_t(c - 0xFEE0);
    }
    switch (c) {
    case 0x3010: return u'['; // 【
    case 0x3011: return u']'; // 】
    case 0x3002: return u'.'; // 。
    default: return 0;
    }
}

QString ToHalfWidth(const QString &text)
{
    const qsizetype n = text.size();
    const QChar *src = text.constData();
    qsizetype first = 0;
    while (first < n && !halfWidthOf(src[first].unicode()))
        ++first;
    if (first == n)
        return text;
    QString out = text;
    QChar *dst = out.data(); // detaches once
    for (qsizetype i = first; i < n; ++i) {
        const char16_t h = halfWidthOf(dst[i].unicode());
        if (h)
            dst[i] = QChar(h);
    }
    return out;
}

FilteredChar FilterTypedChar(QChar character)
{
    const char16_t h = halfWidthOf(character.unicode());
    if (h)
        return {QChar(h), true};
    return {character, false};
}

} // namespace qv
