#include "chmfile.h"

#include "platform.h"

#include <QFile>
#include <QtEndian>

#include <chm_lib.h>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

// Record codes of the archive's "#SYSTEM" file.
constexpr quint16 kContentsFile = 0;
constexpr quint16 kIndexFile = 1;
constexpr quint16 kDefaultTopic = 2;
constexpr quint16 kTitle = 3;

QString absolutePath(const QString &name)
{
    if (name.isEmpty() || name.startsWith(u'/'))
        return name;
    return u'/' + name;
}

// A zero-terminated text of the system record, in the archive's code page.
QString recordText(QByteArrayView data)
{
    const qsizetype end = data.indexOf('\0');
    return fromGbk(data.first(end < 0 ? data.size() : end).toByteArray());
}

} // namespace

ChmFile::ChmFile(const QString &path) : m_path(path)
{
    m_handle = chm_open(QFile::encodeName(path).constData());
    if (m_handle)
        readSystemRecord();
}

ChmFile::~ChmFile()
{
    if (m_handle)
        chm_close(m_handle);
}

std::optional<QByteArray> ChmFile::read(const QString &path) const
{
    if (!m_handle)
        return std::nullopt;
    const QByteArray name = absolutePath(path).toUtf8();
    chmUnitInfo info{};
    if (chm_resolve_object(m_handle, name.constData(), &info) != CHM_RESOLVE_SUCCESS)
        return std::nullopt;
    if (info.length > LONGUINT64(64 * 1024 * 1024))
        return std::nullopt; // no help page is this large: a damaged directory entry
    QByteArray data(qsizetype(info.length), Qt::Uninitialized);
    if (info.length == 0)
        return data;
    const LONGINT64 got = chm_retrieve_object(
        m_handle, &info, reinterpret_cast<unsigned char *>(data.data()), 0, LONGINT64(info.length));
    if (got != LONGINT64(info.length))
        return std::nullopt;
    return data;
}

bool ChmFile::contains(const QString &path) const
{
    if (!m_handle)
        return false;
    const QByteArray name = absolutePath(path).toUtf8();
    chmUnitInfo info{};
    return chm_resolve_object(m_handle, name.constData(), &info) == CHM_RESOLVE_SUCCESS;
}

QStringList ChmFile::files() const
{
    QStringList list;
    if (!m_handle)
        return list;
    auto collect = [](chmFile *, chmUnitInfo *info, void *context) -> int {
        static_cast<QStringList *>(context)->append(QString::fromUtf8(info->path));
        return CHM_ENUMERATOR_CONTINUE;
    };
    chm_enumerate(m_handle, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, collect, &list);
    return list;
}

QString ChmFile::defaultTopic() const
{
    return m_defaultTopic;
}

QString ChmFile::title() const
{
    return m_title;
}

QString ChmFile::contentsFile() const
{
    return m_contentsFile;
}

QString ChmFile::indexFile() const
{
    return m_indexFile;
}

void ChmFile::readSystemRecord()
{
    // A version number, then records of code, length and data.
    const std::optional<QByteArray> system = read(u"/#SYSTEM"_s);
    if (!system)
        return;
    const QByteArrayView data(*system);
    qsizetype at = 4;
    while (at + 4 <= data.size()) {
        const quint16 code = qFromLittleEndian<quint16>(data.data() + at);
        const quint16 length = qFromLittleEndian<quint16>(data.data() + at + 2);
        at += 4;
        if (at + length > data.size())
            break;
        const QByteArrayView value = data.sliced(at, length);
        at += length;
        if (code == kDefaultTopic)
            m_defaultTopic = absolutePath(recordText(value));
        else if (code == kTitle)
            m_title = recordText(value);
        else if (code == kContentsFile)
            m_contentsFile = absolutePath(recordText(value));
        else if (code == kIndexFile)
            m_indexFile = absolutePath(recordText(value));
    }
}

} // namespace qv
