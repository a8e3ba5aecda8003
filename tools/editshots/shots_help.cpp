#include "shots.h"

#include "helpwindow.h"
#include "mainwindow.h"
#include "scriptedplatform.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace qv {

// The help window on its contents page and on the expression page, opened as F1 opens it.
void shotsHelp(MainWindow &form, test::ScriptedPlatform &, const QString &out)
{
    const QString chm = form.programFolder() + u"help.chm"_s;
    if (!QFile::exists(chm))
        QFile::copy(test::sourceFolder() + u"data/help/help.chm"_s, chm);
    form.helpAction->trigger();
    auto *help = form.findChild<HelpWindow *>();
    if (!help)
        return;
    help->resize(1100, 760);
    save(help, out, u"help-contents"_s);
    help->browser()->setSource(HelpBrowser::pageUrl(u"expr.html"_s));
    save(help, out, u"help-expressions"_s);
    help->browser()->setSource(HelpBrowser::pageUrl(u"expr.html#functions"_s));
    save(help, out, u"help-functions"_s);
    help->browser()->setSource(HelpBrowser::pageUrl(u"start.html"_s));
    save(help, out, u"help-start"_s);
    // The index tab narrowed to a keyword.
    if (auto *tabs = help->findChild<QTabWidget *>())
        tabs->setCurrentIndex(1);
    help->indexFilter()->setText(u"打印"_s);
    Q_EMIT help->indexFilter()->returnPressed();
    save(help, out, u"help-index"_s);
    help->close();
}

} // namespace qv
