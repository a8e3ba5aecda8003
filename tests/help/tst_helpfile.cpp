// The committed help.chm against the pages it is compiled from, and the links inside it.
#include "chmfile.h"
#include "evaluator.h"
#include "numberformat.h"
#include "platform.h"
#include "scriptedplatform.h"
#include "texthelpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace qv;

namespace {

QString helpSources()
{
    return test::sourceFolder() + u"data/help/"_s;
}

// The pages, style sheets and pictures of the help, as archive paths ("/images/x.png").
QStringList sourceFiles()
{
    QStringList files;
    const QString root = helpSources();
    QDirIterator it(root, {u"*.html"_s, u"*.css"_s, u"*.png"_s}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(u'/' + QDir(root).relativeFilePath(it.next()));
    files.sort();
    return files;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class HelpFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void committedFileIsInStepWithItsPages();
    void everyLinkOfEveryPageLeadsSomewhere();
    void everyWorkedExampleGivesTheResultItShows();
};

void HelpFileTest::committedFileIsInStepWithItsPages()
{
    ChmFile chm(helpSources() + u"help.chm"_s);
    QVERIFY2(chm.isOpen(), "data/help/help.chm cannot be read");
    QCOMPARE(chm.defaultTopic(), u"/index.html"_s);
    QCOMPARE(chm.title(), u"QelvoMarnis工程量计算稿 帮助"_s);
    QCOMPARE(chm.contentsFile(), u"/help.hhc"_s);

    // Every page, style sheet and picture is in the archive with the same bytes...
    const QStringList sources = sourceFiles();
    QVERIFY(sources.contains(u"/index.html"_s));
    QStringList stale;
    for (const QString &path : sources) {
        const std::optional<QByteArray> stored = chm.read(path);
        if (!stored || *stored != fileBytes(helpSources() + path.mid(1)))
            stale.append(path);
    }
    QVERIFY2(stale.isEmpty(), qPrintable(u"rebuild help.chm with data/help/build-chm.sh: "_s
                                         + stale.join(u", "_s)));

    // ...and the archive holds nothing that is no longer a source.
    QStringList extra;
    const QStringList archived = chm.files();
    for (const QString &path : archived) {
        // Folders, the contents, the index and the compiler's own note.
        if (path.endsWith(u'/') || path == u"/help.hhc"_s || path == u"/help.hhk"_s
            || path == u"/_#_README_#_"_s)
            continue;
        if (!sources.contains(path))
            extra.append(path);
    }
    QVERIFY2(extra.isEmpty(), qPrintable(extra.join(u", "_s)));

    // Contents and index are stored in the help file's code page.
    for (const QString &name : {u"help.hhc"_s, u"help.hhk"_s}) {
        const std::optional<QByteArray> stored = chm.read(u'/' + name);
        QVERIFY2(stored, qPrintable(name));
        QCOMPARE(fromGbk(*stored), QString::fromUtf8(fileBytes(helpSources() + name)));
    }
}

void HelpFileTest::everyLinkOfEveryPageLeadsSomewhere()
{
    ChmFile chm(helpSources() + u"help.chm"_s);
    QVERIFY(chm.isOpen());
    static const QRegularExpression link(uR"re(\b(?:href|src)\s*=\s*"([^"]*)")re"_s);
    static const QRegularExpression anchor(uR"re(\bid\s*=\s*"([^"]*)")re"_s);

    QStringList broken;
    const QStringList files = chm.files();
    for (const QString &path : files) {
        if (!path.endsWith(u".html"_s) && !path.endsWith(u".hhc"_s) && !path.endsWith(u".hhk"_s))
            continue;
        const QString text = path.endsWith(u".html"_s) ? QString::fromUtf8(*chm.read(path))
                                                        : fromGbk(*chm.read(path));
        const QUrl base(u"chm://"_s + path);
        QStringList targets;
        for (auto it = link.globalMatch(text); it.hasNext();)
            targets.append(it.next().captured(1));
        // The contents and the index name their pages in "Local" parameters.
        static const QRegularExpression local(uR"re(name="Local"\s+value="([^"]*)")re"_s);
        for (auto it = local.globalMatch(text); it.hasNext();)
            targets.append(it.next().captured(1));

        for (const QString &target : std::as_const(targets)) {
            const QUrl url = base.resolved(QUrl(target));
            if (url.scheme() == u"http"_s || url.scheme() == u"https"_s
                || url.scheme() == u"mailto"_s)
                continue;
            const std::optional<QByteArray> page = chm.read(url.path());
            if (!page) {
                broken.append(path + u" → "_s + target);
                continue;
            }
            if (url.hasFragment()) {
                QSet<QString> ids;
                const QString pageText = QString::fromUtf8(*page);
                for (auto it = anchor.globalMatch(pageText); it.hasNext();)
                    ids.insert(it.next().captured(1));
                if (!ids.contains(url.fragment()))
                    broken.append(path + u" → "_s + target);
            }
        }
    }
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(u"\n"_s)));
}

void HelpFileTest::everyWorkedExampleGivesTheResultItShows()
{
    // Examples are marked <code class="calc">expression</code> followed by a cell
    // <td class="res">result</td>; the result is what the sheet shows at 2 decimals, or
    // "错误" for a row marked in error.
    static const QRegularExpression example(
        uR"re(<code class="calc">(.*?)</code>\s*</td>\s*<td class="res">(.*?)</td>)re"_s);
    const QStringList pages = sourceFiles().filter(u".html"_s);
    int checked = 0;
    QStringList wrong;
    for (const QString &page : pages) {
        const QString text = QString::fromUtf8(fileBytes(helpSources() + page.mid(1)));
        for (auto it = example.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QString expression = m.captured(1);
            expression.replace(u"&gt;"_s, u">"_s).replace(u"&lt;"_s, u"<"_s).replace(u"&amp;"_s, u"&"_s);
            // As the sheet does: half-width characters, the old result cut off.
            QString input = ToHalfWidth(expression);
            if (const qsizetype eq = input.indexOf(u'='); eq >= 0)
                input.truncate(eq);
            Evaluator f;
            f.setShowsMessages(false);
            f.setExpression(input);
            const double value = f.calculate();
            const QString shown = f.failed() || f.undeclared() ? u"错误"_s : formatQuantity(value, 2);
            if (shown != m.captured(2))
                wrong.append(page + u": "_s + expression + u" gives "_s + shown + u", page says "_s
                             + m.captured(2));
            ++checked;
        }
    }
    QVERIFY(checked >= 50);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"\n"_s)));
}

QTEST_GUILESS_MAIN(HelpFileTest)
#include "tst_helpfile.moc"
