// The file manager: the root and folders of each way of running, refused names, whole reads and writes.
#include "CCEngine.h"
#include "TestSupport.h"
#include "Tools/CCFileManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>
#include <vector>

namespace
{
// The root is a folder inside the scratch folder, not the scratch folder itself. That leaves room
// beside it for files that a name must not reach, and a stray write there shows up in allFiles.
class FileManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { CCFileManager::SetRootOverride(qPrintable(scratch.path() + "/root/")); }
    void TearDown() override
    {
        // The queue of pending checks is static; anything left in it would be answered in the next
        // test. The override is lifted here, while the scratch folder still exists.
        CCFileManager::ClearQueue();
        CCFileManager::SetRootOverride(nullptr);
    }

    QString inRoot(const QString &name) const { return scratch.path() + "/root/" + name; }

    ScratchFolder scratch;
};

// Lists folders and hidden names as well, so a temporary file left by a write cannot go unnoticed.
// The result is sorted because QDirIterator promises no order, and the tests compare lists taken
// before and after.
QStringList allFiles(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        files << it.next();
    }
    files.sort();
    return files;
}
} // namespace

TEST(CCFileManagerRoot, TheRootEndsAtTheFirstBuildFolderElseIsTheProgramFolder)
{
    struct Case
    {
        const char *directory;
        const char *root;
    };
    // The root is cut after the first folder with the build marker in its name:
    // ".../App-build-desktop/release" gives ".../App-build-desktop/". With two such folders the
    // outer one wins. Without one, the program's folder is the root and only gets its closing
    // slash.
    const Case cases[] = {
        {"D:/a/x-build-desktop-debug/bin", "D:/a/x-build-desktop-debug/"},
        {"C:/work/App-build-desktop/release", "C:/work/App-build-desktop/"},
        {"/home/ann/glimmerbox/build", "/home/ann/glimmerbox/build/"},
        {"/opt/one-build-desktop/two-build-desktop/bin", "/opt/one-build-desktop/"},
    };
    for (const Case &c : cases)
    {
        CCText root;
        CCFileManager::RootFromDirectory(c.directory, root);
        EXPECT_STREQ(c.root, root.get()) << c.directory;
    }
}

// Where the three kinds of file go for each way of running the program: the decision, and the
// path it gives a shader, a cached reply and the settings file.
TEST(CCFileManagerFolders, EachWayOfRunningKeepsItsFilesInItsOwnPlaces)
{
    struct Case
    {
        const char *what;
        const char *programFolder;
        bool hasResources;
        bool writable;
        const char *shader;
        const char *reply;
        const char *settings;
    };
    // Resources beside the program in a writable root keep everything there. Without them, shaders
    // come from share/glimmerbox next to the bin folder, and cache and settings go to the user's
    // folders, even if the program's folder is writable, as it is for root. A read-only root with
    // resources is split: shaders stay, the rest goes to the user's folders.
    const Case cases[] = {
        {"build folder", "/home/ann/glimmerbox/build", true, true,
         "/home/ann/glimmerbox/build/Resources/Shaders/basic.fx",
         "/home/ann/glimmerbox/build/cache/api/me.txt", "/home/ann/glimmerbox/build/settings.ini"},
        {"build folder by its marker", "/w/App-build-desktop/release", true, true,
         "/w/App-build-desktop/Resources/Shaders/basic.fx", "/w/App-build-desktop/cache/api/me.txt",
         "/w/App-build-desktop/settings.ini"},
        {"portable copy", "/media/stick/glimmerbox", true, true,
         "/media/stick/glimmerbox/Resources/Shaders/basic.fx", "/media/stick/glimmerbox/cache/api/me.txt",
         "/media/stick/glimmerbox/settings.ini"},
        {"installed system-wide", "/usr/bin", false, false, "/usr/share/glimmerbox/Shaders/basic.fx",
         "/home/ann/.cache/glimmerbox/api/me.txt", "/home/ann/.config/glimmerbox/settings.ini"},
        {"installed system-wide, run as root", "/usr/bin", false, true,
         "/usr/share/glimmerbox/Shaders/basic.fx", "/home/ann/.cache/glimmerbox/api/me.txt",
         "/home/ann/.config/glimmerbox/settings.ini"},
        {"installed in the user's own prefix", "/home/ann/.local/bin", false, true,
         "/home/ann/.local/share/glimmerbox/Shaders/basic.fx", "/home/ann/.cache/glimmerbox/api/me.txt",
         "/home/ann/.config/glimmerbox/settings.ini"},
        {"installed below a staging folder", "/tmp/stage/usr/local/bin/", false, true,
         "/tmp/stage/usr/local/share/glimmerbox/Shaders/basic.fx", "/home/ann/.cache/glimmerbox/api/me.txt",
         "/home/ann/.config/glimmerbox/settings.ini"},
        {"read-only folder with its resources", "/opt/glimmerbox", true, false,
         "/opt/glimmerbox/Resources/Shaders/basic.fx", "/home/ann/.cache/glimmerbox/api/me.txt",
         "/home/ann/.config/glimmerbox/settings.ini"},
    };
    for (const Case &c : cases)
    {
        CCFolderFacts facts;
        facts.programFolder = c.programFolder;
        facts.rootHasResources = c.hasResources;
        facts.rootWritable = c.writable;
        facts.userCache = "/home/ann/.cache";
        // One user folder is given with a closing slash and the other without; both must lead to
        // paths with a single slash.
        facts.userConfig = "/home/ann/.config/";
        CCFolders folders;
        CCFileManager::DecideFolders(facts, folders);
        CCText path;
        // The same three names are used for every way of running. In an installed program the
        // first segment is replaced by the folder it stands for: "cache/api/me.txt" becomes
        // "/home/ann/.cache/glimmerbox/api/me.txt".
        CCFileManager::PathInFolders(folders, "Resources/Shaders/basic.fx", path);
        EXPECT_STREQ(c.shader, path.get()) << c.what;
        CCFileManager::PathInFolders(folders, "cache/api/me.txt", path);
        EXPECT_STREQ(c.reply, path.get()) << c.what;
        CCFileManager::PathInFolders(folders, "settings.ini", path);
        EXPECT_STREQ(c.settings, path.get()) << c.what;
    }
}

