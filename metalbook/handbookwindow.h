#pragma once

#include "connection.h"
#include "handbookgrid.h"
#include "handbookpages.h"

#include <QIcon>
#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {
class Platform;
}

namespace qv::metalbook {

// The handbook window: a tree of categories and entries on the left, the grid of the chosen
// page on the right, the formula labels and the save button below it.
class HandbookWindow : public QWidget
{
    Q_OBJECT

public:
    // Item data roles that keep a node's image numbers.
    enum { ImageIndexRole = Qt::UserRole + 1, SelectedIndexRole };

    explicit HandbookWindow(Platform &platform, QWidget *parent = nullptr);
    ~HandbookWindow() override;

    // False when the system database could not be reached; the window is then not used.
    bool isConnected() const { return m_connected; }

    void buildTree();
    void setNodeImages(QTreeWidgetItem *node);
    void onEntryChanged();
    void saveEntry();
    void handleGridEditKey(int key);

    // Controls, named as the window lays them out.
    QTreeWidget *entryTree = nullptr;
    QSplitter *splitter = nullptr;
    QWidget *Panel1 = nullptr;
    QWidget *Panel2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *saveButton = nullptr;
    HandbookGridView *pageGrid = nullptr;
    QList<QIcon> nodeIcons;

    HandbookPages &pages() { return *m_pages; }
    db::Connection &connection() { return m_connection; }

private:
    void widenForAllColumns();
    void initialize();
    QTreeWidgetItem *selectedNode() const;
    // The category and entry captions of the selected node; false for a top-level node.
    bool selectedEntry(QString &category, QString &entry) const;
    // A database failure aborts the operation; the user sees its text and goes on.
    template<typename Fn> void guarded(Fn &&fn);

    Platform &m_platform;
    QString m_programFolder;
    bool m_connected = false;
    db::Connection m_connection;
    db::DataSet m_query{m_connection};
    db::DataSet m_table{m_connection};
    std::unique_ptr<HandbookPages> m_pages;
};

// Runs the handbook program: the window when the system database is there, otherwise the
// start-up failure message and an exit code of 1 without a window.
int runHandbook(Platform &platform);

} // namespace qv::metalbook
