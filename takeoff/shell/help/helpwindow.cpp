#include "helpwindow.h"

#include "chmfile.h"
#include "platform.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSplitter>
#include <QStringDecoder>
#include <QStyle>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv {

const QString HelpBrowser::Scheme = u"chm"_s;

namespace {

const QString kUnreadable = u"帮助文件丢失或已损坏，无法打开：\n%1"_s;

bool isExternal(const QUrl &url)
{
    const QString scheme = url.scheme();
    return scheme == u"http"_s || scheme == u"https"_s || scheme == u"mailto"_s;
}

// One entry of the table of contents: its name and its page.
struct ContentsEntry
{
    QString name;
    QString local;
};

ContentsEntry parseSitemapObject(const QString &object)
{
    static const QRegularExpression param(
        uR"re(<param\s+name\s*=\s*"([^"]*)"\s+value\s*=\s*"([^"]*)")re"_s,
        QRegularExpression::CaseInsensitiveOption);
    ContentsEntry entry;
    for (auto it = param.globalMatch(object); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString key = m.captured(1).toLower();
        if (key == u"name"_s)
            entry.name = m.captured(2);
        else if (key == u"local"_s)
            entry.local = m.captured(2);
    }
    return entry;
}

} // namespace

HelpBrowser::HelpBrowser(const ChmFile &chm, Platform &platform, QWidget *parent)
    : QTextBrowser(parent), m_chm(chm), m_platform(platform)
{
    setObjectName(u"HelpBrowser"_s);
    // Every link goes through followLink, so that no address leaves the help file unchecked.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HelpBrowser::followLink);
}

QUrl HelpBrowser::pageUrl(const QString &path)
{
    return QUrl(Scheme + u"://"_s + (path.startsWith(u'/') ? path : u'/' + path));
}

QVariant HelpBrowser::loadResource(int type, const QUrl &name)
{
    // A page's style sheet and pictures are asked for while the page is parsed, before
    // source() names it: they are resolved against the page last read.
    const QUrl url = name.isRelative() ? m_page.resolved(name) : name;
    if (url.scheme() != Scheme)
        return {};
    const std::optional<QByteArray> data = m_chm.read(url.path());
    if (!data)
        return {};
    switch (type) {
    case QTextDocument::HtmlResource: {
        m_page = url;
        QStringDecoder decoder = QStringDecoder::decoderForHtml(*data);
        return QString(decoder.decode(*data));
    }
    case QTextDocument::StyleSheetResource:
        return QString::fromUtf8(*data);
    default:
        return *data;
    }
}

void HelpBrowser::followLink(const QUrl &link)
{
    const QUrl url = link.isRelative() ? source().resolved(link) : link;
    if (url.scheme() == Scheme) {
        setSource(url);
        return;
    }
    if (isExternal(url))
        m_platform.openUrl(url.toString());
}

HelpWindow *HelpWindow::showFor(QWidget *owner, Platform &platform, const QString &chmPath)
{
    if (auto *open = owner ? owner->findChild<HelpWindow *>(QString(), Qt::FindDirectChildrenOnly)
                           : nullptr) {
        open->showNormal();
        open->raise();
        open->activateWindow();
        return open;
    }
    auto chm = std::make_unique<ChmFile>(chmPath);
    if (!chm->isOpen() || !chm->contains(chm->defaultTopic())) {
        platform.messageBox(owner, kUnreadable.arg(QDir::toNativeSeparators(chmPath)), u"错误"_s,
                            Platform::Icon::Error, Platform::Buttons::Ok);
        return nullptr;
    }
    auto *window = new HelpWindow(std::move(chm), platform, owner);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

HelpWindow::HelpWindow(std::unique_ptr<ChmFile> chm, Platform &platform, QWidget *owner)
    : QMainWindow(owner, Qt::Window), m_chm(std::move(chm))
{
    setObjectName(u"HelpWindow"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_chm->title().isEmpty() ? u"帮助"_s : m_chm->title());
    resize(960, 680);

    auto *splitter = new QSplitter(this);
    m_side = new QTabWidget(splitter);
    m_contents = new QTreeWidget(m_side);
    m_contents->setObjectName(u"HelpContents"_s);
    m_contents->setHeaderHidden(true);
    m_side->addTab(m_contents, u"目录"_s);
    auto *indexPage = new QWidget(m_side);
    auto *indexLayout = new QVBoxLayout(indexPage);
    indexLayout->setContentsMargins(2, 2, 2, 2);
    m_indexFilter = new QLineEdit(indexPage);
    m_indexFilter->setObjectName(u"HelpIndexFilter"_s);
    m_indexFilter->setPlaceholderText(u"键入要查找的关键字"_s);
    m_indexFilter->setClearButtonEnabled(true);
    m_index = new QListWidget(indexPage);
    m_index->setObjectName(u"HelpIndex"_s);
    indexLayout->addWidget(m_indexFilter);
    indexLayout->addWidget(m_index);
    m_side->addTab(indexPage, u"索引"_s);
    m_browser = new HelpBrowser(*m_chm, platform, splitter);
    splitter->addWidget(m_side);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 720});
    setCentralWidget(splitter);

    QToolBar *bar = addToolBar(u"帮助"_s);
    bar->setObjectName(u"HelpToolBar"_s);
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *home = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), u"主页"_s);
    QAction *back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), u"后退"_s);
    QAction *forward = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), u"前进"_s);
    back->setShortcut(QKeySequence::Back);
    forward->setShortcut(QKeySequence::Forward);
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(home, &QAction::triggered, m_browser, &QTextBrowser::home);
    connect(back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    // Escape closes the help, as it closes the program's other small windows.
    auto *closeHelp = new QAction(this);
    closeHelp->setObjectName(u"HelpClose"_s);
    closeHelp->setShortcut(Qt::Key_Escape);
    connect(closeHelp, &QAction::triggered, this, &QWidget::close);
    addAction(closeHelp);

    fillContents();
    // A click, or moving through the contents with the keyboard, shows the entry's page.
    auto showEntry = [this](QTreeWidgetItem *item) {
        if (item)
            showPage(item->data(0, Qt::UserRole).toString());
    };
    connect(m_contents, &QTreeWidget::itemClicked, this, showEntry);
    connect(m_contents, &QTreeWidget::currentItemChanged, this, showEntry);

    // The index: typing narrows the keywords; a click or Enter shows the keyword's page.
    fillIndex();
    auto showKeyword = [this](QListWidgetItem *item) {
        if (item)
            showPage(item->data(Qt::UserRole).toString());
    };
    connect(m_index, &QListWidget::itemClicked, this, showKeyword);
    connect(m_index, &QListWidget::itemActivated, this, showKeyword);
    connect(m_indexFilter, &QLineEdit::textChanged, this, &HelpWindow::filterIndex);
    connect(m_indexFilter, &QLineEdit::returnPressed, this,
            [this, showKeyword] { showKeyword(m_index->currentItem()); });
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpWindow::selectContentsItem);

    m_browser->setSource(HelpBrowser::pageUrl(m_chm->defaultTopic()));
}

