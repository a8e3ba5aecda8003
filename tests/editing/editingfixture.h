#pragma once

// A sheet with its evaluator, as the main window wires them, and a small take-off in it:
//   row 1  content  墙 2*3=6 m3
//   row 2  summary  "一层"
//   row 3  content  墙 3.6*2.4=8.64 m2
//   row 4  content  梁 1.5=1.5 m3
//   row 5  summary  "二层"
//   row 6  content  板 10=10 m2

#include "evaluator.h"
#include "sheet.h"
#include "sheetmodel.h"

#include <QTest>

namespace qv::test {

using namespace Qt::StringLiterals;

// The sheet's questions and notices: each must be announced, or the test fails.
class ExpectedPrompts : public SheetPrompts
{
public:
    void expect(const QString &text, bool yes = true) { m_script.append({text, yes}); }
    bool askYesNo(const QString &text) override { return take(text); }
    void showInfo(const QString &text) override { take(text); }
    ~ExpectedPrompts() override
    {
        if (!m_script.isEmpty() && QTest::currentTestFunction() && !QTest::currentTestFailed())
            QTest::qFail(qPrintable(u"expected box never came: "_s + m_script.first().first),
                         __FILE__, __LINE__);
    }

private:
    bool take(const QString &text)
    {
        if (m_script.isEmpty() || m_script.first().first != text) {
            QTest::qFail(qPrintable(u"unexpected box: "_s + text), __FILE__, __LINE__);
            return false;
        }
        return m_script.takeFirst().second;
    }
    QList<std::pair<QString, bool>> m_script;
};

struct EditingFixture
{
    EditingFixture()
    {
        eval.setShowsMessages(false);
        sheet.setEvaluator(&eval);
        sheet.setPrompts(&prompts);
        sheet.setDecimals(2);
        content(1, u"墙"_s, u"2*3"_s, u"m3"_s);
        summary(2, u"一层"_s);
        content(3, u"墙"_s, u"3.6*2.4"_s, u"m2"_s);
        content(4, u"梁"_s, u"1.5"_s, u"m3"_s);
        summary(5, u"二层"_s);
        content(6, u"板"_s, u"10"_s, u"m2"_s);
        sheet.recalcSummary(2);
        sheet.recalcSummary(5);
        model.undoStack()->clear();
    }
    void content(int r, const QString &item, const QString &expr, const QString &unit)
    {
        model.setCell(SheetCol::XMMC, r, item);
        model.setCell(SheetCol::JSBDS, r, expr);
        sheet.onCellChanged(SheetCol::JSBDS, r);
        model.setCell(SheetCol::dw, r, unit);
    }
    void summary(int r, const QString &title)
    {
        model.setCell(SheetCol::Position, r, title);
        model.setCell(SheetCol::Kind, r, u"2"_s);
    }
    QString cell(int col, int r) const { return model.cell(col, r); }
    // Every cell of the sheet, for before/after comparisons.
    QStringList snapshot() const
    {
        QStringList all;
        for (int r = 1; r <= model.lastRow(); ++r)
            for (int c = 0; c < SheetCol::Count; ++c)
                all << model.cell(c, r);
        return all;
    }

    ExpectedPrompts prompts;
    SheetModel model;
    Sheet sheet{model};
    Evaluator eval;
};

} // namespace qv::test
