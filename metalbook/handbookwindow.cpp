#include "handbookwindow.h"

#include "createadolink.h"
#include "platform.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv::metalbook {

namespace {

// The tree pictures: 0 open page, 2 page, 4 closed book, 6 open book; the odd numbers are
// spare variants so that every number below 7 is a picture.
QList<QIcon> makeImageList()
{
    auto draw = [](auto &&paint) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter);
        return pixmap;
    };
    auto page = [&](QColor fill) {
        return draw([fill](QPainter &p) {
            p.setPen(QColor(80, 80, 80));
            p.setBrush(fill);
            p.drawRect(QRectF(3.5, 1.5, 9, 13));
            p.setPen(QColor(120, 120, 160));
            for (int y = 5; y <= 11; y += 3)
                p.drawLine(5, y, 11, y);
        });
    };
    auto book = [&](bool open) {
        return draw([open](QPainter &p) {
            p.setPen(QColor(90, 60, 20));
            p.setBrush(QColor(220, 170, 60));
            if (open) {
                p.drawPolygon(QPolygonF({{1, 4}, {7.5, 6}, {7.5, 14}, {1, 12}}));
                p.drawPolygon(QPolygonF({{14.5, 4}, {8.5, 6}, {8.5, 14}, {14.5, 12}}));
            } else {
                p.drawRect(QRectF(2.5, 2.5, 11, 11));
                p.setPen(QColor(255, 240, 200));
                p.drawLine(5, 3, 5, 13);
            }
        });
    };
    const QPixmap openPage = page(QColor(255, 255, 160));
    const QPixmap plainPage = page(Qt::white);
    const QPixmap closedBook = book(false);
    const QPixmap openBook = book(true);
    return {QIcon(openPage), QIcon(openPage), QIcon(plainPage), QIcon(plainPage),
            QIcon(closedBook), QIcon(closedBook), QIcon(openBook)};
}

void useSongFace()
{
    // 宋体 is a Windows face; a Song-style CJK face stands in where it is missing.
    if (!QFontDatabase::families().contains(u"宋体"_s))
        QFont::insertSubstitutions(u"宋体"_s, {u"SimSun"_s, u"Noto Serif CJK SC"_s,
                                               u"Noto Sans CJK SC"_s});
}

} // namespace

HandbookWindow::HandbookWindow(Platform &platform, QWidget *parent)
    : QWidget(parent)
    , m_platform(platform)
{
    useSongFace();
    setObjectName(u"WJSCForm"_s);
    setWindowTitle(u"五金手册"_s);
    QFont songFont(u"宋体"_s);
    songFont.setPixelSize(13);
    setFont(songFont);
    move(35, 123);
    resize(964, 500);

    nodeIcons = makeImageList();

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setHandleWidth(2);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);

    entryTree = new QTreeWidget(splitter);
    entryTree->setHeaderHidden(true);
    entryTree->setIndentation(19);
    entryTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    entryTree->setMinimumWidth(60);

    Panel1 = new QWidget(splitter);
    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    pageGrid = new HandbookGridView(Panel1);
    panelLayout->addWidget(pageGrid);
    Panel2 = new QWidget(Panel1);
    Panel2->setFixedHeight(81);
    panelLayout->addWidget(Panel2);

    Label1 = new QLabel(Panel2);
    Label1->setGeometry(16, 12, 760, 28);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setWordWrap(true);
    Label2 = new QLabel(Panel2);
    // Stops short of the button so that a long explanation wraps instead of running under it.
    Label2->setGeometry(16, 45, 672, 34);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setWordWrap(true);
    saveButton = new QPushButton(u"保存"_s, Panel2);
    saveButton->setGeometry(699, 48, 75, 25);
    saveButton->hide();

    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({177, 964 - 177 - 2});

    // A page follows the selected node. The current item alone is no choice of the user's:
    // the view makes its first item current when it first gets the focus.
    connect(entryTree, &QTreeWidget::itemSelectionChanged, this, &HandbookWindow::onEntryChanged);
    connect(saveButton, &QPushButton::clicked, this, &HandbookWindow::saveEntry);
    connect(pageGrid, &HandbookGridView::editKeyDown, this,
            &HandbookWindow::handleGridEditKey);

    m_pages = std::make_unique<HandbookPages>(m_connection, m_query,
                                              *pageGrid->gridModel(), *Label1, *Label2,
                                              m_platform, this);
    initialize();
}

HandbookWindow::~HandbookWindow()
{
    m_query.close();
    m_table.close();
    m_connection.close();
}

void HandbookWindow::initialize()
{
    m_programFolder = m_platform.programFolder();
    // Shows "系统文件丢失，请重新安装软件！" itself when the database cannot be reached.
    m_connected = db::connectSystemDatabase(m_connection, m_platform, this);
    if (!m_connected)
        return;
    HandbookGridModel &grid = *pageGrid->gridModel();
    grid.setColCount(1);
    grid.setGridRowCount(2);
    guarded([this] { buildTree(); });
}

