#pragma once

#include "reportengine.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;

namespace qv::db {
class Connection;
}

namespace qv {

class Platform;
class Progress;
struct ProjectHeader;
struct SettingsRecord;

namespace report {
class ReportPreview;
}

// What the report window reads: the project's PrintData, the settings and project header
// for the variables, the program folder with the template, and the progress window.
struct ReportSource
{
    Platform &platform;
    db::Connection &connProj;
    const SettingsRecord &settings;
    const ProjectHeader &header;
    QString programFolder; // where the report template is read from, with trailing separator
    Progress *progress = nullptr;
    // The project file (a bare name for a project never saved): the export dialogs propose
    // its folder and name.
    QString projectPath;
};

// The window "报表打印": the prepared report in a preview above a strip of page navigation,
// page settings, spreadsheet and PDF export, printing and exit.
class ReportWindow : public QDialog
{
    Q_OBJECT

public:
    static constexpr char16_t TemplateFileName[] = u"qvReport.fr3";
    // Reports with more records than this show the progress window while they are prepared.
    static constexpr int ProgressThreshold = 2000;

    explicit ReportWindow(const ReportSource &source, QWidget *parent = nullptr);
    ~ReportWindow() override;

    // Loads the template from the program folder and, when the project is connected, prepares
    // the report from PrintData. False when the template is missing or unreadable: the box
    // "报表模板未找到！" has been shown and the window must not be shown.
    bool prepareToShow();
    // prepareToShow, then the window maximised and modal until it is closed.
    void showReport();

    // The report shown: its pages are laid out as they are shown, printed or exported.
    const report::LaidOutReport &prepared() const { return m_prepared; }
    report::ReportEngine &engine() { return m_engine; }
    QPrinter &printer() { return *m_printer; }

    report::ReportPreview *previewWidget;
    QWidget *buttonStrip; // the bottom strip
    QPushButton *btnFirst;
    QPushButton *btnPrior;
    QPushButton *btnNext;
    QPushButton *btnLast;
    QLabel *lblPageCount;
    QLineEdit *edtPage;
    QPushButton *btnPageSetup;
    QPushButton *btnExportXls;
    QPushButton *btnExportPdf;
    QPushButton *btnPrint;
    QPushButton *btnExit;
    QLabel *lblStatus; // where the last export went

    // The handlers of the strip.
    void choosePageSetup();
    void printReport();
    void exportXls();
    void exportPdf();

private:
    void loadData();
    void prepareReport();
    // The end of a run (preparing, printing, exporting): page count, page box at 1.
    void runEnded();
    void pageShown(int page);
    void onPageNumberEdited(const QString &text);
    QString askFileName(const QString &caption, const QString &filter, const QString &suffix);
    void showError(const QString &text);
    void exported(const QString &path);
    // The PDF's title: the project's name.
    QString documentTitle() const;

    ReportSource m_source;
    report::ReportEngine m_engine;
    report::LaidOutReport m_prepared;
    std::unique_ptr<QPrinter> m_printer;
    bool m_syncing = false;
    int m_records = 0;
};

} // namespace qv
