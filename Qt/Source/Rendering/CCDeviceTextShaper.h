// The host's text shaper: lines outside ASCII laid out by Qt (QTextLayout) from the system's
// fonts, with fontconfig's fallback for characters a font lacks, and their glyphs drawn with
// QPainter for the engine's glyph atlas.
#ifndef CCDEVICETEXTSHAPER_H
#define CCDEVICETEXTSHAPER_H

#include "Engine/Source/CCHostServices.h"

#include <QFont>
#include <QRawFont>

#include <map>
#include <string>
#include <vector>

class QTextLayout;

class CCDeviceTextShaper : public CCTextShaper
{
public:
    bool shapeLine(const char *font, const char *text, int length, CCShapedLine &line) override;
    bool drawGlyph(int face, unsigned glyph, float pixelSize, CCGlyphImage &image) override;

    // The font that the font page of that name was drawn from, at FontPixelSize: DejaVu Sans
    // Bold for the bold page, DejaVu Sans ExtraLight for any other.
    static QFont PageFont(const char *name);
    // What a line in that font's family falls back to for characters its face lacks: the
    // family's regular face, which covers more scripts than the light one.
    static QFont FallbackFont(const char *name);

private:
    struct Style
    {
        QFont font;
        QFont fallback;
        QRawFont face;
        // Whether the fallback face is another face than the font's own.
        bool fallbackDiffers = false;
        float baseline = 0.0f;
    };
    const Style &style(const char *name);
    int faceNumber(const QRawFont &face);
    // Marks the grapheme clusters of text that the style's own face cannot draw, so that they
    // are laid out in its fallback font rather than dropped to the face's missing glyph.
    void useFallbackWhereMissing(const Style &style, const QString &text, QTextLayout &layout) const;

    std::map<std::string, Style> styles;
    std::vector<QRawFont> faces;
};

#endif
