// glimmerbox-bench: runs the program and its Qt Quick peer on a private Xvfb screen over warm
// offline caches of 100, 1000 and 5000 friends, scrolls both with the same xdotool gestures, and
// prints what each process reported about itself. See bench/README.md.
#include "BenchClock.h"
#include "Report.h"
#include "X11Window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <signal.h>
#include <stdio.h>

#include <functional>
#include <map>
#include <memory>

using bench::Report;
using bench::Span;

namespace
{
struct Options
{
    std::vector<int> sizes{100, 1000, 5000};
    bool program = true;
    bool peer = true;
    bool perf = false;
    double stillSeconds = 5.0;
    QString out;
    // The stand-in's name set for the people and albums of the caches (sample, ascii, mixed).
    QString names = QStringLiteral("sample");
    // The scenarios: the friends list at each size, and the photos.
    bool friends = true;
    bool photos = true;
};

struct Paths
{
    QString build;       // the program's build folder
    QString program;     // build/glimmerbox
    QString loginModule; // beside it, the login page it loads when "Login" is clicked
    QString resources;
    QString standin;
    QString peer;
    QString out;         // where roots, reports and results go
};

void say(const QString &line)
{
    printf("bench: %s\n", line.toUtf8().constData());
    fflush(stdout);
}

// Pumps the event loop while polling, so that child processes are noticed as they end.
void pause(int ms)
{
    const double until = benchclock::monotonic() + ms * 0.001;
    while (benchclock::monotonic() < until)
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

bool waitFor(const std::function<bool()> &condition, double seconds, int pollMs = 100)
{
    const double until = benchclock::monotonic() + seconds;
    while (!condition())
    {
        if (benchclock::monotonic() > until)
        {
            return false;
        }
        pause(pollMs);
    }
    return true;
}

QProcessEnvironment displayEnvironment(const QString &display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("xcb_glx"));
    environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    // No desktop session: no credential store to wait for, no message bus started behind us.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    return environment;
}

// ---------------------------------------------------------------------------------------------
// The screen

class Screen
{
public:
    bool start()
    {
        int number = 90;
        while (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) ||
               QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
        {
            number++;
        }
        name = QStringLiteral(":%1").arg(number);
        server.start(QStringLiteral("Xvfb"), {name, QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                                               QStringLiteral("tcp")});
        if (!server.waitForStarted(10000))
        {
            return false;
        }
        qputenv("DISPLAY", name.toUtf8());
        return waitFor([this] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X") + name.mid(1)); }, 20.0) &&
               x11::available();
    }
    ~Screen()
    {
        if (server.state() != QProcess::NotRunning)
        {
            server.terminate();
            server.waitForFinished(5000);
        }
    }
    QString name;

private:
    QProcess server;
};

// ---------------------------------------------------------------------------------------------
// Looking at a window

QRgb average(const QImage &image, const QRect &area)
{
    long red = 0, green = 0, blue = 0, count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
    {
        for (int x = inside.left(); x <= inside.right(); ++x)
        {
            const QRgb pixel = image.pixel(x, y);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
            count++;
        }
    }
    return count > 0 ? qRgb(static_cast<int>(red / count), static_cast<int>(green / count), static_cast<int>(blue / count))
                     : 0;
}

// Share of pixels that differ by more than a little: anything under a few in a thousand is
// the same picture (a blinking cursor, a rounding difference).
double difference(const QImage &a, const QImage &b)
{
    if (a.isNull() || b.isNull() || a.size() != b.size())
    {
        return 1.0;
    }
    long differing = 0;
    for (int y = 0; y < a.height(); ++y)
    {
        const QRgb *rowA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *rowB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
        {
            if (std::abs(qRed(rowA[x]) - qRed(rowB[x])) + std::abs(qGreen(rowA[x]) - qGreen(rowB[x])) +
                    std::abs(qBlue(rowA[x]) - qBlue(rowB[x])) >
                24)
            {
                differing++;
            }
        }
    }
    return static_cast<double>(differing) / (static_cast<double>(a.width()) * a.height());
}

bool same(const QImage &a, const QImage &b)
{
    return difference(a, b) < 0.002;
}

class Window
{
public:
    explicit Window(unsigned long id) : id(id) {}
    QImage shot() const { return x11::capture(id).convertToFormat(QImage::Format_RGB32); }
    QPoint screen(const QPoint &inWindow) const { return x11::geometry(id).topLeft() + inWindow; }

    // The time of the first of two pictures a little apart that show the same, and it: when
    // whatever was moving has come to rest. exact: not a pixel differs (a slow fade, which
    // the usual tolerance lets pass, has ended too).
    std::pair<double, QImage> waitStill(double seconds = 15.0, bool exact = false) const
    {
        QImage previous = shot();
        double previousAt = benchclock::monotonic();
        const double until = previousAt + seconds;
        while (benchclock::monotonic() < until)
        {
            pause(250);
            QImage current = shot();
            const double at = benchclock::monotonic();
            if (exact ? previous == current : same(previous, current))
            {
                return {previousAt, current};
            }
            previous = current;
            previousAt = at;
        }
        return {previousAt, previous};
    }

    unsigned long id;
};

bool xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QStringList moveTo(const QPoint &at)
{
    return {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())};
}

bool click(const Window &window, const QPoint &inWindow)
{
    return xdotool(moveTo(window.screen(inWindow)) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1"),
                                                                   QStringLiteral("sleep"), QStringLiteral("0.15"),
                                                                   QStringLiteral("mouseup"), QStringLiteral("1")});
}

// The gestures, the same for the program and the peer, each one xdotool call so that its timing
// is the tool's own. Both lists sit in the window's left part below the program's header.
const int gestureX = 200;
const int gestureTop = 170;
const int gestureBottom = 610;
// Flicks use nearly the whole height of the list: 560 pixels in seven moves a frame apart.
const int flickTop = 65;
const int flickBottom = 625;

// A finger dragging the list slowly and resting before it lets go: no flick.
bool drag(const Window &window, bool down)
{
    const int from = down ? gestureBottom : gestureTop;
    const int step = down ? -15 : 15;
    QStringList arguments = moveTo(window.screen(QPoint(gestureX, from)));
    arguments << QStringLiteral("mousedown") << QStringLiteral("1");
    for (int i = 1; i <= 20; ++i)
    {
        arguments << QStringLiteral("sleep") << QStringLiteral("0.03")
                  << moveTo(window.screen(QPoint(gestureX, from + step * i)));
    }
    arguments << QStringLiteral("sleep") << QStringLiteral("0.6") << QStringLiteral("mouseup") << QStringLiteral("1");
    return xdotool(arguments);
}

