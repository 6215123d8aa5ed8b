// Draws the program's pictures and font pages into a Resources folder, or the icons that the
// desktop shows for the installed program into an icon theme folder: run at build time.
//
//   resgen <output Resources folder>
//   resgen --icons <output hicolor folder> <icon name>
//
// Everything is drawn here with QPainter; the fonts come from the system's DejaVu files.

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <functional>

namespace
{
// Set by main before anything is drawn. Paths are joined to it with a "/", so it needs no trailing
// one.
QString outputRoot;

// The name may hold subfolders, as in "Textures/white.png". A failure is printed here and returned
// as false, which the callers pass up until main turns it into exit code 1.
bool save(const QImage &image, const QString &name)
{
    const QString path = outputRoot + "/" + name;
    // QImage::save does not create folders, so the parents are made first. The result is not
    // looked at, because a folder that could not be made shows up as a failed save just below.
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path, "PNG"))
    {
        fprintf(stderr, "resgen: could not write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The premultiplied format is the one QPainter blends in most directly; finish turns the result
// back into straight alpha for pictures that keep their transparency.
QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so without the fill the parts that no shape covers
    // would be noise.
    image.fill(Qt::transparent);
    return image;
}

// Straight (not premultiplied) 8-bit RGBA, with fully transparent pixels kept white so that
// filtering at the edges of shapes never pulls in black.
QImage finish(const QImage &drawn)
{
    // The conversion divides the colour by the alpha again. Pixels with zero alpha have no colour
    // left to recover and come out as transparent black, which is what the loop replaces.
    QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
    {
        // The cast relies on the 32-bit format chosen above, where each pixel is one QRgb.
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
        {
            // Pixels that are even slightly opaque keep their own colour; the alpha itself is
            // never changed.
            if (qAlpha(line[x]) == 0)
            {
                line[x] = qRgba(255, 255, 255, 0);
            }
        }
    }
    return image;
}

// A font page: 16 x 16 cells, glyph i in cell (i % 16, i / 16), white on transparent; the
// table gives each glyph's rectangle in texture coordinates (y down the picture), one glyph a
// line, a full cell high and as wide as the glyph's advance.
bool fontPage(const QString &fontFile, const QString &style, const QString &name)
{
    // Needs the QGuiApplication to exist already. A file that is missing or cannot be read as a
    // font gives -1.
    const int id = QFontDatabase::addApplicationFont(fontFile);
    if (id < 0)
    {
        fprintf(stderr, "resgen: could not load the font %s\n", qPrintable(fontFile));
        return false;
    }
    // The family may hold more faces than this file (the system's own copies): ask for the
    // file's face by its style name.
    const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
    // QFontDatabase::font falls back to the default font without an error when nothing matches, so
    // the style is checked first; otherwise a page could be drawn in the wrong face.
    if (!QFontDatabase::styles(family).contains(style))
    {
        fprintf(stderr, "resgen: the font %s has no style %s\n", qPrintable(fontFile), qPrintable(style));
        return false;
    }
    // The 12 points are a placeholder, replaced by the pixel size below.
    QFont font = QFontDatabase::font(family, style, 12);

    // The sizes depend on each other: a page of 1024 gives cells of 64, and a pad of 4 on both
    // sides leaves at most 56 pixels for a glyph's advance.
    const int page = 1024;
    const int cell = page / 16;
    const int pad = 4;
    // Ascent plus descent at this size has to stay within the 64 pixels of a cell, or the clip in
    // the loop cuts the tops and bottoms of tall glyphs. Check that when changing the size or the
    // font.
    font.setPixelSize(46);
    // Hinting would bend the outlines to the pixel grid of this one size.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    const QFontMetricsF metrics(font);
    // The line box (ascent and descent) centred in the cell.
    const double baseline = (cell - (metrics.ascent() + metrics.descent())) / 2.0 + metrics.ascent();

    QImage image = canvas(page, page);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    painter.setPen(Qt::white);

    QString table;
    QTextStream out(&table);
    // A glyph's number is its line in the table, so each of the 256 turns writes exactly one line,
    // even for glyphs that have no picture.
    for (int glyph = 0; glyph < 256; ++glyph)
    {
        // Glyph 0 stands for the characters U+0080 to U+00BF (mostly the no-break space): a
        // blank as wide as a space.
        const bool printable = glyph >= 32 && glyph < 127;
        // Control characters, 127 and everything above it get an empty rectangle that merely holds
        // their line.
        if (!printable && glyph != 0)
        {
            out << "0,0,0,0\n";
            continue;
        }
        const QChar character = glyph == 0 ? QChar(' ') : QChar(glyph);
        // The cap narrows the rectangle in the table, not the drawing: a glyph wider than 56
        // pixels would be cut at the right when shown.
        const double advance = std::min(metrics.horizontalAdvance(character), double(cell - 2 * pad));
        // For example "A" is 65, so it sits in column 1 and row 4, with its cell starting at pixel
        // (64, 256).
        const int cellX = (glyph % 16) * cell;
        const int cellY = (glyph / 16) * cell;
        // The two blanks draw nothing but still get a rectangle below, so that they take up width
        // in a line of text.
        if (glyph != 0 && glyph != 32)
        {
            painter.save();
            // Keeps a glyph's overhang out of the neighbouring cells. The save and restore around
            // it remove the clip again before the next glyph.
            painter.setClipRect(cellX, cellY, cell, cell);
            painter.drawText(QPointF(cellX + pad, cellY + baseline), QString(character));
            painter.restore();
        }
        // The rectangle starts at the pad, where the pen starts, and not at the cell's edge. For
        // "A" that gives startX 68 / 1024 = 0.066406, startY 256 / 1024 = 0.25 and endY 320 / 1024
        // = 0.3125.
        const double startX = double(cellX + pad) / page;
        const double startY = double(cellY) / page;
        const double endX = (cellX + pad + advance) / page;
        const double endY = double(cellY + cell) / page;
        // QString::number ignores the locale and writes a decimal point, so the commas separate
        // nothing but the four fields. Six decimals are far finer than one pixel, which is about
        // 0.000977 of the page.
        out << QString::number(startX, 'f', 6) << "," << QString::number(startY, 'f', 6) << ","
            << QString::number(endX, 'f', 6) << "," << QString::number(endY, 'f', 6) << "\n";
    }
    painter.end();
    out.flush();

    QFile data(outputRoot + "/Fonts/" + name + ".data");
    // Has to come before the open, since QFile does not create the folder.
    QDir().mkpath(outputRoot + "/Fonts");
    // The table is plain ASCII, so its Latin-1 form has as many bytes as the string has
    // characters, and comparing the two sizes catches a short write.
    if (!data.open(QIODevice::WriteOnly) || data.write(table.toLatin1()) != table.size())
    {
        fprintf(stderr, "resgen: could not write %s\n", qPrintable(data.fileName()));
        return false;
    }
    return save(finish(image), "Fonts/" + name + ".png");
}

// Fully opaque and already in straight ARGB32, so it skips canvas and finish.
bool whiteTexture()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(qRgba(255, 255, 255, 255));
    return save(image, "Textures/white.png");
}

