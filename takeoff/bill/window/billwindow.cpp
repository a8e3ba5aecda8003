#include "billwindow.h"

#include "platform.h"
#include "reportpainter.h"
#include "reportpreview.h"
#include "sheetmodel.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv::bill {

namespace {

constexpr int CodeRole = Qt::UserRole + 1;

} // namespace

BillWindow::BillWindow(Platform &platform, const SheetModel &sheet, Bill bill, BillHeading heading,
                       QString projectPath, QWidget *parent)
    : QDialog(parent), m_platform(platform), m_sheet(sheet), m_bill(std::move(bill)),
      m_heading(std::move(heading)), m_projectPath(std::move(projectPath))
{
    setObjectName(u"BillWindow"_s);
    setWindowTitle(u"工程量清单"_s);
    resize(1100, 650);
    auto *top = new QVBoxLayout(this);
    auto *caption = new QLabel(u"工程名称：%1　　计量规范：%2"_s.arg(m_heading.projectName,
                                                                    m_bill.edition));
    top->addWidget(caption);

    m_tree = new QTreeWidget;
    m_tree->setObjectName(u"billTree"_s);
    m_tree->setHeaderLabels({u"序号"_s, u"项目编码"_s, u"项目名称"_s, u"项目特征描述"_s,
                             u"计量单位"_s, u"工程量"_s, u"综合单价"_s, u"合价"_s, u"其中暂估价"_s});
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(false);
    m_tree->setWordWrap(true);
    const int widths[] = {60, 120, 180, 280, 70, 100, 90, 100, 80};
    for (int c = 0; c < 9; ++c)
        m_tree->setColumnWidth(c, widths[c]);
    int number = 0;
    for (const Chapter &ch : m_bill.chapters) {
        auto *head = new QTreeWidgetItem(m_tree);
        head->setText(0, ch.name.isEmpty() ? ch.code : ch.code + u' ' + ch.name);
        head->setFirstColumnSpanned(true);
        QFont bold = head->font(0);
        bold.setBold(true);
        head->setFont(0, bold);
        for (const Line &l : ch.lines) {
            auto *item = new QTreeWidgetItem(m_tree);
            item->setText(0, QString::number(++number));
            item->setText(1, l.item.code);
            item->setText(2, l.item.name);
            item->setText(3, l.item.features);
            item->setText(4, l.item.unit);
            item->setText(5, l.quantityText);
            item->setText(6, l.item.rate ? amountText(*l.item.rate) : QString());
            item->setText(7, l.amountText);
            for (int c = 5; c <= 8; ++c)
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            item->setData(0, CodeRole, l.item.code);
            if (!l.mismatchedRows.empty() || !l.errorRows.empty() || !l.oversizedRows.empty())
                item->setToolTip(5, u"有未计入的行，见下方列表"_s);
        }
    }
    top->addWidget(m_tree, 3);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        const QString code = item->data(0, CodeRole).toString();
        if (!code.isEmpty())
            showRows(code);
    });

    top->addWidget(new QLabel(u"未计入清单与需要检查的内容（%1 项）："_s.arg(m_bill.problems.size())));
    m_problems = new QListWidget;
    m_problems->setObjectName(u"problemList"_s);
    for (const Problem &p : m_bill.problems)
        m_problems->addItem(p.text);
    top->addWidget(m_problems, 1);
    top->addWidget(new QLabel(u"清单项目 %1 项，计入 %2 行，未绑定清单项目的行 %3 行"_s.arg(
        QString::number(m_bill.itemCount), QString::number(m_bill.rowsCounted),
        QString::number(m_bill.unassigned))));

    auto *buttons = new QHBoxLayout;
    auto addButton = [&](const QString &text, const QString &name, auto slot) {
        auto *b = new QPushButton(text);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    addButton(u"预览"_s, u"previewButton"_s, [this] { preview(); });
    addButton(u"打印…"_s, u"printButton"_s, [this] { print(); });
    addButton(u"导出PDF…"_s, u"pdfButton"_s, [this] { exportPdf(); });
    addButton(u"导出表格…"_s, u"workbookButton"_s, [this] { exportWorkbook(); });
    buttons->addStretch(1);
    addButton(u"关闭"_s, u"closeButton"_s, [this] { accept(); });
    top->addLayout(buttons);
}

void BillWindow::showRows(const QString &code)
{
    const Line *l = m_bill.line(code);
    if (!l)
        return;
    QDialog dialog(this);
    dialog.setObjectName(u"BillRowsDialog"_s);
    dialog.setWindowTitle(u"%1 %2 的计算行"_s.arg(l->item.code, l->item.name));
    dialog.resize(900, 420);
    auto *layout = new QVBoxLayout(&dialog);
    auto *table = new QTableWidget(0, 7);
    table->setObjectName(u"rowTable"_s);
    table->setHorizontalHeaderLabels({u"行号"_s, u"计算部位"_s, u"项目名称"_s, u"计算表达式"_s,
                                      u"工程量"_s, u"单位"_s, u"计入"_s});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->setColumnWidth(3, 300);
    std::vector<std::pair<int, QString>> rows;
    for (int r : l->rows)
        rows.push_back({r, u"计入"_s});
    for (int r : l->mismatchedRows)
        rows.push_back({r, u"单位不符，未计入"_s});
    for (int r : l->errorRows)
        rows.push_back({r, u"错误行，未计入"_s});
    for (int r : l->oversizedRows)
        rows.push_back({r, u"数值太大，未计入"_s});
    std::sort(rows.begin(), rows.end());
    for (const auto &[r, state] : rows) {
        const int t = table->rowCount();
        table->insertRow(t);
        table->setItem(t, 0, new QTableWidgetItem(QString::number(r)));
        table->setItem(t, 1, new QTableWidgetItem(m_sheet.cell(SheetCol::Position, r)));
        table->setItem(t, 2, new QTableWidgetItem(m_sheet.cell(SheetCol::XMMC, r)));
        table->setItem(t, 3, new QTableWidgetItem(m_sheet.cell(SheetCol::JSBDS, r)));
        table->setItem(t, 4, new QTableWidgetItem(m_sheet.cell(SheetCol::gcl, r)));
        table->setItem(t, 5, new QTableWidgetItem(m_sheet.cell(SheetCol::dw, r)));
        table->setItem(t, 6, new QTableWidgetItem(state));
    }
    layout->addWidget(table);
    layout->addWidget(new QLabel(u"合计 %1 %2（各行先按单位取舍后相加）"_s.arg(l->quantityText, l->item.unit)));
    auto *box = new QDialogButtonBox(QDialogButtonBox::Close);
    box->button(QDialogButtonBox::Close)->setText(u"关闭"_s);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(box);
    dialog.exec();
}