TEST(CCFileManagerFolders, OnlyAWholeFirstSegmentSelectsAFolder)
{
    CCFolders folders;
    folders.resources = "/r/";
    folders.cache = "/c/";
    folders.settings = "/s/";
    // The first segment is compared as a whole and then dropped, so "cache/photos/1_thumb.jpg"
    // becomes "/c/photos/1_thumb.jpg". "cached.txt" and "Resourcesx/a" only begin with the same
    // letters and go to the settings folder, like every name here that matches neither.
    const char *names[][2] = {
        {"cache/", "/c/"},
        {"cache", "/c/"},
        {"cache/photos/1_thumb.jpg", "/c/photos/1_thumb.jpg"},
        {"Resources/button.png", "/r/button.png"},
        {"cached.txt", "/s/cached.txt"},
        {"Resourcesx/a", "/s/Resourcesx/a"},
        {"report.jsonl", "/s/report.jsonl"},
    };
    for (const auto &name : names)
    {
        CCText path;
        CCFileManager::PathInFolders(folders, name[0], path);
        EXPECT_STREQ(name[1], path.get()) << name[0];
    }
}

// The facts come from the disk and from the user's environment, as Qt reads it.
TEST(CCFileManagerFolders, TheFactsAreReadFromTheFoldersAndTheEnvironment)
{
    // Two layouts: a portable copy with Resources inside, and a prefix whose bin folder has its
    // shaders in share beside it.
    ScratchFolder scratch;
    scratch.write("portable/Resources/Shaders/basic.fx", "x");
    scratch.write("prefix/bin/glimmerbox", "x");
    scratch.write("prefix/share/glimmerbox/Shaders/basic.fx", "x");
    // isNull tells a variable that was not set from one set to an empty text, so the restore below
    // can remove it again instead of leaving it empty.
    const QByteArray home = qgetenv("HOME"), cache = qgetenv("XDG_CACHE_HOME"),
                     config = qgetenv("XDG_CONFIG_HOME");
    ScopeExit restore(
        [&]
        {
            qputenv("HOME", home);
            cache.isNull() ? qunsetenv("XDG_CACHE_HOME") : qputenv("XDG_CACHE_HOME", cache);
            config.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", config);
        });
    // With no XDG_CACHE_HOME the cache falls back to .cache in the home folder, whereas
    // XDG_CONFIG_HOME is set and used as it is. Both ways are checked in one call.
    qputenv("HOME", (scratch.path() + "/home").toUtf8());
    qunsetenv("XDG_CACHE_HOME");
    qputenv("XDG_CONFIG_HOME", (scratch.path() + "/settings").toUtf8());

    CCFolderFacts facts;
    CCFileManager::FindFolderFacts(qPrintable(scratch.path() + "/portable"), facts);
    EXPECT_TRUE(facts.rootHasResources);
    EXPECT_TRUE(facts.rootWritable);
    EXPECT_EQ(scratch.path() + "/home/.cache", QString(facts.userCache.get()));
    EXPECT_EQ(scratch.path() + "/settings", QString(facts.userConfig.get()));

    CCFileManager::FindFolderFacts(qPrintable(scratch.path() + "/prefix/bin"), facts);
    EXPECT_FALSE(facts.rootHasResources);
    CCFolders folders;
    CCFileManager::DecideFolders(facts, folders);
    EXPECT_EQ(scratch.path() + "/prefix/share/glimmerbox/", QString(folders.resources.get()));

    // The environment has to be read again on each call; a value kept from the calls above would
    // still give the old folder.
    qputenv("XDG_CACHE_HOME", (scratch.path() + "/cached").toUtf8());
    CCFileManager::FindFolderFacts(qPrintable(scratch.path() + "/prefix/bin"), facts);
    EXPECT_EQ(scratch.path() + "/cached", QString(facts.userCache.get()));

    // A copy with its resources on a read-only disk: root may write anywhere else, so it gets
    // a read-only file system of its own; anyone else a folder without write permission.
    const QString copy = scratch.path() + "/readonly";
    // Succeeds only if the tool ended normally with exit code 0 within 30 seconds. A tool that
    // cannot be started counts as a failure too.
    const auto run = [](const QString &tool, const QStringList &arguments)
    {
        QProcess process;
        process.start(tool, arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    const bool root = geteuid() == 0;
    ASSERT_TRUE(QDir().mkpath(copy));
    if (root)
    {
        ASSERT_TRUE(run("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", copy}));
    }
    // Declared after the scratch folder, so it runs first: a mounted or write-protected folder
    // could not be removed with the rest. The -l option detaches the mount even if something still
    // uses it.
    ScopeExit unmount(
        [&]
        {
            root ? (void)run("umount", {"-l", copy})
                 : (void)QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
    // This has to happen while the copy can still be written; the next step makes it read-only.
    ASSERT_TRUE(QDir().mkpath(copy + "/Resources"));
    ASSERT_TRUE(root ? run("mount", {"-o", "remount,ro", copy})
                     : QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner));
    CCFileManager::FindFolderFacts(qPrintable(copy), facts);
    EXPECT_TRUE(facts.rootHasResources);
    EXPECT_FALSE(facts.rootWritable);
}

// An installed program's three folders apart: each kind of file goes to its own, and a name
// that would leave a folder is refused in each of them.
TEST(CCFileManagerFolders, AnInstalledProgramReadsAndWritesOnlyInItsOwnFolders)
{
    ScratchFolder scratch;
    CCFolders folders;
    folders.resources = qPrintable(scratch.path() + "/usr/share/glimmerbox/");
    folders.cache = qPrintable(scratch.path() + "/home/.cache/glimmerbox/");
    folders.settings = qPrintable(scratch.path() + "/home/.config/glimmerbox/");
    CCFileManager::SetFoldersOverride(&folders);
    // The guard comes last, so the override is taken back before the folders and the scratch
    // folder are destroyed.
    ScopeExit reset([] { CCFileManager::SetFoldersOverride(nullptr); });

    scratch.write("usr/share/glimmerbox/Shaders/basic.fx", "shader");
    scratch.write("home/.config/glimmerbox/settings.ini", "[service]\n");
    // It lies one step above the settings folder, just where "../secret.txt" would lead.
    scratch.write("home/.config/secret.txt", "outside");
    ASSERT_TRUE(CCFileManager::EnsureCacheFolders());
    EXPECT_TRUE(QFileInfo(scratch.path() + "/home/.cache/glimmerbox/photos").isDir());

    CCData data;
    // The result is the number of bytes read, 6 for "shader".
    EXPECT_EQ(6, CCFileManager::GetPackagedFile("Resources/Shaders/basic.fx", data));
    EXPECT_STREQ("shader", data.buffer);
    EXPECT_TRUE(CCFileManager::SaveCachedFile("cache/api/me.txt", "{}", 2));
    EXPECT_EQ("{}", scratch.read("home/.cache/glimmerbox/api/me.txt"));
    EXPECT_TRUE(CCFileManager::DoesCachedFileExist("settings.ini"));

    const QStringList before = allFiles(scratch.path());
    // The names try to leave each of the three folders in turn, then use an absolute path and
    // backslashes. The second one aims at a settings file by way of the cache folder, and that is
    // refused as well.
    const char *refused[] = {"../secret.txt", "cache/../../glimmerbox/settings.ini",
                             "Resources/../../../../home/x", "/etc/passwd", "cache\\api\\x.txt"};
    for (const char *name : refused)
    {
        EXPECT_FALSE(CCFileManager::SaveCachedFile(name, "x", 1)) << name;
        EXPECT_FALSE(CCFileManager::DoesCachedFileExist(name)) << name;
        EXPECT_FALSE(CCFileManager::DeleteCachedFile(name)) << name;
        EXPECT_EQ(-1, CCFileManager::GetPackagedFile(name, data, false)) << name;
    }
    // The listing covers all three folders and what surrounds them, so a file created or deleted
    // anywhere in between would show.
    EXPECT_EQ(before, allFiles(scratch.path()));
}

TEST_F(FileManagerTest, NamesThatCouldLeaveTheRootAreRefused)
{
    ASSERT_TRUE(CCFileManager::EnsureCacheFolders());
    scratch.write("secret.txt", "outside");
    const QStringList before = allFiles(scratch.path());

    // A ".." segment is refused wherever it leads: "cache/.." would only be the root itself, yet
    // it is turned down too.
    const char *refused[] = {"../secret.txt", "cache/../../secret.txt", "cache/..", "..", "cache\\api\\x.txt",
                             "/etc/passwd", "cache/api/../../../secret.txt"};
    for (const char *name : refused)
    {
        CCData data;
        EXPECT_EQ(-1, CCFileManager::GetCachedFile(name, data)) << name;
        EXPECT_FALSE(CCFileManager::SaveCachedFile(name, "x", 1)) << name;
        EXPECT_FALSE(CCFileManager::DoesCachedFileExist(name)) << name;
        EXPECT_FALSE(CCFileManager::DeleteCachedFile(name)) << name;
        CCText path("unchanged");
        EXPECT_FALSE(CCFileManager::GetFilePath(path, name)) << name;
    }
    EXPECT_EQ(before, allFiles(scratch.path()));
    // The listing compares names only, so the content is read as well, to notice an overwritten
    // file.
    EXPECT_EQ("outside", scratch.read("secret.txt"));

    // Dots inside a name are not a way out.
    EXPECT_TRUE(CCFileManager::SaveCachedFile("cache/api/1234..photos.txt", "ok", 2));
    EXPECT_TRUE(CCFileManager::DoesCachedFileExist("cache/api/1234..photos.txt"));
}

TEST_F(FileManagerTest, ReadsGiveTheBytesAndAZeroAfterThem)
{
    ASSERT_TRUE(CCFileManager::EnsureCacheFolders());
    scratch.write("root/cache/api/ten.txt", "0123456789");
    CCData data;
    struct stat info;
    // The result counts the file's own 10 bytes, while the buffer's length is 11 because of the
    // zero added after them. Text can therefore be used as a C string without a copy.
    EXPECT_EQ(10, CCFileManager::GetCachedFile("cache/api/ten.txt", data, false, &info));
    EXPECT_EQ(11, data.length);
    EXPECT_EQ(0, data.buffer[10]);
    EXPECT_EQ(10, info.st_size);

    scratch.write("root/cache/api/empty.txt", "");
    CCData empty;
    // An empty file gives 0 and a missing one -1, so callers must not treat the two alike. Even
    // here the buffer holds the closing zero.
    EXPECT_EQ(0, CCFileManager::GetCachedFile("cache/api/empty.txt", empty));
    EXPECT_EQ(0, empty.buffer[0]);

    CCData missing;
    EXPECT_EQ(-1, CCFileManager::GetCachedFile("cache/api/none.txt", missing, false, &info));
    EXPECT_EQ(-1, CCFileManager::GetPackagedFile("Resources/none.fx", missing, false));
}

TEST_F(FileManagerTest, CacheWritesAreWholeAndLeaveNothingBehindOnFailure)
{
    ASSERT_TRUE(CCFileManager::EnsureCacheFolders());
    // Length 0 is a valid write that creates an empty file.
    EXPECT_TRUE(CCFileManager::SaveCachedFile("cache/api/me.txt", "", 0));
    EXPECT_TRUE(QFileInfo::exists(inRoot("cache/api/me.txt")));
    EXPECT_EQ(0, QFileInfo(inRoot("cache/api/me.txt")).size());

    const char body[] = "{\"id\":\"1\"}";
    // sizeof counts the closing zero, so 10 characters are saved as 11 bytes. The comparison gives
    // the length too, or it would stop before that zero.
    EXPECT_TRUE(CCFileManager::SaveCachedFile("cache/api/me.txt", body, sizeof(body)));
    EXPECT_EQ(QByteArray(body, sizeof(body)), scratch.read("root/cache/api/me.txt"));

    const QStringList before = allFiles(scratch.path());
    // Saving does not create missing folders; that is left to EnsureCacheFolders.
    EXPECT_FALSE(CCFileManager::SaveCachedFile("cache/nowhere/x.txt", "x", 1));
    EXPECT_EQ(before, allFiles(scratch.path())) << "a write into a missing folder leaves nothing behind";

    // A folder standing where the file should go: the write fails and the folder is untouched.
    QDir().mkpath(inRoot("cache/api/taken.txt"));
    EXPECT_FALSE(CCFileManager::SaveCachedFile("cache/api/taken.txt", "x", 1));
    EXPECT_TRUE(QFileInfo(inRoot("cache/api/taken.txt")).isDir());
    EXPECT_EQ(QByteArray(body, sizeof(body)), scratch.read("root/cache/api/me.txt"));
}

// On a file system of its own (only root may mount one): when it is full or read-only, a write
// fails and the file of before stays whole, with nothing left beside it.
TEST_F(FileManagerTest, AFullOrReadOnlyDiskFailsTheWriteAndKeepsTheOldFile)
{
    ASSERT_TRUE(CCFileManager::EnsureCacheFolders());
    const QString folder = inRoot("cache/api");
    const auto mount = [](const QStringList &arguments)
    {
        QProcess process;
        process.start("mount", arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    // Without root the mount is not even tried. The skip returns before the unmount guard exists,
    // so there is nothing to undo.
    if (geteuid() != 0 || !mount({"-t", "tmpfs", "-o", "size=64k", "tmpfs", folder}))
    {
        GTEST_SKIP() << "needs a small file system of its own: run as root";
    }
    ScopeExit unmount(
        [&]
        {
            QProcess process;
            process.start("umount", {"-l", folder});
            process.waitForFinished(30000);
        });
    const QByteArray good = "{\"data\":[{\"id\":\"1\",\"name\":\"Kept\"}]}";
    ASSERT_TRUE(CCFileManager::SaveCachedFile("cache/api/me.friends.txt", good.constData(), good.size()));

    QFile filler(folder + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    // QFile buffers its writes, so a full disk may show only on flush; both are checked. The 64
    // KiB disk holds at most 16 of these blocks, so the loop ends soon.
    while (filler.write(block) == block.size() && filler.flush())
    {
    }
    filler.close();
    const QStringList full = allFiles(folder);
    // The sizes are less than one 4096-byte block, more than one, and more than the whole disk, so
    // a write can run out of space at different points.
    for (const int size : {10, 5000, 100000})
    {
        const QByteArray body(size, 'n');
        EXPECT_FALSE(CCFileManager::SaveCachedFile("cache/api/me.friends.txt", body.constData(), body.size())) << size;
        EXPECT_EQ(good, scratch.read("root/cache/api/me.friends.txt")) << size;
        EXPECT_FALSE(CCFileManager::SaveCachedFile("cache/api/new.txt", body.constData(), body.size())) << size;
        // The same names as before the attempts: neither new.txt nor a partial file may remain.
        EXPECT_EQ(full, allFiles(folder)) << size;
    }

    // With the space free again, the next failure can only come from the read-only state.
    ASSERT_TRUE(QFile::remove(folder + "/filler"));
    ASSERT_TRUE(mount({"-o", "remount,ro", folder}));
    EXPECT_FALSE(CCFileManager::SaveCachedFile("cache/api/me.friends.txt", "x", 1));
    EXPECT_EQ(good, scratch.read("root/cache/api/me.friends.txt"));
}

TEST_F(FileManagerTest, AFileThatCannotBeRemovedIsReportedWithItsPathAndTheProgramGoesOn)
{
    ASSERT_TRUE(CCFileManager::EnsureCacheFolders());
    // A folder with a file inside cannot be removed as if it were a file, whatever rights the test
    // runs with, root's included.
    scratch.write("root/cache/api/stuck/inside.txt", "x");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CCFileManager::DeleteCachedFile("cache/api/stuck"));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, output.find(qPrintable(inRoot("cache/api/stuck")))) << output;

    // An ordinary delete right after the failed one shows that the failure has no lasting effect.
    scratch.write("root/cache/api/gone.txt", "x");
    EXPECT_TRUE(CCFileManager::DeleteCachedFile("cache/api/gone.txt"));
    EXPECT_FALSE(CCFileManager::DoesCachedFileExist("cache/api/gone.txt"));
}

TEST_F(FileManagerTest, CacheFoldersAreCreatedForTheOwnerOnly)
{
    // The folders must not exist yet, or the permissions checked below would not be those given by
    // EnsureCacheFolders.
    ASSERT_FALSE(QFileInfo::exists(inRoot("cache")));
    EXPECT_TRUE(CCFileManager::EnsureCacheFolders());
    for (const char *folder : {"cache", "cache/api", "cache/photos"})
    {
        const QFileInfo info(inRoot(folder));
        EXPECT_TRUE(info.isDir()) << folder;
        EXPECT_FALSE(info.permissions() & (QFile::ReadOther | QFile::ReadGroup)) << folder;
    }
    EXPECT_TRUE(CCFileManager::EnsureCacheFolders()) << "a second start finds them in place";
}

namespace
{
// Shared by the callbacks of the tests below; each test has to clear it first, because the entries
// outlive the test.
std::vector<std::string> answered;

// Notes each answer as the name followed by yes or no. With a target given, the check depends on
// that object still being there when its turn comes.
struct ExistsAnswer : CCIOCallback
{
    ExistsAnswer(int priority, const CCLazyCallback *target = nullptr) : CCIOCallback(priority, target) {}
    void run() override { answered.push_back(std::string(filename.get()) + (exists ? " yes" : " no")); }
};
} // namespace

TEST_F(FileManagerTest, AsynchronousChecksRunThreePerFrameAndUrgentOnesAtOnce)
{
    ASSERT_TRUE(CCFileManager::EnsureCacheFolders());
    scratch.write("root/cache/photos/1.jpg", "x");
    answered.clear();

    // Four checks are one more than a frame handles, and only the first name exists. Priority 0
    // puts them into the queue.
    for (const char *name : {"cache/photos/1.jpg", "cache/photos/2.jpg", "cache/photos/3.jpg", "cache/photos/4.jpg"})
    {
        CCFileManager::DoesCachedFileExistAsync(name, new ExistsAnswer(0));
    }
    EXPECT_TRUE(answered.empty());

    // Each call does the work of one frame: three checks in the order they were asked, with the
    // fourth left for the next call.
    CCFileManager::ProcessQueue();
    EXPECT_EQ((std::vector<std::string>{"cache/photos/1.jpg yes", "cache/photos/2.jpg no", "cache/photos/3.jpg no"}),
              answered);
    CCFileManager::ProcessQueue();
    EXPECT_EQ(4u, answered.size());
    EXPECT_EQ("cache/photos/4.jpg no", answered.back());

    answered.clear();
    CCFileManager::DoesCachedFileExistAsync("cache/photos/1.jpg", new ExistsAnswer(2));
    EXPECT_EQ((std::vector<std::string>{"cache/photos/1.jpg yes"}), answered) << "priority above 0 skips the queue";
}

TEST_F(FileManagerTest, ACheckForAnObjectThatWasDeletedIsSkipped)
{
    answered.clear();
    // The tile is deleted between asking and answering, as when a picture leaves the screen before
    // its file was checked.
    CCLazyCallback *tile = new CCLazyCallback();
    CCFileManager::DoesCachedFileExistAsync("cache/photos/1.jpg", new ExistsAnswer(0, tile));
    delete tile;
    CCFileManager::ProcessQueue();
    EXPECT_TRUE(answered.empty());
    // The entry is taken out of the queue even though its callback did not run, so it does not use
    // up a place in later frames.
    EXPECT_EQ(0, CCFileManager::QueuedCount());
}
