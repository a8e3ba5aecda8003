#include "billproject.h"

#include "connection.h"

#include <QDataStream>
#include <QIODevice>
#include <QSet>

using namespace Qt::StringLiterals;

namespace qv::bill {

const Item *Project::item(const QString &code) const
{
    for (const Item &i : items) {
        if (i.code == code)
            return &i;
    }
    return nullptr;
}

Item *Project::item(const QString &code)
{
    return const_cast<Item *>(std::as_const(*this).item(code));
}

QString Project::codeOf(const QString &itemName) const
{
    for (const Tie &t : ties) {
        if (t.itemName == itemName)
            return t.code;
    }
    return {};
}

void Project::tie(const QString &itemName, const QString &code)
{
    untie(itemName);
    ties.push_back({itemName, code});
}

void Project::untie(const QString &itemName)
{
    std::erase_if(ties, [&itemName](const Tie &t) { return t.itemName == itemName; });
}

void Project::putItem(const Item &newItem)
{
    if (Item *existing = item(newItem.code))
        *existing = newItem;
    else
        items.push_back(newItem);
}

void Project::removeItem(const QString &code)
{
    std::erase_if(items, [&code](const Item &i) { return i.code == code; });
    std::erase_if(ties, [&code](const Tie &t) { return t.code == code; });
}

QString proposeCode(const Project &project, QStringView code9)
{
    QSet<QString> used;
    for (const Item &i : project.items)
        used.insert(i.code);
    for (int seq = 1; seq <= 999; ++seq) {
        const QString code = code9.toString() + u"%1"_s.arg(seq, 3, 10, QLatin1Char('0'));
        if (!used.contains(code))
            return code;
    }
    return {};
}

const Code *lookUp(const Project &project, const CodeList &codes, QStringView code)
{
    const QStringView code9 = code.left(9);
    if (const Code *own = project.ownCodes.find(code9))
        return own;
    return codes.find(code9);
}

QStringList checkProject(const Project &project, const CodeList &codes)
{
    QStringList problems;
    QSet<QString> seen;
    for (const Item &i : project.items) {
        if (!isCode12(i.code))
            problems << u"清单项目「%1」的编码「%2」不是12位数字"_s.arg(i.name, i.code);
        else if (!lookUp(project, codes, i.code))
            problems << u"清单项目 %1「%2」：前9位编码不在编码表中"_s.arg(i.code, i.name);
        if (seen.contains(i.code))
            problems << u"清单项目编码 %1 重复"_s.arg(i.code);
        seen.insert(i.code);
    }
    QSet<QString> tied;
    for (const Tie &t : project.ties) {
        if (tied.contains(t.itemName)) {
            problems << u"项目名称「%1」绑定了两次（又绑定到 %2），只计入第一次的清单项目"_s.arg(t.itemName, t.code);
            continue;
        }
        tied.insert(t.itemName);
        if (!project.item(t.code))
            problems << u"项目名称「%1」绑定的清单项目 %2 不存在"_s.arg(t.itemName, t.code);
    }
    return problems;
}

Project loadProject(db::Connection &connProj)
{
    Project p;
    if (connProj.hasTable(u"BillProject"_s))
        p.edition = connProj.scalar(u"select Edition from BillProject"_s).toString();
    if (connProj.hasTable(u"BillItems"_s)) {
        db::Statement q(connProj, u"select Code, Name, Features, Unit, Rate from BillItems"_s);
        while (q.step()) {
            Item i{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                   q.value(3).toString(), std::nullopt};
            const QVariant rate = q.value(4);
            if (rate.isValid() && !rate.isNull())
                i.rate = rate.toDouble();
            p.items.push_back(i);
        }
    }
    if (connProj.hasTable(u"BillTies"_s)) {
        db::Statement q(connProj, u"select XMMC, Code from BillTies"_s);
        while (q.step())
            p.ties.push_back({q.value(0).toString(), q.value(1).toString()});
    }
    p.ownCodes = loadCodeList(connProj, ListTable::ProjectOwn);
    p.ownCodes.edition = p.edition;
    return p;
}

void saveProject(db::Connection &connProj, const Project &project)
{
    db::Transaction t(connProj);
    connProj.exec(u"create table if not exists BillProject (Edition text)"_s);
    connProj.exec(u"create table if not exists BillItems (Code text, Name text, Features text, Unit text, Rate double)"_s);
    connProj.exec(u"create table if not exists BillTies (XMMC text, Code text)"_s);
    connProj.exec(u"delete from BillProject"_s);
    connProj.exec(u"delete from BillItems"_s);
    connProj.exec(u"delete from BillTies"_s);
    connProj.exec(u"insert into BillProject (Edition) values (:e)"_s, {{u"e"_s, project.edition}});
    db::Statement item(connProj, u"insert into BillItems (Code, Name, Features, Unit, Rate) values (?, ?, ?, ?, ?)"_s);
    for (const Item &i : project.items) {
        item.bind(1, i.code).bind(2, i.name).bind(3, i.features).bind(4, i.unit);
        item.bind(5, i.rate ? QVariant(*i.rate) : QVariant());
        item.execute();
    }
    db::Statement tie(connProj, u"insert into BillTies (XMMC, Code) values (?, ?)"_s);
    for (const Tie &ti : project.ties) {
        tie.bind(1, ti.itemName).bind(2, ti.code);
        tie.execute();
    }
    saveCodeList(connProj, project.ownCodes, ListTable::ProjectOwn);
    t.commit();
}

namespace {
constexpr quint32 PackMark = 0x51564249; // "QVBI"
constexpr quint16 PackVersion = 1;
} // namespace

QByteArray packProject(const Project &project)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << PackMark << PackVersion << project.edition << quint32(project.items.size());
    for (const Item &item : project.items)
        out << item.code << item.name << item.features << item.unit << item.rate.has_value()
            << item.rate.value_or(0.0);
    out << quint32(project.ties.size());
    for (const Tie &tie : project.ties)
        out << tie.itemName << tie.code;
    out << project.ownCodes.edition << quint32(project.ownCodes.codes().size());
    for (const Code &code : project.ownCodes.codes())
        out << code.code << code.name << code.unit << code.rule << code.chapter;
    out << PackMark;
    return bytes;
}