// A quick stroke let go while moving: the list goes on by itself.
bool flick(const Window &window, bool down)
{
    const int from = down ? flickBottom : flickTop;
    const int step = (flickBottom - flickTop) / 7 * (down ? -1 : 1);
    QStringList arguments = moveTo(window.screen(QPoint(gestureX, from)));
    arguments << QStringLiteral("mousedown") << QStringLiteral("1");
    for (int i = 1; i <= 7; ++i)
    {
        arguments << QStringLiteral("sleep") << QStringLiteral("0.016")
                  << moveTo(window.screen(QPoint(gestureX, from + step * i)));
    }
    arguments << QStringLiteral("mouseup") << QStringLiteral("1") << QStringLiteral("sleep") << QStringLiteral("0.03");
    return xdotool(arguments);
}

// ---------------------------------------------------------------------------------------------
// One run of the program or the peer

struct RunResult
{
    bool ok = false;
    QString error;
    Report report;
    std::vector<Span> scrolling;
    Span still;
    int groups = 0;
    double launch = -1.0;     // process start to first frame
    double listShown = -1.0;  // "Login Offline" to the first frame with every friend tile
    double startup = -1.0;    // the two together: the program's own time to its list
    double startupRaw = -1.0; // process start to that frame, the login page and its wait included
    double zJump = -1.0;      // the list's first frame to the frame that draws the rows under "Z"
    double zJumpOwn = -1.0;   // of that, from the driver's tap on "Z" (its reaction to the list left out)
};

class Run
{
public:
    Run(const QString &display, const QString &logFile) : display(display)
    {
        process.setProcessEnvironment(displayEnvironment(display));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(logFile);
    }
    ~Run() { stop(); }

    bool start(const QString &binary, const QStringList &arguments, const QString &title)
    {
        process.setWorkingDirectory(QDir::tempPath());
        process.start(binary, arguments);
        if (!process.waitForStarted(20000))
        {
            return false;
        }
        const unsigned long id = x11::findWindow(title, 120000);
        if (id == 0)
        {
            return false;
        }
        window = std::make_unique<Window>(id);
        return true;
    }
    bool running()
    {
        QCoreApplication::processEvents();
        return process.state() != QProcess::NotRunning;
    }
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
        {
            return;
        }
        if (window != nullptr)
        {
            x11::requestClose(window->id);
        }
        if (!process.waitForFinished(60000))
        {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    qint64 pid() const { return process.processId(); }

    QString display;
    QProcess process;
    std::unique_ptr<Window> window;
};

// Scrolls from the top to the end of the list and back with groups of one drag (on the way
// down; on the way up a resting drag at the top would ask the program to refresh) and a run of
// flicks, until a group leaves the picture as it was. Each group's span runs from its first
// gesture until the list has come to rest.
bool scrollThrough(const Window &window, int friends, std::vector<Span> &spans, int &groups, const QString &pictures)
{
    // Longer lists get longer runs of flicks, so that looking for the end costs little.
    const int flicks = std::clamp(friends / 125, 4, 40);
    // A group moves the list by some thousands of pixels; far more groups than that means the
    // gestures are not arriving.
    const int maximumGroups = 10 + friends / 100;
    QImage rest = window.waitStill().second;
    for (bool down : {true, false})
    {
        bool ended = false;
        for (int group = 0; group < maximumGroups && !ended; ++group)
        {
            const double start = benchclock::monotonic();
            if (down && !drag(window, true))
            {
                return false;
            }
            for (int i = 0; i < flicks; ++i)
            {
                if (!flick(window, down))
                {
                    return false;
                }
            }
            const auto [restedAt, picture] = window.waitStill();
            spans.push_back({start, restedAt});
            groups++;
            ended = same(picture, rest);
            rest = picture;
        }
        rest.save(pictures + (down ? QStringLiteral("-end.png") : QStringLiteral("-top.png")));
        if (!ended)
        {
            return false;
        }
    }
    return true;
}

QString readLog(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        return QString();
    }
    QByteArray text = file.readAll();
    return QString::fromUtf8(text.right(2000));
}

// Records a flat profile of the process with perf while the scroll runs.
class Profile
{
public:
    Profile(qint64 pid, const QString &data) : data(data)
    {
        recorder.setProcessChannelMode(QProcess::MergedChannels);
        recorder.setStandardOutputFile(data + QStringLiteral(".log"));
        recorder.start(QStringLiteral("perf"), {QStringLiteral("record"), QStringLiteral("-F"), QStringLiteral("999"),
                                                QStringLiteral("-p"), QString::number(pid), QStringLiteral("-o"), data});
        recorder.waitForStarted(10000);
        pause(500);
    }
    void finish(const QString &text)
    {
        if (recorder.state() == QProcess::NotRunning)
        {
            return;
        }
        ::kill(static_cast<pid_t>(recorder.processId()), SIGINT);
        recorder.waitForFinished(60000);
        // Where the process's time goes, by thread and library; then the drawing thread (the
        // engine's) by function.
        QProcess report;
        report.setStandardOutputFile(text);
        report.start(QStringLiteral("perf"), {QStringLiteral("report"), QStringLiteral("--stdio"), QStringLiteral("-i"),
                                              data, QStringLiteral("--sort"), QStringLiteral("comm,dso"),
                                              QStringLiteral("--percent-limit"), QStringLiteral("0.5")});
        report.waitForFinished(300000);
        QProcess functions;
        functions.setStandardOutputFile(text, QIODevice::Append);
        functions.start(QStringLiteral("perf"), {QStringLiteral("report"), QStringLiteral("--stdio"), QStringLiteral("-i"),
                                                 data, QStringLiteral("--comm"), QStringLiteral("glimmerbox"),
                                                 QStringLiteral("--sort"), QStringLiteral("symbol"),
                                                 QStringLiteral("--percent-limit"), QStringLiteral("0.3")});
        functions.waitForFinished(300000);
    }

private:
    QString data;
    QProcess recorder;
};

