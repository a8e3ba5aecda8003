#include "stepfile.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace qv::ifc {

namespace {

constexpr int MaxNesting = 64;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool isKeywordChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
           || c == '-';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

const StepValue &nullValue()
{
    static const StepValue none;
    return none;
}

// Reads the parameters of one instance from its text.
class Parser
{
public:
    Parser(const char *begin, const char *end) : p(begin), e(end) {}

    const char *p;
    const char *e;

    void skip()
    {
        while (p < e) {
            if (isSpace(*p)) {
                ++p;
            } else if (*p == '/' && p + 1 < e && p[1] == '*') {
                const char *close = nullptr;
                for (const char *q = p + 2; q + 1 < e; ++q) {
                    if (q[0] == '*' && q[1] == '/') {
                        close = q;
                        break;
                    }
                }
                if (!close)
                    fail("注释没有结束");
                p = close + 2;
            } else {
                break;
            }
        }
    }

    [[noreturn]] void fail(const char *why) const { throw StepError(QString::fromUtf8(why)); }

    QByteArray keyword()
    {
        const char *start = p;
        while (p < e && isKeywordChar(*p))
            ++p;
        QByteArray word(start, p - start);
        return word.toUpper();
    }

    void expect(char c)
    {
        skip();
        if (p >= e || *p != c)
            fail("记录的格式不对");
        ++p;
    }

    // A parenthesised parameter list; p stands on '('.
    void list(std::vector<StepValue> &out, int depth)
    {
        if (depth > MaxNesting)
            fail("列表嵌套过深");
        expect('(');
        skip();
        if (p < e && *p == ')') {
            ++p;
            return;
        }
        for (;;) {
            out.emplace_back();
            value(out.back(), depth);
            skip();
            if (p >= e)
                fail("记录没有结束");
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p == ')') {
                ++p;
                return;
            }
            fail("参数之间缺少逗号");
        }
    }

    void value(StepValue &v, int depth)
    {
        skip();
        if (p >= e)
            fail("记录没有结束");
        const char c = *p;
        if (c == '$') {
            ++p;
            v.kind = StepValue::Null;
        } else if (c == '*') {
            ++p;
            v.kind = StepValue::Derived;
        } else if (c == '#') {
            ++p;
            std::uint64_t n = 0;
            const char *start = p;
            while (p < e && *p >= '0' && *p <= '9' && n <= 0xffffffffu)
                n = n * 10 + std::uint64_t(*p++ - '0');
            if (p == start || n > 0xffffffffu)
                fail("实例编号不对");
            v.kind = StepValue::Ref;
            v.ref = std::uint32_t(n);
        } else if (c == '\'') {
            const char *start = ++p;
            for (;;) {
                if (p >= e)
                    fail("字符串没有结束");
                if (*p == '\'') {
                    if (p + 1 < e && p[1] == '\'') {
                        p += 2;
                        continue;
                    }
                    break;
                }
                ++p;
            }
            v.kind = StepValue::String;
            v.text = StepFile::decodeString(start, p);
            ++p;
        } else if (c == '"') {
            const char *start = ++p;
            while (p < e && *p != '"')
                ++p;
            if (p >= e)
                fail("二进制值没有结束");
            v.kind = StepValue::Binary;
            v.text = QString::fromLatin1(start, p - start);
            ++p;
        } else if (c == '.') {
            const char *start = ++p;
            while (p < e && isKeywordChar(*p))
                ++p;
            if (p >= e || *p != '.')
                fail("枚举值没有结束");
            v.kind = StepValue::Enum;
            v.text = QString::fromLatin1(start, p - start).toUpper();
            ++p;
        } else if (c == '(') {
            v.kind = StepValue::List;
            list(v.items, depth + 1);
        } else if (c == '+' || c == '-' || (c >= '0' && c <= '9')) {
            const char *start = p;
            ++p;
            bool real = false;
            while (p < e) {
                const char d = *p;
                if (d >= '0' && d <= '9') {
                    ++p;
                } else if (d == '.' || d == 'E' || d == 'e') {
                    real = true;
                    ++p;
                    if ((d == 'E' || d == 'e') && p < e && (*p == '+' || *p == '-'))
                        ++p;
                } else {
                    break;
                }
            }
            const std::string text(start, size_t(p - start));
            char *end = nullptr;
            const double number = std::strtod(text.c_str(), &end);
            if (!end || *end)
                fail("数值的格式不对");
            v.kind = real ? StepValue::Real : StepValue::Integer;
            v.number = number;
        } else if (isKeywordChar(c)) {
            v.kind = StepValue::Typed;
            v.text = QString::fromLatin1(keyword());
            v.items.reserve(1);
            list(v.items, depth + 1);
        } else {
            fail("无法识别的参数");
        }
    }
};

} // namespace

