// Builds the system database from its text sources: every *.sql file is read as it is, every
// *.py file is run with the given Python and its output taken as SQL. The sources are applied
// in file-name order into a fresh database, which replaces the output only when all succeeded.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "mksysdata: %s\n", message.toLocal8Bit().constData());
    return 1;
}

bool readSource(const QString &path, const QString &python, QByteArray &sql, QString &error)
{
    if (path.endsWith(u".py"_s)) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(python, {path});
        if (!process.waitForStarted() || !process.waitForFinished(300000)) {
            error = u"cannot run %1 %2"_s.arg(python, path);
            return false;
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            error = u"%1 failed with exit code %2"_s.arg(path).arg(process.exitCode());
            return false;
        }
        sql = process.readAllStandardOutput();
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = u"cannot read %1"_s.arg(path);
        return false;
    }
    sql = file.readAll();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString python = u"python3"_s;
    if (args.size() >= 2 && args.first() == u"--python"_s) {
        python = args.at(1);
        args = args.mid(2);
    }
    if (args.size() < 2)
        return fail(u"usage: mksysdata [--python PATH] OUTPUT SOURCE..."_s);
    const QString output = args.takeFirst();
    std::sort(args.begin(), args.end(), [](const QString &a, const QString &b) {
        return QFileInfo(a).fileName() < QFileInfo(b).fileName();
    });

    const QString temp = output + u".tmp"_s;
    QFile::remove(temp);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(temp.toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return fail(u"cannot create %1"_s.arg(temp));
    }
    auto run = [&](const QByteArray &sql, const QString &where) {
        char *message = nullptr;
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            const QString text = u"%1: %2"_s.arg(where, QString::fromUtf8(message));
            sqlite3_free(message);
            return text;
        }
        return QString();
    };

    QString error = run("PRAGMA journal_mode = DELETE; PRAGMA encoding = 'UTF-8'; BEGIN", u"setup"_s);
    for (const QString &source : std::as_const(args)) {
        if (!error.isEmpty())
            break;
        QByteArray sql;
        if (!readSource(source, python, sql, error))
            break;
        error = run(sql, QFileInfo(source).fileName());
    }
    if (error.isEmpty())
        error = run("COMMIT", u"commit"_s);
    if (error.isEmpty())
        error = run("VACUUM", u"vacuum"_s);
    sqlite3_close(db);
    if (!error.isEmpty()) {
        QFile::remove(temp);
        return fail(error);
    }
    QFile::remove(output);
    if (!QFile::rename(temp, output))
        return fail(u"cannot write %1"_s.arg(output));
    return 0;
}
