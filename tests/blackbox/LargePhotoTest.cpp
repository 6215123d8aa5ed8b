// A photo as a camera takes it (6000 x 4000) in the real program against the stand-in: zoomed,
// it is drawn, and the frame loop keeps its pace while it is open.
#include "ProgramDriver.h"

#include <QImageReader>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace blackbox;

namespace
{
// A picture read small: enough to compare with the screen, and quick for a 24-megapixel file.
QImage readSmall(const QString &file, int side)
{
    QImageReader reader(file);
    reader.setScaledSize(reader.size().scaled(side, side, Qt::KeepAspectRatio));
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// Mean difference per channel between two pictures of the same size.
double difference(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
    {
        for (int x = 0; x < a.width(); ++x)
        {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

// The "Average FPS" lines of a stretch of the program's output.
std::vector<double> framesPerSecond(const QByteArray &output)
{
    std::vector<double> values;
    const QRegularExpression line("Average FPS: ([0-9.]+)");
    for (auto match = line.globalMatch(QString::fromUtf8(output)); match.hasNext();)
    {
        values.push_back(match.next().captured(1).toDouble());
    }
    return values;
}
} // namespace

TEST(LargePhoto, ZoomedItIsDrawnAndTheFrameRateStaysUpWhileItIsOpen)
{
    ASSERT_TRUE(x11::available()) << "needs an X display";
    ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty()) << "needs xdotool";
    ProgramRoot root;
    // Ansel Großformat's album of three: the newest is the 6000 x 4000 photo.
    StandinProcess standin(
        {"--friends", "2", "--large-photos", "3", "--write-settings", root.root() + "/settings.ini"});
    ASSERT_TRUE(standin.ok()) << standin.error().toStdString();
    HttpClient http;
    const QJsonObject people = http.controlGet(standin, "people");
    QString ansel;
    for (const QJsonValue &entry : people.value("friends").toArray())
    {
        if (entry.toObject().value("name").toString() == QString::fromUtf8("Ansel Großformat"))
        {
            ansel = entry.toObject().value("id").toString();
        }
    }
    ASSERT_FALSE(ansel.isEmpty());

    Program program(root);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitUntil([&] { return loginScreen(program.shot(), true); }, 60000));
    ASSERT_TRUE(program.logIn(standin.value("email"), standin.value("password")));
    ASSERT_TRUE(program.waitUntil([&] { return cachedFriends(root.root()).size() == 3; }, 60000));
    // "Großformat" comes first of the three.
    const std::vector<Friend> friends = cachedFriends(root.root());
    ASSERT_EQ(ansel, friends[0].id);
    const double firstRow = -25 - bannersBefore(friends[0]) * 25 * 0.333 - 12.5;
    const QString anselPicture = root.root() + "/cache/photos/" + ansel + ".jpg";
    ASSERT_TRUE(program.waitUntil(
        [&] { return tileShows(program.shot(), listPoint(-37.5, firstRow), listUnit, anselPicture); }, 120000));

    // Their profile: the album's cover, then the tagged photos, the large one first.
    ASSERT_TRUE(program.click(listPoint(-37.5, firstRow)));
    const QString taggedFile = "cache/api/" + ansel + ".photos.12.txt";
    ASSERT_TRUE(program.waitUntil([&] { return cachedIDs(root.root(), taggedFile).size() == 3; }, 60000));
    const QString photo = cachedIDs(root.root(), taggedFile).first();
    const QString thumbnailFile = root.root() + "/cache/photos/" + photo + "_thumb.jpg";
    const QString fullFile = root.root() + "/cache/photos/" + photo + ".jpg";
    const QPoint tile = gridPoint(headerAfter(firstHeader, 1), 0);
    ASSERT_TRUE(program.waitUntil([&] { return gridShows(program.shot(), tile, thumbnailFile); }, 120000));
    // A still view runs no frames; while a finger is held (on the empty end of the bottom bar,
    // where it does nothing) frames run one after another, each drawn: their rate lines.
    const auto heldRates = [&](int milliseconds)
    {
        const QPoint bar = program.screen(QPoint(450, 690));
        std::vector<double> rates;
        if (!xdotool({"mousemove", QString::number(bar.x()), QString::number(bar.y())}) ||
            !xdotool({"mousedown", "1"}))
        {
            return rates;
        }
        const qsizetype mark = program.output.size();
        program.pause(milliseconds);
        xdotool({"mouseup", "1"});
        program.pause(500);
        rates = framesPerSecond(program.output.mid(mark));
        std::sort(rates.begin(), rates.end());
        return rates;
    };
    // The pace of the frames here, for comparison.
    program.pause(1500);
    const std::vector<double> gridRates = heldRates(6000);

    // Zoomed: the full picture is fetched (the stand-in draws it first) and fills the view. The
    // thumbnail stands in meanwhile; what is drawn at last must be the full picture, not it.
    ASSERT_TRUE(program.click(tile));
    ASSERT_TRUE(program.waitUntil([&] { return QFile::exists(fullFile); }, 120000));
    ASSERT_EQ(QSize(6000, 4000), QImageReader(fullFile).size());
    const QImage full = readSmall(fullFile, 600);
    const QImage thumbnail = readSmall(thumbnailFile, 600).scaled(full.size());
    // The picture's place on the screen: the view's width, centred in the page.
    const double viewHeight = 720 * 0.8525;
    const QRect area(0, static_cast<int>(listTop + viewHeight / 2 - 160), 480, 320);
    const auto fullShown = [&]
    {
        const QImage shot = program.shot();
        if (!fullViewShows(shot, full))
        {
            return false;
        }
        const QImage seen = shot.copy(area).scaled(60, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage small = full.scaled(60, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage standIn = thumbnail.scaled(60, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return difference(seen, small) < difference(seen, standIn);
    };
    const bool drawn = program.waitUntil(fullShown, 120000);
    program.shot().save(QString(GLIMMERBOX_BUILD_DIR) + "/large-photo.png");
    ASSERT_TRUE(drawn) << program.output.right(3000).constData();

    // Open, with the finger held again: the frames keep the grid's pace with the large picture
    // drawn in each. The median of the once-a-second lines, so that one second the busy machine
    // took elsewhere does not decide.
    program.pause(1500);
    const std::vector<double> rates = heldRates(8000);
    ASSERT_GE(rates.size(), 5u) << program.output.right(3000).constData();
    const double median = rates[rates.size() / 2];
    QString seen;
    for (double rate : rates)
    {
        seen += QString::number(rate, 'f', 1) + " ";
    }
    const double gridMedian = gridRates.empty() ? 0.0 : gridRates[gridRates.size() / 2];
    printf("Frames per second with the photo open: %s(median %.1f); on the grid before: median %.1f\n",
           seen.toUtf8().constData(), median, gridMedian);
    ASSERT_GE(gridRates.size(), 3u) << "frames ran on the grid while the finger was held";
    EXPECT_GT(median, 0.7 * gridMedian) << "frames per second while open: " << seen.toStdString()
                                        << "; on the grid before, median " << gridMedian;
    EXPECT_GT(median, 20.0) << "frames per second while open: " << seen.toStdString();
    EXPECT_GT(rates.front(), 10.0) << "frames per second while open: " << seen.toStdString();
    EXPECT_TRUE(fullShown()) << "still shown";
    EXPECT_TRUE(program.healthy());
    program.stop();
    EXPECT_EQ(0, program.process.exitCode()) << program.errors.right(2000).constData();
}
