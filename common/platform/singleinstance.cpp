#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QUrl>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

constexpr int TimeoutMs = 5000;
constexpr char Acknowledgement = '!';

} // namespace

SingleInstance::SingleInstance(const QString &program, const QString &dataFolder,
                               QObject *parent)
    : QObject(parent)
{
    const QByteArray folder = QDir(dataFolder).absolutePath().toUtf8();
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16));
    // The user's id in the name keeps users apart in the shared socket folder.
    m_name = u"qelvomarnis-%1-%2-%3"_s.arg(program).arg(::getuid()).arg(hash);
    QString lockFolder = dataFolder;
    if (!lockFolder.endsWith(u'/'))
        lockFolder += u'/';
    m_startLockPath = lockFolder + program + u"-start.lock"_s;
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::forward(const QStringList &files)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(TimeoutMs))
        return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << files;
    QByteArray framed;
    QDataStream frame(&framed, QIODevice::WriteOnly);
    frame << message;
    socket.write(framed);
    if (!socket.waitForBytesWritten(TimeoutMs))
        return false;
    // The running instance answers once it has the message: only then may this one end.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(TimeoutMs))
            return false;
    }
    char ack = 0;
    return socket.getChar(&ack) && ack == Acknowledgement;
}

bool SingleInstance::forwardOrListen(const QStringList &files)
{
    // Two starts at the same moment: the lock makes one of them the first, the other then
    // finds it listening.
    QDir().mkpath(QFileInfo(m_startLockPath).absolutePath());
    QLockFile startLock(m_startLockPath);
    startLock.setStaleLockTime(0);
    const bool locked = startLock.tryLock(TimeoutMs);
    if (forward(files))
        return true;
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A socket left by an instance that died: nobody answered on it above.
        QLocalServer::removeServer(m_name);
        m_server->listen(m_name);
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    if (locked)
        startLock.unlock();
    return false;
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.startTransaction();
            QByteArray message;
            in >> message;
            if (!in.commitTransaction())
                return; // more to come
            QStringList files;
            QDataStream body(message);
            body >> files;
            socket->putChar(Acknowledgement);
            socket->flush();
            // Opening the files can run a nested event loop (progress, questions), in which the
            // sender's disconnect deletes this socket: hand the files on after this handler.
            QMetaObject::invokeMethod(
                this, [this, files] { Q_EMIT filesReceived(files); }, Qt::QueuedConnection);
        });
    }
}

QStringList filesFromArguments(const QStringList &arguments)
{
    QStringList files;
    for (const QString &argument : arguments) {
        if (argument.startsWith(u'-'))
            continue;
        QString path = argument;
        if (argument.startsWith(u"file:"_s))
            path = QUrl(argument).toLocalFile();
        if (!path.isEmpty())
            files.append(QFileInfo(path).absoluteFilePath());
    }
    return files;
}

} // namespace qv