bool StepValue::toNumber(double &value) const
{
    if (isNumber()) {
        value = number;
        return true;
    }
    if (kind == Typed && items.size() == 1 && items.front().isNumber()) {
        value = items.front().number;
        return true;
    }
    return false;
}

const StepValue &StepEntity::arg(size_t i) const
{
    return i < args.size() ? args[i] : nullValue();
}

QString StepEntity::text(size_t i) const
{
    const StepValue &v = arg(i);
    if (v.kind == StepValue::String)
        return v.text;
    if (v.kind == StepValue::Typed && v.items.size() == 1 && v.items.front().kind == StepValue::String)
        return v.items.front().text;
    return {};
}

std::uint32_t StepEntity::ref(size_t i) const
{
    const StepValue &v = arg(i);
    return v.kind == StepValue::Ref ? v.ref : 0;
}

std::vector<std::uint32_t> StepEntity::refs(size_t i) const
{
    std::vector<std::uint32_t> out;
    const StepValue &v = arg(i);
    if (v.kind == StepValue::Ref)
        out.push_back(v.ref);
    for (const StepValue &item : v.items) {
        if (item.kind == StepValue::Ref)
            out.push_back(item.ref);
    }
    return out;
}

bool StepEntity::number(size_t i, double &value) const
{
    return arg(i).toNumber(value);
}

QString StepEntity::enumValue(size_t i) const
{
    const StepValue &v = arg(i);
    return v.kind == StepValue::Enum ? v.text : QString();
}

QString StepFile::decodeString(const char *begin, const char *end)
{
    QString out;
    out.reserve(end - begin);
    QByteArray plain; // bytes waiting to be read as UTF-8
    auto flush = [&] {
        if (!plain.isEmpty()) {
            out += QString::fromUtf8(plain);
            plain.clear();
        }
    };
    const char *p = begin;
    while (p < end) {
        const char c = *p;
        if (c == '\'' && p + 1 < end && p[1] == '\'') {
            plain += '\'';
            p += 2;
        } else if (c == '\\' && p + 1 < end) {
            if (p[1] == '\\') {
                plain += '\\';
                p += 2;
            } else if (end - p >= 4 && p[1] == 'X' && (p[2] == '2' || p[2] == '4') && p[3] == '\\') {
                const int width = p[2] == '2' ? 4 : 8;
                flush();
                p += 4;
                while (p < end && *p != '\\') {
                    char32_t code = 0;
                    int k = 0;
                    for (; k < width && p + k < end; ++k) {
                        const int d = hexDigit(p[k]);
                        if (d < 0)
                            break;
                        code = code * 16 + char32_t(d);
                    }
                    if (k < width) {
                        p += std::max(k, 1);
                        continue;
                    }
                    p += width;
                    if (width == 4)
                        out += QChar(char16_t(code));
                    else if (code <= 0x10ffff)
                        out += QString::fromUcs4(&code, 1);
                }
                // The closing \X0\.
                if (end - p >= 4 && std::memcmp(p, "\\X0\\", 4) == 0)
                    p += 4;
                else if (p < end)
                    ++p;
            } else if (end - p >= 5 && p[1] == 'X' && p[2] == '\\' && hexDigit(p[3]) >= 0
                       && hexDigit(p[4]) >= 0) {
                flush();
                out += QChar(char16_t(hexDigit(p[3]) * 16 + hexDigit(p[4])));
                p += 5;
            } else if (end - p >= 4 && p[1] == 'S' && p[2] == '\\') {
                flush();
                out += QChar(char16_t(((unsigned char)p[3] & 0x7f) + 128));
                p += 4;
            } else if (end - p >= 4 && p[1] == 'P' && p[3] == '\\') {
                // A code page switch: only page A (Latin-1) is in use by exporters.
                p += 4;
            } else {
                plain += c;
                ++p;
            }
        } else {
            plain += c;
            ++p;
        }
    }
    flush();
    return out;
}