// A soft evening sky with a few blurred lights.
bool background()
{
    QImage image = canvas(640, 960);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0.0, QColor(28, 44, 92));
    sky.setColorAt(0.55, QColor(70, 72, 140));
    sky.setColorAt(1.0, QColor(150, 96, 150));
    painter.fillRect(image.rect(), sky);

    struct Light
    {
        // The position is a fraction of the picture and the radius is in pixels: the first light,
        // at 0.15 and 0.20, is centred on (96, 192) with a radius of 140.
        double x, y, radius;
        QColor colour;
    };
    const Light lights[] = {
        {0.15, 0.20, 140, QColor(120, 170, 255, 70)}, {0.80, 0.12, 110, QColor(255, 210, 150, 60)},
        {0.62, 0.45, 180, QColor(180, 140, 255, 55)}, {0.25, 0.70, 160, QColor(255, 160, 200, 50)},
        {0.88, 0.82, 130, QColor(130, 220, 255, 55)}, {0.45, 0.92, 120, QColor(255, 230, 170, 45)},
    };
    for (const Light &light : lights)
    {
        const QPointF centre(light.x * image.width(), light.y * image.height());
        QRadialGradient glow(centre, light.radius);
        glow.setColorAt(0.0, light.colour);
        // The glow fades to zero alpha exactly at the radius of the ellipse drawn with it, so no
        // rim shows.
        QColor edge = light.colour;
        edge.setAlpha(0);
        glow.setColorAt(1.0, edge);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, light.radius, light.radius);
    }
    painter.end();
    // The sky covers the whole picture, so there is no transparency to keep and the alpha channel
    // is dropped.
    return save(image.convertToFormat(QImage::Format_RGB32), "background.png");
}

