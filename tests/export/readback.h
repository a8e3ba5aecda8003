#pragma once

// Reads a written workbook back through an independent reader (readbook.py: xlrd for .xls,
// openpyxl for .xlsx) and gives its first sheet as JSON.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace qv::test {

inline QJsonObject readBook(const QString &path, int maxRows = -1)
{
    QProcess p;
    QStringList args{QStringLiteral(QV_READBOOK), path};
    if (maxRows >= 0)
        args << QString::number(maxRows);
    // Debian's interpreter, which has the readers installed.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStringLiteral("python3");
    p.start(python, args);
    if (!p.waitForFinished(180000) || p.exitCode() != 0) {
        qWarning("readbook.py failed: %s", p.readAllStandardError().constData());
        return {};
    }
    const QJsonArray sheets = QJsonDocument::fromJson(p.readAllStandardOutput())
                                  .object()
                                  .value(QStringLiteral("sheets"))
                                  .toArray();
    return sheets.isEmpty() ? QJsonObject() : sheets.first().toObject();
}

inline QJsonObject cellOf(const QJsonObject &sheet, int row, int col)
{
    return sheet.value(QStringLiteral("cells"))
        .toObject()
        .value(QString::number(row) + u',' + QString::number(col))
        .toObject();
}

} // namespace qv::test
