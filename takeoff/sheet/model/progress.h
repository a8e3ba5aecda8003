#pragma once

#include <QString>

#include <algorithm>

namespace qv {

// The protocol of the progress window, as long operations drive it: open with a message,
// set the running percentage after each unit of work, close at the end. Code that must not
// depend on widgets (recalculation, storage) talks to the window through this interface.
class Progress
{
public:
    virtual ~Progress() = default;

    // Opens the window: caption `message`, bar at 1. An operation that opens it while
    // another one has it open (a recalculation started during a paste) nests in it.
    virtual void open(const QString &message) = 0;
    // Sets the bar; values outside 0..100 are clamped.
    virtual void setProgress(int percent) = 0;
    // Changes the caption (callers set the bar back to 1 themselves).
    virtual void setMessage(const QString &message) = 0;
    // Ends the operation of the last open: the outermost one sets the bar to 100 and closes
    // the window, an inner one leaves the outer operation's caption and bar.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

// Closes the progress window when the operation leaves its scope, also by an exception.
class ProgressGuard
{
public:
    ProgressGuard(Progress *progress, const QString &message) : m_progress(progress)
    {
        if (m_progress)
            m_progress->open(message);
    }
    ~ProgressGuard()
    {
        if (m_progress)
            m_progress->close();
    }
    ProgressGuard(const ProgressGuard &) = delete;
    ProgressGuard &operator=(const ProgressGuard &) = delete;

private:
    Progress *m_progress;
};

// Moves the bar by the share of the work done: after k of n units it shows k * 100 / n (never
// below the 1 the window opened with), so that long work moves the bar however many units
// it has. The window is told only when the shown percentage changes.
class ProgressShare
{
public:
    ProgressShare(Progress *progress, qint64 units) : m_progress(progress), m_units(units) {}
    // One more unit is done.
    void advance()
    {
        ++m_done;
        if (!m_progress || m_units <= 0)
            return;
        const int shown = int(std::clamp<qint64>(m_done * 100 / m_units, 1, 100));
        if (shown != m_shown) {
            m_shown = shown;
            m_progress->setProgress(shown);
        }
    }

private:
    Progress *m_progress;
    qint64 m_units;
    qint64 m_done = 0;
    int m_shown = 1;
};

} // namespace qv
