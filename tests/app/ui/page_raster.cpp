/*
 * Turns a widget into a receipt job and 1-bit rasters into PNG files, so tests can check the print
 * path and people can look at it.
 */
#include "page_raster.h"

#include "print/esc_pos.h"
#include "print/image_rgba.h"
#include "ui/printing/render_widget_image.h"

#include <QCoreApplication>
#include <QDir>

namespace pos::test {

QByteArray pageJob(QWidget& page, int layoutWidth, int dots)
{
    // The cast keeps the ratio fractional: 576 / 302 is about 1.907, while integer division would
    // give 1.
    const QImage image = renderWidgetImage(page, layoutWidth, qreal(dots) / layoutWidth);
    const MonoBitmap mono = rgbaToMono(imageRgba(image), image.width(), image.height(), dots);
    return receiptJob(trimBottom(mono), false);
}

QImage bitmapImage(const MonoBitmap& bitmap)
{
    QImage image(bitmap.width, bitmap.height, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Copied row by row because QImage pads scan lines to 4 bytes, which bytesPerRow() need not
    // match.
    for (int y = 0; y < bitmap.height; ++y)
        std::copy_n(bitmap.bits.constData() + qsizetype(y) * bitmap.bytesPerRow(), bitmap.bytesPerRow(), image.scanLine(y));
    return image;
}

QString keepPng(const QImage& image, const QString& name)
{
    const QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/rendered"));
    dir.mkpath(QStringLiteral("."));
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    image.save(path, "PNG");
    return path;
}

} // namespace pos::test
