#include "reportwindow.h"

#include "connection.h"
#include "exportlocation.h"
#include "pdftextlayer.h"
#include "platform.h"
#include "printdata.h"
#include "progress.h"
#include "reportpainter.h"
#include "reportpreview.h"
#include "reportvariables.h"
#include "reportxls.h"
#include "settingsrecord.h"
#include "xlsworkbook.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv {

ReportWindow::ReportWindow(const ReportSource &source, QWidget *parent)
    : QDialog(parent), m_source(source), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(u"FrmdqReport"_s);
    setWindowTitle(u"报表打印"_s);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    previewWidget = new report::ReportPreview(this);
    buttonStrip = new QWidget(this);
    buttonStrip->setObjectName(u"Panel1"_s);
    buttonStrip->setFixedHeight(41);

    auto button = [this](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, buttonStrip);
        b->setObjectName(name);
        b->setAutoDefault(false);
        // Never squeezed below its text.
        b->setMinimumWidth(b->sizeHint().width());
        return b;
    };
    btnFirst = button(u"btnFirst"_s, u"首页"_s);
    btnPrior = button(u"btnPrior"_s, u"上一页"_s);
    btnNext = button(u"btnNext"_s, u"下一页"_s);
    btnLast = button(u"btnLast"_s, u"尾页"_s);
    auto *lblTotal = new QLabel(u"共"_s, buttonStrip);
    lblPageCount = new QLabel(u"0"_s, buttonStrip);
    lblPageCount->setObjectName(u"lblPageCount"_s);
    lblPageCount->setMinimumWidth(24);
    lblPageCount->setAlignment(Qt::AlignCenter);
    auto *lblPageOf = new QLabel(u"页  第"_s, buttonStrip);
    edtPage = new QLineEdit(u"0"_s, buttonStrip);
    edtPage->setObjectName(u"edtPage"_s);
    edtPage->setFixedWidth(48);
    edtPage->setAlignment(Qt::AlignCenter);
    auto *lblPage = new QLabel(u"页"_s, buttonStrip);
    btnPageSetup = button(u"btnPageSetup"_s, u"页面设置"_s);
    btnExportXls = button(u"btnExportXls"_s, u"导出到Excel"_s);
    btnExportPdf = button(u"btnExportPdf"_s, u"导出PDF"_s);
    btnPrint = button(u"btnPrint"_s, u"打印"_s);
    btnExit = button(u"btnExit"_s, u"退出"_s);
    lblStatus = new QLabel(buttonStrip);
    lblStatus->setObjectName(u"lblStatus"_s);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *strip = new QHBoxLayout(buttonStrip);
    strip->setContentsMargins(8, 4, 8, 4);
    for (QWidget *w : {static_cast<QWidget *>(btnFirst), static_cast<QWidget *>(btnPrior),
                       static_cast<QWidget *>(btnNext), static_cast<QWidget *>(btnLast)})
        strip->addWidget(w);
    strip->addSpacing(12);
    strip->addWidget(lblTotal);
    strip->addWidget(lblPageCount);
    strip->addWidget(lblPageOf);
    strip->addWidget(edtPage);
    strip->addWidget(lblPage);
    strip->addSpacing(12);
    for (QWidget *w : {btnPageSetup, btnExportXls, btnExportPdf, btnPrint, btnExit})
        strip->addWidget(w);
    strip->addSpacing(12);
    strip->addWidget(lblStatus, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(previewWidget, 1);
    layout->addWidget(buttonStrip);

    connect(btnFirst, &QPushButton::clicked, previewWidget, &report::ReportPreview::first);
    connect(btnPrior, &QPushButton::clicked, previewWidget, &report::ReportPreview::prior);
    connect(btnNext, &QPushButton::clicked, previewWidget, &report::ReportPreview::next);
    connect(btnLast, &QPushButton::clicked, previewWidget, &report::ReportPreview::last);
    connect(previewWidget, &report::ReportPreview::pageChanged, this, &ReportWindow::pageShown);
    connect(edtPage, &QLineEdit::textChanged, this, &ReportWindow::onPageNumberEdited);
    connect(btnPageSetup, &QPushButton::clicked, this, &ReportWindow::choosePageSetup);
    connect(btnPrint, &QPushButton::clicked, this, &ReportWindow::printReport);
    connect(btnExportXls, &QPushButton::clicked, this, &ReportWindow::exportXls);
    connect(btnExportPdf, &QPushButton::clicked, this, &ReportWindow::exportPdf);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

ReportWindow::~ReportWindow() = default;

bool ReportWindow::prepareToShow()
{
    QString error;
    if (!m_engine.loadFromFile(m_source.programFolder + QString::fromUtf16(TemplateFileName),
                               &error)) {
        showError(u"报表模板未找到！"_s);
        return false;
    }
    const QHash<QString, QVariant> vars =
        report::reportVariables(m_source.settings, m_source.header);
    m_engine.setVariables([vars](const QString &name) { return vars.value(name); });
    if (m_source.connProj.isOpen()) {
        loadData();
        prepareReport();
    }
    return true;
}

void ReportWindow::showReport()
{
    if (!prepareToShow())
        return;
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
}

void ReportWindow::loadData()
{
    report::DataSet data = readPrintData(m_source.connProj);
    m_records = int(data.records.size());
    m_engine.setDataSet(QString::fromUtf16(report::PrintDataSetName), std::move(data));
}

void ReportWindow::prepareReport()
{
    Progress *progress = m_source.progress;
    // Only a long preparation is worth a progress window.
    if (progress && m_records > ProgressThreshold) {
        ProgressGuard guard(progress, u"报表生成中，请稍候..."_s);
        m_prepared = m_engine.layOut(progress);
    } else {
        m_prepared = m_engine.layOut();
    }
    previewWidget->setReport(&m_prepared);
    runEnded();
}

void ReportWindow::runEnded()
{
    lblPageCount->setText(QString::number(m_prepared.pageCount()));
    // The page box brings the preview to page 1.
    if (edtPage->text() == u"1"_s)
        onPageNumberEdited(edtPage->text());
    else
        edtPage->setText(u"1"_s);
}

void ReportWindow::pageShown(int page)
{
    if (m_syncing)
        return;
    m_syncing = true;
    edtPage->setText(QString::number(page));
    m_syncing = false;
}

void ReportWindow::onPageNumberEdited(const QString &text)
{
    if (m_syncing)
        return;
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 1 || n > m_prepared.pageCount())
        return;
    m_syncing = true;
    previewWidget->showPage(n);
    m_syncing = false;
}