// Pale blue-grey glass, rounded: tiles tint it with their colour, and a bar that keeps it
// untinted (the footer) still reads as a soft panel rather than plain white.
bool button()
{
    QImage image = canvas(256, 128);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the outline: half of the 3 pixel pen lies outside the box, so it
    // reaches from 1.5 to 254.5 across and is not cut off by the picture's edge.
    const QRectF box(3, 3, 250, 122);
    QLinearGradient face(0, 0, 0, image.height());
    face.setColorAt(0.0, QColor(240, 244, 251));
    face.setColorAt(0.5, QColor(212, 220, 234));
    face.setColorAt(1.0, QColor(184, 196, 216));
    painter.setPen(QPen(QColor(255, 255, 255, 230), 3));
    painter.setBrush(face);
    painter.drawRoundedRect(box, 22, 22);
    // A gentle shine on the upper half.
    QLinearGradient shine(0, 6, 0, 64);
    shine.setColorAt(0.0, QColor(255, 255, 255, 120));
    shine.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shine);
    // The box ends at y = 64, where the gradient has reached zero alpha, so the shine has no
    // visible lower edge.
    painter.drawRoundedRect(QRectF(10, 8, 236, 56), 18, 18);
    painter.end();
    return save(finish(image), "button.png");
}

// Leaves its white pen and gradient brush set on the painter, so callers choose their own before
// drawing on top.
void roundedTile(QPainter &painter, const QRectF &box, const QColor &top, const QColor &bottom)
{
    QLinearGradient face(box.topLeft(), box.bottomLeft());
    face.setColorAt(0.0, top);
    face.setColorAt(1.0, bottom);
    painter.setPen(QPen(QColor(255, 255, 255, 200), 4));
    painter.setBrush(face);
    painter.drawRoundedRect(box, 36, 36);
}

// Two friends side by side.
bool friends()
{
    QImage image = canvas(256, 256);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    roundedTile(painter, QRectF(6, 6, 244, 244), QColor(96, 170, 255), QColor(40, 96, 210));
    painter.setPen(Qt::NoPen);
    // Draws a head and shoulders around x. The scale widens both, but the shoulders keep running
    // from y = 140 to 220, so both people stand on the same line.
    const auto person = [&](double x, double scale, const QColor &colour) {
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(x, 100 - 8 * (scale - 1)), 30 * scale, 30 * scale);
        QPainterPath body;
        body.addRoundedRect(QRectF(x - 52 * scale, 140, 104 * scale, 80), 40 * scale, 40 * scale);
        painter.drawPath(body);
    };
    // The smaller, fainter person goes first, because the two bodies overlap between about x = 108
    // and 143 and the later one covers the earlier.
    person(96, 0.9, QColor(255, 255, 255, 190));
    person(160, 1.0, QColor(255, 255, 255));
    painter.end();
    return save(finish(image), "friends.png");
}

// A door with an arrow leaving through it.
bool logout()
{
    QImage image = canvas(256, 256);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    roundedTile(painter, QRectF(6, 6, 244, 244), QColor(255, 140, 110), QColor(210, 60, 60));
    painter.setPen(QPen(Qt::white, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // Three sides of the door frame, left open on the right. The arrow's shaft starts inside the
    // opening at x = 104 and ends at 196, where the two strokes of its head meet.
    painter.drawPolyline(QPolygonF({QPointF(120, 62), QPointF(64, 62), QPointF(64, 194), QPointF(120, 194)}));
    painter.drawLine(QPointF(104, 128), QPointF(196, 128));
    painter.drawPolyline(QPolygonF({QPointF(164, 96), QPointF(196, 128), QPointF(164, 160)}));
    painter.end();
    return save(finish(image), "logout.png");
}

// The placeholder faces for people without a picture: one friendly round face each, with
// its own colours and a feature or two.
struct Face
{
    // Becomes part of the file name: "derp" is saved as profile_derp.png.
    const char *name;
    QColor background, skin;
    // Draws the features over the finished head. It is called with whatever pen and brush the
    // cheeks left, so it sets its own.
    std::function<void(QPainter &)> draw;
};

// The eyes lie 28 pixels to either side of x = 128, the middle of the head. The pen is switched
// off on return, so a caller that draws lines afterwards has to set one again.
void eyes(QPainter &painter, double y = 110, double size = 9)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(50, 40, 40));
    painter.drawEllipse(QPointF(100, y), size, size * 1.2);
    painter.drawEllipse(QPointF(156, y), size, size * 1.2);
}