void BillWindow::preview()
{
    const report::PreparedReport prepared = billReport(m_bill, m_heading);
    QDialog dialog(this);
    dialog.setObjectName(u"BillPreview"_s);
    dialog.setWindowTitle(u"工程量清单 预览"_s);
    dialog.resize(1000, 720);
    auto *layout = new QVBoxLayout(&dialog);
    auto *view = new report::ReportPreview;
    view->setObjectName(u"billPreview"_s);
    view->setReport(&prepared);
    layout->addWidget(view, 1);
    auto *row = new QHBoxLayout;
    auto *page = new QLabel;
    auto showPage = [view, page](int p) { page->setText(u"第%1/%2页"_s.arg(p).arg(view->pageCount())); };
    showPage(view->currentPage());
    connect(view, &report::ReportPreview::pageChanged, page, showPage);
    auto *prior = new QPushButton(u"上一页"_s);
    auto *next = new QPushButton(u"下一页"_s);
    connect(prior, &QPushButton::clicked, view, &report::ReportPreview::prior);
    connect(next, &QPushButton::clicked, view, &report::ReportPreview::next);
    auto *close = new QPushButton(u"关闭"_s);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    row->addWidget(prior);
    row->addWidget(page);
    row->addWidget(next);
    row->addStretch(1);
    row->addWidget(close);
    layout->addLayout(row);
    dialog.exec();
}

void BillWindow::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    if (!m_platform.printDialog(this, printer))
        return;
    const report::PreparedReport prepared = billReport(m_bill, m_heading);
    if (!report::paintReport(printer, prepared))
        m_platform.messageBox(this, u"无法打印工程量清单。"_s, u"提示"_s, Platform::Icon::Warning,
                              Platform::Buttons::Ok);
}

QString BillWindow::proposedPath(const QString &suffix) const
{
    const QFileInfo info(m_projectPath);
    const QString folder = info.isAbsolute() ? info.absolutePath() : m_platform.projectFolder();
    const QString base = info.completeBaseName().isEmpty() ? u"工程量清单"_s
                                                           : info.completeBaseName() + u"_工程量清单"_s;
    return QDir(folder).filePath(base + u'.' + suffix);
}

QString BillWindow::withSuffix(const QString &chosen, const QString &suffix, const QString &caption)
{
    if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty())
        return chosen;
    // The dialog asked about the name as typed; with its suffix it may name a file that exists.
    const QString path = chosen + u'.' + suffix;
    if (QFileInfo::exists(path)
        && m_platform.messageBox(this, u"%1 已存在。\n要替换它吗？"_s.arg(QDir::toNativeSeparators(path)),
                                 caption, Platform::Icon::Warning, Platform::Buttons::YesNo)
               != Platform::Answer::Yes)
        return {};
    return path;
}

bool BillWindow::exportPdf()
{
    const QString path = withSuffix(m_platform.saveFileName(this, u"导出PDF"_s, proposedPath(u"pdf"_s),
                                                            u"PDF文件 (*.pdf)"_s),
                                    u"pdf"_s, u"导出PDF"_s);
    if (path.isEmpty())
        return false;
    QString error;
    if (!report::writePdf(billReport(m_bill, m_heading), path, &error, m_heading.projectName)) {
        m_platform.messageBox(this, u"无法写入 %1：%2"_s.arg(path, error), u"提示"_s,
                              Platform::Icon::Warning, Platform::Buttons::Ok);
        return false;
    }
    return true;
}

bool BillWindow::exportWorkbook()
{
    QString filter = u"Excel 工作簿 (*.xlsx)"_s;
    const QString chosen = m_platform.saveFileNameOfType(
        this, u"导出表格"_s, proposedPath(u"xlsx"_s),
        u"Excel 工作簿 (*.xlsx);;Excel 97-2003 工作簿 (*.xls)"_s, &filter);
    const QString path = withSuffix(chosen, filter.contains(u"*.xls)"_s) ? u"xls"_s : u"xlsx"_s,
                                    u"导出表格"_s);
    if (path.isEmpty())
        return false;
    const bool xls = QFileInfo(path).suffix().compare(u"xls"_s, Qt::CaseInsensitive) == 0;
    const xls::Workbook book = billWorkbook(m_bill, m_heading);
    QString error;
    if (!(xls ? xls::writeXls(book, path, &error) : xls::writeXlsx(book, path, &error))) {
        m_platform.messageBox(this, u"无法写入 %1：%2"_s.arg(path, error), u"提示"_s,
                              Platform::Icon::Warning, Platform::Buttons::Ok);
        return false;
    }
    return true;
}

} // namespace qv::bill
