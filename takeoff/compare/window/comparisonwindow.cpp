#include "comparisonwindow.h"

#include "comparisonmodels.h"
#include "platform.h"
#include "reportpainter.h"
#include "reportpreview.h"
#include "waitcursor.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

QTableView *makeTable(QAbstractItemModel *model, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    return view;
}

// Widths in characters, never narrower than the column's title; the columns in `stretched`
// share what is left of the window's width.
void setWidths(QTableView *view, const QList<int> &widths, const QList<int> &stretched)
{
    const int em = view->fontMetrics().horizontalAdvance(u'中');
    QHeaderView *header = view->horizontalHeader();
    for (int c = 0; c < widths.size(); ++c) {
        view->setColumnWidth(c, std::max(widths[c] * em, header->sectionSizeHint(c) + em / 2));
        if (stretched.contains(c))
            header->setSectionResizeMode(c, QHeaderView::Stretch);
    }
}

} // namespace

ComparisonWindow::ComparisonWindow(Platform &platform, ComparedProject other, ComparedProject open,
                                   int decimals, QWidget *parent)
    : QDialog(parent), m_platform(platform), m_other(std::move(other)), m_open(std::move(open)),
      m_decimals(decimals), m_changes(new ChangesModel(this)), m_totals(new TotalsModel(this))
{
    setWindowTitle(u"工程比较"_s);
    setObjectName(u"ComparisonWindow"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);

    summaryLabel = new QLabel(this);
    summaryLabel->setWordWrap(true);
    summaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    changesView = makeTable(m_changes, this);
    changesView->setObjectName(u"changesView"_s);
    totalsView = makeTable(m_totals, this);
    totalsView->setObjectName(u"totalsView"_s);
    connect(changesView, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { showChange(index.row()); });

    auto *changesBox = new QWidget(this);
    auto *changesLayout = new QVBoxLayout(changesBox);
    changesLayout->setContentsMargins(0, 0, 0, 0);
    changesLayout->addWidget(new QLabel(u"变更的行（双击在计算稿中显示）："_s, changesBox));
    changesLayout->addWidget(changesView);
    auto *totalsBox = new QWidget(this);
    auto *totalsLayout = new QVBoxLayout(totalsBox);
    totalsLayout->setContentsMargins(0, 0, 0, 0);
    totalsLayout->addWidget(new QLabel(u"项目汇总与合计："_s, totalsBox));
    totalsLayout->addWidget(totalsView);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(changesBox);
    splitter->addWidget(totalsBox);
    splitter->setChildrenCollapsible(false);

    btnSwap = new QPushButton(u"交换送审/审定"_s, this);
    btnPreview = new QPushButton(u"打印预览"_s, this);
    btnPrint = new QPushButton(u"打印…"_s, this);
    btnPdf = new QPushButton(u"导出PDF…"_s, this);
    btnXlsx = new QPushButton(u"导出Excel…"_s, this);
    btnClose = new QPushButton(u"关闭"_s, this);
    connect(btnSwap, &QPushButton::clicked, this, &ComparisonWindow::swapSides);
    connect(btnPreview, &QPushButton::clicked, this, &ComparisonWindow::showPreview);
    connect(btnPrint, &QPushButton::clicked, this, &ComparisonWindow::printTable);
    connect(btnPdf, &QPushButton::clicked, this, &ComparisonWindow::exportPdf);
    connect(btnXlsx, &QPushButton::clicked, this, &ComparisonWindow::exportXlsx);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSwap);
    buttons->addStretch(1);
    for (QPushButton *b : {btnPreview, btnPrint, btnPdf, btnXlsx, btnClose})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(summaryLabel);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    compare();
    setWidths(changesView, {3, 4, 4, 8, 8, 14, 14, 5, 5, 5},
              {ChangesModel::OldExpression, ChangesModel::NewExpression});
    setWidths(totalsView, {3, 14, 3, 7, 7, 6, 6}, {1});
    resize(1100, 700);
}

ComparisonWindow::~ComparisonWindow() = default;

void ComparisonWindow::compare()
{
    const ComparedProject &oldSide = m_openIsOld ? m_open : m_other;
    const ComparedProject &newSide = m_openIsOld ? m_other : m_open;
    {
        WaitCursor busy;
        m_comparison = compareProjects(oldSide.lines, newSide.lines, m_decimals);
    }
    m_titles.oldSide = &oldSide;
    m_titles.newSide = &newSide;
    m_changes->reset(&m_comparison, &m_titles);
    m_totals->reset(&m_comparison, &m_titles);
    auto describe = [](const QString &caption, const ComparedProject &p) {
        QString s = caption + u"："_s + p.name;
        if (!p.modified.isEmpty())
            s += u"（"_s + p.modified + u"）"_s;
        return s;
    };
    summaryLabel->setText(describe(m_titles.oldCaption, oldSide) + u"\n"_s
                          + describe(m_titles.newCaption, newSide) + u"\n"_s
                          + u"变更 %1 行，工程量不同的项目 %2 个。"_s.arg(m_comparison.changes.size())
                                .arg(m_comparison.changedItemCount()));
}

void ComparisonWindow::swapSides()
{
    m_openIsOld = !m_openIsOld;
    compare();
}

