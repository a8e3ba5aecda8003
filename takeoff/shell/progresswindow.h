#pragma once

#include "progress.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace qv {

// A horizontal bar from 0 to 100 with the percentage written in its middle.
class ProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressBar(QWidget *parent = nullptr);
    int progress() const { return m_progress; }
    // Clamps to 0..100; returns true when the shown value changed.
    bool setProgress(int percent);
    QColor foreColor() const { return m_fore; }
    // How often the bar was drawn.
    int paintCount() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_progress = 0;
    int m_paints = 0;
    QColor m_fore{0, 0, 128};
};

// The small always-on-top window that names a long operation and shows its progress.
// It has no logic of its own: WindowProgress drives it.
class ProgressWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget *owner);
    ProgressBar *gauge() const { return m_gauge; }

private:
    ProgressBar *m_gauge;
};

// The progress protocol on the real window. At most one window exists. Opens nest: an
// operation that opens the window while another one has it up shows its own caption and bar
// in the same window, and its close brings back the caption and bar of the outer one; only
// the outermost close closes the window. The work that drives it blocks the event loop, so
// opening waits briefly for the window system to map the window (user input and timers stay
// held back meanwhile), and the window is redrawn at once whenever the shown percentage or
// the caption changes.
class WindowProgress : public Progress
{
public:
    // owner: the main window, on which the progress window is centred.
    explicit WindowProgress(QWidget *owner = nullptr) : m_owner(owner) {}
    ~WindowProgress() override;
    void setOwner(QWidget *owner) { m_owner = owner; }

    void open(const QString &message) override;
    void setProgress(int percent) override;
    void setMessage(const QString &message) override;
    void close() override;
    bool isOpen() const override { return !m_window.isNull(); }

    ProgressWindow *window() const { return m_window; }

    // Keeps the window out of sight while a message box asks the user something: on top of
    // everything, it would cover the box. Nests; the window comes back with the last scope.
    class Hidden
    {
    public:
        explicit Hidden(WindowProgress &progress) : m_progress(progress) { m_progress.hide(); }
        ~Hidden() { m_progress.unhide(); }
        Hidden(const Hidden &) = delete;
        Hidden &operator=(const Hidden &) = delete;

    private:
        WindowProgress &m_progress;
    };

private:
    void hide();
    void unhide();
    void showWindow();

    QPointer<QWidget> m_owner;
    QPointer<ProgressWindow> m_window;
    QPointer<QWidget> m_previousActive;
    // The caption and bar of each outer operation while an inner one has the window.
    struct Outer
    {
        QString caption;
        int progress;
    };
    std::vector<Outer> m_outer;
    int m_hidden = 0;
};

} // namespace qv
