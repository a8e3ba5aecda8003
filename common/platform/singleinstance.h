#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLockFile;

namespace qv {

// One running program per user and data folder: the first start listens on a local socket
// (reachable by this user only) named after the data folder; a later start hands its
// command line over to it and ends, so that two instances never work on one working copy.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // `program` names the program ("takeoff"), `dataFolder` the folder whose working copy
    // the instance owns.
    SingleInstance(const QString &program, const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Hands `files` (absolute paths; empty: just come to the front) to a running instance.
    // True when one took them: the caller ends. False: this is the first instance, which
    // now listens (see filesReceived).
    bool forwardOrListen(const QStringList &files);

    QString serverName() const { return m_name; }

Q_SIGNALS:
    // Another start handed its command line over.
    void filesReceived(const QStringList &files);

private:
    bool forward(const QStringList &files);
    void acceptConnection();

    QString m_name;
    QString m_startLockPath;
    std::unique_ptr<QLocalServer> m_server;
};

// The project files named on a command line, as absolute paths ("file:" addresses too).
QStringList filesFromArguments(const QStringList &arguments);

} // namespace qv
