/*
 * Checks the packed bits against the given size, copies them into a two-colour QImage, and paints
 * that image on the named printer one page-high band at a time. Each failing stage returns its own
 * code, and an empty string means that the whole picture went out.
 */
#include "ui/printing/qprinter_image_printer.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>

namespace pos {

QString printImageWithQPrinter(const QString& printer, int width, int height, const QByteArray& bits, int paperMm)
{
    // Rows are padded to whole bytes: 576 dots take 72 bytes, 577 take 73.
    const qsizetype bpr = (width + 7) / 8;
    if (width <= 0 || height <= 0 || bits.size() < bpr * height)
        return QStringLiteral("win_dc");
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    if (info.isNull())
        return QStringLiteral("win_not_found");

    QImage picture(width, height, QImage::Format_Mono);
    // Index 1 is black, so a set bit prints.
    picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Copied row by row because QImage pads its scan lines to 32 bits, which the packed input does
    // not.
    for (int y = 0; y < height; ++y)
        std::copy_n(bits.constData() + bpr * y, bpr, picture.scanLine(y));

    QPrinter device(info, QPrinter::HighResolution);
    device.setDocName(QStringLiteral("Tavlo One receipt"));
    device.setFullPage(false);
    QPainter painter;
    if (!painter.begin(&device))
        return QStringLiteral("win_doc");

    const QRect page = device.pageLayout().paintRectPixels(device.resolution());
    const qreal dpi = device.resolution();
    // The picture counts 8 dots a millimetre; it never exceeds the paper
    // less 4 mm nor the printable width.
    int destW = int(std::min<qreal>(paperMm - 4, width / 8.0) * dpi / 25.4);
    if (destW > page.width() || destW < 1)
        destW = page.width();
    const qreal scale = qreal(destW) / width;
    // Picture rows that fit one page at this scale.
    int bandRows = int(page.height() / scale);
    if (bandRows < 1)
        bandRows = height;
    const int x = (page.width() - destW) / 2;
    for (int row = 0; row < height; row += bandRows) {
        const int rows = std::min(bandRows, height - row);
        // begin() already opened the first page, so only later bands ask for a new one.
        if (row > 0 && !device.newPage()) {
            painter.end();
            return QStringLiteral("win_write");
        }
        painter.drawImage(QRectF(x, 0, destW, rows * scale), picture, QRectF(0, row, width, rows));
    }
    if (!painter.end())
        return QStringLiteral("win_write");
    return {};
}

ImagePrinter qprinterImagePrinter()
{
    return &printImageWithQPrinter;
}

} // namespace pos
