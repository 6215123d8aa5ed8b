// The real program with a malformed settings file: the setting is reported and the program runs on.
#include "TestSupport.h"
#include "X11Window.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

// Puts a settings file with one good and two bad values in the program's scratch folder, starts
// the program and gathers standard output until the first frame-rate line. That line shows frames
// are running and ends the wait; the settings reports are then looked up in the same output, and a
// requested close must end in exit code 0.
TEST(ProgramSettings, AMalformedSettingIsReportedAndTheProgramRunsOn)
{
    ASSERT_TRUE(x11::available()) << "needs an X display";
    ProgramRoot program;
    // clientID has 5 digits where the expected report asks for 15, and the dialog address has a
    // script scheme. graphURL is the well-formed one, and its loopback host keeps requests on this
    // machine.
    ASSERT_TRUE(program.scratch.write("settings.ini", "[service]\n"
                                                      "graphURL=http://127.0.0.1:9/\n"
                                                      "clientID=12345\n"
                                                      "oauthDialogURL=javascript:alert(1)\n"));
    QProcess process;
    process.setWorkingDirectory(QDir::tempPath());
    process.start(program.binary(), {});
    ASSERT_TRUE(process.waitForStarted(10000));
    const unsigned long window = x11::findWindow("Glimmerbox", 20000);
    ASSERT_NE(0ul, window);

    QByteArray output;
    for (int waited = 0; waited < 20000 && !output.contains("Average FPS"); waited += 100)
    {
        process.waitForReadyRead(100);
        output += process.readAllStandardOutput();
    }
    EXPECT_TRUE(output.contains("Settings: clientID in ")) << output.constData();
    EXPECT_TRUE(output.contains("\"12345\" is not 15 decimal digits")) << output.constData();
    EXPECT_TRUE(output.contains("Settings: oauthDialogURL in ")) << output.constData();
    EXPECT_FALSE(output.contains("Settings: graphURL")) << "a good value is taken silently";
    EXPECT_TRUE(output.contains("Average FPS")) << "frames keep coming";

    ASSERT_TRUE(x11::requestClose(window));
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(0, process.exitCode());
}
