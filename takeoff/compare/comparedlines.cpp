#include "comparedlines.h"

#include "connection.h"
#include "createadolink.h"
#include "dberror.h"
#include "evaluator.h"
#include "projectcommands.h"
#include "settingsrecord.h"
#include "sheet.h"
#include "sheetmodel.h"
#include "workingcopy.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

QStringView expressionPart(const QString &text)
{
    const qsizetype eq = text.indexOf(u'=');
    return eq < 0 ? QStringView(text) : QStringView(text).first(eq);
}

QList<QStringView> cellLines(const QString &text)
{
    QList<QStringView> lines = QStringView(text).split(u'\n');
    for (QStringView &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

// One line per "name=total" line of a summary row, with the unit of the same line.
void addSummaryLines(const SheetModel &sheet, int row, std::vector<ComparedLine> &lines)
{
    const QString &totals = sheet.cell(SheetCol::JSBDS, row);
    if (totals.isEmpty())
        return;
    const QList<QStringView> units = cellLines(sheet.cell(SheetCol::dw, row));
    const QList<QStringView> items = cellLines(totals);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QStringView text = items[i];
        const qsizetype eq = text.lastIndexOf(u'=');
        ComparedLine line;
        line.row = row;
        line.summary = true;
        line.position = sheet.cell(SheetCol::Position, row);
        line.item = (eq < 0 ? text : text.first(eq)).toString();
        line.quantity = eq < 0 ? QString() : text.sliced(eq + 1).toString();
        if (i < units.size())
            line.unit = units[i].toString();
        lines.push_back(std::move(line));
    }
}

QString dateText(const QDateTime &date)
{
    return date.isValid() ? date.toString(u"yyyy-MM-dd hh:mm"_s) : QString();
}

} // namespace

std::vector<ComparedLine> linesOfSheet(const SheetModel &sheet)
{
    std::vector<ComparedLine> lines;
    lines.reserve(size_t(sheet.lastRow()));
    for (int row = 1; row <= sheet.lastRow(); ++row) {
        const QString &position = sheet.cell(SheetCol::Position, row);
        const QString &item = sheet.cell(SheetCol::XMMC, row);
        const QString &expression = sheet.cell(SheetCol::JSBDS, row);
        if (position.isEmpty() && item.isEmpty() && expression.isEmpty())
            continue;
        if (sheet.isSummaryRow(row)) {
            addSummaryLines(sheet, row, lines);
            continue;
        }
        ComparedLine line;
        line.row = row;
        line.position = position;
        line.item = item;
        const QStringView part = expressionPart(expression);
        line.expression = part.size() == expression.size() ? expression : part.toString();
        line.quantity = sheet.cell(SheetCol::gcl, row);
        line.unit = sheet.cell(SheetCol::dw, row);
        line.error = sheet.isErrorRow(row);
        lines.push_back(std::move(line));
    }
    return lines;
}

ProjectReading readProjectForComparison(const QString &path, const SettingsRecord &settings,
                                        const Platform &platform)
{
    ProjectReading reading;
    reading.project.path = path;
    const QString fault = projectFileFault(path);
    if (!fault.isEmpty()) {
        reading.error = QString::fromUtf16(MsgNotAProject).arg(QFileInfo(path).fileName()) + u'\n' + fault;
        return reading;
    }
    // The loader opens its database for writing; it gets a copy, so that neither the file nor
    // anything beside it (a journal) is ever written.
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(u"compared.jsg"_s);
    if (!scratch.isValid() || !QFile::copy(path, copy)) {
        reading.error = QString::fromUtf16(MsgNotAProject).arg(QFileInfo(path).fileName())
                        + u"\n无法读取工程文件。"_s;
        return reading;
    }
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    SettingsRecord own = settings;
    db::Connection connProj;
    SheetModel model;
    Sheet sheet(model);
    Evaluator eval;
    eval.setShowsMessages(false);
    sheet.setEvaluator(&eval);
    sheet.setChangeSuppressed(true);
    ProjectHeader header;
    try {
        if (!db::CreateAdoLink(copy, connProj, platform) || !connProj.hasTable(u"data"_s)
            || !connProj.hasTable(u"ProjectInfo"_s) || !connProj.hasTable(u"PrintData"_s)) {
            reading.error = QString::fromUtf16(MsgNotAProject).arg(QFileInfo(path).fileName());
            return reading;
        }
        QTimer timer;
        applyProjectSettings(own, sheet, connProj, header, timer);
        loadSheetRows(sheet, connProj);
    } catch (const db::Error &e) {
        reading.error = QString::fromUtf16(MsgNotAProject).arg(QFileInfo(path).fileName()) + u'\n' + e.text();
        return reading;
    }
    connProj.close();
    reading.project.name = header.Name.isEmpty() ? QFileInfo(path).completeBaseName() : header.Name;
    reading.project.created = dateText(header.CreateDate);
    reading.project.modified = dateText(header.ModifyDate);
    reading.project.lines = linesOfSheet(model);
    return reading;
}

} // namespace qv
