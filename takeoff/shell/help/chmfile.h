#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct chmFile;

namespace qv {

// A compiled HTML help file opened for reading. Paths inside it are absolute ("/index.html")
// and compared without regard to case, as the format does.
class ChmFile
{
public:
    explicit ChmFile(const QString &path);
    ~ChmFile();
    ChmFile(const ChmFile &) = delete;
    ChmFile &operator=(const ChmFile &) = delete;

    bool isOpen() const { return m_handle != nullptr; }
    QString path() const { return m_path; }

    // The bytes of the file at path, or nothing when the archive holds no such file.
    std::optional<QByteArray> read(const QString &path) const;
    bool contains(const QString &path) const;
    // Every ordinary file of the archive (no internal system files), in archive order.
    QStringList files() const;

    // From the archive's system record; empty when it names none. Texts are in the
    // archive's code page (GBK for a Chinese help file).
    QString defaultTopic() const; // "/index.html"
    QString title() const;
    QString contentsFile() const; // the table of contents, "/help.hhc"
    QString indexFile() const;    // the keyword index, "/help.hhk"

private:
    void readSystemRecord();

    QString m_path;
    chmFile *m_handle = nullptr;
    QString m_defaultTopic;
    QString m_title;
    QString m_contentsFile;
    QString m_indexFile;
};

} // namespace qv
