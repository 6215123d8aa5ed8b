// The clocks the benchmark's reports are written in: seconds on the system's monotonic clock
// (shared by every process, so the driver's timeline and the reports line up), the process's
// CPU time, and when the process started. The program keeps its own copy of these in its
// measurement facility; the peer and the driver share this one.
#ifndef BENCHCLOCK_H
#define BENCHCLOCK_H

#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

namespace benchclock
{
inline double seconds(clockid_t id)
{
    timespec now{};
    clock_gettime(id, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double monotonic()
{
    return seconds(CLOCK_MONOTONIC);
}

inline double processCPU()
{
    return seconds(CLOCK_PROCESS_CPUTIME_ID);
}

// The start of this process on the monotonic clock, from the kernel's count of clock ticks
// since boot (field 22 of /proc/self/stat, after the command name's last ")").
inline double processStart()
{
    FILE *stat = fopen("/proc/self/stat", "r");
    if (stat == nullptr)
    {
        return monotonic();
    }
    char line[1024] = {0};
    const size_t read = fread(line, 1, sizeof(line) - 1, stat);
    fclose(stat);
    line[read] = 0;
    const char *at = strrchr(line, ')');
    unsigned long long ticks = 0;
    bool found = false;
    int field = 2;
    for (const char *scan = at != nullptr ? at + 1 : line + read; *scan != 0; ++scan)
    {
        if (*scan == ' ' && ++field == 22)
        {
            found = sscanf(scan + 1, "%llu", &ticks) == 1;
            break;
        }
    }
    const long perSecond = sysconf(_SC_CLK_TCK);
    if (!found || perSecond <= 0)
    {
        return monotonic();
    }
    const double age = seconds(CLOCK_BOOTTIME) - static_cast<double>(ticks) / static_cast<double>(perSecond);
    return monotonic() - (age > 0.0 ? age : 0.0);
}
} // namespace benchclock

#endif
