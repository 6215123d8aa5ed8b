// The Debian package, built by CPack from this build folder as a release would be: what it holds,
// what it depends on, and what lintian and the desktop's validators say about it.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// ok is false unless run() saw the command finish in time and exit with 0, so a tool that isn't
// installed looks like one that failed.
struct Outcome
{
    bool ok = false;
    QByteArray output; // standard output and error together
};

Outcome run(const QString &program, const QStringList &arguments, const QString &folder = QString())
{
    QProcess process;
    // Merged so that a failed expectation can print the tool's complaints along with its normal
    // output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
    {
        process.setWorkingDirectory(folder);
    }
    process.start(program, arguments);
    Outcome result;
    // Waits up to 300000 ms, five minutes. waitForFinished() is also false when the program could
    // not be started, and the exit code means something only after a normal exit, hence the order
    // of the checks.
    result.ok = process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit &&
                process.exitCode() == 0;
    result.output = process.readAll();
    return result;
}

// The suite builds and unpacks the package once, and the tests only read the result through the
// static members. An empty deb is the one sign of failure: setup leaves it empty or clears it, and
// SetUp() turns that into a failure of each test.
class PackageTest : public ::testing::Test
{
protected:
    // One package for every test here: building it takes a while.
    static void SetUpTestSuite()
    {
        // The X's are replaced to give a unique name, so runs side by side don't share a folder.
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/glimmerbox-package-XXXXXX");
        const Outcome cpack = run(GLIMMERBOX_CPACK,
                                  {"-G", "DEB", "-B", folder->path(), "--config",
                                   QString(GLIMMERBOX_BUILD_DIR) + "/CPackConfig.cmake"},
                                  GLIMMERBOX_BUILD_DIR);
        built = cpack.output;
        // Exactly one match is required, since deb could otherwise name the wrong file. The
        // underscore ends the package name, so a companion named
        // glimmerbox-something_1.0_amd64.deb would not count.
        const QStringList debs = QDir(folder->path()).entryList({"glimmerbox_*.deb"}, QDir::Files);
        if (!cpack.ok || debs.size() != 1)
        {
            return;
        }
        deb = folder->path() + "/" + debs.first();
        contents = folder->path() + "/contents";
        // Unpacks the file tree without installing it, so the test needs no root rights and leaves
        // the system's packages alone.
        if (!run("dpkg-deb", {"-x", deb, contents}).ok)
        {
            deb.clear();
        }
    }
    // Dropping the owner deletes the package and the unpacked tree from disk.
    static void TearDownTestSuite() { folder.reset(); }

    // A fatal failure here makes GoogleTest skip the test's body, so the tests use deb and
    // contents without checking them again.
    void SetUp() override { ASSERT_FALSE(deb.isEmpty()) << "no package was built:\n" << built.constData(); }

    // Reads one field of the package's control data. Asked for a single field, dpkg-deb prints the
    // bare value, and trimming takes off its final newline.
    static QString field(const QString &name)
    {
        return QString::fromUtf8(run("dpkg-deb", {"-f", deb, name}).output).trimmed();
    }

    // Owns the directory that both deb and contents point into, so those paths are good only until
    // it is reset.
    static std::unique_ptr<QTemporaryDir> folder;
    // Output of cpack, kept so that SetUp() can show why there is no package.
    static QByteArray built;
    static QString deb;
    static QString contents;
};

std::unique_ptr<QTemporaryDir> PackageTest::folder;
QByteArray PackageTest::built;
QString PackageTest::deb;
QString PackageTest::contents;

const QString appID = GLIMMERBOX_APP_ID;

// The program's login page, in the folder below the prefix where the program looks for it.
const QString loginModule = "usr/" GLIMMERBOX_LOGIN_MODULE_DIR "/" GLIMMERBOX_LOGIN_MODULE;
} // namespace

