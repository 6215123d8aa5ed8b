#include "CCBenchReport.h"

#include "CCEngine.h"
#include "Rendering/CCTextureManager.h"
#include "CCHostServices.h"
#include "Tools/CCFileManager.h"

#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{
FILE *report = nullptr;
long frames = 0;
double lastFlush = 0.0;
double lastThreadTime = 0.0;
std::vector<std::string> pendingMarks;

double clockSeconds(clockid_t id)
{
    timespec now{};
    clock_gettime(id, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

unsigned textureTotal()
{
    return gEngine != nullptr && gEngine->textureManager != nullptr ? gEngine->textureManager->totalUsedTextureSize : 0;
}

// A name that stays in the root folder itself: no folders, nothing relative.
bool plainFileName(const char *name)
{
    return name[0] != 0 && strchr(name, '/') == nullptr && strchr(name, '\\') == nullptr && strcmp(name, ".") != 0 &&
           strcmp(name, "..") != 0;
}

// Mark names are the program's own words; anything but letters and digits is left out so that
// a line always parses.
void writeName(const std::string &name)
{
    fputc('"', report);
    for (char c : name)
    {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        {
            fputc(c, report);
        }
    }
    fputc('"', report);
}
} // namespace

double CCBenchReport::MonotonicNow()
{
    return clockSeconds(CLOCK_MONOTONIC);
}

double CCBenchReport::ProcessCPUTime()
{
    return clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

double CCBenchReport::ProcessStart()
{
    // The kernel counts a process's start in clock ticks since boot; boot time goes on during
    // a suspend, which the monotonic clock leaves out, so the age is taken on the boot clock.
    FILE *stat = fopen("/proc/self/stat", "r");
    if (stat == nullptr)
    {
        return MonotonicNow();
    }
    char line[1024] = {0};
    const size_t read = fread(line, 1, sizeof(line) - 1, stat);
    fclose(stat);
    line[read] = 0;
    // The command name may hold blanks and parentheses: the fields follow its last ")".
    const char *at = strrchr(line, ')');
    unsigned long long startTicks = 0;
    bool found = false;
    if (at != nullptr)
    {
        // Field 3 (the state) follows the name; the start time is field 22.
        int field = 2;
        for (const char *scan = at + 1; *scan != 0; ++scan)
        {
            if (*scan == ' ')
            {
                field++;
                if (field == 22)
                {
                    found = sscanf(scan + 1, "%llu", &startTicks) == 1;
                    break;
                }
            }
        }
    }
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (!found || ticksPerSecond <= 0)
    {
        return MonotonicNow();
    }
    const double age = clockSeconds(CLOCK_BOOTTIME) - static_cast<double>(startTicks) / static_cast<double>(ticksPerSecond);
    return MonotonicNow() - (age > 0.0 ? age : 0.0);
}

void CCBenchReport::Start()
{
    Finish();

    CCText settingsPath;
    if (!CCFileManager::GetFilePath(settingsPath, "settings.ini"))
    {
        return;
    }
    CCList<CCText *> keys;
    CCList<CCText *> values;
    CCText reportName;
    if (CCFileSystem::Get().readSettingsGroup(settingsPath.get(), "bench", keys, values))
    {
        for (int i = 0; i < keys.length; ++i)
        {
            const char *key = keys.items[i]->get();
            const char *value = values.items[i]->get();
            if (!CCText::Equals(key, "report"))
            {
                printf("Settings: unknown setting %s in [bench] of %s is ignored\n", key, settingsPath.get());
            }
            else if (!plainFileName(value))
            {
                printf("Settings: report in %s: \"%s\" is not a plain file name; no report is written\n",
                       settingsPath.get(), value);
            }
            else
            {
                reportName = value;
            }
        }
    }
    CCDeleteList(keys);
    CCDeleteList(values);
    if (reportName.isEmpty())
    {
        return;
    }

    CCText path;
    if (!CCFileManager::GetFilePath(path, reportName.get()))
    {
        return;
    }
    report = fopen(path.get(), "w");
    if (report == nullptr)
    {
        printf("CCBenchReport: cannot write %s\n", path.get());
        return;
    }
    frames = 0;
    lastThreadTime = 0.0;
    pendingMarks.clear();
    const double now = MonotonicNow();
    lastFlush = now;
    fprintf(report, "{\"event\":\"start\",\"t\":%.6f,\"processStart\":%.6f,\"cpu\":%.6f,\"pid\":%ld}\n", now,
            ProcessStart(), ProcessCPUTime(), static_cast<long>(getpid()));
    fflush(report);
}

bool CCBenchReport::Active()
{
    return report != nullptr;
}

void CCBenchReport::Frame(double work, bool drawn)
{
    if (report == nullptr)
    {
        return;
    }
    frames++;
    const double now = MonotonicNow();
    // The CPU this thread spent since the last record: the frame's work without the time the
    // machine gave to others, measured as the benchmark's peer measures its own.
    const double threadTime = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double threadCpu = lastThreadTime > 0.0 ? threadTime - lastThreadTime : 0.0;
    lastThreadTime = threadTime;
    fprintf(report, "{\"frame\":%ld,\"t\":%.6f,\"work\":%.6f,\"threadCpu\":%.6f,\"cpu\":%.6f,\"textures\":%u", frames,
            now, work, threadCpu, ProcessCPUTime(), textureTotal());
    if (!drawn)
    {
        fputs(",\"drawn\":false", report);
    }
    if (!pendingMarks.empty())
    {
        fputs(",\"marks\":[", report);
        for (size_t i = 0; i < pendingMarks.size(); ++i)
        {
            if (i > 0)
            {
                fputc(',', report);
            }
            writeName(pendingMarks[i]);
        }
        fputc(']', report);
        pendingMarks.clear();
    }
    fputs("}\n", report);
    // Written out about once a second: often enough to follow, rarely enough to cost nothing.
    if (now - lastFlush >= 1.0)
    {
        fflush(report);
        lastFlush = now;
    }
}

void CCBenchReport::Mark(const char *name)
{
    if (report != nullptr && name != nullptr)
    {
        pendingMarks.emplace_back(name);
    }
}

void CCBenchReport::Finish()
{
    if (report == nullptr)
    {
        return;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux.
    fprintf(report, "{\"event\":\"end\",\"t\":%.6f,\"cpu\":%.6f,\"frames\":%ld,\"peakRSS\":%lld,\"textures\":%u}\n",
            MonotonicNow(), ProcessCPUTime(), frames, static_cast<long long>(usage.ru_maxrss) * 1024, textureTotal());
    fclose(report);
    report = nullptr;
    pendingMarks.clear();
}