StepFile StepFile::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StepError(u"无法打开文件：%1"_s.arg(file.errorString()));
    if (file.size() >= qint64(0xffffffffu))
        throw StepError(u"文件太大"_s);
    QByteArray data = file.readAll();
    if (data.size() != file.size())
        throw StepError(u"读取文件出错：%1"_s.arg(file.errorString()));
    return fromData(std::move(data));
}

StepFile StepFile::fromData(QByteArray data)
{
    if (qsizetype(data.size()) >= qsizetype(0xffffffffu))
        throw StepError(u"文件太大"_s);
    StepFile file;
    file.m_data = std::move(data);
    file.index();
    return file;
}

int StepFile::lineOf(size_t offset) const
{
    const char *d = m_data.constData();
    return int(std::count(d, d + std::min(offset, size_t(m_data.size())), '\n')) + 1;
}

void StepFile::index()
{
    const char *const base = m_data.constData();
    Parser in(base, base + m_data.size());
    auto failAt = [&](const char *why) {
        throw StepError(u"第%1行：%2"_s.arg(lineOf(size_t(in.p - base))).arg(QString::fromUtf8(why)));
    };
    // Skips to the ';' that ends the record at in.p, past strings and comments.
    auto recordEnd = [&]() -> const char * {
        const char *const start = in.p;
        const char *p = in.p;
        while (p < in.e) {
            const char c = *p;
            if (c == ';')
                return p;
            if (c == '\'') {
                ++p;
                while (p < in.e) {
                    if (*p == '\'') {
                        if (p + 1 < in.e && p[1] == '\'') {
                            p += 2;
                            continue;
                        }
                        break;
                    }
                    ++p;
                }
                if (p >= in.e)
                    break;
            } else if (c == '/' && p + 1 < in.e && p[1] == '*') {
                const char *q = p + 2;
                while (q + 1 < in.e && !(q[0] == '*' && q[1] == '/'))
                    ++q;
                if (q + 1 >= in.e)
                    break;
                p = q + 1;
            }
            ++p;
        }
        // Said of the line the record starts on.
        in.p = start;
        failAt("记录没有以分号结束（文件不完整）");
        return p;
    };

    try {
        in.skip();
        if (in.keyword() != "ISO-10303-21")
            throw StepError(u"不是IFC模型文件（缺少 ISO-10303-21 文件头）"_s);
        in.expect(';');
        bool sawData = false;
        bool sawEnd = false;
        std::vector<QByteArray> typeNames;
        QHash<QByteArray, std::uint16_t> typeIndex;
        bool sorted = true;
        // About one instance per 45 bytes in exported models: growing the index by doubling
        // would hold two copies of it at the moment it moves.
        m_index.reserve(size_t(m_data.size() / 45) + 16);
        while (!sawEnd) {
            in.skip();
            if (in.p >= in.e)
                failAt("文件不完整（缺少 END-ISO-10303-21）");
            const QByteArray section = in.keyword();
            if (section == "END-ISO-10303-21") {
                in.expect(';');
                sawEnd = true;
            } else if (section == "HEADER") {
                in.expect(';');
                for (;;) {
                    in.skip();
                    const char *start = in.p;
                    const QByteArray name = in.keyword();
                    if (name.isEmpty())
                        failAt("文件头的记录格式不对");
                    if (name == "ENDSEC") {
                        in.expect(';');
                        break;
                    }
                    if (name == "FILE_SCHEMA") {
                        std::vector<StepValue> args;
                        in.list(args, 0);
                        for (const StepValue &a : args) {
                            for (const StepValue &s : a.items) {
                                if (s.kind == StepValue::String)
                                    m_schemas << s.text.trimmed().toUpper();
                            }
                        }
                    }
                    in.p = start;
                    in.p = recordEnd() + 1;
                }
            } else if (section == "DATA") {
                sawData = true;
                in.skip();
                if (in.p < in.e && *in.p == '(')
                    in.p = recordEnd();
                in.expect(';');
                for (;;) {
                    in.skip();
                    if (in.p >= in.e)
                        failAt("文件不完整（数据段没有 ENDSEC）");
                    if (*in.p != '#') {
                        if (in.keyword() == "ENDSEC") {
                            in.expect(';');
                            break;
                        }
                        failAt("数据段的记录应以 # 开头");
                    }
                    ++in.p;
                    std::uint64_t id = 0;
                    const char *digits = in.p;
                    while (in.p < in.e && *in.p >= '0' && *in.p <= '9' && id <= 0xffffffffu)
                        id = id * 10 + std::uint64_t(*in.p++ - '0');
                    if (in.p == digits || id == 0 || id > 0xffffffffu)
                        failAt("实例编号不对");
                    in.expect('=');
                    in.skip();
                    const char *start = in.p;
                    QByteArray type;
                    if (in.p < in.e && *in.p != '(')
                        type = in.keyword();
                    if (type.isEmpty() && (in.p >= in.e || *in.p != '('))
                        failAt("实例缺少类型名");
                    in.p = recordEnd();
                    auto found = typeIndex.constFind(type);
                    std::uint16_t t;
                    if (found == typeIndex.cend()) {
                        if (typeNames.size() >= 0xffff)
                            failAt("类型太多");
                        t = std::uint16_t(typeNames.size());
                        typeNames.push_back(type);
                        typeIndex.insert(type, t);
                    } else {
                        t = found.value();
                    }
                    if (!m_index.empty() && m_index.back().id >= id)
                        sorted = false;
                    m_index.push_back({std::uint32_t(id), std::uint32_t(start - base),
                                       std::uint32_t(in.p - start), t});
                    ++in.p;
                }
            } else {
                failAt("无法识别的文件段");
            }
        }
        if (!sawData)
            throw StepError(u"文件没有数据段"_s);
        m_types = std::move(typeNames);
        if (m_index.capacity() > m_index.size() + m_index.size() / 4)
            m_index.shrink_to_fit();
        if (!sorted) {
            std::stable_sort(m_index.begin(), m_index.end(),
                             [](const Entry &a, const Entry &b) { return a.id < b.id; });
            for (size_t k = 1; k < m_index.size(); ++k) {
                if (m_index[k].id == m_index[k - 1].id) {
                    in.p = base + m_index[k].offset;
                    failAt(u"实例编号 #%1 出现了两次"_s.arg(m_index[k].id).toUtf8().constData());
                }
            }
        }
    } catch (const StepError &error) {
        if (error.message().startsWith(u"第"_s) || error.message().startsWith(u"不是"_s))
            throw;
        throw StepError(u"第%1行：%2"_s.arg(lineOf(size_t(in.p - base))).arg(error.message()));
    }
}

