// Computing a shape's formulas: binding, failures, rounding, and what is written back.

#include "connection.h"
#include "shapecalc.h"
#include "shapefixture.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace qv;

class TestShapeCalc : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ShapeFixture> fx;

    QList<double> compute(qint64 id, const QList<ShapeParameter> &params)
    {
        db::DataSet formulas(fx->conn);
        formulas.openQuery(u"select * from CSPolyRetVal where PolyID = :PolyID"_s,
                           {{u"PolyID"_s, id}});
        calcShapeFormulas(params, formulas, fx->platform, nullptr);
        return fx->results(id);
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<test::ShapeFixture>();
        QVERIFY(fx->open());
    }
    void cleanup()
    {
        QVERIFY2(fx->platform.clean(), qPrintable(fx->platform.report()));
        fx.reset();
    }

    void resultsAreRoundedToTwoDecimals_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<double>("stored");
        QTest::newRow("half rounds up") << u"A*1.125"_s << 1.13;
        QTest::newRow("one decimal") << u"A*1.5"_s << 1.5;
        QTest::newRow("many decimals") << u"A*1234.5678"_s << 1234.57;
        QTest::newRow("negative half") << u"0-A*1.125"_s << -1.13;
        QTest::newRow("half of the decimal meant") << u"A*2.675"_s << 2.68;
        QTest::newRow("0.5*0.5*3.3") << u"A*0.5*0.5*3.3"_s << 0.83;
    }
    void resultsAreRoundedToTwoDecimals()
    {
        QFETCH(QString, formula);
        QFETCH(double, stored);
        const qint64 id = fx->addShape(u"S"_s, {{u"A"_s, 1}}, {{u"V"_s, formula}});
        QCOMPARE(compute(id, {{u"A"_s, 1}}), QList<double>{stored});
    }

    void parametersBindByNameInOrderWithoutRegardToCase()
    {
        // a and A are one name: the first pair wins. pi stays the evaluator's constant.
        const qint64 id = fx->addShape(u"S"_s, {}, {{u"A"_s, u"A*1"_s}, {u"B"_s, u"b+L1"_s},
                                                    {u"pi"_s, u"pi*100"_s}});
        QCOMPARE(compute(id, {{u"a"_s, 2}, {u"A"_s, 5}, {u"B"_s, 0.25}, {u"l1"_s, 1}, {u"pi"_s, 9}}),
                 (QList<double>{2, 1.25, 314.16}));
    }

    void aFailingFormulaShowsOneBoxAndStoresZeroWhileTheOthersCompute()
    {
        const qint64 id = fx->addShape(u"S"_s, {{u"a"_s, 1}},
                                       {{u"undeclared"_s, u"a*b"_s}, {u"next"_s, u"a*3"_s},
                                        {u"broken"_s, u"a/(a-2)"_s}, {u"last"_s, u"sqrt(a*4)"_s}});
        // The box names the formula and says why and where it failed.
        fx->platform.expectBox(u"计算错误\nundeclared：第3个字符处的名称“b”没有定义"_s,
                               Platform::Answer::Ok, u"提示"_s);
        fx->platform.expectBox(u"计算错误\nbroken：第2个字符处除数为零"_s, Platform::Answer::Ok,
                               u"提示"_s);
        QCOMPARE(compute(id, {{u"a"_s, 2}}), (QList<double>{0, 6, 0, 2.83}));
        QCOMPARE(fx->platform.shownBoxes().at(0).icon, Platform::Icon::Error);
    }

    void aShapeWithoutFormulasWritesNothing()
    {
        const qint64 other = fx->addShape(u"other"_s, {{u"A"_s, 1}}, {{u"V"_s, u"A"_s}});
        const qint64 id = fx->addShape(u"S"_s, {{u"A"_s, 1}}, {});
        QVERIFY(compute(id, {{u"A"_s, 3}}).isEmpty());
        QCOMPARE(fx->results(other), QList<double>{7});
    }

    void theCurrentFormulaRecordIsKept()
    {
        const qint64 id = fx->addShape(u"S"_s, {{u"A"_s, 1}},
                                       {{u"1"_s, u"A"_s}, {u"2"_s, u"A*2"_s}, {u"3"_s, u"A*3"_s}});
        db::DataSet formulas(fx->conn);
        formulas.openQuery(u"select * from CSPolyRetVal where PolyID = :PolyID"_s,
                           {{u"PolyID"_s, id}});
        formulas.setPosition(1);
        calcShapeFormulas({{u"A"_s, 2}}, formulas, fx->platform, nullptr);
        QCOMPARE(formulas.position(), 1);
        QCOMPARE(formulas.number(u"CalcResult"_s), 4.0);
    }

    void onlyTheFirst300ParametersAreBound()
    {
        QList<ShapeParameter> params;
        for (int i = 1; i <= 302; ++i)
            params.append({u"P"_s + QString::number(i), double(i)});
        const qint64 id = fx->addShape(u"S"_s, {}, {{u"last bound"_s, u"P300"_s},
                                                    {u"beyond"_s, u"P301"_s}});
        fx->platform.expectBox(u"计算错误\nbeyond：第1个字符处的名称“P301”没有定义"_s);
        QCOMPARE(compute(id, params), (QList<double>{300, 0}));
    }

    // 「写入计算稿」's expression: the formula with the values put in evaluates, without any
    // parameter bound, to what the formula gives with them.
    void shapeExpressionPutsTheValuesIn_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("expression");
        QTest::newRow("names, any case")
            << u"(a+2*c+K*H)*(b+2*C+k*h)*H+K*K*H*H*H/3"_s
            << u"(2.4+2*0.3+0.33*2.1)*(2.2+2*0.3+0.33*2.1)*2.1+0.33*0.33*2.1*2.1*2.1/3[矩形基坑土方]"_s;
        QTest::newRow("functions and pi stay") << u"sqrt(a)*pi+sin(H)"_s
                                               << u"sqrt(2.4)*pi+sin(2.1)[矩形基坑土方]"_s;
        QTest::newRow("negative value in parentheses") << u"b*N"_s << u"2.2*(-1.5)[矩形基坑土方]"_s;
        QTest::newRow("notes and numbers stay") << u"a*2.5[长a]"_s << u"2.4*2.5[长a][矩形基坑土方]"_s;
        // 「ab」 is no parameter: left as it is (the formula fails, and so does the expression).
        QTest::newRow("longer names are other names") << u"ab+a"_s << u"ab+2.4[矩形基坑土方]"_s;
    }
    void shapeExpressionPutsTheValuesIn()
    {
        QFETCH(QString, formula);
        QFETCH(QString, expression);
        const QList<ShapeParameter> params{{u"a"_s, 2.4}, {u"b"_s, 2.2}, {u"c"_s, 0.3},
                                           {u"K"_s, 0.33}, {u"H"_s, 2.1}, {u"N"_s, -1.5},
                                           {u"A"_s, 99}};
        const QString written = shapeExpression(formula, params, u"矩形基坑土方"_s);
        QCOMPARE(written, expression);
        double expected = 0;
        double value = 0;
        const bool evaluates = evaluateShapeFormula(formula, params, &expected);
        QCOMPARE(evaluateShapeFormula(written, {}, &value), evaluates);
        if (evaluates)
            QCOMPARE(value, expected);
    }
    void shapeNameCannotBreakTheNote()
    {
        QCOMPARE(shapeExpression(u"2"_s, {}, u" [坑]=1 "_s), u"2[坑1]"_s);
        QCOMPARE(shapeExpression(u"2"_s, {}, QString()), u"2"_s);
    }
};

QTEST_MAIN(TestShapeCalc)
#include "tst_shapecalc.moc"
