// The program as a package installs it: put into a prefix below a staging folder (DESTDIR),
// started with a home and XDG folders of its own, and logged in to the stand-in.
#include "ProgramDriver.h"

#include <QDateTime>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

using namespace blackbox;

namespace
{
// Every file and folder below the folder, with its size and modification time.
QMap<QString, QString> snapshot(const QString &folder)
{
    QMap<QString, QString> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QFileInfo info(it.next());
        entries.insert(QDir(folder).relativeFilePath(info.filePath()),
                       QString::number(info.size()) + " " +
                           QString::number(info.lastModified().toMSecsSinceEpoch()));
    }
    return entries;
}
} // namespace

TEST(InstalledProgram, KeepsItsCacheAndSettingsInTheUsersFoldersAndWritesNothingUnderItsPrefix)
{
    ASSERT_TRUE(x11::available()) << "needs an X display";
    ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty()) << "needs xdotool";
    ScratchFolder scratch;

    // Installed as a package would install it, below a staging folder.
    const QString stage = scratch.path() + "/stage";
    QProcess install;
    QProcessEnvironment installEnvironment = QProcessEnvironment::systemEnvironment();
    installEnvironment.insert("DESTDIR", stage);
    install.setProcessEnvironment(installEnvironment);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(GLIMMERBOX_CMAKE, {"--install", GLIMMERBOX_BUILD_DIR, "--prefix", "/usr"});
    ASSERT_TRUE(install.waitForFinished(120000) && install.exitStatus() == QProcess::NormalExit &&
                install.exitCode() == 0)
        << install.readAll().constData();
    const QString prefix = stage + "/usr";
    const QString binary = prefix + "/bin/glimmerbox";
    ASSERT_TRUE(QFileInfo(binary).isExecutable());
    ASSERT_TRUE(QFileInfo(prefix + "/share/glimmerbox/Shaders/basic.fx").isFile());
    // The prefix can be written to, as the user's own ~/.local would be: only the program's
    // own rule keeps it from writing there.
    ASSERT_TRUE(QFileInfo(prefix + "/bin").isWritable());
    const QMap<QString, QString> installed = snapshot(stage);

    // The user's folders, all in the scratch folder.
    const QString home = scratch.path() + "/home";
    const QString cache = scratch.path() + "/xdg-cache";
    const QString config = scratch.path() + "/xdg-config";
    const QString runtime = scratch.path() + "/xdg-runtime";
    for (const QString &folder : {home, runtime, config + "/glimmerbox"})
    {
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString settings = config + "/glimmerbox/settings.ini";
    auto standin =
        std::make_unique<StandinProcess>(QStringList{"--friends", "6", "--write-settings", settings});
    ASSERT_TRUE(standin->ok()) << standin->error().toStdString();
    // A setting the program does not know: its report names the file that was read.
    QFile extra(settings);
    ASSERT_TRUE(extra.open(QIODevice::Append));
    extra.write("\n[network]\nsurplus=1\n");
    extra.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_CACHE_HOME", cache);
    environment.insert("XDG_CONFIG_HOME", config);
    environment.insert("XDG_DATA_HOME", scratch.path() + "/xdg-data");
    environment.insert("XDG_STATE_HOME", scratch.path() + "/xdg-state");
    environment.insert("XDG_RUNTIME_DIR", runtime);
    Program program(binary, cache + "/glimmerbox");
    program.process.setProcessEnvironment(environment);

    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitUntil([&] { return loginScreen(program.shot(), true); }, 60000))
        << program.output.constData();
    // The web engine comes with the login page, from below the prefix, once the page opens.
    const QString loginModule =
        prefix + "/" GLIMMERBOX_LOGIN_MODULE_DIR "/" + QFileInfo(GLIMMERBOX_LOGIN_MODULE_FILE).fileName();
    const QByteArray atLoginScreen = mappedFiles(program.process.processId());
    ASSERT_TRUE(atLoginScreen.contains("libQt6Core")) << atLoginScreen.constData();
    EXPECT_FALSE(atLoginScreen.contains("libQt6WebEngineCore")) << atLoginScreen.constData();
    EXPECT_FALSE(atLoginScreen.contains(loginModule.toUtf8())) << atLoginScreen.constData();
    ASSERT_TRUE(program.logIn(standin->value("email"), standin->value("password")))
        << program.output.constData();
    const QByteArray loggedIn = mappedFiles(program.process.processId());
    EXPECT_TRUE(loggedIn.contains(loginModule.toUtf8())) << loggedIn.constData();
    EXPECT_TRUE(loggedIn.contains("libQt6WebEngineCore")) << loggedIn.constData();
    ASSERT_TRUE(program.waitUntil(
        [&] { return !program.exists("cache/api/me.friends.txt").isEmpty() && program.pictures() > 0; },
        120000))
        << program.output.constData();
    EXPECT_FALSE(program.exists("cache/api/me.txt").isEmpty());
    EXPECT_FALSE(program.exists("cache/fb.login").isEmpty()) << "the login is remembered in the user's cache";
    program.stop();
    EXPECT_EQ(QProcess::NormalExit, program.process.exitStatus());
    EXPECT_EQ(0, program.process.exitCode()) << program.errors.constData();

    const QByteArray folders =
        QStringLiteral("CCFileManager: resources in %1/share/glimmerbox/, cache in %2/glimmerbox/, "
                       "settings in %3/glimmerbox/")
            .arg(prefix, cache, config)
            .toUtf8();
    EXPECT_TRUE(program.transcript.contains(folders)) << program.transcript.constData();
    EXPECT_TRUE(program.transcript.contains(("Settings: unknown setting surplus in " + settings).toUtf8()))
        << program.transcript.constData();
    EXPECT_EQ(installed, snapshot(stage)) << "nothing written, changed or removed under the prefix";
    HttpClient http;
    expectNoSecrets(cache, program.transcript, tokensSeen(http, *standin), standin->value("password"));
}
