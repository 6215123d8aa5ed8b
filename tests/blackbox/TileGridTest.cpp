// A small program of engine and host alone: a tap reaches the tile under the pointer and no other.
#include "TestSupport.h"
#include "X11Window.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace
{
// Runs xdotool with the arguments; true when it worked.
bool xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start("xdotool", arguments);
    // False as well when the tool could not be started or ran past ten seconds. The exit code
    // means something only after a normal exit, so the status is tested first.
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The tile grid program in a root folder of its own, its output collected as it runs.
class TileGrid
{
public:
    TileGrid()
    {
        binary = scratch.path() + "/tilegrid";
        QFile::copy(GLIMMERBOX_TILEGRID, binary);
        QFile::setPermissions(binary, QFile::permissions(GLIMMERBOX_TILEGRID));
        // The copied binary gets the build's resources beside it through a link, while its working
        // directory is elsewhere, so a path taken from the working directory would not find them.
        QFile::link(QString(GLIMMERBOX_BUILD_DIR) + "/Resources", scratch.path() + "/Resources");
        process.setWorkingDirectory(QDir::tempPath());
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(binary, {});
    }
    // A failed assertion leaves the test early with the program still running; it is killed and
    // waited for here, before the members are destroyed.
    ~TileGrid()
    {
        if (process.state() != QProcess::NotRunning)
        {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    // Reads output until it holds the text or the time runs out.
    bool waitForOutput(const QByteArray &text, int timeoutMs)
    {
        // Searches everything gathered since the start, so text that came earlier succeeds at
        // once, and text split over two reads is still found.
        for (int waited = 0; waited < timeoutMs && !output.contains(text); waited += 50)
        {
            process.waitForReadyRead(50);
            output += process.readAllStandardOutput();
        }
        return output.contains(text);
    }
    // Keeps collecting output while time passes, with ms as the upper bound: 200 gives four reads
    // of up to 50 ms each.
    void readFor(int ms)
    {
        for (int waited = 0; waited < ms; waited += 50)
        {
            process.waitForReadyRead(50);
            output += process.readAllStandardOutput();
        }
    }

    // Parses the lines gathered so far, so call it after the ready line has been seen. "Tile Echo
    // at 240 360" followed by a space and newline gives Echo the point (240, 360); a repeated
    // label keeps its last position.
    QMap<QString, QPoint> tileCentres() const
    {
        QMap<QString, QPoint> centres;
        const QRegularExpression line("Tile (\\w+) at (-?\\d+) (-?\\d+) \\n");
        auto matches = line.globalMatch(QString::fromUtf8(output));
        while (matches.hasNext())
        {
            const auto match = matches.next();
            centres[match.captured(1)] = QPoint(match.captured(2).toInt(), match.captured(3).toInt());
        }
        return centres;
    }

    // Declared before process and so destroyed after it: the folder outlives the program running
    // from it.
    ScratchFolder scratch;
    QString binary;
    QProcess process;
    QByteArray output;
};
} // namespace

TEST(TileGridProgram, TheTappedTileAndOnlyItReportsItsRelease)
{
    ASSERT_TRUE(x11::available()) << "needs an X display";
    ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty()) << "needs xdotool";
    TileGrid grid;
    ASSERT_TRUE(grid.process.waitForStarted(10000));
    const unsigned long window = x11::findWindow("Glimmerbox", 60000);
    ASSERT_NE(0ul, window);
    ASSERT_TRUE(grid.waitForOutput("Tile grid ready \n", 60000)) << grid.output.constData();
    const QMap<QString, QPoint> centres = grid.tileCentres();
    // The map holds one entry per label, so a duplicate label would also make this count fall
    // short.
    ASSERT_EQ(12, centres.size()) << grid.output.constData();
    const QRect frame = x11::geometry(window);

    for (const char *label : {"Echo", "Kilo"})
    {
        SCOPED_TRACE(label);
        // Tile centres are relative to the window and xdotool moves in screen coordinates: with
        // the window at (720, 180), a centre of (240, 360) is pointed at as (960, 540).
        const QPoint at = frame.topLeft() + centres[label];
        const int before = static_cast<int>(grid.output.count("Released "));
        ASSERT_TRUE(xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())}));
        ASSERT_TRUE(xdotool({"mousedown", "1"}));
        // Press and release are separate xdotool runs; the pause between them lets the program see
        // the button held before it goes up.
        grid.readFor(200);
        ASSERT_TRUE(xdotool({"mouseup", "1"}));
        const QByteArray released = QByteArray("Released ") + label + " \n";
        ASSERT_TRUE(grid.waitForOutput(released, 20000)) << grid.output.constData();
        // Give any other tile time to report, had it wrongly taken the touch too.
        grid.readFor(1500);
        // Counts releases of all tiles, so a second tile answering the same tap would give before
        // + 2.
        EXPECT_EQ(before + 1, static_cast<int>(grid.output.count("Released "))) << grid.output.constData();
        EXPECT_EQ(1, static_cast<int>(grid.output.count(released)));
        // Counted over the whole run, which works because each label is tapped once; tapping one
        // again would need a count taken beforehand.
        EXPECT_EQ(1, static_cast<int>(grid.output.count(QByteArray("Pressed ") + label + " \n")));
    }

    // A press dragged off across the grid is a scroll, not a tap: nothing is released.
    const QPoint from = frame.topLeft() + centres["Alpha"];
    const int before = static_cast<int>(grid.output.count("Released "));
    ASSERT_TRUE(xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())}));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    // Five moves of 20 pixels end 100 pixels below the press, with pauses so the pointer travels
    // in steps instead of one jump.
    for (int step = 1; step <= 5; ++step)
    {
        grid.readFor(60);
        ASSERT_TRUE(xdotool({"mousemove", QString::number(from.x()), QString::number(from.y() + 20 * step)}));
    }
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    grid.readFor(1500);
    EXPECT_EQ(before, static_cast<int>(grid.output.count("Released "))) << grid.output.constData();

    ASSERT_TRUE(x11::requestClose(window));
    ASSERT_TRUE(grid.process.waitForFinished(60000));
    EXPECT_EQ(QProcess::NormalExit, grid.process.exitStatus());
    EXPECT_EQ(0, grid.process.exitCode()) << grid.process.readAllStandardError().constData();
}
