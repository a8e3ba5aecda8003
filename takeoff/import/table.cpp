#include "table.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace qv::table {

namespace {
const Cell kEmptyCell;

bool startsWith(const QByteArray &bytes, const char *magic, int n)
{
    return bytes.size() >= n && std::equal(magic, magic + n, bytes.constData());
}
} // namespace

const Cell &Row::cell(int column) const
{
    return column >= 0 && size_t(column) < cells.size() ? cells[size_t(column)] : kEmptyCell;
}

void CellBudget::take(qint64 cells)
{
    m_used += cells;
    if (m_used > m_limit)
        throw ReadError(u"文件中的单元格超过%1个（含行内空白单元格），无法导入；请删除多余的行和列后再试。"_s.arg(m_limit));
}

ReadError::ReadError(const QString &reason) : std::runtime_error(reason.toStdString()), m_reason(reason) {}

QString encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8: return u"UTF-8"_s;
    case Encoding::Utf8Bom: return u"UTF-8 (BOM)"_s;
    case Encoding::Utf16Le: return u"UTF-16 LE"_s;
    case Encoding::Utf16Be: return u"UTF-16 BE"_s;
    case Encoding::Gbk: return u"GBK"_s;
    }
    return {};
}

QString columnName(int column)
{
    QString name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

int columnNumber(QStringView name)
{
    if (name.isEmpty() || name.size() > 3)
        return -1;
    int n = 0;
    for (QChar c : name) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            return -1;
        n = n * 26 + (u - u'A' + 1);
    }
    return n - 1;
}

QString numberText(double value)
{
    if (!std::isfinite(value))
        return {};
    if (value == 0)
        return u"0"_s;
    // Fifteen significant digits give back what the spreadsheet showed (「6.84」, not
    // 「6.8399999999999999」); the expressions read no exponent with a sign, so large and
    // small numbers are written out.
    QString text = QString::number(value, 'g', 15);
    if (text.contains(u'e')) {
        const int decimals = std::clamp(15 - int(std::floor(std::log10(std::fabs(value)))) - 1, 0, 30);
        text = QString::number(value, 'f', decimals);
        if (text.contains(u'.')) {
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(u'.'))
                text.chop(1);
        }
    }
    return text;
}

Table readFile(const QString &path, const ReadOptions &options)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReadError(QFileInfo::exists(path) ? u"文件无法读取（没有权限或正被其他程序占用）。"_s
                                                : u"文件不存在。"_s);
    if (file.size() > MaxPartBytes)
        throw ReadError(u"文件太大（超过1GB），无法导入。"_s);
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.isEmpty())
        throw ReadError(u"文件是空的。"_s);

    const QString suffix = QFileInfo(path).suffix().toLower();
    // The content decides: a workbook renamed to .csv is still a workbook.
    if (startsWith(bytes, "PK\x03\x04", 4))
        return readXlsx(bytes, options);
    if (startsWith(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        if (suffix == u"xlsx"_s)
            throw ReadError(u"工作簿已加密（受密码保护），请先在表格程序中取消密码再导入。"_s);
        return readXls(path, options);
    }
    if (suffix == u"xlsx"_s || suffix == u"xls"_s)
        throw ReadError(u"文件不是有效的%1工作簿。"_s.arg(suffix));
    return readText(bytes, QFileInfo(path).completeBaseName(), options);
}

} // namespace qv::table
