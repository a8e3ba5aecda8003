#pragma once

// Shared pieces of the sheet tests: scripted answers for the sheet's questions and a
// progress window that records what it was told.

#include "evaluator.h"
#include "progress.h"
#include "sheet.h"
#include "sheetmodel.h"

#include <QStringList>
#include <QTest>

namespace qv::test {

using namespace Qt::StringLiterals;

// Answers the sheet's questions from a script; anything unexpected fails the test.
class ScriptedPrompts : public SheetPrompts
{
public:
    struct Step
    {
        QString text;
        bool yes;
    };
    void expectQuestion(const QString &text, bool yes) { script.append({text, yes}); }
    void expectInfo(const QString &text) { script.append({text, true}); }

    bool askYesNo(const QString &text) override { return take(text); }
    void showInfo(const QString &text) override { take(text); }

    bool take(const QString &text)
    {
        shown << text;
        if (script.isEmpty()) {
            QTest::qFail(qPrintable(u"unexpected box: "_s + text), __FILE__, __LINE__);
            return false;
        }
        const Step s = script.takeFirst();
        if (s.text != text)
            QTest::qFail(qPrintable(u"box \""_s + text + u"\", expected \""_s + s.text + u'"'),
                         __FILE__, __LINE__);
        return s.yes;
    }

    QList<Step> script;
    QStringList shown;
};

// Records the progress protocol as "open:<msg>", "msg:<msg>", "close" and the percentages.
class RecordingProgress : public Progress
{
public:
    void open(const QString &message) override
    {
        log << u"open:"_s + message;
        opened = true;
        value = 1;
    }
    void setProgress(int percent) override
    {
        percent = std::clamp(percent, 0, 100);
        if (percent != value)
            log << QString::number(percent);
        value = percent;
    }
    void setMessage(const QString &message) override { log << u"msg:"_s + message; }
    void close() override
    {
        setProgress(100);
        log << u"close"_s;
        opened = false;
    }
    bool isOpen() const override { return opened; }

    QStringList log;
    bool opened = false;
    int value = 0;
};

// A sheet with its own evaluator, prompts and progress, as the main window wires them.
struct SheetFixture
{
    SheetFixture()
    {
        eval.setShowsMessages(false);
        sheet.setEvaluator(&eval);
        sheet.setPrompts(&prompts);
        sheet.setProgress(&progress);
        sheet.setDecimals(2);
    }
    // Types a row's cells in the order a user would (item, expression, unit).
    void row(int r, const QString &item, const QString &expr, const QString &unit = {})
    {
        if (!item.isEmpty())
            sheet.commitEdit(SheetCol::XMMC, r, item);
        if (!expr.isEmpty())
            sheet.commitEdit(SheetCol::JSBDS, r, expr);
        if (!unit.isEmpty())
            sheet.commitEdit(SheetCol::dw, r, unit);
    }
    QString cell(int col, int r) const { return model.cell(col, r); }

    SheetModel model;
    Sheet sheet{model};
    Evaluator eval;
    ScriptedPrompts prompts;
    RecordingProgress progress;
};

} // namespace qv::test
