/*
 * Encodes an image as four-channel JPEG, turning each RGB row into inverted CMYK just before
 * libjpeg takes it. libjpeg reports fatal errors through a callback that must not return, so the
 * callback jumps back into the encoder, which cleans up and returns an empty array.
 */
#include "CmykJpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace standin {

namespace {

struct ErrorManager
{
    // Must stay the first member: onError casts libjpeg's pointer to this field back to the whole
    // struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg's own handler ends the process; a failed picture is only an empty one.
void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

} // namespace

QByteArray encodeCmykJpeg(const QImage &source, int quality)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    unsigned char *buffer = nullptr;
    unsigned long length = 0;
    // Allocated before setjmp, so an error jump does not skip the vector's destructor.
    std::vector<JSAMPLE> row(size_t(image.width()) * 4);
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return QByteArray();
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    // Keeps the four channels as CMYK and makes libjpeg write the Adobe marker.
    jpeg_set_colorspace(&info, JCS_CMYK);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const QRgb *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(int(info.next_scanline)));
        for (int x = 0; x < image.width(); x++) {
            const int red = qRed(pixels[x]), green = qGreen(pixels[x]), blue = qBlue(pixels[x]);
            // Inverted: K is the brightest channel, and each ink its share of it.
            const int black = std::max({red, green, blue});
            JSAMPLE *out = &row[size_t(x) * 4];
            // For red 200, green 100, blue 50 the row gets 255, 127, 63, 200. Pure black has no
            // share to compute, so the zero test avoids a division by zero.
            out[0] = JSAMPLE(black > 0 ? red * 255 / black : 0);
            out[1] = JSAMPLE(black > 0 ? green * 255 / black : 0);
            out[2] = JSAMPLE(black > 0 ? blue * 255 / black : 0);
            out[3] = JSAMPLE(black);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The bytes are copied because libjpeg allocated the buffer with malloc; its address and
    // length are final only after jpeg_finish_compress.
    QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(length));
    std::free(buffer);
    return bytes;
}

} // namespace standin