void ComparisonWindow::showChange(int changeRow)
{
    const ComparedLine *openLine = m_openIsOld ? m_changes->oldLine(changeRow) : m_changes->newLine(changeRow);
    if (openLine) {
        Q_EMIT openProjectRowRequested(openLine->row);
        return;
    }
    const ComparedLine *otherLine = m_openIsOld ? m_changes->newLine(changeRow) : m_changes->oldLine(changeRow);
    if (otherLine)
        showOtherRows(otherLine->row);
}

void ComparisonWindow::showOtherRows(int sheetRow)
{
    if (!otherRowsDialog) {
        otherRowsDialog = new QDialog(this);
        otherRowsDialog->setObjectName(u"otherRowsDialog"_s);
        otherRowsDialog->setWindowTitle(m_other.name + u"（只读）"_s);
        auto *model = new LinesModel(m_other, otherRowsDialog);
        QTableView *view = makeTable(model, otherRowsDialog);
        view->setObjectName(u"otherRowsView"_s);
        setWidths(view, {3, 8, 8, 20, 5, 3}, {3});
        auto *layout = new QVBoxLayout(otherRowsDialog);
        layout->addWidget(view);
        otherRowsDialog->resize(900, 500);
    }
    auto *view = otherRowsDialog->findChild<QTableView *>(u"otherRowsView"_s);
    auto *model = static_cast<LinesModel *>(view->model());
    const int line = model->lineOfRow(sheetRow);
    if (line >= 0) {
        view->selectRow(line);
        view->scrollTo(model->index(line, 0), QAbstractItemView::PositionAtCenter);
    }
    otherRowsDialog->show();
    otherRowsDialog->raise();
}

void ComparisonWindow::showPreview()
{
    const report::PreparedReport prepared = auditReport(m_comparison, m_titles);
    QDialog dialog(this);
    dialog.setObjectName(u"auditPreview"_s);
    dialog.setWindowTitle(QString::fromUtf16(AuditTableTitle));
    auto *preview = new report::ReportPreview(&dialog);
    preview->setReport(&prepared);
    auto *prior = new QPushButton(u"上一页"_s, &dialog);
    auto *next = new QPushButton(u"下一页"_s, &dialog);
    auto *page = new QLabel(&dialog);
    auto *print = new QPushButton(u"打印…"_s, &dialog);
    auto *close = new QPushButton(u"关闭"_s, &dialog);
    auto showNumber = [page, preview](int n) {
        page->setText(u"第%1/%2页"_s.arg(n).arg(preview->pageCount()));
    };
    connect(preview, &report::ReportPreview::pageChanged, page, showNumber);
    connect(prior, &QPushButton::clicked, preview, &report::ReportPreview::prior);
    connect(next, &QPushButton::clicked, preview, &report::ReportPreview::next);
    connect(print, &QPushButton::clicked, this, &ComparisonWindow::printTable);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    showNumber(preview->currentPage());
    auto *strip = new QHBoxLayout;
    strip->addWidget(prior);
    strip->addWidget(page);
    strip->addWidget(next);
    strip->addStretch(1);
    strip->addWidget(print);
    strip->addWidget(close);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(preview, 1);
    layout->addLayout(strip);
    dialog.resize(900, 800);
    dialog.exec();
}

void ComparisonWindow::printTable()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setFullPage(true);
    m_printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    m_printer->setDocName(QString::fromUtf16(AuditTableTitle));
    m_printer->setCreator(report::pdfCreator());
    if (!m_platform.printDialog(this, *m_printer))
        return;
    const report::PreparedReport prepared = auditReport(m_comparison, m_titles);
    const bool range = m_printer->printRange() == QPrinter::PageRange;
    if (!report::paintReport(*m_printer, prepared, range ? m_printer->fromPage() : 0,
                             range ? m_printer->toPage() : 0))
        showError(u"打印失败！"_s);
}

QString ComparisonWindow::askFileName(const QString &caption, const QString &filter, const QString &suffix)
{
    const QFileInfo open(m_open.path);
    const QString folder = open.path().isEmpty() || !open.isAbsolute() ? m_platform.projectFolder()
                                                                      : open.absolutePath() + u'/';
    const QString proposal = QDir(folder).filePath(QString::fromUtf16(AuditTableTitle) + u'.' + suffix);
    QString path = m_platform.saveFileName(this, caption, proposal, filter);
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += u'.' + suffix;
    return path;
}

void ComparisonWindow::exportPdf()
{
    const QString path = askFileName(u"导出PDF"_s, u"PDF 文件 (*.pdf)"_s, u"pdf"_s);
    if (path.isEmpty())
        return;
    QString error;
    if (!report::writePdf(auditReport(m_comparison, m_titles), path, &error,
                          QString::fromUtf16(AuditTableTitle)))
        showError(u"PDF 文件保存失败！\n"_s + error);
}

void ComparisonWindow::exportXlsx()
{
    const QString path = askFileName(u"导出Excel"_s, u"Excel 工作簿 (*.xlsx)"_s, u"xlsx"_s);
    if (path.isEmpty())
        return;
    QString error;
    if (!xls::writeXlsx(comparisonWorkbook(m_comparison, m_titles), path, &error))
        showError(u"导出失败！\n"_s + error);
}

void ComparisonWindow::showError(const QString &text)
{
    m_platform.messageBox(this, text, u"错误"_s, Platform::Icon::Error, Platform::Buttons::Ok);
}

} // namespace qv