HelpWindow::~HelpWindow()
{
    // The views read from the help file: they go while it is still open.
    m_contents->disconnect(this);
    m_index->disconnect(this);
    m_indexFilter->disconnect(this);
    delete takeCentralWidget();
}

void HelpWindow::fillContents()
{
    const std::optional<QByteArray> hhc = m_chm->read(m_chm->contentsFile());
    if (!hhc)
        return;
    // The contents file is a nest of lists whose items are sitemap objects.
    const QString text = fromGbk(*hhc);
    static const QRegularExpression token(
        uR"re(<ul\b[^>]*>|</ul\s*>|<object\b[^>]*>.*?</object\s*>)re"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QList<QTreeWidgetItem *> parents{nullptr};
    QTreeWidgetItem *last = nullptr;
    int depth = 0;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QString t = it.next().captured(0);
        if (t.startsWith(u"</"_s)) {
            if (depth > 0) {
                --depth;
                last = parents.takeLast();
            }
        } else if (t.startsWith(u"<ul"_s, Qt::CaseInsensitive)) {
            parents.append(last);
            ++depth;
        } else {
            const ContentsEntry e = parseSitemapObject(t);
            if (e.name.isEmpty())
                continue;
            QTreeWidgetItem *parent = parents.constLast();
            auto *item = parent ? new QTreeWidgetItem(parent, QStringList{e.name})
                                : new QTreeWidgetItem(m_contents, QStringList{e.name});
            item->setData(0, Qt::UserRole, e.local);
            last = item;
        }
    }
    m_contents->expandAll();
}

void HelpWindow::fillIndex()
{
    const std::optional<QByteArray> hhk = m_chm->read(m_chm->indexFile());
    if (!hhk)
        return;
    const QString text = fromGbk(*hhk);
    static const QRegularExpression object(
        uR"re(<object\b[^>]*>.*?</object\s*>)re"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    for (auto it = object.globalMatch(text); it.hasNext();) {
        const ContentsEntry e = parseSitemapObject(it.next().captured(0));
        if (e.name.isEmpty() || e.local.isEmpty())
            continue;
        auto *item = new QListWidgetItem(e.name, m_index);
        item->setData(Qt::UserRole, e.local);
    }
    m_index->sortItems();
    m_index->setCurrentRow(0);
}

void HelpWindow::filterIndex(const QString &text)
{
    const QString wanted = text.trimmed();
    QListWidgetItem *first = nullptr;
    for (int i = 0; i < m_index->count(); ++i) {
        QListWidgetItem *item = m_index->item(i);
        const bool shown = item->text().contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !first)
            first = item;
    }
    // Keywords that begin with the text come before those that only contain it.
    for (int i = 0; i < m_index->count() && !wanted.isEmpty(); ++i) {
        QListWidgetItem *item = m_index->item(i);
        if (!item->isHidden() && item->text().startsWith(wanted, Qt::CaseInsensitive)) {
            first = item;
            break;
        }
    }
    const QSignalBlocker block(m_index);
    m_index->setCurrentItem(first);
}

void HelpWindow::showPage(const QString &local)
{
    if (!local.isEmpty())
        m_browser->setSource(HelpBrowser::pageUrl(local));
}

void HelpWindow::selectContentsItem(const QUrl &url)
{
    const QString page = url.path().mid(1);
    const QString withAnchor = url.hasFragment() ? page + u'#' + url.fragment() : page;
    QTreeWidgetItem *best = nullptr;
    for (QTreeWidgetItemIterator it(m_contents); *it; ++it) {
        const QString local = (*it)->data(0, Qt::UserRole).toString();
        if (local.compare(withAnchor, Qt::CaseInsensitive) == 0) {
            best = *it;
            break;
        }
        if (!best && local.compare(page, Qt::CaseInsensitive) == 0)
            best = *it;
    }
    if (best) {
        const QSignalBlocker block(m_contents);
        m_contents->setCurrentItem(best);
    }
}

} // namespace qv
