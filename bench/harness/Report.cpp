/*
 * Reads a JSON-lines report into records and takes the benchmark's figures from them. readReport
 * sorts the records by time, which the binary search in cpuAt and the first-match searches for
 * marks and frames depend on. The frame and texture figures pick records by span, open at the
 * start and closed at the end, so a record on the border of two adjoining spans belongs to the
 * earlier one. A mark that is not found gives -1, while frame figures without frames stay 0.
 */
#include "Report.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace bench
{
Report readReport(const QString &path)
{
    Report report;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        // The empty report has no marks, so a caller can poll for one before the file exists.
        return report;
    }
    // A report still being written may end in half a line; whole lines are all there is.
    for (const QByteArray &line : file.readAll().split('\n'))
    {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.isEmpty())
        {
            continue;
        }
        Record record;
        record.t = object.value(QStringLiteral("t")).toDouble();
        record.cpu = object.value(QStringLiteral("cpu")).toDouble();
        // -1 tells a record without a texture total from one whose total is 0.
        record.textures = object.value(QStringLiteral("textures")).toDouble(-1.0);
        const QString event = object.value(QStringLiteral("event")).toString();
        if (event == QLatin1String("start"))
        {
            // Start and end records also join the list below, where they serve cpuAt as readings;
            // their work stays -1, so they do not count as frames.
            report.processStart = object.value(QStringLiteral("processStart")).toDouble();
            report.started = record.t;
        }
        else if (event == QLatin1String("end"))
        {
            report.ended = record.t;
            report.peakRSS = object.value(QStringLiteral("peakRSS")).toDouble();
            report.textures = object.value(QStringLiteral("textures")).toDouble();
        }
        else if (object.contains(QStringLiteral("frame")))
        {
            // A frame line without "work" gets 0 here, which still makes frame() true.
            record.work = object.value(QStringLiteral("work")).toDouble();
            record.threadCpu = object.value(QStringLiteral("threadCpu")).toDouble(-1.0);
            record.drawn = object.value(QStringLiteral("drawn")).toBool(true);
            for (const QJsonValue &mark : object.value(QStringLiteral("marks")).toArray())
            {
                record.marks << mark.toString();
            }
        }
        report.records.push_back(record);
    }
    // Stable, so records with equal times keep their order in the file.
    std::stable_sort(report.records.begin(), report.records.end(),
                     [](const Record &a, const Record &b) { return a.t < b.t; });
    return report;
}

double Report::markTime(const QString &mark) const
{
    for (const Record &record : records)
    {
        if (record.marks.contains(mark))
        {
            return record.t;
        }
    }
    return -1.0;
}

double Report::markTimeAfter(const QString &mark, double t) const
{
    for (const Record &record : records)
    {
        if (record.t > t && record.marks.contains(mark))
        {
            return record.t;
        }
    }
    return -1.0;
}

double Report::firstFrameTime() const
{
    for (const Record &record : records)
    {
        if (record.frame())
        {
            return record.t;
        }
    }
    return -1.0;
}

double Report::cpuAt(double t) const
{
    if (records.empty())
    {
        return 0.0;
    }
    const auto after = std::lower_bound(records.begin(), records.end(), t,
                                        [](const Record &record, double time) { return record.t < time; });
    // At or before the first record its reading is used, which also guarantees that a record
    // precedes "after" below.
    if (after == records.begin())
    {
        return after->cpu;
    }
    if (after == records.end())
    {
        return records.back().cpu;
    }
    const Record &before = *(after - 1);
    const double span = after->t - before.t;
    // With readings of 2.0 at 10 s and 3.0 at 12 s, t = 11 gives a share of 0.5 and a result of
    // 2.5.
    const double share = span > 0.0 ? (t - before.t) / span : 0.0;
    return before.cpu + (after->cpu - before.cpu) * share;
}

double nearestRank(const std::vector<double> &sorted, double p)
{
    if (sorted.empty())
    {
        return 0.0;
    }
    // For 150 values and p = 0.99, 148.5 rounds up to rank 149, which is index 148. For four
    // values the median is the second, not a mean of the middle two. The clamp below lifts rank 0,
    // from p = 0, to 1.
    const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size())));
    return sorted[std::min(sorted.size(), std::max<size_t>(rank, 1)) - 1];
}

static FrameFigures figuresOf(const Report &report, const std::vector<Span> &spans, bool threadCpu)
{
    std::vector<double> work;
    for (const Record &record : report.records)
    {
        // A frame the view ran without drawing did next to nothing; it would flatter the figures.
        if (!record.frame() || !record.drawn)
        {
            continue;
        }
        for (const Span &span : spans)
        {
            if (record.t > span.start && record.t <= span.end)
            {
                work.push_back(threadCpu && record.threadCpu >= 0.0 ? record.threadCpu : record.work);
                // A frame counts once even if spans overlap.
                break;
            }
        }
    }
    std::sort(work.begin(), work.end());
    FrameFigures figures;
    figures.count = static_cast<int>(work.size());
    if (!work.empty())
    {
        figures.median = nearestRank(work, 0.5);
        figures.p99 = nearestRank(work, 0.99);
        figures.max = work.back();
    }
    return figures;
}

FrameFigures frameFigures(const Report &report, const std::vector<Span> &spans)
{
    return figuresOf(report, spans, false);
}

FrameFigures frameCPUFigures(const Report &report, const std::vector<Span> &spans)
{
    return figuresOf(report, spans, true);
}

double peakTextures(const Report &report, const std::vector<Span> &spans)
{
    // Records without a total hold -1 as well, so they cannot raise the peak.
    double peak = -1.0;
    for (const Record &record : report.records)
    {
        for (const Span &span : spans)
        {
            if (record.t > span.start && record.t <= span.end)
            {
                peak = std::max(peak, record.textures);
                break;
            }
        }
    }
    return peak;
}

double totalSeconds(const std::vector<Span> &spans)
{
    double total = 0.0;
    for (const Span &span : spans)
    {
        total += span.end - span.start;
    }
    return total;
}

double cpuPerSecond(const Report &report, const std::vector<Span> &spans)
{
    double cpu = 0.0;
    for (const Span &span : spans)
    {
        // The readings are running totals, so the difference is what the span used: 0.6 s of CPU
        // over spans of 2 s gives 0.3.
        cpu += report.cpuAt(span.end) - report.cpuAt(span.start);
    }
    const double seconds = totalSeconds(spans);
    return seconds > 0.0 ? cpu / seconds : 0.0;
}
} // namespace bench
