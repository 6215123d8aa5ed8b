// The large-photo friend (--large-photos): an album of camera-sized photos in the forms cameras
// and editors write them, added without changing anything else of the sample graph.
#include "StandinHarness.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// What the first frame header of a JPEG says: its kind (0xC0 baseline, 0xC2 progressive) and
// its number of colour components, and whether an Adobe segment (the CMYK convention) is there.
struct JpegHeader
{
    // Stays 0 if no frame header of the kinds looked for is found.
    int frame = 0;
    int components = 0;
    bool adobe = false;
};

// Steps from segment to segment: 0xFF, a marker byte, then a two-byte length, high byte first. The
// length counts itself but not the marker, so a segment at 2 with length 16 is followed by one at
// 20. The walk ends at the frame header, or where no further segment starts.
JpegHeader readHeader(const QByteArray &bytes)
{
    JpegHeader header;
    // Gives 0 past the end, so a cut-off file can't cause a read outside the array.
    const auto byte = [&](qsizetype at) { return at < bytes.size() ? int(quint8(bytes[at])) : 0; };
    qsizetype at = 2; // after the start marker
    while (at + 4 <= bytes.size() && byte(at) == 0xFF) {
        const int marker = byte(at + 1);
        const int length = byte(at + 2) << 8 | byte(at + 3);
        // 0xEE is the APP14 marker, which Adobe's segment uses. It is noticed only when it stands
        // before the frame header, because the walk returns there.
        if (marker == 0xEE)
            header.adobe = true;
        if (marker >= 0xC0 && marker <= 0xC2) {
            header.frame = marker;
            // Marker and length take four bytes, sample precision one, height and width two each,
            // which puts the component count at offset 9.
            header.components = byte(at + 9);
            return header;
        }
        at += 2 + length;
    }
    return header;
}

// Averages each channel by itself, rounding down. The image must have at least one pixel, because
// the sums are divided by the pixel count.
QRgb averageOf(const QImage &image)
{
    // 64 bits, since 6000 by 4000 pixels of value 255 add up to 6120000000, more than 32 bits
    // hold.
    qint64 red = 0, green = 0, blue = 0;
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++) {
            const QRgb pixel = image.pixel(x, y);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
        }
    const qint64 count = qint64(image.width()) * image.height();
    return qRgb(int(red / count), int(green / count), int(blue / count));
}

} // namespace

