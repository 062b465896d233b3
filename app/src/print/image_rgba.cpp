/*
 * Turns a QImage into plain bytes, as straight RGBA or as PNG. Images in the three 32-bit QRgb
 * formats are repacked pixel by pixel; any other format is first brought to RGBA8888 by Qt and
 * then copied a row at a time.
 */
#include "print/image_rgba.h"

#include <QBuffer>
#include <QtEndian>
#include <QImage>

namespace pos {

QByteArray imageRgba(const QImage& image)
{
    const int width = image.width();
    const qsizetype rowBytes = qsizetype(4) * width;
    const QImage::Format format = image.format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied) {
        // The formats pages are painted in: one pass straight into the result,
        // without an intermediate converted image.
        QByteArray out(rowBytes * image.height(), Qt::Uninitialized);
        auto* dst = reinterpret_cast<uchar*>(out.data());
        const bool premultiplied = format == QImage::Format_ARGB32_Premultiplied;
        for (int y = 0; y < image.height(); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                QRgb p = src[x];
                // Opaque pixels are the same in both forms, so they skip the division.
                if (premultiplied && qAlpha(p) != 255)
                    p = qUnpremultiply(p);
                // 0xAARRGGBB -> bytes R, G, B, A.
                const quint32 rgba = ((p >> 16) & 0xffu) | (p & 0xff00ff00u) | ((p & 0xffu) << 16);
                // Little-endian order puts the low byte first on any host: 0x80112233 was swapped
                // to 0x80332211 and is stored as 11 22 33 80.
                qToLittleEndian<quint32>(rgba, dst);
                dst += 4;
            }
        }
        return out;
    }

    const QImage rgba = format == QImage::Format_RGBA8888 ? image : image.convertToFormat(QImage::Format_RGBA8888);
    QByteArray out(rowBytes * rgba.height(), Qt::Uninitialized);
    // Copying rowBytes from each scan line leaves out padding a row may have at its end.
    for (int y = 0; y < rgba.height(); ++y)
        std::copy_n(rgba.constScanLine(y), rowBytes, reinterpret_cast<uchar*>(out.data()) + rowBytes * y);
    return out;
}

QByteArray imagePng(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace pos
