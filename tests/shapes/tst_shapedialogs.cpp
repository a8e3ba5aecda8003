#include <QtTest>
class TestShapeDialogs : public QObject
{
    Q_OBJECT
};
QTEST_MAIN(TestShapeDialogs)
#include "tst_shapedialogs.moc"
