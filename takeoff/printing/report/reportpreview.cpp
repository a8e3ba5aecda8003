#include "reportpreview.h"

#include "reportpainter.h"

#include <QPainter>
#include <QScrollBar>

namespace qv::report {

namespace {
constexpr double PxPerMm = 96.0 / 25.4;
constexpr int Desk = 16; // grey border around the paper, in screen pixels
}

class ReportPreview::PageView : public QWidget
{
public:
    explicit PageView(ReportPreview *owner) : QWidget(owner), m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const ReportPages *report = m_owner->m_report;
        const int page = m_owner->m_page;
        if (!report || page < 1 || page > report->pageCount())
            return;
        const ReportPage &rp = report->page(page - 1);
        const double z = m_owner->m_zoom;
        const QRectF paper(Desk, Desk, rp.size.width() * PxPerMm * z,
                           rp.size.height() * PxPerMm * z);
        p.fillRect(paper.translated(3, 3), QColor(0x60, 0x60, 0x60));
        p.fillRect(paper, Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(paper.topLeft());
        p.scale(z, z);
        paintPage(p, rp);
    }

private:
    ReportPreview *m_owner;
};

ReportPreview::ReportPreview(QWidget *parent) : QScrollArea(parent), m_view(new PageView(this))
{
    setObjectName(QStringLiteral("frxPreview1"));
    setBackgroundRole(QPalette::Dark);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setWidget(m_view);
    setWidgetResizable(false);
}

void ReportPreview::setReport(const ReportPages *report)
{
    m_report = report;
    m_page = 0;
    fit();
    showPage(1);
}

void ReportPreview::showPage(int page)
{
    const int count = pageCount();
    page = count == 0 ? 0 : std::clamp(page, 1, count);
    const bool changed = page != m_page;
    m_page = page;
    verticalScrollBar()->setValue(0);
    m_view->update();
    if (changed)
        Q_EMIT pageChanged(page);
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    fit();
}

void ReportPreview::fit()
{
    const QSizeF paper = m_report ? m_report->paperSize() : QSizeF(210, 297);
    const double available = viewport()->width() - 2 * Desk - 6;
    // The paper at its real size where the window is wide enough, otherwise at its width.
    m_zoom = std::clamp(available / (paper.width() * PxPerMm), 0.25, 1.0);
    m_view->resize(int(paper.width() * PxPerMm * m_zoom) + 2 * Desk + 4,
                   int(paper.height() * PxPerMm * m_zoom) + 2 * Desk + 4);
    m_view->update();
}

} // namespace qv::report
