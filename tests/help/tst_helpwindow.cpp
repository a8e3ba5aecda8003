// The help window on the shipped help file, and how the main window opens it.
#include "chmfile.h"
#include "helpwindow.h"
#include "mainwindow.h"
#include "scriptedplatform.h"
#include "sheetview.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace qv;

namespace {

QString shippedHelp()
{
    return test::sourceFolder() + u"data/help/help.chm"_s;
}

// The href of the first link on the page shown, and the names of its pictures.
QString firstLink(const QTextDocument &doc)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (!it.fragment().charFormat().anchorHref().isEmpty())
                return it.fragment().charFormat().anchorHref();
    return {};
}

QStringList pictures(const QTextDocument &doc)
{
    QStringList names;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                names.append(it.fragment().charFormat().toImageFormat().name());
    return names;
}

QImage imageOf(const QVariant &resource)
{
    if (resource.canConvert<QImage>() && resource.typeId() == QMetaType::QImage)
        return resource.value<QImage>();
    if (resource.typeId() == QMetaType::QPixmap)
        return resource.value<QPixmap>().toImage();
    return QImage::fromData(resource.toByteArray());
}

} // namespace

class HelpWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensAtTheDefaultTopicWithItsContents();
    void followsLinksInsideTheFileAndHandsOthersToTheDesktop();
    void showsThePicturesOfAPage();
    void reportsAMissingOrUnreadableFile_data();
    void reportsAMissingOrUnreadableFile();
    void f1AndTheMenuOpenOneWindowFromTheMainWindow();
};

void HelpWindowTest::opensAtTheDefaultTopicWithItsContents()
{
    test::ScriptedPlatform platform(u"/nonexistent/"_s, {});
    QWidget owner;
    HelpWindow *w = HelpWindow::showFor(&owner, platform, shippedHelp());
    QVERIFY(w);
    QCOMPARE(w->browser()->source(), QUrl(u"chm:///index.html"_s));
    QCOMPARE(w->browser()->documentTitle(), u"帮助目录"_s);
    QCOMPARE(w->windowTitle(), u"QelvoMarnis工程量计算稿 帮助"_s);
    // The table of contents comes from the file; the page shown is its current entry.
    QVERIFY(w->contents()->topLevelItemCount() > 0);
    QVERIFY(w->contents()->currentItem());
    QCOMPARE(w->contents()->currentItem()->data(0, Qt::UserRole).toString(), u"index.html"_s);
    // Text from the page itself, not an empty document, in the help's own style.
    QVERIFY(w->browser()->toPlainText().contains(u"计算稿"_s));
    const QTextBlock heading = w->browser()->document()->begin();
    QCOMPARE(heading.blockFormat().headingLevel(), 1);
    QCOMPARE(heading.begin().fragment().charFormat().foreground().color(), QColor(0x1d4f91));

    // Escape closes it.
    QPointer<HelpWindow> open(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->browser()->setFocus();
    QTest::keyClick(w->browser(), Qt::Key_Escape);
    QTRY_VERIFY(!open);
    QVERIFY2(platform.clean(), qPrintable(platform.report()));
}

void HelpWindowTest::followsLinksInsideTheFileAndHandsOthersToTheDesktop()
{
    test::ScriptedPlatform platform(u"/nonexistent/"_s, {});
    QWidget owner;
    HelpWindow *w = HelpWindow::showFor(&owner, platform, shippedHelp());
    QVERIFY(w);
    HelpBrowser *b = w->browser();

    // The first link of the contents page, reached and followed with the keyboard.
    const QString href = firstLink(*b->document());
    QVERIFY(!href.isEmpty());
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Tab);
    QTest::keyClick(b, Qt::Key_Return);
    QCOMPARE(b->source(), QUrl(u"chm:///index.html"_s).resolved(QUrl(href)));
    QVERIFY(b->documentTitle() != u"帮助目录"_s);

    // A link to a place on another page: that page, scrolled to the place.
    Q_EMIT b->anchorClicked(QUrl(u"expr.html#functions"_s));
    QCOMPARE(b->source(), QUrl(u"chm:///expr.html#functions"_s));
    QCOMPARE(b->documentTitle(), u"表达式与函数"_s);
    QTRY_VERIFY(b->verticalScrollBar()->value() > 0);
    QCOMPARE(w->contents()->currentItem()->data(0, Qt::UserRole).toString(),
             u"expr.html#functions"_s);

    // The contents lead to their pages, also with the keyboard.
    QTreeWidgetItem *current = w->contents()->currentItem();
    QTreeWidgetItem *next = w->contents()->itemBelow(current);
    QVERIFY(next);
    w->contents()->setFocus();
    QTest::keyClick(w->contents(), Qt::Key_Down);
    QCOMPARE(b->source(), HelpBrowser::pageUrl(next->data(0, Qt::UserRole).toString()));
    b->backward();

    // The index finds a page by a keyword typed in part.
    QTest::keyClicks(w->indexFilter(), u"f5"_s);
    QTest::keyClick(w->indexFilter(), Qt::Key_Return);
    QCOMPARE(b->source(), QUrl(u"chm:///summary.html#add"_s));
    w->indexFilter()->setText(u"锚固"_s); // as an input method commits it
    QTest::keyClick(w->indexFilter(), Qt::Key_Return);
    QCOMPARE(b->source(), QUrl(u"chm:///anchorlen.html#tablelengths"_s));
    b->backward();
    b->backward();

    // Back returns to the page before.
    b->backward();
    QCOMPARE(b->source(), QUrl(u"chm:///index.html"_s).resolved(QUrl(href)));

    // Addresses outside the help file go to the desktop; the page stays.
    const QUrl before = b->source();
    Q_EMIT b->anchorClicked(QUrl(u"https://www.example.com/help"_s));
    Q_EMIT b->anchorClicked(QUrl(u"file:///etc/passwd"_s));
    QCOMPARE(platform.openedUrls(), QStringList{u"https://www.example.com/help"_s});
    QCOMPARE(b->source(), before);
    // Nothing outside the help file is read as a page or picture.
    QVERIFY(!b->loadResource(QTextDocument::HtmlResource, QUrl(u"file:///etc/passwd"_s)).isValid());
    QVERIFY(!b->loadResource(QTextDocument::HtmlResource, QUrl(u"chm:///nosuchpage.html"_s)).isValid());
    QVERIFY2(platform.clean(), qPrintable(platform.report()));
}

