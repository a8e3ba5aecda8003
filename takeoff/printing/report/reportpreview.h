#pragma once

#include "preparedreport.h"

#include <QScrollArea>

namespace qv::report {

// Shows one page of a report on a grey desk: at its real size, or at the width of the window
// when that is narrower. Only the page shown is asked for, so a report laid out on demand
// lays out that page alone.
class ReportPreview : public QScrollArea
{
    Q_OBJECT

public:
    explicit ReportPreview(QWidget *parent = nullptr);

    // The report shown (not owned; it must live while shown). Shows page 1.
    void setReport(const ReportPages *report);
    int pageCount() const { return m_report ? m_report->pageCount() : 0; }
    // 1-based; 0 when there is no page.
    int currentPage() const { return m_page; }
    // Shows a page; a number before the first page shows the first, beyond the last the last.
    void showPage(int page);
    void first() { showPage(1); }
    void prior() { showPage(m_page - 1); }
    void next() { showPage(m_page + 1); }
    void last() { showPage(pageCount()); }
    double zoom() const { return m_zoom; }

Q_SIGNALS:
    void pageChanged(int page);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class PageView;
    void fit();

    PageView *m_view;
    const ReportPages *m_report = nullptr;
    int m_page = 0;
    double m_zoom = 1;
};

} // namespace qv::report
