// The measurement report: off unless the root folder's settings name a plain file, never
// written outside the root folder, and every line it writes parses on its own.
#include "TestSupport.h"
#include "Tools/CCBenchReport.h"
#include "Tools/CCFileManager.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <gtest/gtest.h>

namespace
{
// Points the program's root folder at a scratch folder, so that the settings read and the report
// written both stay inside it.
class BenchReportTest : public testing::Test
{
protected:
    void SetUp() override { CCFileManager::SetRootOverride(qPrintable(scratch.path())); }
    void TearDown() override
    {
        // Closes a report that a test left open when an ASSERT stopped it. After the other tests
        // this is a second Finish(), which has to be harmless. The root is released afterwards,
        // once nothing writes there any more.
        CCBenchReport::Finish();
        CCFileManager::SetRootOverride(nullptr);
    }

    // Parses each line separately, as a reader of the report would. A line that is not an object
    // fails the test but still adds an empty entry, so the positions of the others do not shift.
    QList<QJsonObject> lines(const QString &file) const
    {
        QList<QJsonObject> objects;
        for (const QByteArray &line : scratch.read(file).split('\n'))
        {
            if (!line.isEmpty())
            {
                const QJsonDocument document = QJsonDocument::fromJson(line);
                EXPECT_TRUE(document.isObject()) << line.constData();
                objects << document.object();
            }
        }
        return objects;
    }

    ScratchFolder scratch;
};
} // namespace

TEST_F(BenchReportTest, OnlyAPlainFileNameInTheRootFolderTurnsItOn)
{
    struct Case
    {
        const char *settings; // nullptr: no settings file at all
        const char *written;  // the file expected in the root folder, or nullptr
    };
    // Refused are an empty name, a path up, a path down, an absolute path and the parent folder
    // itself. Unknown keys in the section do not get in the way of a good name.
    const Case cases[] = {
        {nullptr, nullptr},
        {"[service]\ngraphURL=http://127.0.0.1:1/\n", nullptr},
        {"[bench]\n", nullptr},
        {"[bench]\nreport=\n", nullptr},
        {"[bench]\nreport=../outside.jsonl\n", nullptr},
        {"[bench]\nreport=cache/inside.jsonl\n", nullptr},
        {"[bench]\nreport=%ELSEWHERE%/absolute.jsonl\n", nullptr},
        {"[bench]\nreport=..\n", nullptr},
        {"[bench]\nreport=figures.jsonl\n", "figures.jsonl"},
        {"[bench]\nunknown=1\nreport=figures.jsonl\n", "figures.jsonl"},
    };
    // A second folder that exists and can be written to, so that the absolute path is turned down
    // by the rule and not by a failing open.
    ScratchFolder elsewhere;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.settings != nullptr ? c.settings : "no settings file");
        QDir(scratch.path()).removeRecursively();
        // Every case starts from an emptied root. The cache folder is made again for the same
        // reason as above: "cache/inside.jsonl" could be written if the name were accepted.
        QDir().mkpath(scratch.path() + "/cache");
        if (c.settings != nullptr)
        {
            ASSERT_TRUE(scratch.write("settings.ini", QByteArray(c.settings).replace("%ELSEWHERE%", elsewhere.path().toUtf8())));
        }
        // Holds back whatever the report code prints while it starts and ends; the captured text
        // is thrown away.
        testing::internal::CaptureStdout();
        CCBenchReport::Start();
        const bool active = CCBenchReport::Active();
        // Also called when the report is off, where it must neither fail nor create a file.
        CCBenchReport::Frame(0.001);
        CCBenchReport::Finish();
        testing::internal::GetCapturedStdout();

        EXPECT_EQ(c.written != nullptr, active);
        QStringList files = QDir(scratch.path()).entryList(QDir::Files);
        // The settings file is the test's own, so it is taken out; what remains must be the report
        // or nothing.
        files.removeAll("settings.ini");
        EXPECT_EQ(c.written != nullptr ? QStringList{c.written} : QStringList(), files);
        EXPECT_TRUE(QDir(scratch.path() + "/cache").entryList(QDir::Files).isEmpty());
        EXPECT_FALSE(QFile::exists(scratch.path() + "/../outside.jsonl"));
        EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(BenchReportTest, RecordsFramesWithTheirMarksAndEndsWithTheTotals)
{
    ASSERT_TRUE(scratch.write("settings.ini", "[bench]\nreport=figures.jsonl\n"));
    // Old content that is not JSON: if Start() appended, lines() would fail on it and the count
    // would be off.
    ASSERT_TRUE(scratch.write("figures.jsonl", "left over from an earlier run\n"));
    CCBenchReport::Start();
    ASSERT_TRUE(CCBenchReport::Active());
    CCBenchReport::Frame(0.004);
    // Marks belong to the next frame drawn; a name is kept to letters and digits.
    CCBenchReport::Mark("mainMenu");
    // The quote and the line break would split the record or end its string early. Both are
    // dropped, and the name is written as "friendsShown".
    CCBenchReport::Mark("friends\"Shown\n");
    CCBenchReport::Frame(0.0125);
    // Run without drawing: told apart, so that the figures of drawn frames leave it out.
    CCBenchReport::Frame(0.002, false);
    CCBenchReport::Finish();
    EXPECT_FALSE(CCBenchReport::Active());

    const QList<QJsonObject> records = lines("figures.jsonl");
    // ASSERT, because the checks below index into the records.
    ASSERT_EQ(5, records.size()) << "start, three frames, end: the old content is gone";
    const QJsonObject &start = records.first();
    const QJsonObject &end = records.last();
    EXPECT_EQ("start", start.value("event").toString());
    EXPECT_GT(start.value("processStart").toDouble(), 0.0);
    // Both times are on the same clock, so the process cannot have started after the report did.
    EXPECT_LE(start.value("processStart").toDouble(), start.value("t").toDouble());

    const double works[] = {0.004, 0.0125, 0.002};
    double previous = start.value("t").toDouble();
    for (int i = 0; i < 3; ++i)
    {
        // The start record is at index 0, so frame i is at i + 1, which is also the number it
        // carries.
        const QJsonObject &frame = records[i + 1];
        EXPECT_EQ(i + 1, frame.value("frame").toInt());
        EXPECT_DOUBLE_EQ(works[i], frame.value("work").toDouble());
        // Times may be equal but may not go back, beginning from the start record.
        EXPECT_GE(frame.value("t").toDouble(), previous);
        previous = frame.value("t").toDouble();
        // The marks were set between the first and the second frame, so they belong to the second
        // alone and are not repeated in the third.
        const QJsonArray expected = i == 1 ? QJsonArray{"mainMenu", "friendsShown"} : QJsonArray();
        EXPECT_EQ(expected, frame.value("marks").toArray()) << i;
        // The default of true allows a drawn frame to leave the field out; the undrawn third one
        // has to say false.
        EXPECT_EQ(i != 2, frame.value("drawn").toBool(true)) << i;
        // A missing field reads as -1 and fails, whereas a measured 0 is fine.
        EXPECT_GE(frame.value("threadCpu").toDouble(-1.0), 0.0) << i;
    }

    EXPECT_EQ("end", end.value("event").toString());
    EXPECT_EQ(3, end.value("frames").toInt());
    // The bound of 1 MiB also checks the unit: 50 MB given in kilobytes would be 51200 and fall
    // short.
    EXPECT_GT(end.value("peakRSS").toDouble(), 1024.0 * 1024.0);
    EXPECT_GE(end.value("cpu").toDouble(), start.value("cpu").toDouble());
}
