#include "startpage.h"

#include "recentfiles.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 1.25);
    f.setBold(true);
    label->setFont(f);
    return label;
}

QPushButton *commandButton(const QString &text, const QIcon &icon, QWidget *parent)
{
    auto *button = new QPushButton(icon, text, parent);
    button->setFlat(true);
    button->setIconSize(QSize(22, 22));
    button->setStyleSheet(u"QPushButton { text-align: left; padding: 6px 10px; }"_s);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    return button;
}

} // namespace

StartPage::StartPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"StartPage"_s);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    setPalette(pal);

    auto *title = new QLabel(u"QelvoMarnis工程量计算稿"_s, this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto *hint = new QLabel(u"新建一个工程开始计算，或打开已有的工程。菜单和工具栏中的命令照常可用；按 F1 查看帮助。"_s, this);
    hint->setWordWrap(true);

    // First column: the commands and the imports.
    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(heading(u"开始"_s, this));
    m_commands = new QVBoxLayout;
    m_commands->setSpacing(0);
    left->addLayout(m_commands);
    left->addSpacing(16);
    m_importsTitle = heading(u"导入"_s, this);
    left->addWidget(m_importsTitle);
    m_imports = new QVBoxLayout;
    m_imports->setSpacing(0);
    left->addLayout(m_imports);
    left->addStretch(1);

    // Second column: the recent projects.
    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    right->addWidget(heading(u"最近打开的工程"_s, this));
    recentList = new QTreeWidget(this);
    recentList->setObjectName(u"StartRecentList"_s);
    recentList->setColumnCount(3);
    recentList->setHeaderLabels({u"工程"_s, u"文件夹"_s, u"修改日期"_s});
    recentList->setRootIsDecorated(false);
    recentList->setUniformRowHeights(true);
    recentList->setAllColumnsShowFocus(true);
    recentList->setTextElideMode(Qt::ElideMiddle);
    recentList->header()->setStretchLastSection(false);
    recentList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    recentList->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    recentList->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    recentList->setCursor(Qt::PointingHandCursor);
    recentList->setToolTip(u"单击打开工程"_s);
    connect(recentList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (item)
            Q_EMIT recentFileChosen(item->data(0, Qt::UserRole).toString());
    });
    connect(recentList, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        if (item)
            Q_EMIT recentFileChosen(item->data(0, Qt::UserRole).toString());
    });
    noRecentLabel = new QLabel(u"还没有打开过工程。"_s, this);
    right->addWidget(noRecentLabel);
    right->addWidget(recentList, 1);
    // Takes the room below the heading only while the list is hidden.
    right->addStretch(0);

    auto *columns = new QHBoxLayout;
    columns->setSpacing(32);
    columns->addLayout(left, 2);
    columns->addLayout(right, 5);

    auto *panel = new QVBoxLayout;
    panel->setSpacing(12);
    panel->addWidget(title);
    panel->addWidget(hint);
    panel->addSpacing(8);
    panel->addLayout(columns, 1);

    // The panel keeps a readable width on wide screens and stays centred.
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    auto *holder = new QWidget(this);
    holder->setLayout(panel);
    holder->setMaximumWidth(1100);
    outer->addWidget(holder);

    setImports({});
    setRecentFiles({});
}

QPushButton *StartPage::addCommand(const QString &caption, QAction *action)
{
    QString text = caption;
    if (!action->shortcut().isEmpty())
        text += u"    "_s + action->shortcut().toString(QKeySequence::NativeText);
    QPushButton *button = commandButton(text, action->icon(), this);
    button->setToolTip(action->statusTip());
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    m_commands->addWidget(button);
    commandButtons.append(button);
    return button;
}

void StartPage::setImports(const QList<QAction *> &imports)
{
    qDeleteAll(importButtons);
    importButtons.clear();
    for (QAction *action : imports) {
        if (!action)
            continue;
        QString caption = action->text();
        caption.remove(u'&');
        QPushButton *button = commandButton(caption, action->icon(), this);
        button->setToolTip(action->statusTip());
        connect(button, &QPushButton::clicked, this,
                [this, action] { Q_EMIT importRequested(action); });
        m_imports->addWidget(button);
        importButtons.append(button);
    }
    m_importsTitle->setVisible(!importButtons.isEmpty());
}

void StartPage::setRecentFiles(const QStringList &paths)
{
    recentList->clear();
    for (const QString &path : paths) {
        if (path.isEmpty() || path == QString::fromUtf16(EmptyRecentEntry))
            continue;
        const QFileInfo info(path);
        auto *item = new QTreeWidgetItem(recentList);
        item->setText(0, info.completeBaseName());
        item->setText(1, QDir::toNativeSeparators(info.absolutePath()));
        item->setText(2, info.exists()
                             ? info.lastModified().toString(u"yyyy-MM-dd HH:mm"_s)
                             : u"文件不存在"_s);
        item->setData(0, Qt::UserRole, path);
        item->setToolTip(0, QDir::toNativeSeparators(path));
        item->setToolTip(1, QDir::toNativeSeparators(info.absolutePath()));
        if (!info.exists()) {
            for (int c = 0; c < 3; ++c)
                item->setForeground(c, palette().brush(QPalette::Disabled, QPalette::Text));
        }
    }
    const bool any = recentList->topLevelItemCount() > 0;
    recentList->setVisible(any);
    noRecentLabel->setVisible(!any);
}

} // namespace qv
