#pragma once

// What the benchmarks measure of their own process: CPU time (on a shared machine the wall
// clock mostly measures the others) and memory from /proc/self/status.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>
#include <ctime>

namespace qv::bench {

inline double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A figure of /proc/self/status in megabytes (VmRSS now, VmHWM the peak).
inline double statusMb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field)) + 1).trimmed().split(' ').value(0).toDouble()
                   / 1024.0;
    }
    return -1;
}

// Forgets the peak so far, so that VmHWM measures what follows.
inline void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace qv::bench
