#include "progresswindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace qv {

ProgressBar::ProgressBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"Gauge1"_s);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool ProgressBar::setProgress(int percent)
{
    percent = std::clamp(percent, 0, 100);
    if (percent == m_progress)
        return false;
    m_progress = percent;
    return true;
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    ++m_paints;
    QPainter p(this);
    const QRect r = rect();
    const int filled = r.width() * m_progress / 100;
    const QRect done(r.left(), r.top(), filled, r.height());
    const QRect rest(r.left() + filled, r.top(), r.width() - filled, r.height());
    p.fillRect(done, m_fore);
    p.fillRect(rest, Qt::white);
    const QString text = QString::number(m_progress) + u'%';
    // The percentage reads in the bar's colour on white and in white on the bar.
    p.setClipRect(rest);
    p.setPen(m_fore);
    p.drawText(r, Qt::AlignCenter, text);
    p.setClipRect(done);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, text);
    p.setClipping(false);
    p.setPen(Qt::gray);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

ProgressWindow::ProgressWindow(QWidget *owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowStaysOnTopHint)
{
    setObjectName(u"GaugeFrm"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    // It only shows progress: the keyboard focus stays in the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 251, 240)); // cream
    setPalette(pal);
    QFont f(u"宋体"_s);
    f.setPixelSize(12);
    setFont(f);
    setFixedSize(372, 56);
    m_gauge = new ProgressBar(this);
    m_gauge->setGeometry(12, 17, 348, 21);
}

namespace {

// Drops close requests that the window system delivers while the progress window is being
// drawn: the program must not start closing in the middle of the work.
class CloseBlocker : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Close; }
};

bool pumping = false;

// The work that drives the window blocks the event loop, and a window the window system has
// not mapped and exposed yet draws nothing. This lets the window system deliver what the
// progress window needs (mapping, exposure) and waits up to `waitMs` for it to be exposed.
// User input stays queued until the work is done, and timers do not fire (the auto-save
// tick must not save a half-changed sheet). Never re-entered.
void letWindowAppear(QWidget *window, int waitMs)
{
    if (pumping || !window)
        return;
    pumping = true;
    CloseBlocker blocker;
    qApp->installEventFilter(&blocker);
    const auto flags = QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers
                       | QEventLoop::X11ExcludeTimers;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QCoreApplication::processEvents(flags);
        const QWindow *handle = window->windowHandle();
        if (!handle || handle->isExposed() || clock.elapsed() >= waitMs)
            break;
        QThread::msleep(2);
    }
    qApp->removeEventFilter(&blocker);
    pumping = false;
}

// How long a newly shown progress window may take to be mapped by the window system.
constexpr int AppearWaitMs = 250;

} // namespace

WindowProgress::~WindowProgress()
{
    delete m_window.data();
}

void WindowProgress::open(const QString &message)
{
    if (!m_window) {
        m_outer.clear();
        // (An activation still on its way from the last operation keeps the last answer.)
        if (QWidget *active = QApplication::activeWindow())
            m_previousActive = active;
        m_window = new ProgressWindow(m_owner);
        const QRect area = m_owner ? m_owner->frameGeometry()
                                   : QGuiApplication::primaryScreen()->availableGeometry();
        m_window->move(area.center() - QPoint(m_window->width() / 2, m_window->height() / 2));
    } else {
        m_outer.push_back({m_window->windowTitle(), m_window->gauge()->progress()});
    }
    m_window->setWindowTitle(message);
    m_window->gauge()->setProgress(1);
    showWindow();
}

void WindowProgress::showWindow()
{
    if (!m_window || m_hidden > 0)
        return;
    m_window->show();
    letWindowAppear(m_window, AppearWaitMs);
    if (m_window)
        m_window->repaint();
}

void WindowProgress::setProgress(int percent)
{
    if (m_window && m_window->gauge()->setProgress(percent) && m_window->isVisible()) {
        // The caption and frame of a window just retitled, or uncovered, need the window
        // system too; the bar itself is drawn at once.
        letWindowAppear(m_window, 0);
        if (m_window)
            m_window->gauge()->repaint();
    }
}

void WindowProgress::setMessage(const QString &message)
{
    if (!m_window)
        return;
    m_window->setWindowTitle(message);
    if (!m_window->isVisible())
        return;
    letWindowAppear(m_window, 0);
    if (m_window)
        m_window->repaint();
}

void WindowProgress::close()
{
    if (!m_window)
        return;
    if (!m_outer.empty()) {
        // An inner operation ends: the outer one goes on in the same window.
        const Outer outer = m_outer.back();
        m_outer.pop_back();
        setMessage(outer.caption);
        setProgress(outer.progress);
        return;
    }
    setProgress(100);
    ProgressWindow *w = m_window;
    m_window.clear();
    // Only where the window system handed the activation to the progress window does the
    // window that had it get it back, so that typing goes on where it was. When the user
    // went to another program meanwhile, the activation stays there.
    const QWindow *handle = w->windowHandle();
    const bool hadActivation =
        w->isActiveWindow() || (handle && QGuiApplication::focusWindow() == handle);
    w->hide();
    delete w;
    if (hadActivation && m_previousActive)
        m_previousActive->activateWindow();
}

void WindowProgress::hide()
{
    if (m_hidden++ == 0 && m_window)
        m_window->hide();
}

void WindowProgress::unhide()
{
    if (--m_hidden == 0)
        showWindow();
}

} // namespace qv