const StepFile::Entry *StepFile::find(std::uint32_t id) const
{
    auto it = std::lower_bound(m_index.begin(), m_index.end(), id,
                               [](const Entry &a, std::uint32_t v) { return a.id < v; });
    return it != m_index.end() && it->id == id ? &*it : nullptr;
}

QByteArray StepFile::typeOf(std::uint32_t id) const
{
    const Entry *entry = find(id);
    return entry ? m_types[entry->type] : QByteArray();
}

StepEntity StepFile::entity(std::uint32_t id) const
{
    const Entry *entry = find(id);
    if (!entry)
        throw StepError(u"引用的实例 #%1 不存在"_s.arg(id));
    StepEntity result;
    result.id = id;
    result.type = m_types[entry->type];
    const char *begin = m_data.constData() + entry->offset;
    Parser in(begin, begin + entry->length);
    try {
        in.keyword();
        in.skip();
        if (result.type.isEmpty()) {
            // A complex instance (several partial types): kept without parameters.
            return result;
        }
        in.list(result.args, 0);
        in.skip();
        if (in.p != in.e)
            in.fail("记录的格式不对");
    } catch (const StepError &error) {
        throw StepError(u"第%1行（#%2）：%3"_s.arg(lineOf(entry->offset)).arg(id).arg(error.message()));
    }
    return result;
}

std::vector<std::uint32_t> StepFile::instancesOf(std::initializer_list<const char *> types) const
{
    std::vector<QByteArray> wanted;
    for (const char *t : types)
        wanted.emplace_back(t);
    return instancesOf(wanted);
}

std::vector<std::uint32_t> StepFile::instancesOf(const std::vector<QByteArray> &types) const
{
    std::vector<bool> match(m_types.size(), false);
    for (size_t k = 0; k < m_types.size(); ++k)
        match[k] = std::find(types.begin(), types.end(), m_types[k]) != types.end();
    std::vector<std::uint32_t> out;
    for (const Entry &entry : m_index) {
        if (match[entry.type])
            out.push_back(entry.id);
    }
    return out;
}

} // namespace qv::ifc
