/*
 * Turns a line of text into placed glyphs, and single glyphs into coverage pictures. shapeLine
 * finds the cached style for the font name, lets Qt lay the line out, and gives each glyph a face
 * number with its position in units from the line's left end and baseline. drawGlyph takes such a
 * face number back and paints the glyph at any size asked for, so a face must have been met by
 * shapeLine first. The style cache and the face list only grow.
 */
#include "CCDeviceTextShaper.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

static QFont fontOfFamily(const char *style)
{
    QFont font = QFontDatabase::font(QStringLiteral("DejaVu Sans"), QString::fromLatin1(style), 12);
    // Replaces the 12 points given above, which only fill a required argument.
    font.setPixelSize(static_cast<int>(CCTextShaper::FontPixelSize));
    // As the font pages are drawn: outlines unhinted, so that advances scale with the size.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

static bool boldPage(const char *name)
{
    return name != nullptr && strstr(name, "Bold") != nullptr;
}

QFont CCDeviceTextShaper::PageFont(const char *name)
{
    return fontOfFamily(boldPage(name) ? "Bold" : "ExtraLight");
}

QFont CCDeviceTextShaper::FallbackFont(const char *name)
{
    return fontOfFamily(boldPage(name) ? "Bold" : "Book");
}

const CCDeviceTextShaper::Style &CCDeviceTextShaper::style(const char *name)
{
    // A null name and an empty one share an entry.
    const std::string key = name != nullptr ? name : "";
    const auto found = styles.find(key);
    if (found != styles.end())
    {
        return found->second;
    }
    // A map's entries stay put when others are added, so the reference returned remains good while
    // later styles are made.
    Style &made = styles[key];
    made.font = PageFont(name);
    made.fallback = FallbackFont(name);
    made.face = QRawFont::fromFont(made.font);
    // For the bold page both fonts are asked for as Bold, so there is no other face to turn to and
    // the search for missing characters can be skipped.
    made.fallbackDiffers = !(QRawFont::fromFont(made.fallback) == made.face);
    // The font pages centre the line box (ascent and descent) in their 64-pixel cells.
    const QFontMetricsF metrics(made.font);
    // The distance from the cell's top to the baseline, as a part of the cell. With a 64-pixel
    // cell, ascent 44 and descent 12, the margin above is 4, and (4 + 44) / 64 gives 0.75.
    made.baseline = static_cast<float>(
        ((PixelsPerUnit - (metrics.ascent() + metrics.descent())) / 2.0 + metrics.ascent()) / PixelsPerUnit);
    return made;
}

int CCDeviceTextShaper::faceNumber(const QRawFont &face)
{
    // A face's number is its index, in order of first use. Nothing is removed or moved, so numbers
    // already handed out in glyphs stay valid.
    for (size_t i = 0; i < faces.size(); ++i)
    {
        const QRawFont &known = faces[i];
        // Size is left out of the comparison, because drawGlyph sets its own.
        if (known.familyName() == face.familyName() && known.styleName() == face.styleName() &&
            known.weight() == face.weight() && known.style() == face.style())
        {
            return static_cast<int>(i);
        }
    }
    faces.push_back(face);
    return static_cast<int>(faces.size() - 1);
}

void CCDeviceTextShaper::useFallbackWhereMissing(const Style &style, const QString &text, QTextLayout &layout) const
{
    if (!style.fallbackDiffers)
    {
        return;
    }
    // Qt's own fallback looks for another face of the font's family first and finds the same
    // light face again, which lacks Hebrew and Arabic: such clusters are given the family's
    // regular face, from which fontconfig's fallback goes on to other families.
    QList<QTextLayout::FormatRange> ranges;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size())
    {
        qsizetype end = clusters.toNextBoundary();
        // Should the finder give no further boundary, the rest counts as one cluster, so the loop
        // moves on every time.
        if (end < 0 || end <= start)
        {
            end = text.size();
        }
        bool supported = true;
        // Converted to UCS-4 so that a surrogate pair is tested as the one character it stands
        // for.
        for (const char32_t character : QStringView(text).mid(start, end - start).toUcs4())
        {
            // One missing character sends the whole cluster to the fallback, which keeps a letter
            // and its marks in the same font.
            supported = supported && style.face.supportsCharacter(character);
        }
        if (!supported)
        {
            // Neighbouring clusters share a range. For two Latin letters followed by three Hebrew
            // ones, the range starts at 2 with length 1 and grows to length 3.
            if (!ranges.isEmpty() && ranges.last().start + ranges.last().length == start)
            {
                ranges.last().length += end - start;
            }
            else
            {
                QTextLayout::FormatRange range;
                range.start = static_cast<int>(start);
                range.length = static_cast<int>(end - start);
                range.format.setFont(style.fallback);
                ranges.append(range);
            }
        }
        start = end;
    }
    layout.setFormats(ranges);
}

