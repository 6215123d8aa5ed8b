// The stand-in's pictures: profile pictures, photos and their thumbnails drawn with QPainter from
// the graph (colourful, distinct, with the name on them so that screenshots are readable),
// encoded as JPEG on first use and kept in memory. Also the GIF placeholder the service hands
// out for a person without a picture, and the login page's logo.
#ifndef STANDIN_PICTURES_H
#define STANDIN_PICTURES_H

#include "SocialGraph.h"

#include <QByteArray>
#include <QCache>
#include <QSize>
#include <QString>

namespace standin {

class Pictures
{
public:
    // The sizes a photo is served in: the full picture and a thumbnail that fits in a square
    // of ThumbnailSide.
    enum class PhotoSize { Full, Thumbnail };
    static constexpr int ThumbnailSide = 130;
    static constexpr int ProfileSide = 200;
    // From this many pixels on a photo is as a camera takes it, grain and all.
    static constexpr qint64 CameraPixels = 4000000;

    explicit Pictures(const SocialGraph &graph) : graph(graph) {}

    // JPEG bytes; empty when the id is not of that kind.
    QByteArray profilePicture(Id person, int side = ProfileSide);
    QByteArray photo(Id photo, PhotoSize size);
    QByteArray logo();
    // Forgets everything drawn (the graph was generated anew).
    void clear() { cache.clear(); }

    // A small grey silhouette, the placeholder for a person without a picture.
    static QByteArray placeholderGif();
    static QSize thumbnailSize(int width, int height);

private:
    QByteArray remember(const QString &key, const QByteArray &bytes);

    const SocialGraph &graph;
    // Cost in kilobytes: at most 64 MB of encoded pictures stay in memory.
    QCache<QString, QByteArray> cache{64 * 1024};
};

} // namespace standin

#endif
