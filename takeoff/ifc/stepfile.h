#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::ifc {

// A file that cannot be read as a STEP exchange file; the text says why, in words for the
// user (with a line number where there is one).
class StepError : public std::runtime_error
{
public:
    explicit StepError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// One parameter of an entity instance.
struct StepValue
{
    enum Kind : std::uint8_t { Null, Derived, Integer, Real, String, Enum, Ref, List, Typed, Binary };
    Kind kind = Null;
    double number = 0;    // Integer, Real
    std::uint32_t ref = 0; // Ref: the instance number
    QString text;         // String (decoded), Enum (without dots), Typed (type name), Binary
    std::vector<StepValue> items; // List; Typed: its one argument

    bool isNull() const { return kind == Null || kind == Derived; }
    bool isNumber() const { return kind == Integer || kind == Real; }
    // The number of a number, or of a typed number such as IFCLENGTHMEASURE(2.5).
    bool toNumber(double &value) const;
};

// A parsed entity instance: its type name in upper case and its parameters.
struct StepEntity
{
    std::uint32_t id = 0;
    QByteArray type;
    std::vector<StepValue> args;

    const StepValue &arg(size_t i) const;
    // Shorthands for the common attribute kinds; empty/zero/0 when absent or of another kind.
    QString text(size_t i) const;
    std::uint32_t ref(size_t i) const;
    std::vector<std::uint32_t> refs(size_t i) const;
    bool number(size_t i, double &value) const;
    QString enumValue(size_t i) const;
};

// A STEP (ISO 10303-21) exchange file held as its text with an index of its instances.
// Instances are parsed when asked for, so that a large file costs its size and a small index;
// references are resolved by looking the number up when they are followed.
class StepFile
{
public:
    // Reads and indexes the file; throws StepError for a file that is not a STEP file.
    static StepFile load(const QString &path);
    // The same from text already in memory.
    static StepFile fromData(QByteArray data);

    // The schema names of FILE_SCHEMA, upper case ("IFC2X3", "IFC4").
    const QStringList &schemas() const { return m_schemas; }

    size_t instanceCount() const { return m_index.size(); }
    bool contains(std::uint32_t id) const { return find(id) != nullptr; }
    // The type name of instance `id` (upper case) without parsing it; empty when absent.
    QByteArray typeOf(std::uint32_t id) const;
    // Parses instance `id`; throws StepError when it is absent or damaged.
    StepEntity entity(std::uint32_t id) const;
    // The numbers of all instances whose type is one of `types` (upper case), in file order.
    std::vector<std::uint32_t> instancesOf(std::initializer_list<const char *> types) const;
    std::vector<std::uint32_t> instancesOf(const std::vector<QByteArray> &types) const;

    // Decodes the text of a STEP string literal (without its quotes): '' and \\, the
    // \X2\..\X0\ and \X4\..\X0\ hexadecimal forms, \X\hh and \S\c; other bytes as UTF-8.
    static QString decodeString(const char *begin, const char *end);

private:
    struct Entry
    {
        std::uint32_t id;
        std::uint32_t offset; // of the type name
        std::uint32_t length; // up to, not including, the closing ';'
        std::uint16_t type;   // index into m_types
    };
    const Entry *find(std::uint32_t id) const;
    void index();
    int lineOf(size_t offset) const;

    QByteArray m_data;
    std::vector<Entry> m_index; // sorted by id
    std::vector<QByteArray> m_types;
    QStringList m_schemas;
};

} // namespace qv::ifc
