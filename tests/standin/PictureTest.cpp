// Pictures: the redirect of "<id>/picture", the pictures on the second address and the GIF
// placeholder.
#include "StandinFixture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace {

// Checks the path from a Graph id to the bytes of an image. pictureLocation() asks the Graph
// address and returns where it redirects, the test then downloads that address, and formatOf() or
// QImage looks at what arrived. Ids are taken from the people() control, so nothing relies on
// fixed ids of generated people. Some tests change pictures or albums through control calls, which
// the reset before the next test undoes.
class PictureTest : public StandinTest
{
protected:
    // Follows "<id>/picture" by hand, as the client does with automatic redirects off.
    QString pictureLocation(const QString &id, const QString &query = QString())
    {
        HttpResult reply = http.get(graphUrl(id + "/picture", query));
        // Only EXPECT works here, since gtest's fatal checks need a function returning void. After
        // a failure the Location is still returned, and it may be empty.
        EXPECT_EQ(reply.status, 302);
        EXPECT_TRUE(reply.body.isEmpty());
        return QString::fromUtf8(reply.header("Location"));
    }
    static QByteArray formatOf(const QByteArray &bytes)
    {
        QBuffer buffer;
        // The buffer is not opened here because QImageReader opens a closed device itself. The
        // format is detected from the bytes, independently of the Content-Type header.
        buffer.setData(bytes);
        return QImageReader(&buffer).format();
    }
};

TEST_F(PictureTest, ProfilePictureRedirectsToAnotherAddress)
{
    QJsonArray friends = people().value("friends").toArray();
    QString withPicture;
    for (const QJsonValue &entry : friends)
        if (entry.toObject().value("hasPicture").toBool())
            withPicture = entry.toObject().value("id").toString();
    // The loop keeps the last friend that has a picture; an empty id would turn the requests below
    // into something else.
    ASSERT_FALSE(withPicture.isEmpty());

    QString location = pictureLocation(withPicture);
    QString domain = standin().value("domain");
    EXPECT_TRUE(location.startsWith(standin().value("pictures"))) << location.toStdString();
    // Pictures must not be paced or named like Graph replies by the client.
    EXPECT_FALSE(location.contains(domain));
    // The counterpart of the check above: a domain value that occurs nowhere would pass that one
    // but fails here.
    EXPECT_TRUE(standin().graph().contains(domain));
    EXPECT_TRUE(standin().value("dialog").contains(domain));

    HttpResult picture = http.get(location);
    ASSERT_EQ(picture.status, 200);
    EXPECT_EQ(picture.header("Content-Type"), "image/jpeg");
    EXPECT_EQ(formatOf(picture.body), "jpeg");
    EXPECT_EQ(QImage::fromData(picture.body).size(), QSize(200, 200));

    // Pictures are public: the same answer without a token, but a bad token is refused.
    HttpResult anonymous = http.get(standin().graph() + withPicture + "/picture");
    EXPECT_EQ(anonymous.header("Location"), location.toUtf8());
    // Leaving the token out is fine, but one that was not issued gives an error and not the
    // anonymous answer.
    HttpResult refused = http.get(standin().graph() + withPicture + "/picture?access_token=EAASnotissued");
    EXPECT_EQ(refused.status, 400);
    EXPECT_TRUE(refused.body.contains("OAuthException"));
    // Without a type the picture is 200 by 200; "type=square" asks for the 50 by 50 one.
    EXPECT_EQ(QImage::fromData(http.get(pictureLocation(withPicture, "type=square")).body).size(), QSize(50, 50));
}