bool CCDeviceTextShaper::shapeLine(const char *font, const char *text, int length, CCShapedLine &line)
{
    line = CCShapedLine();
    if (text == nullptr || length < 0)
    {
        return false;
    }
    const Style &lineStyle = style(font);
    // Bytes that are no UTF-8 become U+FFFD, which the fonts draw.
    const QString string = QString::fromUtf8(text, length);
    QTextLayout layout(string, lineStyle.font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LayoutDirectionAuto);
    // Absolute, because plain left means the leading edge: a right-to-left line would otherwise
    // sit at the far right of the huge width set below.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    useFallbackWhereMissing(lineStyle, string, layout);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    // No line laid out still counts as success: the result has no glyphs, but carries the
    // baseline.
    if (!textLine.isValid())
    {
        layout.endLayout();
        line.baseline = lineStyle.baseline;
        return true;
    }
    textLine.setLineWidth(1.0e6);
    layout.endLayout();

    // The zero points for the glyph positions: where the text begins and where its baseline runs.
    // Subtracting them makes y negative above the baseline and positive below it.
    const double left = textLine.naturalTextRect().left();
    const double baseline = textLine.y() + textLine.ascent();
    const QList<QGlyphRun> runs = textLine.glyphRuns();
    for (const QGlyphRun &run : runs)
    {
        const int face = faceNumber(run.rawFont());
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i)
        {
            CCShapedGlyph glyph;
            glyph.face = face;
            glyph.glyph = indexes[i];
            glyph.x = static_cast<float>((positions[i].x() - left) / PixelsPerUnit);
            glyph.y = static_cast<float>((positions[i].y() - baseline) / PixelsPerUnit);
            line.glyphs.push_back(glyph);
        }
    }
    // Runs need not come from left to right when directions mix. Being stable, the sort keeps
    // glyphs at the same x, such as a letter and its mark, in Qt's order.
    std::stable_sort(line.glyphs.begin(), line.glyphs.end(),
                     [](const CCShapedGlyph &a, const CCShapedGlyph &b) { return a.x < b.x; });
    line.width = static_cast<float>(textLine.horizontalAdvance() / PixelsPerUnit);
    line.baseline = lineStyle.baseline;
    return true;
}

// The coverage of what was painted white into a transparent picture, cut to the pixels with
// ink; false when there are none.
static bool coverageOf(const QImage &painted, int originX, int originY, CCGlyphImage &image)
{
    // The box starts inside out, so the first inked pixel sets all four sides, and maxX stays -1
    // when there is none.
    int minX = painted.width(), minY = painted.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < painted.height(); ++y)
    {
        const QRgb *row = reinterpret_cast<const QRgb *>(painted.constScanLine(y));
        for (int x = 0; x < painted.width(); ++x)
        {
            if (qAlpha(row[x]) != 0)
            {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (maxX < 0)
    {
        return false;
    }
    // Both ends are inclusive: ink from column 2 to 11 is 10 wide, and with originX 2 its left is
    // 0.
    image.width = maxX - minX + 1;
    image.height = maxY - minY + 1;
    image.left = minX - originX;
    image.top = minY - originY;
    image.coverage.resize(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
    {
        const QRgb *row = reinterpret_cast<const QRgb *>(painted.constScanLine(minY + y));
        for (int x = 0; x < image.width; ++x)
        {
            // White paint on a transparent ground leaves the coverage in alpha alone.
            image.coverage[static_cast<size_t>(y) * image.width + x] = static_cast<unsigned char>(qAlpha(row[minX + x]));
        }
    }
    return true;
}

bool CCDeviceTextShaper::drawGlyph(int face, unsigned glyph, float pixelSize, CCGlyphImage &image)
{
    image = CCGlyphImage();
    // Written as a negation so that a size that is not a number is refused too.
    if (face < 0 || face >= static_cast<int>(faces.size()) || !(pixelSize > 0.0f))
    {
        return false;
    }
    // A copy, so that the size set here does not reach the stored face.
    QRawFont raw = faces[static_cast<size_t>(face)];
    raw.setPixelSize(pixelSize);

    const QList<QPointF> advances = raw.advancesForGlyphIndexes(QList<quint32>{glyph});
    const double advance = advances.isEmpty() ? 0.0 : advances.first().x();
    QRectF bounds;
    if (glyph == 0)
    {
        // A character no font has: an open box where it stands, never nothing.
        const double em = pixelSize;
        // At size 50 with advance 30 the box is 24 wide, starts at 3 and rises 36 above the
        // baseline.
        const double boxWidth = std::max(advance * 0.8, em * 0.4);
        bounds = QRectF(std::max(0.0, (advance - boxWidth) / 2.0), -em * 0.72, boxWidth, em * 0.72);
    }
    else
    {
        bounds = raw.boundingRect(glyph);
    }
    if (bounds.isEmpty())
    {
        // A glyph without an outline, such as a space, succeeds with an empty image.
        return true;
    }
    // Room for antialiasing around the outline's box.
    const int originX = 2 - static_cast<int>(std::floor(bounds.left()));
    const int originY = 2 - static_cast<int>(std::floor(bounds.top()));
    const int canvasWidth = static_cast<int>(std::ceil(bounds.right())) + originX + 2;
    const int canvasHeight = static_cast<int>(std::ceil(bounds.bottom())) + originY + 2;
    if (canvasWidth <= 0 || canvasHeight <= 0 || canvasWidth > 4096 || canvasHeight > 4096)
    {
        return false;
    }
    QImage painted(canvasWidth, canvasHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are uninitialised, and leftovers would count as ink.
    painted.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&painted);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (glyph == 0)
        {
            const double stroke = std::max(1.0, pixelSize / 14.0);
            painter.setPen(QPen(Qt::white, stroke));
            painter.setBrush(Qt::NoBrush);
            // Moved in by half the stroke, so the line's outer edge stays within the box.
            painter.drawRect(bounds.translated(originX, originY).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
        }
        else
        {
            QGlyphRun run;
            run.setRawFont(raw);
            run.setGlyphIndexes(QList<quint32>{glyph});
            run.setPositions(QList<QPointF>{QPointF(originX, originY)});
            painter.setPen(Qt::white);
            painter.drawGlyphRun(QPointF(0, 0), run);
        }
    }
    // The result is not needed: without ink the image stays empty, which is still a success.
    coverageOf(painted, originX, originY, image);
    return true;
}
