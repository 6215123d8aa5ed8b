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
class FileManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { CCFileManager::SetRootOverride(qPrintable(scratch.path() + "/root/")); }
    void TearDown() override
    {
        CCFileManager::ClearQueue();
        CCFileManager::SetRootOverride(nullptr);
    }

    QString inRoot(const QString &name) const { return scratch.path() + "/root/" + name; }

    ScratchFolder scratch;
};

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

TEST_F(FileManagerTest, NamesThatCouldLeaveTheRootAreRefused)
{
    ASSERT_TRUE(CCFileManager::EnsureCacheFolders());
    scratch.write("secret.txt", "outside");
    const QStringList before = allFiles(scratch.path());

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
    EXPECT_EQ(10, CCFileManager::GetCachedFile("cache/api/ten.txt", data, false, &info));
    EXPECT_EQ(11, data.length);
    EXPECT_EQ(0, data.buffer[10]);
    EXPECT_EQ(10, info.st_size);

    scratch.write("root/cache/api/empty.txt", "");
    CCData empty;
    EXPECT_EQ(0, CCFileManager::GetCachedFile("cache/api/empty.txt", empty));
    EXPECT_EQ(0, empty.buffer[0]);

    CCData missing;
    EXPECT_EQ(-1, CCFileManager::GetCachedFile("cache/api/none.txt", missing, false, &info));
    EXPECT_EQ(-1, CCFileManager::GetPackagedFile("Resources/none.fx", missing, false));
}

TEST_F(FileManagerTest, CacheWritesAreWholeAndLeaveNothingBehindOnFailure)
{
    ASSERT_TRUE(CCFileManager::EnsureCacheFolders());
    EXPECT_TRUE(CCFileManager::SaveCachedFile("cache/api/me.txt", "", 0));
    EXPECT_TRUE(QFileInfo::exists(inRoot("cache/api/me.txt")));
    EXPECT_EQ(0, QFileInfo(inRoot("cache/api/me.txt")).size());

    const char body[] = "{\"id\":\"1\"}";
    EXPECT_TRUE(CCFileManager::SaveCachedFile("cache/api/me.txt", body, sizeof(body)));
    EXPECT_EQ(QByteArray(body, sizeof(body)), scratch.read("root/cache/api/me.txt"));

    const QStringList before = allFiles(scratch.path());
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
    while (filler.write(block) == block.size() && filler.flush())
    {
    }
    filler.close();
    const QStringList full = allFiles(folder);
    for (const int size : {10, 5000, 100000})
    {
        const QByteArray body(size, 'n');
        EXPECT_FALSE(CCFileManager::SaveCachedFile("cache/api/me.friends.txt", body.constData(), body.size())) << size;
        EXPECT_EQ(good, scratch.read("root/cache/api/me.friends.txt")) << size;
        EXPECT_FALSE(CCFileManager::SaveCachedFile("cache/api/new.txt", body.constData(), body.size())) << size;
        EXPECT_EQ(full, allFiles(folder)) << size;
    }

    ASSERT_TRUE(QFile::remove(folder + "/filler"));
    ASSERT_TRUE(mount({"-o", "remount,ro", folder}));
    EXPECT_FALSE(CCFileManager::SaveCachedFile("cache/api/me.friends.txt", "x", 1));
    EXPECT_EQ(good, scratch.read("root/cache/api/me.friends.txt"));
}

TEST_F(FileManagerTest, AFileThatCannotBeRemovedIsReportedWithItsPathAndTheProgramGoesOn)
{
    ASSERT_TRUE(CCFileManager::EnsureCacheFolders());
    scratch.write("root/cache/api/stuck/inside.txt", "x");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CCFileManager::DeleteCachedFile("cache/api/stuck"));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, output.find(qPrintable(inRoot("cache/api/stuck")))) << output;

    scratch.write("root/cache/api/gone.txt", "x");
    EXPECT_TRUE(CCFileManager::DeleteCachedFile("cache/api/gone.txt"));
    EXPECT_FALSE(CCFileManager::DoesCachedFileExist("cache/api/gone.txt"));
}

TEST_F(FileManagerTest, CacheFoldersAreCreatedForTheOwnerOnly)
{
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
std::vector<std::string> answered;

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

    for (const char *name : {"cache/photos/1.jpg", "cache/photos/2.jpg", "cache/photos/3.jpg", "cache/photos/4.jpg"})
    {
        CCFileManager::DoesCachedFileExistAsync(name, new ExistsAnswer(0));
    }
    EXPECT_TRUE(answered.empty());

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
    CCLazyCallback *tile = new CCLazyCallback();
    CCFileManager::DoesCachedFileExistAsync("cache/photos/1.jpg", new ExistsAnswer(0, tile));
    delete tile;
    CCFileManager::ProcessQueue();
    EXPECT_TRUE(answered.empty());
    EXPECT_EQ(0, CCFileManager::QueuedCount());
}