std::optional<Project> unpackProject(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 mark = 0;
    quint16 version = 0;
    in >> mark >> version;
    if (mark != PackMark || version != PackVersion)
        return std::nullopt;
    // Counts are checked against what is left, so that a damaged count cannot ask for
    // memory the bytes could never fill.
    auto countFits = [&](quint32 count) {
        return in.status() == QDataStream::Ok && count <= quint32(bytes.size());
    };
    Project project;
    quint32 count = 0;
    in >> project.edition >> count;
    if (!countFits(count))
        return std::nullopt;
    project.items.reserve(count);
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        Item item;
        bool hasRate = false;
        double rate = 0;
        in >> item.code >> item.name >> item.features >> item.unit >> hasRate >> rate;
        if (hasRate)
            item.rate = rate;
        project.items.push_back(std::move(item));
    }
    in >> count;
    if (!countFits(count))
        return std::nullopt;
    project.ties.reserve(count);
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        Tie tie;
        in >> tie.itemName >> tie.code;
        project.ties.push_back(std::move(tie));
    }
    in >> project.ownCodes.edition >> count;
    if (!countFits(count))
        return std::nullopt;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        Code code;
        in >> code.code >> code.name >> code.unit >> code.rule >> code.chapter;
        project.ownCodes.put(code);
    }
    in >> mark;
    if (in.status() != QDataStream::Ok || mark != PackMark)
        return std::nullopt;
    return project;
}

} // namespace qv::bill
