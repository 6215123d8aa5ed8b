// The real program started and closed: its window is centred, its frame rate capped at fifty, and it ends cleanly.
#include "TestSupport.h"
#include "X11Window.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

// Starts the program as a child process, finds its window by title and checks where it stands,
// then reads standard output until three frame-rate lines have come. Only then is the window asked
// to close; exit status and cache folders are checked once the process has ended.
TEST(Program, OpensCentredRunsAtMostFiftyFramesASecondAndClosesCleanly)
{
    ASSERT_TRUE(x11::available()) << "needs an X display";
    ProgramRoot program;
    QProcess process;
    process.setWorkingDirectory(QDir::tempPath());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program.binary(), {});
    ASSERT_TRUE(process.waitForStarted(10000));

    const unsigned long window = x11::findWindow("Glimmerbox", 60000);
    ASSERT_NE(0ul, window) << "no window titled Glimmerbox";
    // Centred for a display of 1920 by 1080: (1920 - 480) / 2 = 720 and (1080 - 720) / 2 = 180, so
    // another screen size fails here.
    EXPECT_EQ(QRect(720, 180, 480, 720), x11::geometry(window));

    QByteArray output;
    const QRegularExpression fpsLine("Average FPS: ([0-9.]+) \\n");
    int reports = 0;
    for (int waited = 0; waited < 60000 && reports < 3; waited += 100)
    {
        process.waitForReadyRead(100);
        output += process.readAllStandardOutput();
        // Counted over all output so far, so a line split between two reads counts once. The
        // pattern below also needs the line's end, so a half-read last number is not judged.
        reports = static_cast<int>(output.count("Average FPS: "));
    }
    ASSERT_GE(reports, 3) << output.constData();
    auto matches = fpsLine.globalMatch(QString::fromUtf8(output));
    while (matches.hasNext())
    {
        const double fps = matches.next().captured(1).toDouble();
        EXPECT_LE(fps, 50.0001);
        EXPECT_GT(fps, 5.0);
    }

    ASSERT_TRUE(x11::requestClose(window));
    ASSERT_TRUE(process.waitForFinished(60000)) << "the program did not exit after its window closed";
    output += process.readAllStandardOutput();
    EXPECT_EQ(QProcess::NormalExit, process.exitStatus());
    EXPECT_EQ(0, process.exitCode()) << output.constData() << process.readAllStandardError().constData();

    for (const char *folder : {"cache", "cache/api", "cache/photos"})
    {
        EXPECT_TRUE(QFileInfo(program.root() + "/" + folder).isDir()) << folder;
    }
}