// The program, its login page module, every resource it reads, the desktop's files and the
// package's documents; no test program, tool or stand-in service.
TEST_F(PackageTest, HoldsTheProgramItsResourcesAndDesktopFilesAndNothingElse)
{
    // Paths are relative to the package's root, without a leading slash, to match what
    // relativeFilePath() gives for the unpacked files.
    QStringList expected = {
        "usr/bin/glimmerbox",
        loginModule,
        "usr/share/applications/" + appID + ".desktop",
        "usr/share/metainfo/" + appID + ".metainfo.xml",
        "usr/share/man/man1/glimmerbox.1.gz",
        "usr/share/doc/glimmerbox/copyright",
        "usr/share/doc/glimmerbox/changelog.gz",
    };
    for (const int size : {32, 48, 64, 128, 256, 512})
    {
        // Both %1 take the size, so 48 gives a path under hicolor/48x48/apps.
        expected << QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(appID);
    }
    const QString resources = QString(GLIMMERBOX_BUILD_DIR) + "/Resources";
    // Taken from the build folder, so a newly added resource is expected in the package without a
    // change here.
    QDirIterator shipped(resources, QDir::Files, QDirIterator::Subdirectories);
    while (shipped.hasNext())
    {
        const QString path = shipped.next();
        // These files are not expected in the package; one that got in would make the lists
        // differ.
        if (QFileInfo(path).fileName() != ".keep")
        {
            expected << "usr/share/glimmerbox/" + QDir(resources).relativeFilePath(path);
        }
    }
    // QDirIterator promises no order and the lists are compared entry by entry, so both are
    // sorted.
    expected.sort();

    QStringList files;
    // Without Hidden and System the iterator would pass over dot files and broken links, and a
    // stray one would go unnoticed.
    QDirIterator inside(contents, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (inside.hasNext())
    {
        files << QDir(contents).relativeFilePath(inside.next());
    }
    files.sort();
    EXPECT_EQ(expected, files);

    const QFileInfo binary(contents + "/usr/bin/glimmerbox");
    EXPECT_TRUE(binary.isExecutable());
    EXPECT_FALSE(QFileInfo(contents + "/" + loginModule).isExecutable()) << "loaded, not run";
    for (const int size : {32, 48, 64, 128, 256, 512})
    {
        // QImageReader takes the size from the picture itself, so an icon filed under the wrong
        // size fails, and so does a file that can't be read as an image, whose size is invalid.
        const QString icon =
            QStringLiteral("%1/usr/share/icons/hicolor/%2x%2/apps/%3.png").arg(contents).arg(size).arg(appID);
        EXPECT_EQ(QSize(size, size), QImageReader(icon).size()) << size;
    }
}

// Every library the binary and its login page module link is provided by a package it depends
// on: the list comes from the files, not from a hand-kept list that falls behind.
TEST_F(PackageTest, DependsOnThePackagesOfEveryLibraryTheProgramLinks)
{
    const QString depends = field("Depends");
    QStringList packages;
    for (const QString &entry : depends.split(',', Qt::SkipEmptyParts))
    {
        // " libfoo1:amd64 (>= 1.2)" becomes "libfoo1": trimmed first, because the space after the
        // comma would otherwise make the first section empty, then cut at the version and at the
        // architecture.
        packages << entry.trimmed().section(' ', 0, 0).section(':', 0, 0);
    }
    ASSERT_FALSE(packages.isEmpty()) << depends.toStdString();

    QByteArray headers;
    for (const QString &file : {QString("usr/bin/glimmerbox"), loginModule})
    {
        const Outcome dynamic = run("objdump", {"-p", contents + "/" + file});
        ASSERT_TRUE(dynamic.ok) << file.toStdString() << "\n" << dynamic.output.constData();
        headers += dynamic.output;
    }
    // Picks "libQt6Core.so.6" out of a line such as "  NEEDED   libQt6Core.so.6". The multiline
    // option lets ^ and $ match at each line of the joined output.
    const QRegularExpression needed(QStringLiteral("^\\s*NEEDED\\s+(\\S+)$"),
                                    QRegularExpression::MultilineOption);
    // Counted so that the test can't pass by finding no NEEDED line at all, as it would if
    // objdump's format stopped matching.
    int libraries = 0;
    for (auto match = needed.globalMatch(QString::fromUtf8(headers)); match.hasNext();)
    {
        const QString library = match.next().captured(1);
        libraries++;
        // "libqt6core6:amd64: /usr/lib/x86_64-linux-gnu/libQt6Core.so.6" for each owner.
        const Outcome owners = run("dpkg-query", {"-S", "*/" + library});
        // One owner among the dependencies is enough. When no package owns the library, nothing in
        // dpkg-query's message matches a dependency, and the message is printed with the failure.
        bool provided = false;
        for (const QString &line : QString::fromUtf8(owners.output).split('\n', Qt::SkipEmptyParts))
        {
            // Cutting at colon and space keeps the architecture with its owner: "a:amd64, b:amd64:
            // /usr/lib/x" gives "a:amd64" and "b:amd64", which are then cut to "a" and "b".
            for (const QString &owner : line.section(": ", 0, 0).split(", "))
            {
                provided = provided || packages.contains(owner.section(':', 0, 0).trimmed());
            }
        }
        EXPECT_TRUE(provided) << library.toStdString() << " comes from none of " << depends.toStdString()
                              << "\n"
                              << owners.output.constData();
    }
    EXPECT_GT(libraries, 0);
    // The web engine's page runs in a process of its own, from a package no library names.
    EXPECT_TRUE(packages.contains("libqt6webenginecore6-bin")) << depends.toStdString();
    // Searches the raw field because packages has lost the version bounds by now.
    EXPECT_TRUE(depends.contains(QRegularExpression("libjansson4 \\(>= [0-9.]+\\)")))
        << depends.toStdString();
    EXPECT_EQ("libsecret-1-0", field("Recommends"));
}

// The verdict is checked twice, by lintian's exit status and by the "E: " and "W: " lines in its
// output.
TEST_F(PackageTest, LintianFindsNoErrorsOrWarnings)
{
    const Outcome lintian = run("lintian", {"--fail-on", "error,warning", deb});
    EXPECT_TRUE(lintian.ok) << lintian.output.constData();
    EXPECT_FALSE(QRegularExpression("^[EW]: ", QRegularExpression::MultilineOption)
                     .match(QString::fromUtf8(lintian.output))
                     .hasMatch())
        << lintian.output.constData();
}

// The desktop entry and the AppStream metadata are valid, and point at what the package holds.
TEST_F(PackageTest, TheDesktopEntryAndTheMetadataAreValidAndNameWhatThePackageHolds)
{
    const QString entry = contents + "/usr/share/applications/" + appID + ".desktop";
    const QString metadata = contents + "/usr/share/metainfo/" + appID + ".metainfo.xml";
    const Outcome desktop = run("desktop-file-validate", {entry});
    // The validator can print warnings and still exit with 0, so its output must be empty too.
    EXPECT_TRUE(desktop.ok && desktop.output.trimmed().isEmpty()) << desktop.output.constData();
    // --no-net leaves out the checks that fetch remote addresses, so the result doesn't hang on a
    // connection.
    const Outcome appstream = run("appstreamcli", {"validate", "--no-net", metadata});
    EXPECT_TRUE(appstream.ok) << appstream.output.constData();

    QFile desktopFile(entry);
    ASSERT_TRUE(desktopFile.open(QIODevice::ReadOnly));
    QMap<QString, QString> values;
    for (const QString &line : QString::fromUtf8(desktopFile.readAll()).split('\n'))
    {
        // Cut at the first equals sign only, so a value may hold more of them. Group headers
        // become keys with empty values, and a key that appears twice keeps its last value.
        values.insert(line.section('=', 0, 0), line.section('=', 1));
    }
    EXPECT_EQ("glimmerbox", values.value("Exec"));
    // The value is used as a file name, so Exec has to stay a bare command without arguments such
    // as %U.
    EXPECT_TRUE(QFileInfo(contents + "/usr/bin/" + values.value("Exec")).isExecutable());
    EXPECT_EQ(appID, values.value("Icon"));
    // Compared as whole entries: "2DGraphics" alone would not do.
    EXPECT_TRUE(values.value("Categories").split(';').contains("Graphics"))
        << values.value("Categories").toStdString();

    QFile xml(metadata);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray text = xml.readAll();
    // A plain search of the bytes, so the element must be written in the metadata exactly like
    // this, spacing included.
    EXPECT_TRUE(
        text.contains(("<launchable type=\"desktop-id\">" + appID + ".desktop</launchable>").toUtf8()));
    // The closing quote keeps version 1.2 from matching a release 1.20.
    EXPECT_TRUE(text.contains(("<release version=\"" + field("Version") + "\"").toUtf8()))
        << "the release is the package's";
}