void ReportWindow::choosePageSetup()
{
    m_printer->setFullPage(true);
    m_printer->setPageLayout(m_engine.pageLayout());
    if (!m_source.platform.pageSetupDialog(this, *m_printer))
        return;
    m_engine.setPageLayout(m_printer->pageLayout());
    prepareReport();
}

void ReportWindow::printReport()
{
    m_printer->setFullPage(true);
    m_printer->setPageLayout(m_engine.pageLayout());
    m_printer->setPrintRange(QPrinter::AllPages);
    m_printer->setFromTo(0, 0);
    m_printer->setDocName(documentTitle());
    m_printer->setCreator(report::pdfCreator());
    if (m_source.platform.printDialog(this, *m_printer)) {
        const bool range = m_printer->printRange() == QPrinter::PageRange;
        report::DrawnText drawn;
        if (!report::paintReport(*m_printer, m_prepared, range ? m_printer->fromPage() : 0,
                                 range ? m_printer->toPage() : 0, &drawn)) {
            showError(u"打印失败！"_s);
        } else if (m_printer->outputFormat() == QPrinter::PdfFormat
                   && !m_printer->outputFileName().isEmpty()) {
            // Printed to a PDF file: its text layer names the printed characters too.
            QString error;
            if (!report::correctPdfFileTextLayer(m_printer->outputFileName(), drawn.fonts(),
                                                 drawn.characters(), &error))
                showError(u"PDF 文件保存失败！"_s);
        }
    }
    // Printed or not, the report is prepared again and shows page 1.
    prepareReport();
}

QString ReportWindow::askFileName(const QString &caption, const QString &filter,
                                  const QString &suffix)
{
    for (;;) {
        QString path = m_source.platform.saveFileName(
            this, caption,
            xls::proposedExportPath(m_source.projectPath, m_source.platform.projectFolder(),
                                    suffix),
            filter);
        if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
            return path;
        // The dialog asked about the name as typed; the name with its suffix may be another
        // file that exists. No returns to the dialog.
        path += u'.' + suffix;
        if (!QFileInfo::exists(path)
            || m_source.platform.messageBox(
                   this, u"%1 已存在。\n要替换它吗？"_s.arg(QDir::toNativeSeparators(path)),
                   caption, Platform::Icon::Warning, Platform::Buttons::YesNo)
                   == Platform::Answer::Yes)
            return path;
    }
}

void ReportWindow::exportXls()
{
    const QString path = askFileName(u"导出到Excel"_s, u"Excel 文件 (*.xls)"_s, u"xls"_s);
    if (path.isEmpty())
        return;
    QString error;
    bool ok = false;
    {
        ProgressGuard guard(m_source.progress, u"数据导出中，请稍候..."_s);
        Progress *progress = m_source.progress;
        ok = xls::writeXls(report::toWorkbook(m_prepared), path, &error, [progress](int p) {
            if (progress)
                progress->setProgress(p);
        });
    }
    if (ok)
        exported(path);
    else
        showError(error);
    runEnded();
}

void ReportWindow::exportPdf()
{
    const QString path = askFileName(u"导出PDF"_s, u"PDF 文件 (*.pdf)"_s, u"pdf"_s);
    if (path.isEmpty())
        return;
    QString error;
    if (report::writePdf(m_prepared, path, &error, documentTitle()))
        exported(path);
    else
        showError(u"PDF 文件保存失败！"_s);
    runEnded();
}

void ReportWindow::exported(const QString &path)
{
    xls::rememberExportFolder(path);
    lblStatus->setText(xls::exportedMessage(path));
}

QString ReportWindow::documentTitle() const
{
    if (!m_source.header.Name.trimmed().isEmpty())
        return m_source.header.Name.trimmed();
    return QFileInfo(m_source.projectPath).completeBaseName();
}

void ReportWindow::showError(const QString &text)
{
    m_source.platform.messageBox(this, text, u"错误"_s, Platform::Icon::Error,
                                 Platform::Buttons::Ok);
}

} // namespace qv