void HelpWindowTest::showsThePicturesOfAPage()
{
    test::ScriptedPlatform platform(u"/nonexistent/"_s, {});
    QWidget owner;
    HelpWindow *w = HelpWindow::showFor(&owner, platform, shippedHelp());
    QVERIFY(w);
    HelpBrowser *b = w->browser();
    b->setSource(QUrl(u"chm:///start.html"_s));
    const QStringList names = pictures(*b->document());
    QVERIFY2(!names.isEmpty(), "the getting-started page shows the main window");
    for (const QString &name : names) {
        const QImage image = imageOf(b->document()->resource(QTextDocument::ImageResource, QUrl(name)));
        QVERIFY2(!image.isNull(), qPrintable(name));
        QVERIFY(image.width() > 100);
    }
}

void HelpWindowTest::reportsAMissingOrUnreadableFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("not a help file") << QByteArray("ITSF but not really\0\1\2", 23) << true;
}

void HelpWindowTest::reportsAMissingOrUnreadableFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    test::TempProgramFolder folder;
    const QString path = folder.path(u"help.chm"_s);
    QFile::remove(path);
    if (exists) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    test::ScriptedPlatform platform(folder.programFolder(), folder.systemDirectory());
    QWidget owner;
    platform.expectBox(u"帮助文件丢失或已损坏，无法打开：\n"_s + QDir::toNativeSeparators(path),
                       Platform::Answer::Ok, u"错误"_s);
    QVERIFY(!HelpWindow::showFor(&owner, platform, path));
    QVERIFY(!owner.findChild<HelpWindow *>());
    QCOMPARE(platform.shownBoxes().size(), 1);
    QCOMPARE(platform.shownBoxes().constFirst().icon, Platform::Icon::Error);
    QVERIFY2(platform.clean(), qPrintable(platform.report()));
}

void HelpWindowTest::f1AndTheMenuOpenOneWindowFromTheMainWindow()
{
    test::TempProgramFolder folder;
    const QString path = folder.path(u"help.chm"_s);
    QFile::remove(path);
    test::ScriptedPlatform platform(folder.programFolder(), folder.systemDirectory());
    MainWindow form(platform);
    QVERIFY(form.initialize());
    form.openBlankSheet();
    form.show();

    // No help file in the program folder: the window says so itself, once per request.
    platform.expectBox(u"帮助文件丢失或已损坏，无法打开：\n"_s + QDir::toNativeSeparators(path),
                       Platform::Answer::Ok, u"错误"_s);
    form.helpAction->trigger();
    QVERIFY(!form.findChild<HelpWindow *>());
    QVERIFY2(platform.clean(), qPrintable(platform.report()));

    // With the file: F1 in the sheet opens it at the contents page...
    QVERIFY(QFile::copy(shippedHelp(), path));
    form.grid()->setFocus();
    QTest::keyClick(form.grid(), Qt::Key_F1);
    const QList<HelpWindow *> open = form.findChildren<HelpWindow *>();
    QCOMPARE(open.size(), 1);
    HelpWindow *w = open.constFirst();
    QVERIFY(w->isVisible());
    QCOMPARE(w->chm().path(), path);
    QCOMPARE(w->browser()->documentTitle(), u"帮助目录"_s);

    // ...and F1 again, or the menu, raises the same window where it was left.
    w->browser()->setSource(QUrl(u"chm:///expr.html"_s));
    w->showMinimized();
    QTest::keyClick(form.summaryTree, Qt::Key_F1, Qt::ControlModifier);
    form.helpAction->trigger();
    QCOMPARE(form.findChildren<HelpWindow *>().size(), 1);
    QVERIFY(!w->isMinimized());
    QCOMPARE(w->browser()->source(), QUrl(u"chm:///expr.html"_s));
    QVERIFY2(platform.clean(), qPrintable(platform.report()));

    // Closed, it is freed; the next F1 opens a fresh one at the contents page.
    w->close();
    QTRY_VERIFY(form.findChildren<HelpWindow *>().isEmpty());
    form.helpAction->trigger();
    QCOMPARE(form.findChildren<HelpWindow *>().size(), 1);
    QCOMPARE(form.findChild<HelpWindow *>()->browser()->documentTitle(), u"帮助目录"_s);

    form.setModified(false);
    platform.expectBox(u"是否退出QelvoMarnis工程量计算稿？"_s, Platform::Answer::Yes);
    form.close();
    QVERIFY2(platform.clean(), qPrintable(platform.report()));
}

QTEST_MAIN(HelpWindowTest)
#include "tst_helpwindow.moc"
