// The program whose login page module is missing or broken: "Login" fails at once, as a login the
// service refuses does, and the login scene goes on with "Login Offline".
#include "ProgramDriver.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>

using namespace blackbox;

// Runs the program twice, once per way of spoiling its login module, each time in a fresh root
// with a cache filled beforehand. Each run goes from a failed "Login" to the cached list behind
// "Login Offline", then to a normal exit. A failed ASSERT returns from the whole test, so the
// second case runs only if the first gets through.
TEST(LoginPage, WithoutAUsableModuleTheLoginFailsAtOnceAndLoginOfflineStillWorks)
{
    ASSERT_TRUE(x11::available()) << "needs an X display";
    ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty()) << "needs xdotool";
    const struct
    {
        const char *name;
        std::function<bool(const QString &module)> spoil;
    } cases[] = {
        {"missing", [](const QString &module) { return QFile::remove(module); }},
        {"not a shared object",
         [](const QString &module)
         {
             QFile file(module);
             // Removing first makes the open create a new file, so nothing the old path may have
             // linked to is overwritten. The bytes are flushed when file goes out of scope, before
             // the program starts.
             return QFile::remove(module) && file.open(QIODevice::WriteOnly) && file.write("not a library\n") > 0;
         }},
    };
    for (const auto &each : cases)
    {
        SCOPED_TRACE(each.name);
        ProgramRoot root;
        ASSERT_TRUE(each.spoil(root.loginModule()));
        // A warm cache from the stand-in, whose service is gone by the time the program starts.
        QProcess standin;
        standin.setProcessChannelMode(QProcess::MergedChannels);
        standin.start(GLIMMERBOX_STANDIN, {"--seed", "1", "--friends", "3", "--write-settings",
                                           root.root() + "/settings.ini", "--write-cache", root.root()});
        ASSERT_TRUE(standin.waitForFinished(120000) && standin.exitCode() == 0) << standin.readAll().constData();

        Program program(root);
        ASSERT_TRUE(program.start());
        // False asks for a tile that is not a placeholder face, so this also waits for the cached
        // user's picture.
        ASSERT_TRUE(program.waitUntil([&] { return loginScreen(program.shot(), false); }, 60000))
            << program.output.constData();
        ASSERT_TRUE(program.click(loginButton));
        ASSERT_TRUE(program.waitUntil([&] { return offlineOffered(program.shot()); }, 60000))
            << program.output.constData();
        EXPECT_TRUE(program.output.contains("CCLoginPageLoader: the login page cannot open: "))
            << program.output.constData();
        EXPECT_EQ("Failed to Login..", x11::title(program.window).toStdString());
        EXPECT_FALSE(mappedFiles(program.process.processId()).contains("libQt6WebEngineCore"));

        ASSERT_TRUE(program.click(loginOfflineButton));
        // The tile's centre is at x = 216 - 37.5 * 4.32 = 54 and y = 36 + 12.5 * 4.32 = 90 in the
        // window.
        const QString ownPicture = root.root() + "/cache/photos/" + ownID(root.root()) + ".jpg";
        EXPECT_TRUE(program.waitUntil(
            [&] { return tileShows(program.shot(), listPoint(-37.5, -12.5), listUnit, ownPicture); }, 60000))
            << "the cached list, its own tile first\n"
            << program.output.constData();
        // Checked before stop(), as healthy() needs a running process.
        EXPECT_TRUE(program.healthy()) << program.output.constData();
        program.stop();
        // stop() kills a program that ignores the close request for 60 seconds, which would show
        // here as a crash exit.
        EXPECT_EQ(QProcess::NormalExit, program.process.exitStatus());
        EXPECT_EQ(0, program.process.exitCode()) << program.errors.constData();
    }
}