template<typename Fn>
void HandbookWindow::guarded(Fn &&fn)
{
    try {
        fn();
    } catch (const db::Error &error) {
        m_platform.messageBox(this, error.text(), u"错误"_s, Platform::Icon::Error,
                              Platform::Buttons::Ok);
    }
}

void HandbookWindow::buildTree()
{
    db::Statement entries(m_connection, u"select * from TreeView where Level = 2 and index=:d"_s);
    m_table.close();
    m_table.openTable(u"TreeView"_s);
    for (m_table.first(); !m_table.eof(); m_table.next()) {
        if (m_table.integer(u"Level"_s) != 1)
            continue;
        auto *category = new QTreeWidgetItem(entryTree, {m_table.text(u"caption"_s)});
        setNodeImages(category);
        entries.bind(u"d"_s, m_table.integer(u"index"_s));
        while (entries.step()) {
            auto *entry = new QTreeWidgetItem(category, {entries.value(u"caption"_s).toString()});
            setNodeImages(entry);
        }
        entries.reset();
    }
    m_table.close();
}

void HandbookWindow::setNodeImages(QTreeWidgetItem *node)
{
    const bool topLevel = node->parent() == nullptr;
    const int image = topLevel ? 4 : 2;
    const int selected = topLevel ? 6 : 0;
    node->setData(0, ImageIndexRole, image);
    node->setData(0, SelectedIndexRole, selected);
    QIcon icon;
    icon.addPixmap(nodeIcons.value(image).pixmap(16, 16), QIcon::Normal);
    icon.addPixmap(nodeIcons.value(selected).pixmap(16, 16), QIcon::Selected);
    node->setIcon(0, icon);
}

QTreeWidgetItem *HandbookWindow::selectedNode() const
{
    const QList<QTreeWidgetItem *> selected = entryTree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

bool HandbookWindow::selectedEntry(QString &category, QString &entry) const
{
    const QTreeWidgetItem *node = selectedNode();
    if (!node || !node->parent())
        return false;
    category = node->parent()->text(0);
    entry = node->text(0);
    return true;
}

void HandbookWindow::onEntryChanged()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node)
        return;
    if (!node->parent()) {
        // A category shows its first entry; selecting it runs this again for the entry.
        if (node->childCount() > 0)
            entryTree->setCurrentItem(node->child(0));
        return;
    }
    QString category, entry;
    selectedEntry(category, entry);
    guarded([&] {
        pageGrid->setRowsFitText(category == BasicDataCategory && entry == FormulaEntry);
        if (category != BasicDataCategory) {
            saveButton->show();
            m_pages->setupSectionColumns(category, entry);
            m_pages->showSectionRows(category, entry);
        } else if (entry == DensityEntry) {
            saveButton->show();
            m_pages->showDensities();
        } else if (entry == FormulaEntry) {
            saveButton->hide();
            m_pages->showFormulas();
        } else {
            return;
        }
        pageGrid->scrollToTopLeft();
    });
    widenForAllColumns();
    // Once more when the new rows have given the row numbers their width.
    QTimer::singleShot(0, this, &HandbookWindow::widenForAllColumns);
}

void HandbookWindow::widenForAllColumns()
{
    // A table wider than the grid makes the window wider, as far as the screen allows, so
    // that the last columns (G(kg/m)) are not cut off; the window never shrinks by itself.
    if (!isVisible() || isMaximized() || isFullScreen())
        return;
    QTableView *grid = pageGrid;
    const int needed = grid->horizontalHeader()->length()
                       + std::max(grid->verticalHeader()->width(),
                                  grid->verticalHeader()->sizeHint().width())
                       + 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width();
    const int extra = needed - grid->width();
    if (extra <= 0)
        return;
    const QScreen *where = screen();
    const int frame = frameGeometry().width() - width();
    const int room = where ? where->availableGeometry().width() - frame : width() + extra;
    const int wanted = std::min(width() + extra, room);
    if (wanted > width())
        resize(wanted, height());
}

void HandbookWindow::saveEntry()
{
    QString category, entry;
    if (!selectedEntry(category, entry))
        return;
    guarded([&] {
        if (category != BasicDataCategory)
            m_pages->saveSectionRows(category, entry);
        else if (entry == DensityEntry)
            m_pages->saveDensities();
    });
}

void HandbookWindow::handleGridEditKey(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    HandbookGridModel &grid = *pageGrid->gridModel();
    const int row = pageGrid->currentGridRow();
    if (row > 0 && row == grid.gridRowCount() - 1 && grid.rowHasText(row))
        grid.setGridRowCount(grid.gridRowCount() + 1);
}

int runHandbook(Platform &platform)
{
    HandbookWindow form(platform);
    if (!form.isConnected())
        return 1;
    form.show();
    return QApplication::exec();
}

} // namespace qv::metalbook