// What both runs share once the list is up: rest, scroll there and back, rest, stand still.
bool measureList(Run &run, RunResult &result, int friends, const Options &options, const QString &pictures,
                 const QString &profileData)
{
    pause(1000);
    run.window->waitStill();
    std::unique_ptr<Profile> profile;
    if (!profileData.isEmpty())
    {
        profile = std::make_unique<Profile>(run.pid(), profileData);
    }
    if (!scrollThrough(*run.window, friends, result.scrolling, result.groups, pictures))
    {
        result.error = QStringLiteral("the list did not come to its end");
        return false;
    }
    if (profile != nullptr)
    {
        profile->finish(profileData + QStringLiteral(".txt"));
    }
    // Pictures that were asked for while moving arrive; then nothing moves, not even the
    // scroll bar fading out after the list stopped.
    pause(1000);
    run.window->waitStill(15.0, true);
    result.still.start = benchclock::monotonic();
    pause(static_cast<int>(options.stillSeconds * 1000));
    result.still.end = benchclock::monotonic();
    return true;
}

bool loginScreen(const QImage &shot)
{
    const QRgb button = shot.isNull() ? 0 : shot.pixel(90, 418);
    return !shot.isNull() && qBlue(button) > qRed(button) + 60;
}

// The pale "Login Offline" button, two units below "Login".
bool offlineOffered(const QImage &shot)
{
    if (!loginScreen(shot))
    {
        return false;
    }
    const QRgb pale = average(shot, QRect(QPoint(115, 491), QSize(12, 16)));
    return qRed(pale) > 150 && qGreen(pale) > 160 && qBlue(pale) > 190;
}

// A tap on a letter of the program's index strip (0 "A" ... 25 "Z", 26 "#"): the right-hand
// tenth of the friends area, which runs from the header (5% of the window) to the footer (10%),
// cut into 27 equal bands.
bool tapLetter(const Window &window, int letter)
{
    const double top = 0.05 * 720.0, height = (1.0 - 0.05 - 0.1 + 0.0025) * 720.0;
    const int y = static_cast<int>(std::lround(top + (letter + 0.5) * height / 27.0));
    return click(window, QPoint(456, y));
}

// Starts the program in root and logs in offline: "Login" fails at once (nothing listens at
// the service's address), then "Login Offline" opens the cached list.
bool startOffline(Run &run, const QString &root, QString *error)
{
    if (!run.start(root + QStringLiteral("/glimmerbox"), {}, QStringLiteral("Glimmerbox")))
    {
        *error = QStringLiteral("the program's window did not appear");
        return false;
    }
    if (!waitFor([&] { return loginScreen(run.window->shot()); }, 120.0) || !click(*run.window, QPoint(240, 418)) ||
        !waitFor([&] { return offlineOffered(run.window->shot()); }, 120.0) || !click(*run.window, QPoint(240, 499)))
    {
        *error = QStringLiteral("the login screen did not offer \"Login Offline\"");
        return false;
    }
    return true;
}

RunResult runProgram(const QString &root, int friends, const QString &display,
                     const Options &options, const QString &profileData)
{
    RunResult result;
    const QString reportFile = root + QStringLiteral("/bench-report.jsonl");
    QFile::remove(reportFile);
    Run run(display, root + QStringLiteral("/program.out"));
    if (!startOffline(run, root, &result.error))
    {
        return result;
    }
    // Watched closely: "Z" in the index strip is tapped as soon as the list is there.
    if (!waitFor([&] { return bench::readReport(reportFile).markTime(QStringLiteral("friendsShown")) > 0.0; },
                 120.0 + friends * 0.05, 10))
    {
        result.error = QStringLiteral("the friends list did not fill");
        return result;
    }
    const double tapped = benchclock::monotonic();
    if (!tapLetter(*run.window, 25) ||
        !waitFor([&] { return bench::readReport(reportFile).markTime(QStringLiteral("zTilesShown")) > 0.0; }, 30.0, 50))
    {
        result.error = QStringLiteral("a tap on \"Z\" did not show its rows");
        return result;
    }
    // Back to "A", one row below the top, for the scroll; given time to settle.
    if (!tapLetter(*run.window, 0))
    {
        result.error = QStringLiteral("xdotool failed");
        return result;
    }
    pause(1500);
    if (!measureList(run, result, friends, options, root + QStringLiteral("/program"), profileData))
    {
        return result;
    }
    run.stop();
    result.report = bench::readReport(reportFile);
    if (!result.report.valid() || result.report.peakRSS < 0.0)
    {
        result.error = QStringLiteral("the program's report is incomplete");
        return result;
    }
    // A gesture the program saw as a tap (its frames stalled past the whole stroke) opens a
    // friend's page, and the rest of the run scrolls that instead of the list.
    if (result.report.markTime(QStringLiteral("profileOpened")) > 0.0)
    {
        result.error = QStringLiteral("a gesture was taken for a tap and opened a friend's page");
        return result;
    }
    const double firstFrame = result.report.firstFrameTime();
    const double menu = result.report.markTime(QStringLiteral("mainMenu"));
    const double shown = result.report.markTime(QStringLiteral("friendsShown"));
    result.launch = firstFrame - result.report.processStart;
    result.listShown = shown - menu;
    result.startup = result.launch + result.listShown;
    result.startupRaw = shown - result.report.processStart;
    const double zShown = result.report.markTime(QStringLiteral("zTilesShown"));
    result.zJump = zShown - shown;
    result.zJumpOwn = zShown - tapped;
    result.ok = true;
    return result;
}

RunResult runPeer(const Paths &paths, const QString &root, int friends, const QString &display, const Options &options)
{
    RunResult result;
    const QString reportFile = root + QStringLiteral("/peer-report.jsonl");
    QFile::remove(reportFile);
    Run run(display, root + QStringLiteral("/peer.out"));
    if (!run.start(paths.peer, {root, reportFile}, QStringLiteral("Glimmerbox peer")))
    {
        result.error = QStringLiteral("the peer's window did not appear");
        return result;
    }
    if (!waitFor([&] { return bench::readReport(reportFile).markTime(QStringLiteral("friendsShown")) > 0.0; }, 120.0, 500) ||
        !measureList(run, result, friends, options, root + QStringLiteral("/peer"), QString()))
    {
        if (result.error.isEmpty())
        {
            result.error = QStringLiteral("the peer showed no list");
        }
        return result;
    }
    run.stop();
    result.report = bench::readReport(reportFile);
    if (!result.report.valid() || result.report.peakRSS < 0.0)
    {
        result.error = QStringLiteral("the peer's report is incomplete");
        return result;
    }
    const double shown = result.report.markTime(QStringLiteral("friendsShown"));
    result.launch = result.report.firstFrameTime() - result.report.processStart;
    result.listShown = 0.0;
    result.startup = shown - result.report.processStart;
    result.startupRaw = result.startup;
    result.ok = true;
    return result;
}

