#pragma once

#include <QMainWindow>
#include <QTextBrowser>

#include <memory>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class ChmFile;
class Platform;

// A text browser over the pages of a help file: links inside the file are followed here,
// addresses outside it go to the desktop's handler, nothing is read from disk or network.
class HelpBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    static const QString Scheme; // "chm"

    HelpBrowser(const ChmFile &chm, Platform &platform, QWidget *parent = nullptr);

    // The address of a page of the help file ("/index.html" → "chm:///index.html").
    static QUrl pageUrl(const QString &path);

    QVariant loadResource(int type, const QUrl &name) override;

private:
    void followLink(const QUrl &link);

    const ChmFile &m_chm;
    Platform &m_platform;
    QUrl m_page; // the page being shown or read
};

// The help window: the table of contents and the keyword index beside the page shown. One
// per owner window; it is freed when it closes.
class HelpWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Shows the help file chmPath at its default topic, or raises the owner's help window if
    // it has one. A missing or unreadable file is reported through the platform layer
    // (caption "错误") and nullptr returned.
    static HelpWindow *showFor(QWidget *owner, Platform &platform, const QString &chmPath);

    ~HelpWindow() override;

    HelpBrowser *browser() const { return m_browser; }
    QTreeWidget *contents() const { return m_contents; }
    QLineEdit *indexFilter() const { return m_indexFilter; }
    QListWidget *index() const { return m_index; }
    const ChmFile &chm() const { return *m_chm; }

private:
    HelpWindow(std::unique_ptr<ChmFile> chm, Platform &platform, QWidget *owner);
    void fillContents();
    void fillIndex();
    void filterIndex(const QString &text);
    void selectContentsItem(const QUrl &url);
    void showPage(const QString &local);

    std::unique_ptr<ChmFile> m_chm;
    HelpBrowser *m_browser = nullptr;
    QTabWidget *m_side = nullptr;
    QTreeWidget *m_contents = nullptr;
    QLineEdit *m_indexFilter = nullptr;
    QListWidget *m_index = nullptr;
};

} // namespace qv
