#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace qv::db {

// The one way the database layer reports a failure: opening a connection with a wrong
// account, a file that is not a database, an SQL statement the engine refuses, a field that
// does not exist, a text read as a number. Callers that the behaviour names catch it; all
// others let it travel up to the program's general error report, which shows text().
// The text never contains the account's password.
class Error : public std::exception
{
public:
    explicit Error(QString text);

    // The message for the user (Chinese, with the engine's own detail where there is one).
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

} // namespace qv::db
