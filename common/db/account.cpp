#include "account.h"

#include "dberror.h"
#include "platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>

using namespace Qt::StringLiterals;

namespace qv::db {

namespace {

constexpr QByteArrayView WorkgroupMagic = "QVPWD 1";
// High enough to make guessing from a copied file slow; verified once per process.
constexpr int DefaultIterations = 60000;
constexpr int KeyLength = 32;

struct WorkgroupFile
{
    QString user;
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// key=value lines; the last line is a checksum over everything before it, so that a damaged
// file is told apart from a file of another account.
QByteArray workgroupBody(const WorkgroupFile &w)
{
    QByteArray body = WorkgroupMagic.toByteArray() + '\n';
    body += "user=" + w.user.toUtf8() + '\n';
    body += "kdf=pbkdf2-sha256\n";
    body += "iterations=" + QByteArray::number(w.iterations) + '\n';
    body += "salt=" + w.salt.toBase64() + '\n';
    body += "hash=" + w.hash.toBase64() + '\n';
    return body;
}

QByteArray checksum(const QByteArray &body)
{
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
}

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, KeyLength);
}

bool parseWorkgroup(const QByteArray &content, WorkgroupFile &out)
{
    const int checkPos = content.lastIndexOf("check=");
    if (checkPos <= 0)
        return false;
    const QByteArray body = content.left(checkPos);
    if (content.mid(checkPos + 6).trimmed() != checksum(body))
        return false;
    const QList<QByteArray> lines = body.split('\n');
    if (lines.isEmpty() || lines.first() != WorkgroupMagic)
        return false;
    for (const QByteArray &line : lines.mid(1)) {
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        if (key == "user")
            out.user = QString::fromUtf8(value);
        else if (key == "kdf" && value != "pbkdf2-sha256")
            return false;
        else if (key == "iterations")
            out.iterations = value.toInt();
        else if (key == "salt")
            out.salt = QByteArray::fromBase64(value);
        else if (key == "hash")
            out.hash = QByteArray::fromBase64(value);
    }
    return !out.user.isEmpty() && out.iterations > 0 && out.salt.size() >= 8
           && out.hash.size() == KeyLength;
}

// Accounts already verified in this process, as digests of (file, user, password), so that
// reconnecting after every save does not pay for the key derivation again.
QMutex verifiedMutex;
QSet<QByteArray> verified;

QByteArray verificationKey(const QByteArray &content, const QString &user, const QString &password)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(content);
    h.addData(QByteArrayView("\0", 1));
    h.addData(user.toUtf8());
    h.addData(QByteArrayView("\0", 1));
    h.addData(password.toUtf8());
    return h.result();
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString workgroupFilePath(const Platform &platform)
{
    const QString dir = platform.systemDirectory();
    if (dir.isEmpty())
        return {};
    return dir + QDir::separator() + QString::fromUtf16(WorkgroupFileName);
}

QString accountFilePath(const Platform &platform)
{
    const QString dir = platform.systemDirectory();
    if (dir.isEmpty())
        return {};
    return dir + QDir::separator() + QString::fromUtf16(AccountFileName);
}

WorkgroupAccount loadAccount(const Platform &platform)
{
    const QString path = accountFilePath(platform);
    return path.isEmpty() ? WorkgroupAccount{} : loadAccountFile(path);
}

WorkgroupAccount loadAccountFile(const QString &path)
{
    QFile file(path);
    WorkgroupAccount account;
    if (!file.open(QIODevice::ReadOnly))
        return account;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QString value = QString::fromUtf8(line.mid(eq + 1).trimmed());
        if (key == "user")
            account.user = value;
        else if (key == "password")
            account.password = value;
    }
    return account;
}

bool writeAccountFile(const QString &path, const WorkgroupAccount &account)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray content = "# Workgroup account of the suite's databases. Keep this file private.\n";
    content += "user=" + account.user.toUtf8() + '\n';
    content += "password=" + account.password.toUtf8() + '\n';
    file.write(content);
    return file.commit();
}

bool writeWorkgroupFile(const QString &path, const WorkgroupAccount &account)
{
    if (!account.isValid())
        return false;
    WorkgroupFile w;
    w.user = account.user;
    w.iterations = DefaultIterations;
    w.salt.resize(16);
    QRandomGenerator::system()->generate(w.salt.begin(), w.salt.end());
    w.hash = derive(account.password, w.salt, w.iterations);
    const QByteArray body = workgroupBody(w);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(body + "check=" + checksum(body) + '\n');
    return file.commit();
}

void verifyWorkgroupAccount(const QString &path, const QString &user, const QString &password)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw Error(u"无法打开工作组信息文件“%1”。"_s.arg(QDir::toNativeSeparators(path)));
    const QByteArray content = file.read(64 * 1024);
    const QByteArray key = verificationKey(content, user, password);
    {
        QMutexLocker lock(&verifiedMutex);
        if (verified.contains(key))
            return;
    }
    WorkgroupFile w;
    if (!parseWorkgroup(content, w))
        throw Error(u"工作组信息文件“%1”已损坏或不是有效的工作组信息文件。"_s.arg(
                QDir::toNativeSeparators(path)));
    // User names compare without letter case, passwords with it.
    if (user.isEmpty() || w.user.compare(user, Qt::CaseInsensitive) != 0
        || !constantTimeEquals(derive(password, w.salt, w.iterations), w.hash))
        throw Error(u"不是有效的帐户名称或密码。"_s);
    QMutexLocker lock(&verifiedMutex);
    verified.insert(key);
}

} // namespace qv::db
