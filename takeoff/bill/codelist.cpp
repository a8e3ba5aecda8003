#include "codelist.h"

#include "connection.h"

#include <QFile>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace qv::bill {

namespace {

bool allDigits(QStringView text, qsizetype count)
{
    if (text.size() != count)
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

int columnOf(const QStringList &header, std::initializer_list<QStringView> names)
{
    for (int i = 0; i < header.size(); ++i) {
        const QString cell = header[i].trimmed();
        for (QStringView name : names) {
            if (cell == name)
                return i;
        }
    }
    return -1;
}

QString cellAt(const QStringList &row, int col)
{
    return col >= 0 && col < row.size() ? row[col].trimmed() : QString();
}

} // namespace

bool isCode9(QStringView text)
{
    return allDigits(text, 9);
}

bool isCode12(QStringView text)
{
    return allDigits(text, 12);
}

QString codeProblem(const Code &code)
{
    if (!isCode9(code.code))
        return u"编码「%1」不是9位数字"_s.arg(code.code);
    if (code.name.isEmpty())
        return u"编码 %1 没有名称"_s.arg(code.code);
    if (code.unit.isEmpty())
        return u"编码 %1 没有计量单位"_s.arg(code.code);
    return {};
}

bool CodeList::add(const Code &code)
{
    if (m_index.contains(code.code))
        return false;
    m_index.insert(code.code, qsizetype(m_codes.size()));
    m_codes.push_back(code);
    return true;
}

void CodeList::put(const Code &code)
{
    const auto it = m_index.constFind(code.code);
    if (it == m_index.cend())
        add(code);
    else
        m_codes[size_t(*it)] = code;
}

void CodeList::remove(const QString &code)
{
    if (!m_index.contains(code))
        return;
    std::erase_if(m_codes, [&code](const Code &c) { return c.code == code; });
    m_index.clear();
    for (size_t i = 0; i < m_codes.size(); ++i)
        m_index.insert(m_codes[i].code, qsizetype(i));
}

const Code *CodeList::find(QStringView code9) const
{
    const auto it = m_index.constFind(code9.toString());
    return it == m_index.cend() ? nullptr : &m_codes[size_t(*it)];
}

QString CodeList::chapterName(QStringView chapter4) const
{
    for (const Code &c : m_codes) {
        if (!c.code.startsWith(chapter4) || c.chapter.isEmpty())
            continue;
        QString name = c.chapter.trimmed();
        // "0101 土石方工程" or "A.1 土石方工程": the number before the first space goes.
        const qsizetype space = name.indexOf(u' ');
        if (space > 0) {
            const QStringView head = QStringView(name).left(space);
            bool number = true;
            for (QChar ch : head) {
                if (!(ch.isDigit() || ch == u'.' || (ch >= u'A' && ch <= u'Z')))
                    number = false;
            }
            if (number)
                name = name.mid(space + 1).trimmed();
        }
        return name;
    }
    return {};
}

CodeListReading readCodeRows(const QList<QStringList> &rows)
{
    CodeListReading out;
    if (rows.isEmpty()) {
        out.headerMissing = true;
        out.problems << u"没有标题行（应有 编码、名称、单位 三列）"_s;
        return out;
    }
    const QStringList &header = rows.first();
    const int colCode = columnOf(header, {u"编码", u"项目编码"});
    const int colName = columnOf(header, {u"名称", u"项目名称"});
    const int colUnit = columnOf(header, {u"单位", u"计量单位"});
    const int colChapter = columnOf(header, {u"章节"});
    const int colRule = columnOf(header, {u"计算规则", u"工程量计算规则", u"规则"});
    if (colCode < 0 || colName < 0 || colUnit < 0) {
        out.headerMissing = true;
        out.problems << u"第1行：标题行缺少 编码、名称 或 单位 列"_s;
        return out;
    }
    for (int r = 1; r < rows.size(); ++r) {
        const QStringList &row = rows[r];
        const QString line = u"第%1行："_s.arg(r + 1);
        bool blank = true;
        for (const QString &cell : row) {
            if (!cell.trimmed().isEmpty())
                blank = false;
        }
        if (blank)
            continue;
        Code code{cellAt(row, colCode), cellAt(row, colName), cellAt(row, colUnit),
                  cellAt(row, colRule), cellAt(row, colChapter)};
        if (const QString problem = codeProblem(code); !problem.isEmpty()) {
            out.problems << line + problem;
            continue;
        }
        if (!out.list.add(code))
            out.problems << line + u"编码 %1 重复，已保留前面的一行"_s.arg(code.code);
    }
    return out;
}

CodeList loadCodeList(db::Connection &conn, ListTable where)
{
    CodeList list;
    const bool system = where == ListTable::System;
    if (system && conn.hasTable(u"BillCodeInfo"_s))
        list.edition = conn.scalar(u"select Edition from BillCodeInfo"_s).toString();
    const QString table = system ? u"BillCodes"_s : u"BillOwnCodes"_s;
    if (!conn.hasTable(table))
        return list;
    // The table name is one of two constants, never outside text.
    db::Statement q(conn, u"select Code, Name, Unit, Rule, Chapter from %1 order by Code"_s.arg(table));
    while (q.step()) {
        list.add({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                  q.value(3).toString(), q.value(4).toString()});
    }
    return list;
}

void saveCodeList(db::Connection &conn, const CodeList &list, ListTable where)
{
    const bool system = where == ListTable::System;
    const QString table = system ? u"BillCodes"_s : u"BillOwnCodes"_s;
    db::Transaction t(conn);
    conn.exec(u"create table if not exists %1 (Code text, Name text, Unit text, Rule text, Chapter text)"_s.arg(table));
    conn.exec(u"delete from %1"_s.arg(table));
    if (system) {
        conn.exec(u"create table if not exists BillCodeInfo (Edition text)"_s);
        conn.exec(u"delete from BillCodeInfo"_s);
        conn.exec(u"insert into BillCodeInfo (Edition) values (:e)"_s, {{u"e"_s, list.edition}});
    }
    db::Statement ins(conn, u"insert into %1 (Code, Name, Unit, Rule, Chapter) values (?, ?, ?, ?, ?)"_s.arg(table));
    for (const Code &c : list.codes()) {
        ins.bind(1, c.code).bind(2, c.name).bind(3, c.unit).bind(4, c.rule).bind(5, c.chapter);
        ins.execute();
    }
    t.commit();
}

} // namespace qv::bill