QPen mouthPen()
{
    return QPen(QColor(90, 40, 40), 7, Qt::SolidLine, Qt::RoundCap);
}

// Layers from back to front: backdrop, head, cheeks, then the face's own features, which may cover
// any of the earlier ones.
bool profileFace(const Face &face)
{
    QImage image = canvas(256, 256);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The radius of 220 goes past the farthest corner, about 210 pixels away, so the shading runs
    // on over the whole picture.
    QRadialGradient backdrop(QPointF(128, 90), 220);
    backdrop.setColorAt(0.0, face.background.lighter(130));
    backdrop.setColorAt(1.0, face.background);
    painter.fillRect(image.rect(), backdrop);

    // The centre lies up and to the left of the head's own centre at (128, 138), which makes the
    // light seem to come from there.
    QRadialGradient skin(QPointF(110, 100), 120);
    skin.setColorAt(0.0, face.skin.lighter(112));
    skin.setColorAt(1.0, face.skin);
    painter.setPen(QPen(face.skin.darker(125), 3));
    painter.setBrush(skin);
    painter.drawEllipse(QPointF(128, 138), 86, 90);
    // Rosy cheeks on everyone.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 120, 120, 70));
    painter.drawEllipse(QPointF(82, 152), 16, 10);
    painter.drawEllipse(QPointF(174, 152), 16, 10);
    face.draw(painter);
    painter.end();
    // The backdrop fills the square, so the picture is opaque and needs no alpha.
    return save(image.convertToFormat(QImage::Format_RGB32), QString("profile_%1.png").arg(face.name));
}

