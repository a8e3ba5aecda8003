// libgsf (GLib) first: its headers must not see Qt's macros.
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include "compounddocument.h"

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <mutex>

using namespace Qt::StringLiterals;

namespace qv::xls {

namespace {

// A stream shorter than this goes into the container's small-block area, which some
// readers of .xls files do not look in.
constexpr qsizetype MinimumStreamSize = 4096;

} // namespace

bool compoundDocument(const QByteArray &workbookStream, QByteArray *file, QString *error)
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });

    QByteArray stream = workbookStream;
    if (stream.size() < MinimumStreamSize)
        stream.append(MinimumStreamSize - stream.size(), '\0');

    GsfOutput *memory = gsf_output_memory_new();
    GsfOutfile *ole = gsf_outfile_msole_new(memory);
    GsfOutput *child = ole ? gsf_outfile_new_child(ole, "Workbook", FALSE) : nullptr;
    bool ok = child != nullptr;
    if (ok)
        ok = gsf_output_write(child, size_t(stream.size()),
                              reinterpret_cast<const guint8 *>(stream.constData()));
    if (child) {
        ok = gsf_output_close(child) && ok;
        g_object_unref(child);
    }
    if (ole) {
        ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
        g_object_unref(ole);
    }
    if (ok) {
        const guint8 *bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
        const gsf_off_t size = gsf_output_size(memory);
        ok = bytes && size > 0;
        if (ok)
            *file = QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(size));
    }
    if (!gsf_output_is_closed(memory))
        gsf_output_close(memory);
    g_object_unref(memory);
    if (!ok && error)
        *error = u"无法生成 Excel 文件的内容。"_s;
    return ok;
}

namespace {

bool commitWith(const QString &path, QString *error,
                const std::function<bool(QSaveFile &out, QString &why)> &write)
{
    const QFileInfo info(path);
    auto fail = [&](const QString &why) {
        if (error)
            *error = u"无法写入文件“%1”：%2"_s.arg(QDir::toNativeSeparators(path), why);
        return false;
    };
    if (info.exists() && !info.isFile())
        return fail(u"这是一个文件夹。"_s);
    // The read-only mark is judged by the permission bits: an administrator may write
    // anywhere, but a file marked read-only is meant to stay as it is.
    if (info.exists() && (!info.isWritable() || !(info.permissions() & QFile::WriteOwner)))
        return fail(u"文件是只读的，或者没有写入权限。"_s);
    if (!info.absoluteDir().exists())
        return fail(u"文件夹不存在。"_s);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    QString why;
    if (!write(out, why)) {
        out.cancelWriting();
        return fail(why);
    }
    if (!out.commit())
        return fail(out.errorString());
    return true;
}

} // namespace

bool commitFile(const QString &path, const QByteArray &bytes, QString *error)
{
    return commitWith(path, error, [&bytes](QSaveFile &out, QString &why) {
        if (out.write(bytes) == bytes.size())
            return true;
        why = out.errorString();
        return false;
    });
}

bool commitFileFrom(const QString &path, const QString &source, QString *error)
{
    return commitWith(path, error, [&source](QSaveFile &out, QString &why) {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly)) {
            why = in.errorString();
            return false;
        }
        QByteArray chunk;
        while (!(chunk = in.read(1 << 20)).isEmpty()) {
            if (out.write(chunk) != chunk.size()) {
                why = out.errorString();
                return false;
            }
        }
        if (in.error() != QFile::NoError) {
            why = in.errorString();
            return false;
        }
        return true;
    });
}

} // namespace qv::xls
