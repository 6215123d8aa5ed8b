/*
 * Draws the pictures as needed from the people, photos and albums in the graph, and encodes them
 * as JPEG, PNG or GIF. Profile pictures, photos and the logo follow one path: look in the cache,
 * draw on a miss, encode, and pass the bytes through remember(). The random generator is seeded
 * from the id alone, so colours and shapes belong to the person or photo and not to the request.
 * Adding or reordering random draws changes every later choice in that picture. The placeholder
 * GIF is assembled byte by byte and bypasses the cache.
 */
#include "Pictures.h"

#include "CmykJpeg.h"
#include "Random.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace standin {

namespace {

QByteArray encodeJpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

// The forms a camera-sized photo comes in: progressive scans, greyscale, and CMYK as print
// software writes it (Adobe's inverted values), which Qt's writer cannot make.
QByteArray encodeAs(const QImage &image, Photo::Encoding encoding)
{
    QByteArray bytes;
    if (encoding == Photo::Encoding::Cmyk)
        return encodeCmykJpeg(image, 85);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // QImage::save has no setting for progressive scans, so a writer is used here.
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.setProgressiveScanWrite(encoding == Photo::Encoding::Progressive);
    writer.write(encoding == Photo::Encoding::Grey ? image.convertToFormat(QImage::Format_Grayscale8) : image);
    return bytes;
}

// Sensor grain, as a camera's picture has: without it a drawn scene of 24 megapixels compresses
// to a few hundred kilobytes and decodes far faster than a real photo of that size.
void addGrain(QImage &image, quint32 seed)
{
    // Setting the low bit keeps the state from being zero, where the shifts below would stay
    // stuck. As a result, seeds 2 and 3 give the same grain.
    quint32 state = seed | 1u;
    for (int y = 0; y < image.height(); y++) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); x++) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The low five bits give -16 to 15. The same amount goes to all three channels, so the
            // grain changes brightness rather than tint, and clamping stops 250 + 15 from wrapping
            // past 255.
            const int grain = int(state & 31) - 16;
            const QRgb pixel = line[x];
            line[x] = qRgb(std::clamp(qRed(pixel) + grain, 0, 255), std::clamp(qGreen(pixel) + grain, 0, 255),
                           std::clamp(qBlue(pixel) + grain, 0, 255));
        }
    }
}

QColor hueColour(Random &random, int saturation, int value)
{
    return QColor::fromHsv(random.below(360), saturation, value);
}

// Text that fits the width: shrunk down to a floor, then elided.
void drawFittedText(QPainter &painter, const QRect &box, const QString &text, int pixelSize, int weight)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setWeight(QFont::Weight(weight));
    font.setPixelSize(pixelSize);
    // Only the width is measured; callers choose a starting size that suits the box's height. Text
    // still too wide at 9 pixels is cut with an ellipsis below.
    while (pixelSize > 9 && QFontMetrics(font).horizontalAdvance(text) > box.width()) {
        pixelSize--;
        font.setPixelSize(pixelSize);
    }
    painter.setFont(font);
    QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, Qt::AlignCenter, shown);
}

void drawCaptionBand(QPainter &painter, const QRect &area, const QString &title, const QString &subtitle)
{
    // A fifth of the height, but at least 22 pixels: an area 720 high gets a band of 144, one 100
    // high gets 22 instead of 20.
    int bandHeight = std::max(22, area.height() / 5);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. For a height of 720 the
    // band starts at row 576 and ends at 719.
    QRect band(area.left(), area.bottom() - bandHeight + 1, area.width(), bandHeight);
    painter.fillRect(band, QColor(0, 0, 0, 140));
    painter.setPen(Qt::white);
    int margin = std::max(4, area.width() / 40);
    if (subtitle.isEmpty()) {
        drawFittedText(painter, band.adjusted(margin, 0, -margin, 0), title, bandHeight * 5 / 10, QFont::Bold);
        return;
    }
    // The title takes the upper six tenths and the subtitle the rest. In a band of 144 their font
    // sizes start at 57 and 40 pixels.
    QRect top = band.adjusted(margin, 0, -margin, -bandHeight * 4 / 10);
    QRect bottom = band.adjusted(margin, bandHeight * 6 / 10, -margin, 0);
    drawFittedText(painter, top, title, bandHeight * 4 / 10, QFont::Bold);
    painter.setPen(QColor(230, 230, 230));
    drawFittedText(painter, bottom, subtitle, bandHeight * 28 / 100, QFont::Normal);
}