bool faces()
{
    const Face all[] = {
        {"derp", QColor(120, 200, 160), QColor(255, 214, 170),
         [](QPainter &p) {
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::white);
             // The eyes differ in size and their pupils sit off centre in opposite directions,
             // which gives the squint.
             p.drawEllipse(QPointF(98, 110), 20, 20);
             p.drawEllipse(QPointF(158, 106), 14, 14);
             p.setBrush(QColor(50, 40, 40));
             p.drawEllipse(QPointF(106, 114), 8, 8);
             p.drawEllipse(QPointF(152, 102), 6, 6);
             p.setPen(mouthPen());
             p.setBrush(Qt::NoBrush);
             // QPainter counts arc angles in sixteenths of a degree, anticlockwise from three
             // o'clock. From 200 over 140 degrees is the lower part of the ellipse, so a smile; a
             // start of 20 gives the upper part, a frown.
             p.drawArc(QRectF(96, 150, 64, 30), 200 * 16, 140 * 16);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(240, 110, 130));
             p.drawEllipse(QPointF(138, 176), 10, 12);
         }},
        {"f7u12", QColor(230, 120, 100), QColor(255, 190, 160),
         [](QPainter &p) {
             eyes(p, 116, 8);
             p.setPen(QPen(QColor(80, 40, 30), 8, Qt::SolidLine, Qt::RoundCap));
             // The brows drop from y = 90 to 102 towards the nose, for an angry look.
             p.drawLine(QPointF(80, 90), QPointF(114, 102));
             p.drawLine(QPointF(176, 90), QPointF(142, 102));
             p.setPen(mouthPen());
             p.setBrush(Qt::NoBrush);
             p.drawArc(QRectF(94, 168, 68, 36), 20 * 16, 140 * 16);
         }},
        {"girl", QColor(250, 170, 200), QColor(255, 222, 196),
         [](QPainter &p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(150, 90, 50));
             QPainterPath hair;
             // One closed outline: over the top of the head from left to right, then back along
             // the fringe in two curves. It is filled before the eyes are drawn, so they stay on
             // top.
             hair.moveTo(40, 150);
             hair.cubicTo(30, 30, 226, 30, 216, 150);
             hair.cubicTo(200, 90, 150, 70, 128, 74);
             hair.cubicTo(100, 70, 56, 90, 40, 150);
             p.drawPath(hair);
             p.setBrush(QColor(255, 90, 140));
             p.drawEllipse(QPointF(186, 70), 18, 12);
             p.drawEllipse(QPointF(210, 70), 18, 12);
             p.setBrush(QColor(230, 60, 110));
             p.drawEllipse(QPointF(198, 70), 8, 8);
             eyes(p);
             p.setPen(mouthPen());
             p.setBrush(Qt::NoBrush);
             p.drawArc(QRectF(100, 130, 56, 40), 200 * 16, 140 * 16);
         }},
        {"grandma", QColor(180, 170, 230), QColor(250, 214, 190),
         [](QPainter &p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(225, 225, 232));
             p.drawEllipse(QPointF(128, 46), 34, 26);
             QPainterPath hair;
             hair.moveTo(44, 130);
             hair.cubicTo(40, 40, 216, 40, 212, 130);
             hair.cubicTo(190, 84, 66, 84, 44, 130);
             p.drawPath(hair);
             p.setPen(QPen(QColor(120, 90, 60), 5));
             p.setBrush(QColor(255, 255, 255, 90));
             // The lenses go down before the eyes so that their pale film does not dull them. The
             // bridge runs from 122 to 134, the inner edges of the two rims.
             p.drawEllipse(QPointF(100, 112), 22, 18);
             p.drawEllipse(QPointF(156, 112), 22, 18);
             p.drawLine(QPointF(122, 112), QPointF(134, 112));
             eyes(p, 112, 6);
             p.setPen(mouthPen());
             p.setBrush(Qt::NoBrush);
             p.drawArc(QRectF(102, 140, 52, 34), 210 * 16, 120 * 16);
         }},
        {"happy", QColor(255, 210, 90), QColor(255, 220, 170),
         [](QPainter &p) {
             p.setPen(QPen(QColor(50, 40, 40), 7, Qt::SolidLine, Qt::RoundCap));
             p.setBrush(Qt::NoBrush);
             p.drawArc(QRectF(86, 100, 30, 24), 20 * 16, 140 * 16);
             p.drawArc(QRectF(140, 100, 30, 24), 20 * 16, 140 * 16);
             p.setPen(QPen(QColor(90, 40, 40), 5));
             p.setBrush(QColor(160, 50, 60));
             QPainterPath mouth;
             mouth.moveTo(84, 150);
             mouth.cubicTo(96, 210, 160, 210, 172, 150);
             // Closing the path draws the straight upper lip between the two corners.
             mouth.closeSubpath();
             p.drawPath(mouth);
         }},
        {"poker", QColor(110, 150, 200), QColor(240, 206, 176),
         [](QPainter &p) {
             eyes(p, 114, 8);
             p.setPen(QPen(QColor(80, 60, 50), 6, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(84, 92), QPointF(116, 92));
             p.drawLine(QPointF(140, 92), QPointF(172, 92));
             p.setPen(mouthPen());
             p.drawLine(QPointF(100, 172), QPointF(156, 172));
         }},
        {"rich", QColor(90, 170, 110), QColor(255, 218, 180),
         [](QPainter &p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(40, 40, 48));
             // The hat is built from crown, brim and band; the band comes last because it lies on
             // the crown, just above the brim.
             p.drawRect(QRectF(82, 12, 92, 50));
             p.drawRoundedRect(QRectF(58, 56, 140, 14), 6, 6);
             p.setBrush(QColor(200, 60, 60));
             p.drawRect(QRectF(82, 44, 92, 10));
             eyes(p, 112, 7);
             p.setPen(QPen(QColor(200, 170, 60), 4));
             p.setBrush(QColor(255, 255, 255, 80));
             // The monocle is centred on the right eye and drawn after it, so its film tints the
             // eye. The line below is its cord, hanging from the rim.
             p.drawEllipse(QPointF(156, 112), 18, 18);
             p.drawLine(QPointF(172, 122), QPointF(182, 170));
             p.setPen(QPen(QColor(110, 80, 50), 8, Qt::SolidLine, Qt::RoundCap));
             p.setBrush(Qt::NoBrush);
             // Two upper half ellipses that meet at x = 128 make the moustache.
             p.drawArc(QRectF(90, 140, 38, 20), 0, 180 * 16);
             p.drawArc(QRectF(128, 140, 38, 20), 0, 180 * 16);
             p.setPen(mouthPen());
             p.drawArc(QRectF(104, 150, 48, 30), 210 * 16, 120 * 16);
         }},
        {"troll", QColor(170, 200, 90), QColor(236, 230, 214),
         [](QPainter &p) {
             p.setPen(QPen(QColor(50, 40, 40), 6, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(80, 96), QPointF(116, 106));
             p.drawLine(QPointF(176, 96), QPointF(140, 106));
             eyes(p, 118, 7);
             p.setPen(QPen(QColor(90, 40, 40), 5));
             p.setBrush(Qt::white);
             QPainterPath grin;
             grin.moveTo(62, 142);
             grin.cubicTo(90, 214, 166, 214, 194, 142);
             grin.cubicTo(160, 166, 96, 166, 62, 142);
             p.drawPath(grin);
             p.setPen(QPen(QColor(150, 150, 150), 2));
             // Seven lines, at x = 86, 100 and so on up to 170, split the white grin into teeth.
             for (int x = 86; x <= 170; x += 14)
             {
                 p.drawLine(QPointF(x, 158), QPointF(x, 190));
             }
         }},
    };
    bool ok = true;
    for (const Face &face : all)
    {
        // Unlike &&, this still calls profileFace after a failure, so one bad write does not keep
        // the other faces from being drawn.
        ok &= profileFace(face);
    }
    return ok;
}
// The program's icon: two photo tiles under the evening sky of the background, with a glimmer
// above them. Every size is drawn from the same shapes at its own resolution, so small icons
// stay sharp rather than being scaled down from a large one.
QImage drawIcon(int size)
{
    QImage image = canvas(size, size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything below is laid out on a 256 x 256 grid whatever the size. At 32 the factor is
    // 0.125, and the 224 wide tile becomes 28 pixels.
    painter.scale(size / 256.0, size / 256.0);

    const QRectF tile(16, 16, 224, 224);
    QPainterPath shape;
    shape.addRoundedRect(tile, 48, 48);
    QLinearGradient sky(0, tile.top(), 0, tile.bottom());
    sky.setColorAt(0.0, QColor(28, 44, 92));
    sky.setColorAt(0.55, QColor(70, 72, 140));
    sky.setColorAt(1.0, QColor(150, 96, 150));
    // Stays in force to the end of the icon: nothing later sets a pen, so the shapes are filled
    // without outlines.
    painter.setPen(Qt::NoPen);
    painter.fillPath(shape, sky);
    painter.save();
    // The glows reach past the tile, the first one to x = -40, and would otherwise spill over its
    // rounded edge. The restore after them lifts the clip for the photos.
    painter.setClipPath(shape);
    const auto glow = [&](const QPointF &centre, double radius, const QColor &colour)
    {
        QRadialGradient light(centre, radius);
        light.setColorAt(0.0, colour);
        QColor edge = colour;
        edge.setAlpha(0);
        light.setColorAt(1.0, edge);
        painter.setBrush(light);
        painter.drawEllipse(centre, radius, radius);
    };
    glow(QPointF(60, 70), 100, QColor(120, 170, 255, 90));
    glow(QPointF(210, 215), 90, QColor(255, 160, 200, 80));
    painter.restore();

    // A photo on a white card, turned by angle about its centre.
    const auto photo = [&](const QPointF &centre, double angle, const QSizeF &card, const QColor &top,
                           const QColor &bottom, bool scene)
    {
        painter.save();
        // Moving the origin to the photo's centre lets the card be laid out around (0, 0) and turn
        // about its middle. A positive angle turns clockwise, since y runs down.
        painter.translate(centre);
        painter.rotate(angle);
        const QRectF frame(-card.width() / 2, -card.height() / 2, card.width(), card.height());
        painter.setBrush(QColor(10, 12, 40, 90));
        // The shadow is shifted within the turned axes, so it leans with the card.
        painter.drawRoundedRect(frame.translated(3, 6), 10, 10);
        painter.setBrush(QColor(250, 250, 255));
        painter.drawRoundedRect(frame, 10, 10);
        const QRectF picture = frame.adjusted(9, 9, -9, -9);
        QLinearGradient air(0, picture.top(), 0, picture.bottom());
        air.setColorAt(0.0, top);
        air.setColorAt(1.0, bottom);
        painter.setBrush(air);
        painter.drawRoundedRect(picture, 4, 4);
        if (scene)
        {
            // Cuts the scene to the picture, turned with the card; the restore at the end removes
            // this clip together with the rotation.
            painter.setClipRect(picture);
            painter.setBrush(QColor(255, 214, 120));
            painter.drawEllipse(QPointF(picture.right() - 24, picture.top() + 22), 11, 11);
            QPainterPath hills;
            // The points are measured from the picture's edges and middle, not from fixed
            // coordinates, so the hills keep to the frame if the card's size changes.
            hills.moveTo(picture.left(), picture.bottom() - 18);
            hills.cubicTo(picture.left() + 30, picture.bottom() - 52, picture.left() + 56,
                          picture.bottom() - 44, picture.center().x() + 6, picture.bottom() - 24);
            hills.cubicTo(picture.center().x() + 30, picture.bottom() - 48, picture.right() - 14,
                          picture.bottom() - 40, picture.right(), picture.bottom() - 28);
            hills.lineTo(picture.bottomRight());
            hills.lineTo(picture.bottomLeft());
            hills.closeSubpath();
            painter.setBrush(QColor(64, 150, 110));
            painter.drawPath(hills);
        }
        painter.restore();
    };
    // The plain photo lies behind, so it is drawn first and the one with the scene covers part of
    // it.
    photo(QPointF(108, 132), -14, QSizeF(116, 96), QColor(255, 170, 140), QColor(210, 90, 120), false);
    photo(QPointF(146, 154), 7, QSizeF(132, 106), QColor(96, 170, 255), QColor(200, 226, 255), true);

    // The glimmer: a four-pointed star in a soft light.
    const QPointF star(186, 60);
    glow(star, 34, QColor(255, 245, 220, 150));
    QPainterPath sparkle;
    const double reach = 26;
    sparkle.moveTo(star.x(), star.y() - reach);
    // With the star's centre as control point each side bends inwards, which draws the tips out
    // into thin points.
    sparkle.quadTo(star, QPointF(star.x() + reach, star.y()));
    sparkle.quadTo(star, QPointF(star.x(), star.y() + reach));
    sparkle.quadTo(star, QPointF(star.x() - reach, star.y()));
    sparkle.quadTo(star, QPointF(star.x(), star.y() - reach));
    painter.setBrush(QColor(255, 250, 235));
    painter.drawPath(sparkle);
    painter.end();
    return finish(image);
}

// The icon at the sizes desktops ask for, in the icon theme's layout.
bool icons(const QString &name)
{
    bool ok = true;
    for (const int size : {32, 48, 64, 128, 256, 512})
    {
        // Size 48 and the name "app" give 48x48/apps/app.png below the output folder. The name is
        // put in last, so a percent sign in it is not taken for a place marker.
        ok &= save(drawIcon(size), QStringLiteral("%1x%1/apps/%2.png").arg(size).arg(name));
    }
    return ok;
}
} // namespace