// ---------------------------------------------------------------------------------------------
// The warm cache

bool copyFolder(const QString &from, const QString &to)
{
    QDir source(from);
    if (!QDir().mkpath(to))
    {
        return false;
    }
    for (const QFileInfo &entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
    {
        const QString target = to + '/' + entry.fileName();
        if (entry.isDir() ? !copyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
        {
            return false;
        }
    }
    return true;
}

// A root folder of its own: the program and its resources, a "settings.ini" that points at a
// service address nothing listens on and asks for the report, and the cache the stand-in
// writes for a warm start (with more of it when asked: extra goes to the stand-in).
bool prepareRoot(const Paths &paths, const QString &root, int friends, const QString &names, QString &error,
                 const QStringList &extra = QStringList())
{
    QDir(root).removeRecursively();
    if (!QDir().mkpath(root) || !QFile::copy(paths.program, root + QStringLiteral("/glimmerbox")) ||
        !QFile::copy(paths.loginModule, root + QStringLiteral("/" GLIMMERBOX_LOGIN_MODULE_FILE)) ||
        !copyFolder(paths.resources, root + QStringLiteral("/Resources")))
    {
        error = QStringLiteral("cannot set up %1").arg(root);
        return false;
    }
    QProcess standin;
    standin.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList arguments{QStringLiteral("--seed"), QStringLiteral("1"), QStringLiteral("--friends"),
                                QString::number(friends), QStringLiteral("--names"), names, QStringLiteral("--write-settings"),
                                root + QStringLiteral("/settings.ini"), QStringLiteral("--write-cache"), root};
    standin.start(paths.standin, arguments + extra);
    if (!standin.waitForFinished(600000) || standin.exitCode() != 0)
    {
        error = QStringLiteral("the stand-in could not write the cache: ") + QString::fromUtf8(standin.readAll());
        return false;
    }
    QFile settings(root + QStringLiteral("/settings.ini"));
    if (!settings.open(QIODevice::Append) || settings.write("\n[bench]\nreport=bench-report.jsonl\n") < 0)
    {
        error = QStringLiteral("cannot write %1").arg(settings.fileName());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Figures

struct Figure
{
    const char *key;
    const char *label;
    const char *unit;
    double scale; // from the stored unit to the printed one
};

const Figure figures[] = {
    {"startup", "start to all friend tiles", "s", 1.0},
    {"zJump", "list's first frame to 'Z' tiles", "s", 1.0},
    {"frameMedian", "frame work, median", "ms", 1000.0},
    {"frameP99", "frame work, 99th percentile", "ms", 1000.0},
    {"frameMax", "frame work, maximum", "ms", 1000.0},
    {"cpuScrolling", "CPU per second of scrolling", "s", 1.0},
    {"cpuStill", "CPU per second standing still", "s", 1.0},
    {"peakRSS", "peak resident memory", "MiB", 1.0 / 1048576.0},
    {"textures", "textures at the end", "MiB", 1.0 / 1048576.0},
};

QJsonObject figuresOf(const RunResult &run)
{
    const bench::FrameFigures frames = bench::frameFigures(run.report, run.scrolling);
    return QJsonObject{
        {QStringLiteral("startup"), run.startup},
        {QStringLiteral("launch"), run.launch},
        {QStringLiteral("listAfterLoginOffline"), run.listShown},
        {QStringLiteral("startupWithLoginPage"), run.startupRaw},
        {QStringLiteral("zJump"), run.zJump},
        {QStringLiteral("zJumpFromTap"), run.zJumpOwn},
        {QStringLiteral("frameMedian"), frames.median},
        {QStringLiteral("frameP99"), frames.p99},
        {QStringLiteral("frameMax"), frames.max},
        {QStringLiteral("scrollFrames"), frames.count},
        {QStringLiteral("scrollSeconds"), bench::totalSeconds(run.scrolling)},
        {QStringLiteral("gestureGroups"), run.groups},
        {QStringLiteral("cpuScrolling"), bench::cpuPerSecond(run.report, run.scrolling)},
        {QStringLiteral("cpuStill"), bench::cpuPerSecond(run.report, {run.still})},
        {QStringLiteral("peakRSS"), run.report.peakRSS},
        {QStringLiteral("textures"), run.report.textures},
    };
}

QString number(double value, const Figure &figure)
{
    // Not measured (the peer has no index strip to tap).
    if (value < 0.0)
    {
        return QStringLiteral("-");
    }
    const double shown = value * figure.scale;
    return QString::number(shown, 'f', shown >= 100.0 ? 0 : (shown >= 10.0 ? 1 : (shown >= 1.0 ? 2 : 3)));
}

QString ratio(double a, double b)
{
    if (b <= 0.0)
    {
        return QStringLiteral("-");
    }
    return QString::number(a / b, 'f', 2);
}

QString pad(const QString &text, int width, bool right = true)
{
    return right ? text.rightJustified(width) : text.leftJustified(width);
}

// ---------------------------------------------------------------------------------------------
// The photo scenario: one friend, Ansel Großformat, whose album of 60 photos (a third of them
// 12 to 24 megapixels) is all in the warm cache and all tagged with them. Their profile is
// opened, its grid scrolled to the end and back, and six photos are zoomed into one after
// another, with a swipe to the neighbour and back on each.

const int photoCount = 60;
// The places in the grid zoomed into: the four large photos of the first three rows and two
// plain ones beside them.
const int zoomedPlaces[] = {0, 1, 3, 6, 7, 9};

// The centre of a place of the tagged grid with the page at its top: the program's profile page
// puts it there (columns of 25.25 units, rows of 25, 4.8 pixels a unit), the peer's grid too.
QPoint gridCell(int place)
{
    return QPoint(58 + static_cast<int>(std::lround((place % 4) * 121.2)), 314 + (place / 4) * 120);
}
// The middle of the full view, where a tap closes it.
const QPoint viewMiddle(240, 343);

// A quick horizontal stroke across the photo, let go while moving: to the next photo (the
// finger going left) or the one before.
bool swipe(const Window &window, bool toNext)
{
    const int from = toNext ? 400 : 80;
    const int step = toNext ? -40 : 40;
    QStringList arguments = moveTo(window.screen(QPoint(from, viewMiddle.y())));
    arguments << QStringLiteral("mousedown") << QStringLiteral("1");
    for (int i = 1; i <= 7; ++i)
    {
        arguments << QStringLiteral("sleep") << QStringLiteral("0.016")
                  << moveTo(window.screen(QPoint(from + step * i, viewMiddle.y())));
    }
    arguments << QStringLiteral("mouseup") << QStringLiteral("1");
    return xdotool(arguments);
}

struct PhotoRunResult
{
    bool ok = false;
    QString error;
    Report report;
    Span scenario;              // opening the profile to the last gesture's rest
    std::vector<Span> zooming;  // each zoom, swipe and return, to its rest
    std::vector<double> taps;   // when each zooming tap began
    std::vector<double> tapToFull;
};

// The gestures of the scenario, the same for both, once the grid is shown at its top.
bool photoGestures(Run &run, const QString &reportFile, PhotoRunResult &result, const QString &pictures)
{
    const Window &window = *run.window;
    std::vector<Span> scrolling;
    int groups = 0;
    if (!scrollThrough(window, photoCount, scrolling, groups, pictures))
    {
        result.error = QStringLiteral("the grid did not come to its end");
        return false;
    }
    pause(500);
    window.waitStill();
    for (int place : zoomedPlaces)
    {
        // Zoom in, and wait for the full-size picture to be drawn.
        double start = benchclock::monotonic();
        if (!click(window, gridCell(place)))
        {
            result.error = QStringLiteral("xdotool failed");
            return false;
        }
        const double tapped = benchclock::monotonic();
        double shown = -1.0;
        waitFor([&] { return (shown = bench::readReport(reportFile).markTimeAfter(QStringLiteral("fullPhotoShown"), start)) > 0.0; },
                30.0, 100);
        if (shown < 0.0)
        {
            result.error = QStringLiteral("photo %1 was not shown full size").arg(place);
            return false;
        }
        result.taps.push_back(start);
        result.tapToFull.push_back(std::max(0.0, shown - tapped));
        result.zooming.push_back({start, window.waitStill().first});

        // To the neighbour and back, within the row.
        const bool toNext = place % 4 < 3;
        for (bool direction : {toNext, !toNext})
        {
            start = benchclock::monotonic();
            if (!swipe(window, direction))
            {
                result.error = QStringLiteral("xdotool failed");
                return false;
            }
            pause(300);
            result.zooming.push_back({start, window.waitStill().first});
        }
        // Back to the grid.
        start = benchclock::monotonic();
        if (!click(window, viewMiddle))
        {
            result.error = QStringLiteral("xdotool failed");
            return false;
        }
        pause(300);
        result.zooming.push_back({start, window.waitStill().first});
    }
    window.shot().save(pictures + QStringLiteral("-photos-end.png"));
    return true;
}

PhotoRunResult runProgramPhotos(const QString &root, const QString &display)
{
    PhotoRunResult result;
    const QString reportFile = root + QStringLiteral("/bench-report.jsonl");
    QFile::remove(reportFile);
    Run run(display, root + QStringLiteral("/program.out"));
    if (!startOffline(run, root, &result.error))
    {
        return result;
    }
    if (!waitFor([&] { return bench::readReport(reportFile).markTime(QStringLiteral("friendsShown")) > 0.0; }, 120.0, 500))
    {
        result.error = QStringLiteral("the friends list did not fill");
        return result;
    }
    pause(1000);
    run.window->waitStill();
    // Ansel Großformat, the one friend: first under the seven banners down to "G" (the friends
    // list shows 100 units across 432 pixels below its 36-pixel header).
    const double row = -25 - 7 * 25 * 0.333 - 12.5;
    result.scenario.start = benchclock::monotonic();
    if (!click(*run.window, QPoint(static_cast<int>(216 - 37.5 * 4.32), static_cast<int>(36 - row * 4.32))) ||
        !waitFor([&] { return bench::readReport(reportFile).markTime(QStringLiteral("profileOpened")) > 0.0; }, 30.0, 200))
    {
        result.error = QStringLiteral("the profile did not open");
        return result;
    }
    // The tagged photos arrive a page of twelve at a time, from the cache.
    pause(6000);
    run.window->waitStill();
    const double opened = benchclock::monotonic();
    if (!photoGestures(run, reportFile, result, root + QStringLiteral("/program")))
    {
        return result;
    }
    result.scenario.end = benchclock::monotonic();
    run.stop();
    result.report = bench::readReport(reportFile);
    if (!result.report.valid() || result.report.peakRSS < 0.0)
    {
        result.error = QStringLiteral("the program's report is incomplete");
        return result;
    }
    // A scrolling stroke taken for a tap zooms into a photo, and the rest of the run is not the
    // scenario's.
    const double firstZoom = result.zooming.empty() ? result.scenario.end : result.zooming.front().start;
    const double selected = result.report.markTimeAfter(QStringLiteral("photoSelected"), opened);
    if (selected > 0.0 && selected < firstZoom)
    {
        result.error = QStringLiteral("a stroke was taken for a tap and zoomed into a photo");
        return result;
    }
    result.ok = true;
    return result;
}

PhotoRunResult runPeerPhotos(const Paths &paths, const QString &root, const QString &display)
{
    PhotoRunResult result;
    const QString reportFile = root + QStringLiteral("/peer-report.jsonl");
    QFile::remove(reportFile);
    Run run(display, root + QStringLiteral("/peer.out"));
    result.scenario.start = benchclock::monotonic();
    if (!run.start(paths.peer, {QStringLiteral("--photos"), root, reportFile}, QStringLiteral("Glimmerbox peer")))
    {
        result.error = QStringLiteral("the peer's window did not appear");
        return result;
    }
    pause(1000);
    run.window->waitStill();
    if (!photoGestures(run, reportFile, result, root + QStringLiteral("/peer")))
    {
        return result;
    }
    result.scenario.end = benchclock::monotonic();
    run.stop();
    result.report = bench::readReport(reportFile);
    if (!result.report.valid() || result.report.peakRSS < 0.0)
    {
        result.error = QStringLiteral("the peer's report is incomplete");
        return result;
    }
    result.ok = true;
    return result;
}

const Figure photoFigures[] = {
    {"longestFrame", "longest frame, whole scenario", "ms", 1000.0},
    {"zoomP99", "frame work p99, zooming and swiping", "ms", 1000.0},
    {"zoomMax", "longest frame, zooming and swiping", "ms", 1000.0},
    {"zoomCpuP99", "frame CPU p99, zooming and swiping", "ms", 1000.0},
    {"longestFrameCpu", "longest frame CPU, whole scenario", "ms", 1000.0},
    {"tapToFullMedian", "tap to full-size picture, median", "s", 1.0},
    {"tapToFullMax", "tap to full-size picture, longest", "s", 1.0},
    {"selectedToFullMedian", "photo selected to full size, median", "s", 1.0},
    {"peakTextures", "peak textures", "MiB", 1.0 / 1048576.0},
    {"peakRSS", "peak resident memory", "MiB", 1.0 / 1048576.0},
    {"cpu", "CPU per second of the scenario", "s", 1.0},
};

QJsonObject photoFiguresOf(const PhotoRunResult &run)
{
    const bench::FrameFigures whole = bench::frameFigures(run.report, {run.scenario});
    const bench::FrameFigures zooming = bench::frameFigures(run.report, run.zooming);
    const bench::FrameFigures zoomingCpu = bench::frameCPUFigures(run.report, run.zooming);
    const bench::FrameFigures wholeCpu = bench::frameCPUFigures(run.report, {run.scenario});
    std::vector<double> taps = run.tapToFull;
    std::sort(taps.begin(), taps.end());
    QJsonArray tapList;
    for (double tap : run.tapToFull)
    {
        tapList.append(tap);
    }
    // The program's own part of it: from the selection (after the tile's press animation has
    // run out) to the first frame with the full-size picture. The peer selects on the tap.
    std::vector<double> selected;
    for (double tap : run.taps)
    {
        const double chosen = run.report.markTimeAfter(QStringLiteral("photoSelected"), tap);
        const double shown = run.report.markTimeAfter(QStringLiteral("fullPhotoShown"), tap);
        if (chosen > 0.0 && shown >= chosen)
        {
            selected.push_back(shown - chosen);
        }
    }
    std::sort(selected.begin(), selected.end());
    return QJsonObject{
        {QStringLiteral("longestFrame"), whole.max},
        {QStringLiteral("scenarioFrames"), whole.count},
        {QStringLiteral("zoomP99"), zooming.p99},
        {QStringLiteral("zoomMax"), zooming.max},
        {QStringLiteral("zoomMedian"), zooming.median},
        {QStringLiteral("zoomFrames"), zooming.count},
        {QStringLiteral("zoomCpuP99"), zoomingCpu.p99},
        {QStringLiteral("longestFrameCpu"), wholeCpu.max},
        {QStringLiteral("tapToFullMedian"), bench::nearestRank(taps, 0.5)},
        {QStringLiteral("tapToFullMax"), taps.empty() ? 0.0 : taps.back()},
        {QStringLiteral("tapToFull"), tapList},
        {QStringLiteral("selectedToFullMedian"), selected.empty() ? QJsonValue() : QJsonValue(bench::nearestRank(selected, 0.5))},
        {QStringLiteral("peakTextures"), bench::peakTextures(run.report, {run.scenario})},
        {QStringLiteral("peakRSS"), run.report.peakRSS},
        {QStringLiteral("cpu"), bench::cpuPerSecond(run.report, {run.scenario})},
        {QStringLiteral("scenarioSeconds"), run.scenario.end - run.scenario.start},
    };
}

void printPhotoTable(const std::map<QString, QJsonObject> &photos)
{
    const bool both = photos.count(QStringLiteral("program")) != 0 && photos.count(QStringLiteral("peer")) != 0;
    printf("\nphotos: 60, 20 of them 12 to 24 MP%s\n", both ? "         program       peer   program/peer" : "");
    if (!both)
    {
        printf("%-44s %10s\n", "", photos.begin()->first.toUtf8().constData());
    }
    for (const Figure &figure : photoFigures)
    {
        QString line = pad(QStringLiteral("%1 (%2)").arg(QString::fromLatin1(figure.label), QString::fromLatin1(figure.unit)), 44, false);
        double values[2] = {0.0, 0.0};
        int column = 0;
        for (const char *who : {"program", "peer"})
        {
            const auto found = photos.find(QString::fromLatin1(who));
            if (found == photos.end())
            {
                continue;
            }
            const QJsonValue stored = found->second.value(QString::fromLatin1(figure.key));
            values[column] = stored.toDouble();
            line += ' ' + pad(stored.isNull() ? QStringLiteral("-") : number(values[column], figure), 10);
            column++;
        }
        if (both)
        {
            line += ' ' + pad(ratio(values[0], values[1]), 14);
        }
        printf("%s\n", line.toUtf8().constData());
    }
    const QJsonObject &program = photos.count(QStringLiteral("program")) != 0 ? photos.at(QStringLiteral("program")) : QJsonObject();
    if (program.isEmpty())
    {
        return;
    }
    const auto value = [](const QJsonObject &object, const char *key) { return object.value(QString::fromLatin1(key)).toDouble(); };
    const auto goal = [](const char *text, bool met) { printf("  %-56s %s\n", text, met ? "met" : "NOT MET"); };
    printf("goals\n");
    goal("no frame longer than 40 ms in the scenario", value(program, "longestFrame") <= 0.040);
    goal("textures never above the 32 MiB budget", value(program, "peakTextures") <= 33554432.0);
    if (both)
    {
        const QJsonObject &peer = photos.at(QStringLiteral("peer"));
        goal("p99 frame work zooming and swiping at most the peer's", value(program, "zoomP99") <= value(peer, "zoomP99"));
        goal("tap to full-size picture at most 1.2 x the peer's (median)",
             value(program, "tapToFullMedian") <= 1.2 * value(peer, "tapToFullMedian"));
        goal("peak resident memory at most 1.3 x the peer's", value(program, "peakRSS") <= 1.3 * value(peer, "peakRSS"));
    }
}

bool findPaths(Paths &paths, const Options &options)
{
    // The driver is built into build/bench; the program sits in build.
    paths.build = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
    paths.program = paths.build + QStringLiteral("/glimmerbox");
    paths.loginModule = paths.build + QStringLiteral("/" GLIMMERBOX_LOGIN_MODULE_FILE);
    paths.resources = paths.build + QStringLiteral("/Resources");
    paths.standin = paths.build + QStringLiteral("/glimmerbox-standin");
    paths.peer = QCoreApplication::applicationDirPath() + QStringLiteral("/glimmerbox-peer");
    paths.out = options.out.isEmpty() ? QCoreApplication::applicationDirPath() : options.out;
    for (const QString &file : {paths.program, paths.loginModule, paths.standin, paths.peer})
    {
        if (!QFileInfo(file).isExecutable())
        {
            say(QStringLiteral("missing %1: build it first (./bench does)").arg(file));
            return false;
        }
    }
    for (const char *tool : {"Xvfb", "xdotool"})
    {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
        {
            say(QStringLiteral("needs %1").arg(QString::fromLatin1(tool)));
            return false;
        }
    }
    return QDir().mkpath(paths.out);
}

bool parseOptions(const QStringList &arguments, Options &options)
{
    for (int i = 1; i < arguments.size(); ++i)
    {
        const QString &argument = arguments[i];
        const QString value = i + 1 < arguments.size() ? arguments[i + 1] : QString();
        if (argument == QLatin1String("--sizes") && !value.isEmpty())
        {
            options.sizes.clear();
            for (const QString &size : value.split(','))
            {
                bool ok = false;
                const int count = size.toInt(&ok);
                if (!ok || count < 1 || count > 5000)
                {
                    return false;
                }
                options.sizes.push_back(count);
            }
            ++i;
        }
        else if (argument == QLatin1String("--only") && (value == QLatin1String("program") || value == QLatin1String("peer")))
        {
            options.program = value == QLatin1String("program");
            options.peer = !options.program;
            ++i;
        }
        else if (argument == QLatin1String("--still") && value.toDouble() > 0.0)
        {
            options.stillSeconds = value.toDouble();
            ++i;
        }
        else if (argument == QLatin1String("--out") && !value.isEmpty())
        {
            options.out = QDir(value).absolutePath();
            ++i;
        }
        else if (argument == QLatin1String("--names") &&
                 (value == QLatin1String("sample") || value == QLatin1String("ascii") || value == QLatin1String("mixed")))
        {
            options.names = value;
            ++i;
        }
        else if (argument == QLatin1String("--perf"))
        {
            options.perf = true;
        }
        else if (argument == QLatin1String("--scenario") && (value == QLatin1String("friends") || value == QLatin1String("photos")))
        {
            options.friends = value == QLatin1String("friends");
            options.photos = !options.friends;
            ++i;
        }
        else
        {
            return false;
        }
    }
    return !options.sizes.empty();
}

void printTable(const std::vector<int> &sizes, const std::map<QString, std::map<int, QJsonObject>> &results)
{
    const bool both = results.count(QStringLiteral("program")) != 0 && results.count(QStringLiteral("peer")) != 0;
    for (int size : sizes)
    {
        printf("\n%d friends%s\n", size, both ? "                        program       peer   program/peer" : "");
        if (!both)
        {
            printf("%-36s %10s\n", "", results.begin()->first.toUtf8().constData());
        }
        for (const Figure &figure : figures)
        {
            QString line = pad(QStringLiteral("%1 (%2)").arg(QString::fromLatin1(figure.label), QString::fromLatin1(figure.unit)), 36, false);
            double values[2] = {0.0, 0.0};
            int column = 0;
            for (const char *who : {"program", "peer"})
            {
                const auto found = results.find(QString::fromLatin1(who));
                if (found == results.end() || found->second.count(size) == 0)
                {
                    continue;
                }
                values[column] = found->second.at(size).value(QString::fromLatin1(figure.key)).toDouble();
                line += ' ' + pad(number(values[column], figure), 10);
                column++;
            }
            if (both)
            {
                line += ' ' + pad(ratio(values[0], values[1]), 14);
            }
            printf("%s\n", line.toUtf8().constData());
        }
    }
    if (sizes.size() < 2)
    {
        return;
    }
    const int low = sizes.front();
    const int high = sizes.back();
    printf("\ngrowth from %d to %d friends (ratio)%s\n", low, high, both ? "     program       peer" : "");
    for (const Figure &figure : figures)
    {
        QString line = pad(QString::fromLatin1(figure.label), 36, false);
        for (const char *who : {"program", "peer"})
        {
            const auto found = results.find(QString::fromLatin1(who));
            if (found == results.end() || found->second.count(low) == 0 || found->second.count(high) == 0)
            {
                continue;
            }
            line += ' ' + pad(ratio(found->second.at(high).value(QString::fromLatin1(figure.key)).toDouble(),
                                    found->second.at(low).value(QString::fromLatin1(figure.key)).toDouble()),
                              10);
        }
        printf("%s\n", line.toUtf8().constData());
    }
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    Options options;
    if (!parseOptions(application.arguments(), options))
    {
        fprintf(stderr, "usage: glimmerbox-bench [--scenario friends|photos] [--sizes 100,1000,5000] [--only program|peer] "
                        "[--still SECONDS] [--out FOLDER] [--names sample|ascii|mixed] [--perf]\n");
        return 2;
    }
    Paths paths;
    if (!findPaths(paths, options))
    {
        return 1;
    }
    const double began = benchclock::monotonic();
    Screen screen;
    if (!screen.start())
    {
        say(QStringLiteral("Xvfb did not start"));
        return 1;
    }
    say(QStringLiteral("private screen %1 (1920 x 1080, Mesa software GL); roots and reports in %2")
            .arg(screen.name, paths.out));

    std::map<QString, std::map<int, QJsonObject>> results;
    bool failed = false;
    for (int size : options.friends ? options.sizes : std::vector<int>())
    {
        const QString root = paths.out + QStringLiteral("/root-%1").arg(size);
        QString error;
        say(QStringLiteral("%1 friends: writing the warm cache").arg(size));
        if (!prepareRoot(paths, root, size, options.names, error))
        {
            say(error);
            return 1;
        }
        for (const char *who : {"program", "peer"})
        {
            const bool isProgram = strcmp(who, "program") == 0;
            if (isProgram ? !options.program : !options.peer)
            {
                continue;
            }
            say(QStringLiteral("%1 friends: the %2").arg(size).arg(QString::fromLatin1(who)));
            const QString profileData = isProgram && options.perf && size == options.sizes.back()
                                            ? paths.out + QStringLiteral("/perf-%1.data").arg(size)
                                            : QString();
            RunResult run = isProgram ? runProgram(root, size, screen.name, options, profileData)
                                      : runPeer(paths, root, size, screen.name, options);
            // Once more on a failure: the shared machine can stall a run past its gestures.
            if (!run.ok)
            {
                say(QStringLiteral("%1 friends, %2: %3; once more").arg(size).arg(QString::fromLatin1(who), run.error));
                run = isProgram ? runProgram(root, size, screen.name, options, profileData)
                                : runPeer(paths, root, size, screen.name, options);
            }
            if (!run.ok)
            {
                say(QStringLiteral("%1 friends, %2: %3; its output ends:\n%4")
                        .arg(size)
                        .arg(QString::fromLatin1(who), run.error,
                             readLog(root + (isProgram ? QStringLiteral("/program.out") : QStringLiteral("/peer.out")))));
                failed = true;
                continue;
            }
            results[QString::fromLatin1(who)][size] = figuresOf(run);
            if (!profileData.isEmpty())
            {
                say(QStringLiteral("profile of the scroll: %1.txt").arg(profileData));
            }
        }
    }

    std::map<QString, QJsonObject> photoResults;
    if (options.photos)
    {
        const QString root = paths.out + QStringLiteral("/root-photos");
        QString error;
        say(QStringLiteral("photos: writing the warm cache (one friend, %1 photos)").arg(photoCount));
        if (!prepareRoot(paths, root, 0, options.names, error, {QStringLiteral("--large-photos"), QString::number(photoCount)}))
        {
            say(error);
            return 1;
        }
        for (const char *who : {"program", "peer"})
        {
            const bool isProgram = strcmp(who, "program") == 0;
            if (isProgram ? !options.program : !options.peer)
            {
                continue;
            }
            say(QStringLiteral("photos: the %1").arg(QString::fromLatin1(who)));
            PhotoRunResult run = isProgram ? runProgramPhotos(root, screen.name) : runPeerPhotos(paths, root, screen.name);
            if (!run.ok)
            {
                say(QStringLiteral("photos, %1: %2; once more").arg(QString::fromLatin1(who), run.error));
                run = isProgram ? runProgramPhotos(root, screen.name) : runPeerPhotos(paths, root, screen.name);
            }
            if (!run.ok)
            {
                say(QStringLiteral("photos, %1: %2; its output ends:\n%3")
                        .arg(QString::fromLatin1(who), run.error,
                             readLog(root + (isProgram ? QStringLiteral("/program.out") : QStringLiteral("/peer.out")))));
                failed = true;
                continue;
            }
            photoResults[QString::fromLatin1(who)] = photoFiguresOf(run);
        }
    }

    QJsonObject json;
    if (!photoResults.empty())
    {
        QJsonObject photos;
        for (const auto &[who, figures] : photoResults)
        {
            photos.insert(who, figures);
        }
        json.insert(QStringLiteral("photos"), photos);
    }
    QJsonArray sizeList;
    for (int size : options.sizes)
    {
        sizeList.append(size);
    }
    json.insert(QStringLiteral("sizes"), sizeList);
    json.insert(QStringLiteral("names"), options.names);
    for (const auto &[who, bySize] : results)
    {
        QJsonObject perSize;
        for (const auto &[size, figuresOfSize] : bySize)
        {
            perSize.insert(QString::number(size), figuresOfSize);
        }
        json.insert(who, perSize);
    }
    if (results.count(QStringLiteral("program")) != 0 && results.count(QStringLiteral("peer")) != 0)
    {
        QJsonObject ratios;
        for (int size : options.sizes)
        {
            if (results[QStringLiteral("program")].count(size) == 0 || results[QStringLiteral("peer")].count(size) == 0)
            {
                continue;
            }
            QJsonObject bySize;
            for (const Figure &figure : figures)
            {
                const double peer = results[QStringLiteral("peer")][size].value(QString::fromLatin1(figure.key)).toDouble();
                const double program = results[QStringLiteral("program")][size].value(QString::fromLatin1(figure.key)).toDouble();
                bySize.insert(QString::fromLatin1(figure.key), peer > 0.0 ? QJsonValue(program / peer) : QJsonValue());
            }
            ratios.insert(QString::number(size), bySize);
        }
        json.insert(QStringLiteral("programOverPeer"), ratios);
    }
    if (options.sizes.size() >= 2)
    {
        QJsonObject growth;
        const int low = options.sizes.front();
        const int high = options.sizes.back();
        for (const auto &[who, bySize] : results)
        {
            if (bySize.count(low) == 0 || bySize.count(high) == 0)
            {
                continue;
            }
            QJsonObject byFigure;
            for (const Figure &figure : figures)
            {
                const double from = bySize.at(low).value(QString::fromLatin1(figure.key)).toDouble();
                const double to = bySize.at(high).value(QString::fromLatin1(figure.key)).toDouble();
                byFigure.insert(QString::fromLatin1(figure.key), from > 0.0 ? QJsonValue(to / from) : QJsonValue());
            }
            growth.insert(who, byFigure);
        }
        json.insert(QStringLiteral("growth"), QJsonObject{{QStringLiteral("from"), low}, {QStringLiteral("to"), high},
                                                          {QStringLiteral("ratios"), growth}});
    }
    json.insert(QStringLiteral("seconds"), benchclock::monotonic() - began);
    const QString resultsFile = paths.out + QStringLiteral("/results.json");
    QFile file(resultsFile);
    if (file.open(QIODevice::WriteOnly))
    {
        file.write(QJsonDocument(json).toJson());
    }

    if (!results.empty())
    {
        printTable(options.sizes, results);
    }
    if (!photoResults.empty())
    {
        printPhotoTable(photoResults);
    }
    printf("\n");
    say(QStringLiteral("figures as JSON in %1 (%2 s in all)").arg(resultsFile).arg(benchclock::monotonic() - began, 0, 'f', 0));
    return failed ? 1 : 0;
}
