// A JPEG in CMYK, written with libjpeg: Qt reads such files but cannot write them.
#ifndef STANDIN_CMYKJPEG_H
#define STANDIN_CMYKJPEG_H

#include <QByteArray>
#include <QImage>

namespace standin {

// The picture as an Adobe-style CMYK JPEG (inverted values, 255 = no ink), which is how print
// software stores it and how readers take it; empty if libjpeg fails.
QByteArray encodeCmykJpeg(const QImage &image, int quality);

} // namespace standin

#endif