TEST_F(PictureTest, APersonWithoutAPictureGetsTheGifPlaceholder)
{
    QString someone = people().value("friends").toArray().first().toObject().value("id").toString();
    // Switches the picture off for a person who may well have one, so the test does not depend on
    // the generated data containing somebody without.
    ASSERT_TRUE(http.control(standin(), "picture", {{"person", someone}, {"present", false}}).value("ok").toBool());
    HttpResult placeholder = http.get(pictureLocation(someone));
    ASSERT_EQ(placeholder.status, 200);
    EXPECT_EQ(placeholder.header("Content-Type"), "image/gif");
    EXPECT_EQ(formatOf(placeholder.body), "gif");
    QImage image = QImage::fromData(placeholder.body, "GIF");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(50, 50));
    // A silhouette: white in the middle, background at the corner.
    EXPECT_EQ(image.pixelColor(25, 20), QColor(Qt::white));
    EXPECT_NE(image.pixelColor(0, 0), QColor(Qt::white));

    // Switching it back on must undo the change completely: the same id leads to a JPEG again.
    ASSERT_TRUE(http.control(standin(), "picture", {{"person", someone}, {"present", true}}).value("ok").toBool());
    EXPECT_EQ(http.get(pictureLocation(someone)).header("Content-Type"), "image/jpeg");
}

TEST_F(PictureTest, AlbumPictureIsItsCoverAndPhotosComeInTwoSizes)
{
    QString albumId;
    for (const QJsonValue &entry : people().value("friends").toArray())
        for (const QJsonValue &album : entry.toObject().value("albums").toArray())
            if (album.toObject().value("count").toInt() > 0)
                albumId = album.toObject().value("id").toString();
    // Only albums with a count above zero qualify, because an empty one has no cover to compare
    // with.
    ASSERT_FALSE(albumId.isEmpty());
    QJsonObject album = graphGet(albumId).json();
    QJsonObject cover = graphGet(album.value("cover_photo").toString()).json();
    // The album redirects to the small "picture" address of its cover photo, not to the full-size
    // "source".
    EXPECT_EQ(pictureLocation(albumId), cover.value("picture").toString());

    QImage full = QImage::fromData(http.get(cover.value("source").toString()).body);
    QImage thumbnail = QImage::fromData(http.get(cover.value("picture").toString()).body);
    ASSERT_FALSE(full.isNull());
    ASSERT_FALSE(thumbnail.isNull());
    // The size promised in the JSON must be that of the decoded image, for the full picture here
    // and for the thumbnail below.
    EXPECT_EQ(full.size(), QSize(cover.value("width").toInt(), cover.value("height").toInt()));
    // Entry 1 of "images" describes the same rendition as "picture", which is why its size is
    // compared with the thumbnail.
    QJsonObject small = cover.value("images").toArray()[1].toObject();
    EXPECT_EQ(thumbnail.size(), QSize(small.value("width").toInt(), small.value("height").toInt()));
    EXPECT_LT(thumbnail.width(), full.width());
    EXPECT_LT(thumbnail.height(), full.height());
    EXPECT_LE(std::max(thumbnail.width(), thumbnail.height()), 130);

    // An album that lists no photos has no cover: the placeholder again.
    for (const QJsonValue &photo : graphGet(albumId + "/photos", "limit=5000").json().value("data").toArray())
        ASSERT_TRUE(http.control(standin(), "album/remove", {{"album", albumId}, {"photo", photo.toObject().value("id")}}).value("ok").toBool());
    // Holds only when the loop has emptied the album. That is why it asks for up to 5000 photos at
    // once and does not follow pages.
    EXPECT_FALSE(graphGet(albumId).json().contains("cover_photo"));
    EXPECT_TRUE(pictureLocation(albumId).endsWith(".gif"));
}

TEST_F(PictureTest, UnknownPicturesAreNotFound)
{
    QString pictures = standin().value("pictures");
    for (const QString &path : {QStringLiteral("p/300000000999999_n.jpg"), QStringLiteral("u/5.jpg"), QStringLiteral("p/1_x.jpg"),
                                QStringLiteral("nothing")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(http.get(pictures + path).status, 404);
    }
    // An unknown id is a Graph error with status 400, whereas an unknown path on the picture
    // address is a 404.
    EXPECT_EQ(http.get(standin().graph() + "999/picture").status, 400);
}

} // namespace