// The first character of a word whole, even where it takes two UTF-16 units (an emoji).
QString firstCharacter(const QString &word)
{
    return word.left(!word.isEmpty() && word.at(0).isHighSurrogate() ? 2 : 1);
}

QString initialsOf(const Person &person)
{
    QString initials = firstCharacter(person.firstName);
    // Only the last word of the surname counts, so "de la Cruz" contributes C.
    if (!person.lastName.isEmpty())
        initials += firstCharacter(person.lastName.split(' ').last()).toUpper();
    return initials;
}

} // namespace

// The cache takes ownership of the new array and may delete it at once if it is too costly, so the
// caller gets the original bytes instead of the cached object. The cost is in kibibytes, rounded
// down but at least 1, so small pictures still count. Empty results are not kept, so a failed
// encoding is tried again on the next request.
QByteArray Pictures::remember(const QString &key, const QByteArray &bytes)
{
    if (!bytes.isEmpty())
        cache.insert(key, new QByteArray(bytes), std::max<qsizetype>(1, bytes.size() / 1024));
    return bytes;
}

QSize Pictures::thumbnailSize(int width, int height)
{
    // An invalid size, rather than a zero one, tells the caller there is nothing to scale.
    if (width <= 0 || height <= 0)
        return QSize();
    QSize size(width, height);
    // The longer side becomes ThumbnailSide and the other follows: 1200 by 800 keeps its 3:2
    // shape. Smaller photos are enlarged to the same limit.
    size.scale(ThumbnailSide, ThumbnailSide, Qt::KeepAspectRatio);
    return size;
}

QByteArray Pictures::profilePicture(Id id, int side)
{
    const Person *person = graph.person(id);
    if (!person || side <= 0)
        return QByteArray();
    // The side is part of the key because each size is encoded separately. The prefixes "u" and
    // "p" keep people and photos with equal ids apart.
    QString key = QStringLiteral("u%1@%2").arg(id).arg(side);
    if (QByteArray *cached = cache.object(key))
        return *cached;

    Random random(quint64(id) * 2654435761u);
    // Always drawn at ProfileSide, since the positions below are fixed pixels, and scaled at the
    // end for other sides.
    QImage image(ProfileSide, ProfileSide, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, ProfileSide, ProfileSide);
    background.setColorAt(0, hueColour(random, 150, 235));
    background.setColorAt(1, hueColour(random, 200, 120));
    painter.fillRect(image.rect(), background);
    // A few soft circles keep neighbouring tiles from looking alike.
    for (int i = 0; i < 5; i++) {
        QColor colour = hueColour(random, 120, 255);
        colour.setAlpha(70);
        int radius = 20 + random.below(50);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QPoint(random.below(ProfileSide), random.below(ProfileSide)), radius, radius);
    }
    QRect disc(45, 22, 110, 110);
    painter.setBrush(QColor(255, 255, 255, 215));
    painter.drawEllipse(disc);
    painter.setPen(QColor(40, 40, 60));
    drawFittedText(painter, disc.adjusted(8, 8, -8, -8), initialsOf(*person), 52, QFont::Bold);
    // The area reaches 6 pixels below the image, so the lowest 6 rows of the band are clipped.
    drawCaptionBand(painter, QRect(0, 0, ProfileSide, ProfileSide + 6), person->name(), QString());
    // The painter must let go of the image before it is replaced or encoded.
    painter.end();
    if (side != ProfileSide)
        image = image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return remember(key, encodeJpeg(image));
}

