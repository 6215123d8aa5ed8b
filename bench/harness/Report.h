// Reading the JSON-lines reports that the program and the peer write, and the figures the
// benchmark takes from them.
#ifndef BENCH_REPORT_H
#define BENCH_REPORT_H

#include <QString>
#include <QStringList>

#include <vector>

namespace bench
{
struct Record
{
    double t = 0.0;
    double cpu = 0.0;
    double work = -1.0; // frames only
    double threadCpu = -1.0; // the program's frames: CPU of its thread since the record before
    bool drawn = true;  // false for a frame the view ran without drawing it
    double textures = -1.0;
    QStringList marks;
    bool frame() const { return work >= 0.0; }
};

struct Report
{
    double processStart = -1.0;
    double started = -1.0;
    double ended = -1.0;
    double peakRSS = -1.0;
    double textures = -1.0;
    std::vector<Record> records; // in time order: frames, samples, start and end
    bool valid() const { return processStart >= 0.0 && !records.empty(); }

    // The first frame that carries the mark, or -1.
    double markTime(const QString &mark) const;
    // The first frame after t that carries the mark, or -1.
    double markTimeAfter(const QString &mark, double t) const;
    double firstFrameTime() const;
    // The process's CPU time at t, interpolated between the records around it.
    double cpuAt(double t) const;
};

Report readReport(const QString &path);

// A time span on the monotonic clock, in seconds.
struct Span
{
    double start = 0.0;
    double end = 0.0;
};

struct FrameFigures
{
    int count = 0;
    double median = 0.0; // seconds
    double p99 = 0.0;
    double max = 0.0;
};

// Work of the drawn frames that ended inside the spans: median, 99th percentile (nearest rank)
// and maximum.
FrameFigures frameFigures(const Report &report, const std::vector<Span> &spans);
// The same of the frames' thread CPU time where the report gives it (the program's), else of
// their work (the peer's, which is its thread's CPU time already).
FrameFigures frameCPUFigures(const Report &report, const std::vector<Span> &spans);
// The largest texture total a record inside the spans gave, or -1 without one.
double peakTextures(const Report &report, const std::vector<Span> &spans);
// CPU seconds per second over the spans.
double cpuPerSecond(const Report &report, const std::vector<Span> &spans);
double totalSeconds(const std::vector<Span> &spans);

// The value at the nearest rank of a sorted list (p from 0 to 1).
double nearestRank(const std::vector<double> &sorted, double p);
} // namespace bench

#endif