// Returns 0 when everything was written, 1 when a font could not be used or a file not written,
// and 2 for wrong arguments.
int main(int argc, char **argv)
{
    // Must come first: the font database and text drawing need it, and it takes Qt's own options,
    // such as -platform, out of argc and argv before they are counted below.
    QGuiApplication application(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--icons")
    {
        outputRoot = QString::fromLocal8Bit(argv[2]);
        return icons(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    }
    if (argc != 2)
    {
        fprintf(stderr, "usage: resgen <output Resources folder>\n       resgen --icons <output hicolor "
                        "folder> <icon name>\n");
        return 2;
    }
    outputRoot = QString::fromLocal8Bit(argv[1]);
    const QString fonts = "/usr/share/fonts/truetype/dejavu/";

    // Each step runs even when an earlier one failed, so a single run reports all the problems; ok
    // remembers whether there was one.
    bool ok = whiteTexture();
    // The style has to be spelled as the font database lists it. The last argument names the
    // output, here Fonts/HelveticaNeueLight.data and the .png beside it.
    ok &= fontPage(fonts + "DejaVuSans-ExtraLight.ttf", "ExtraLight", "HelveticaNeueLight");
    ok &= fontPage(fonts + "DejaVuSans-Bold.ttf", "Bold", "HelveticaNeueBold");
    ok &= background();
    ok &= button();
    ok &= friends();
    ok &= logout();
    ok &= faces();
    return ok ? 0 : 1;
}
