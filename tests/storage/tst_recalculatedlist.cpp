// The list of rows an opened project recomputed differently, filled with as many rows as a
// merged whole-building sheet can hold: what it shows at the top and at the end, and the row
// a double-click selects.

#include "recalculatedrowswindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv;

class TestRecalculatedList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void manyRows();
    void entryTexts_data();
    void entryTexts();
};

namespace {

constexpr int ManyRows = 300000;

// Entry k: sheet row 2k + 1, item names cycling through 50, the stored quantity k + 0.125
// (at 2 decimals), recomputed 1.5 more; every 7th became an error row.
QList<RecalculatedRow> manyEntries()
{
    QList<RecalculatedRow> rows;
    rows.reserve(ManyRows);
    const QString recomputed = u"12.25"_s;
    QStringList items;
    for (int i = 0; i < 50; ++i)
        items << u"砖墙%1"_s.arg(i);
    for (int k = 0; k < ManyRows; ++k) {
        RecalculatedRow r;
        r.row = 2 * k + 1;
        r.reason = k % 7 == 0 ? RecalculatedRow::Reason::BecameError
                              : RecalculatedRow::Reason::QuantityChanged;
        r.storedEmpty = false;
        r.decimals = 2;
        r.storedValue = k + 0.125;
        r.item = items.at(k % 50);
        r.recomputed = recomputed;
        rows.append(r);
    }
    return rows;
}

QStringList shown(const QTableView *view, int entry)
{
    QStringList texts;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        texts << view->model()->index(entry, c).data().toString();
    return texts;
}

} // namespace

void TestRecalculatedList::manyRows()
{
    RecalculatedRowsWindow window(manyEntries());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTableView *view = window.list();
    QCOMPARE(view->model()->rowCount(), ManyRows);
    QVERIFY(window.findChild<QLabel *>()->text().contains(u"下列 300000 行"_s));

    // The top of the list, as drawn: the first entry sits in the first line of the view.
    QCOMPARE(view->indexAt(QPoint(5, 2)).row(), 0);
    QCOMPARE(shown(view, 0), (QStringList{u"1"_s, u"砖墙0"_s, u"0.13"_s, u"12.25"_s,
                                          u"重新计算出错，本行成为错误行（工程量按0计）"_s}));
    QCOMPARE(shown(view, 1).mid(0, 3), (QStringList{u"3"_s, u"砖墙1"_s, u"1.13"_s}));
    QCOMPARE(shown(view, 1).at(4), u"重新计算的工程量与文件中保存的不同"_s);

    // Scrolled to the end: the last entry is the last line, its texts made on demand.
    view->scrollToBottom();
    QApplication::processEvents();
    QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    const int lastLine = view->viewport()->height() - 3;
    QCOMPARE(view->indexAt(QPoint(5, lastLine)).row(), ManyRows - 1);
    QCOMPARE(shown(view, ManyRows - 1).mid(0, 4),
             (QStringList{u"599999"_s, u"砖墙49"_s, u"299999.13"_s, u"12.25"_s}));
    // The columns were sized from the rows on hand, not from every row.
    QVERIFY(view->columnWidth(RecalculatedRowsModel::ItemColumn) > 0);
    QVERIFY(view->horizontalHeader()->stretchLastSection());

    // A double-click on the last entry names its sheet row.
    QSignalSpy activated(&window, &RecalculatedRowsWindow::rowActivated);
    const QPoint at = view->visualRect(view->model()->index(ManyRows - 1, 1)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated.first().first().toInt(), 2 * (ManyRows - 1) + 1);
}

// An entry's stored quantity and reason as the list shows them.
void TestRecalculatedList::entryTexts_data()
{
    QTest::addColumn<bool>("storedEmpty");
    QTest::addColumn<double>("stored");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("storedText");
    QTest::addColumn<QString>("reasonText");
    QTest::newRow("rounded at the sheet's decimals")
        << false << 2.675 << 2 << int(RecalculatedRow::Reason::QuantityChanged) << u"2.68"_s
        << u"重新计算的工程量与文件中保存的不同"_s;
    QTest::newRow("none stored") << true << 0.0 << 2 << int(RecalculatedRow::Reason::BecameError)
                                 << QString() << u"重新计算出错，本行成为错误行（工程量按0计）"_s;
    QTest::newRow("error cleared, no decimals")
        << false << 3.7 << 0 << int(RecalculatedRow::Reason::ErrorCleared) << u"4"_s
        << u"保存时为错误行，重新计算已得出数值"_s;
}

void TestRecalculatedList::entryTexts()
{
    QFETCH(bool, storedEmpty);
    QFETCH(double, stored);
    QFETCH(int, decimals);
    QFETCH(int, reason);
    QFETCH(QString, storedText);
    QFETCH(QString, reasonText);
    RecalculatedRow r{7, RecalculatedRow::Reason(reason), storedEmpty, qint16(decimals), stored,
                      u"梁"_s, u"9"_s};
    RecalculatedRowsModel model({r});
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, RecalculatedRowsModel::StoredColumn).data().toString(), storedText);
    QCOMPARE(model.index(0, RecalculatedRowsModel::ReasonColumn).data().toString(), reasonText);
    QCOMPARE(model.index(0, RecalculatedRowsModel::ReasonColumn).data(Qt::ToolTipRole).toString(),
             reasonText);
    QCOMPARE(model.index(0, RecalculatedRowsModel::RowNumberColumn).data(Qt::TextAlignmentRole)
                 .value<Qt::Alignment>(),
             Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(model.sheetRow(0), 7);
}

QTEST_MAIN(TestRecalculatedList)
#include "tst_recalculatedlist.moc"