TEST(LargePhotos, AnAlbumOfCameraSizedPhotosInEveryFormComesWithoutChangingTheRestOfTheGraph)
{
    // Same seed and same number of friends, so any difference between the two comes from the extra
    // option.
    StandinProcess plain({"--seed", "7", "--friends", "3"});
    StandinProcess large({"--seed", "7", "--friends", "3", "--large-photos", "18"});
    ASSERT_TRUE(plain.ok()) << plain.error().toStdString();
    ASSERT_TRUE(large.ok()) << large.error().toStdString();
    HttpClient http;
    const QJsonObject without = http.controlGet(plain, "people");
    const QJsonObject with = http.controlGet(large, "people");
    const QJsonArray friends = with.value("friends").toArray();
    // Exactly one more friend, who is then picked out by name. Everybody else must be found in the
    // plain graph as an identical object, ids and albums included.
    ASSERT_EQ(without.value("friends").toArray().size() + 1, friends.size());
    EXPECT_EQ(without.value("user"), with.value("user"));
    QJsonObject ansel;
    for (const QJsonValue &entry : friends) {
        if (entry.toObject().value("name").toString() == QString::fromUtf8("Ansel Großformat"))
            ansel = entry.toObject();
        else
            EXPECT_TRUE(without.value("friends").toArray().contains(entry)) << "everyone else as before";
    }
    ASSERT_FALSE(ansel.isEmpty());
    ASSERT_EQ(1, ansel.value("albums").toArray().size());
    const QJsonObject album = ansel.value("albums").toArray()[0].toObject();
    EXPECT_EQ("Large Photos", album.value("name").toString());
    EXPECT_EQ(18, album.value("count").toInt());
    EXPECT_EQ(18, ansel.value("tagged").toInt()) << "tagged in each";

    const QString token = http.control(large, "token/issue").value("access_token").toString();
    const QJsonArray photos =
        http.get(large.graph() + album.value("id").toString() + "/photos?limit=100&access_token=" + token).json().value("data").toArray();
    ASSERT_EQ(18, photos.size());
    struct Kind
    {
        QSize size;
        int frame;
        int components;
        bool adobe;
    };
    // Every third place, in turn.
    const Kind kinds[] = {
        {{6000, 4000}, 0xC0, 3, false}, {{4032, 3024}, 0xC2, 3, false}, {{4240, 5656}, 0xC0, 3, false},
        {{4032, 3024}, 0xC0, 4, true},  {{6000, 4000}, 0xC0, 1, false}, {{5656, 4240}, 0xC2, 3, false},
    };
    HttpOptions slow;
    slow.timeoutMs = 120000; // drawn on first request
    for (int place = 0; place < photos.size(); place++) {
        const QJsonObject photo = photos[place].toObject();
        SCOPED_TRACE(place);
        // Places 0, 3, 6, 9, 12 and 15 are the large ones, and dividing by 3 gives the index 0 to
        // 5 into the table. The 18 photos thus use each kind once.
        if (place % 3 != 0) {
            EXPECT_LE(photo.value("width").toInt() * photo.value("height").toInt(), 800 * 600) << "a plain photo between";
            continue;
        }
        const Kind &kind = kinds[place / 3];
        // The size the graph states; the reader below then takes the size from the file itself,
        // and both must agree.
        EXPECT_EQ(kind.size, QSize(photo.value("width").toInt(), photo.value("height").toInt()));
        const HttpResult full = http.get(photo.value("source").toString(), slow);
        ASSERT_EQ(200, full.status);
        QBuffer buffer;
        buffer.setData(full.body);
        QImageReader reader(&buffer);
        EXPECT_EQ(kind.size, reader.size());
        const JpegHeader header = readHeader(full.body);
        EXPECT_EQ(kind.frame, header.frame);
        // Four components are CMYK, which comes with the Adobe segment, three are colour and one
        // is greyscale.
        EXPECT_EQ(kind.components, header.components);
        EXPECT_EQ(kind.adobe, header.adobe);
        // As large as a camera's in bytes too, not a few hundred kilobytes of flat colour.
        EXPECT_GT(full.body.size(), 2 * 1024 * 1024);

        // Read back (CMYK too) it shows the scene its thumbnail shows.
        reader.setScaledSize(QSize(60, 40).scaled(kind.size, Qt::KeepAspectRatio).scaled(60, 60, Qt::KeepAspectRatio));
        // Decoded at about 60 by 40 pixels whatever the photo's own shape, which is enough for an
        // average and avoids going through up to 24 million pixels.
        const QImage seen = reader.read();
        ASSERT_FALSE(seen.isNull());
        const QImage thumbnail = QImage::fromData(http.get(photo.value("picture").toString(), slow).body);
        ASSERT_FALSE(thumbnail.isNull());
        EXPECT_LE(std::max(thumbnail.width(), thumbnail.height()), 130);
        // Converted to RGB32 first, so that grey and CMYK photos are compared in the same form as
        // the thumbnail. Taking only the upper half would show a picture turned upside down, which
        // an average over the whole could not.
        const QRgb a = averageOf(seen.convertToFormat(QImage::Format_RGB32).copy(0, 0, seen.width(), seen.height() / 2));
        const QRgb b = averageOf(thumbnail.convertToFormat(QImage::Format_RGB32).copy(0, 0, thumbnail.width(), thumbnail.height() / 2));
        // Per channel, out of 255: 120 against 155 passes, 120 against 161 does not. Scaling and
        // lossy compression keep the two from matching exactly.
        const int tolerance = 40;
        EXPECT_NEAR(qRed(a), qRed(b), tolerance);
        EXPECT_NEAR(qGreen(a), qGreen(b), tolerance);
        EXPECT_NEAR(qBlue(a), qBlue(b), tolerance);
    }
}
