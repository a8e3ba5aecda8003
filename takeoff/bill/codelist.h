#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace qv::db {
class Connection;
}

namespace qv::bill {

// One code of a measurement standard's list: the 9-digit code, the item name and unit the
// standard gives it, its measuring rule and the appendix chapter it belongs to.
struct Code
{
    QString code; // 9 digits
    QString name;
    QString unit;
    QString rule;
    QString chapter; // e.g. "0101 土石方工程"; may be empty
};

// A code list and the edition of the standard it was taken from (the same 9 digits can mean
// different items in different editions).
class CodeList
{
public:
    QString edition;

    const std::vector<Code> &codes() const { return m_codes; }
    // Adds a code; false (and nothing changes) when the code is already listed.
    bool add(const Code &code);
    // Replaces the code with the same 9 digits, or adds it.
    void put(const Code &code);
    void remove(const QString &code);
    const Code *find(QStringView code9) const;
    bool isEmpty() const { return m_codes.empty(); }
    // The name of a chapter (the first 4 digits of a code) from the chapter texts of its
    // codes: the text with a leading chapter number taken off; empty when no code says.
    QString chapterName(QStringView chapter4) const;

private:
    std::vector<Code> m_codes;
    QHash<QString, qsizetype> m_index;
};

bool isCode9(QStringView text);
bool isCode12(QStringView text);

// Why a code cannot stand in a list (not 9 digits, no name, no unit); empty when it can.
// Duplicates are the list's to find.
QString codeProblem(const Code &code);

// A code list read from rows of cells (a header row first: 编码, 名称, 单位, optional 章节
// and 计算规则, in any order), and every row that was left out with its reason.
struct CodeListReading
{
    CodeList list;
    QStringList problems; // "第N行：reason"
    bool headerMissing = false;
};
CodeListReading readCodeRows(const QList<QStringList> &rows);

// Files are read into rows of cells by readCodeListFile (codelistfile.h, beside the
// windows), which uses the table import's readers.

// Where a code list is kept: the system database's list (tables BillCodes and BillCodeInfo)
// or a project's own codes (BillOwnCodes; its edition is the project's, see billproject.h).
// The two use different tables because a new project starts as a copy of the system
// database's template.
enum class ListTable { System, ProjectOwn };
// A database without the tables holds an empty list.
CodeList loadCodeList(db::Connection &conn, ListTable where = ListTable::System);
// Replaces the stored list, in one transaction.
void saveCodeList(db::Connection &conn, const CodeList &list, ListTable where = ListTable::System);

} // namespace qv::bill
