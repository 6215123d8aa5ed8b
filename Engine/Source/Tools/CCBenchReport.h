// Figures for a benchmark, measured from inside the running program. Off unless the root
// folder's "settings.ini" names a report file in its [bench] group:
//
//   [bench]
//   report=bench-report.jsonl
//
// The file (a plain name, in the root folder) is then replaced at start and gets one JSON line
// per event: "start" with the process's start time, one line per frame with the engine step's
// work, the thread's CPU time since the record before, the process's CPU time and the texture
// manager's total, and "end" with the peak
// resident memory. Times are seconds on the system's monotonic clock, so that whoever drives
// the program can lay its own timeline over them.
#ifndef CCBENCHREPORT_H
#define CCBENCHREPORT_H

class CCBenchReport
{
public:
    // Reads the [bench] group; opens the report when it names one. Again after Finish, anew.
    static void Start();
    static bool Active();

    // The record of a frame that has just run: work is its engine step in seconds, without the
    // frame-floor wait; drawn tells a frame that drew from one the view ran without drawing.
    static void Frame(double work, bool drawn = true);
    // A named event, written with the next frame record: the first frame that shows it.
    static void Mark(const char *name);
    // The last line (peak resident memory, textures) and the file closed.
    static void Finish();

    // The clocks of the records, in seconds.
    static double MonotonicNow();
    static double ProcessCPUTime();
    // When this process started, on the monotonic clock; the report's start time.
    static double ProcessStart();
};

#endif