QByteArray Pictures::photo(Id id, PhotoSize size)
{
    const Photo *photo = graph.photo(id);
    if (!photo)
        return QByteArray();
    // The two sizes are cached apart, as in "p12n" for the full photo and "p12s" for its
    // thumbnail.
    QString key = QStringLiteral("p%1%2").arg(id).arg(size == PhotoSize::Full ? 'n' : 's');
    if (QByteArray *cached = cache.object(key))
        return *cached;

    int width = photo->width;
    int height = photo->height;
    // The thumbnail of a camera-sized photo is drawn small to begin with: everything is drawn
    // in proportion, so it shows the same scene.
    const int thumbnailDrawing = ThumbnailSide * 8;
    if (size == PhotoSize::Thumbnail && (width > thumbnailDrawing || height > thumbnailDrawing)) {
        const QSize drawn = QSize(width, height).scaled(thumbnailDrawing, thumbnailDrawing, Qt::KeepAspectRatio);
        width = drawn.width();
        height = drawn.height();
    }
    Random random(quint64(id) * 11400714819323198485ull);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, hueColour(random, 140, 250));
    sky.setColorAt(1, hueColour(random, 90, 255));
    painter.fillRect(image.rect(), sky);
    QRadialGradient sun(QPointF(width * (0.15 + random.below(70) / 100.0), height * 0.25), height * 0.16);
    sun.setColorAt(0, QColor(255, 250, 210));
    // Fully transparent at the rim, and the gradient continues that colour outwards, so filling
    // the whole picture below shows only the sun.
    sun.setColorAt(1, QColor(255, 200, 80, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sun);
    painter.drawRect(image.rect());
    // Three ranges of hills, each darker and nearer.
    for (int layer = 0; layer < 3; layer++) {
        QPainterPath hills;
        // The baselines lie at 0.55, 0.67 and 0.79 of the height. Later layers start lower and
        // cover earlier ones, so the drawing order gives the depth.
        double base = height * (0.55 + layer * 0.12);
        hills.moveTo(0, height);
        hills.lineTo(0, base);
        int steps = 4 + random.below(4);
        for (int s = 1; s <= steps; s++) {
            // The last step lands exactly on the right edge. With a width of 800 and 4 steps, the
            // curves end at 200, 400, 600 and 800, with control points at 100, 300, 500 and 700.
            // Heights are measured from base each time, so the ridge does not drift.
            double x = width * s / double(steps);
            double y = base - height * (random.below(18) / 100.0);
            hills.quadTo(x - width / (2.0 * steps), y - height * 0.08, x, y);
        }
        hills.lineTo(width, height);
        hills.closeSubpath();
        // Brightness falls from 200 to 145 to 90 as the layers come nearer.
        painter.setBrush(QColor::fromHsv(random.below(360), 150, 200 - layer * 55));
        painter.drawPath(hills);
    }
    for (int i = 0; i < 6; i++) {
        QColor colour = hueColour(random, 200, 255);
        colour.setAlpha(160);
        painter.setBrush(colour);
        int radius = 8 + random.below(width / 14);
        painter.drawEllipse(QPoint(random.below(width), random.below(height * 2 / 3)), radius, radius);
    }
    const Album *album = graph.album(photo->album);
    const Person *owner = graph.person(photo->owner);
    QString title = photo->caption.isEmpty() ? QStringLiteral("Photo %1").arg(photo->number) : photo->caption;
    // Either the album or the owner may be missing from the graph; its part is then empty and the
    // separator stays.
    QString subtitle = (album ? album->name : QString()) + QStringLiteral(" · ") + (owner ? owner->name() : QString());
    if (size == PhotoSize::Full) {
        drawCaptionBand(painter, image.rect(), title, subtitle);
        painter.end();
        // The product is taken in 64 bits so that large dimensions cannot overflow. Grain is added
        // after the caption, so it covers the band too, and thumbnails never get it.
        if (qint64(width) * height >= CameraPixels)
            addGrain(image, quint32(id));
        // The photo's special encoding applies to the full size only; its thumbnail is an ordinary
        // JPEG.
        return remember(key, photo->encoding == Photo::Encoding::Baseline ? encodeJpeg(image) : encodeAs(image, photo->encoding));
    }
    // A thumbnail gets its caption drawn after scaling, so that it stays legible on a small tile.
    painter.end();
    image = image.scaled(thumbnailSize(width, height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter thumbnailPainter(&image);
    thumbnailPainter.setRenderHint(QPainter::Antialiasing);
    drawCaptionBand(thumbnailPainter, image.rect(), title, QString());
    thumbnailPainter.end();
    return remember(key, encodeJpeg(image));
}

QByteArray Pictures::logo()
{
    const QString key = QStringLiteral("logo");
    if (QByteArray *cached = cache.object(key))
        return *cached;
    QImage image(64, 64, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it is cleared first. The corners outside the rounded
    // square stay transparent, which is why this is stored as PNG.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(59, 89, 152));
    painter.drawRoundedRect(image.rect(), 12, 12);
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(QPoint(24, 26), 10, 10);
    painter.drawEllipse(QPoint(42, 30), 8, 8);
    painter.drawRoundedRect(QRect(10, 38, 28, 18), 8, 8);
    painter.drawRoundedRect(QRect(32, 40, 22, 14), 7, 7);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return remember(key, bytes);
}

QByteArray Pictures::placeholderGif()
{
    // Qt can read GIF but not write it, so the file is written here by hand: a 4-colour image
    // whose LZW stream sends a clear code before every two pixels. The code table then never
    // grows past 3-bit codes, which every decoder reads the same way, and no compressor is needed.
    const int side = 50;
    const unsigned char palette[4][3] = {{216, 223, 234}, {162, 174, 196}, {255, 255, 255}, {0, 0, 0}};
    // Returns a palette index: 2 inside the head, a circle of radius 10 around (24.5, 19), or
    // inside the shoulders, an ellipse centred below the image. Elsewhere it is 1 on every seventh
    // diagonal and 0 between them. Entry 3 is unused, but a GIF colour table needs a power of two.
    auto pixel = [](int x, int y) {
        double dx = x - 24.5;
        double head = dx * dx + (y - 19.0) * (y - 19.0);
        double shoulders = dx * dx / 1.6 + (y - 52.0) * (y - 52.0);
        return (head < 100.0 || shoulders < 380.0) ? 2 : ((x + y) % 7 == 0 ? 1 : 0);
    };

    QByteArray gif("GIF89a");
    // GIF stores 16-bit numbers low byte first, so 50 becomes 0x32, 0x00.
    auto put16 = [&gif](int value) {
        gif.append(char(value & 0xFF));
        gif.append(char((value >> 8) & 0xFF));
    };
    put16(side);
    put16(side);
    gif.append(char(0x91)); // global colour table of 4 entries, 2 bits of colour resolution
    gif.append(char(0));
    gif.append(char(0));
    for (const auto &entry : palette)
        gif.append(reinterpret_cast<const char *>(entry), 3);
    // Starts the image descriptor: position, size, then a flag byte of zero for no local colours
    // and no interlacing.
    gif.append(char(0x2C));
    put16(0);
    put16(0);
    put16(side);
    put16(side);
    gif.append(char(0));
    gif.append(char(2)); // minimum code size: clear = 4, end = 5, 3-bit codes

    QByteArray packed;
    quint32 bits = 0;
    int bitCount = 0;
    // Codes are packed from the lowest bit up. The first three are 4, 1 and 0, which add up to 4 +
    // 8 + 0 = 12 in 9 bits; byte 12 goes out and one bit waits for the next code.
    auto putCode = [&](int code) {
        bits |= quint32(code) << bitCount;
        bitCount += 3;
        while (bitCount >= 8) {
            packed.append(char(bits & 0xFF));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    for (int index = 0; index < side * side; index++) {
        // After a clear the next free table entry is 6. Two pixels add at most one entry, so the
        // count stays below the 8 at which codes would widen to 4 bits.
        if (index % 2 == 0)
            putCode(4);
        putCode(pixel(index % side, index / side));
    }
    putCode(5);
    // The 3751 codes take 11253 bits, or 1406 bytes and 5 bits, so the rest needs a last byte
    // padded with zeros.
    if (bitCount > 0)
        packed.append(char(bits & 0xFF));
    // Each block begins with its length in one byte, so it holds at most 255. The 1407 bytes make
    // five full blocks and one of 132.
    for (qsizetype offset = 0; offset < packed.size(); offset += 255) {
        qsizetype length = std::min<qsizetype>(255, packed.size() - offset);
        gif.append(char(length));
        gif.append(packed.mid(offset, length));
    }
    // A block of length zero ends the image data, and the byte after it ends the file.
    gif.append(char(0));
    gif.append(char(0x3B));
    return gif;
}

} // namespace standin
