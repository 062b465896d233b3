#include "ui/printing/render_widget_image.h"

#include "core/errors.h"
#include "print/image_rgba.h"

#include "t1_ui/foundation/t1_theme.h"

#include <QLayout>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pos {

namespace {

constexpr int kMaxHeight = 20000;

// Lends the view to a private top-level laid out at the width, and gives it
// back when done.
class PageHost {
public:
    PageHost(QWidget& view, int width, int maxHeight)
        : m_view(view)
        , m_oldParent(view.parentWidget())
        , m_oldGeometry(view.geometry())
        , m_wasHidden(view.isHidden())
        , m_oldFlags(view.windowFlags())
    {
        // A private top-level that is never shown on a screen. Paper does not
        // follow the screen: receipts are laid out right to left whatever the
        // UI language, in the light theme whatever the UI mode (a dark theme
        // would give light text that prints as nothing), with no locale
        // (Arabic) and Latin digits.
        m_host.setAttribute(Qt::WA_DontShowOnScreen);
        m_host.setLayoutDirection(Qt::RightToLeft);
        t1ui::T1Theme::installOn(&m_host, t1ui::T1Mode::light);
        m_host.setFixedWidth(width);
        view.setParent(&m_host);
        view.show();
        m_host.show();

        if (QLayout* layout = view.layout())
            layout->activate();
        int height = view.hasHeightForWidth() ? view.heightForWidth(width) : view.sizeHint().height();
        m_cut = height > maxHeight;
        m_height = std::clamp(height, 0, maxHeight);
        m_host.setFixedHeight(m_height);
        view.setGeometry(0, 0, width, m_height);
        if (QLayout* layout = view.layout())
            layout->activate();
    }

    ~PageHost()
    {
        m_host.hide();
        m_view.setParent(m_oldParent, m_oldFlags);
        m_view.setGeometry(m_oldGeometry);
        m_view.setHidden(m_wasHidden);
    }

    int height() const { return m_height; }
    // The page wanted more than the height allowed.
    bool cut() const { return m_cut; }

private:
    QWidget m_host;
    QWidget& m_view;
    QWidget* const m_oldParent;
    const QRect m_oldGeometry;
    const bool m_wasHidden;
    const Qt::WindowFlags m_oldFlags;
    int m_height = 0;
    bool m_cut = false;
};

} // namespace

QImage renderWidgetImage(QWidget& view, int width, qreal pixelRatio)
{
    QImage image;
    {
        PageHost host(view, width, kMaxHeight);
        const int height = host.height();
        image = QImage(qRound(width * pixelRatio), qRound(height * pixelRatio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pixelRatio);
        image.fill(Qt::transparent);
        if (!image.isNull()) {
            QPainter painter(&image);
            view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        }
    }
    image.setDevicePixelRatio(1.0);
    return image;
}

MonoBitmap renderWidgetMono(QWidget& view, int width, int dots, int bandHeight)
{
    // Tall enough for any receipt a till prints, yet a bound on what a
    // broken page could ask of the memory.
    constexpr int kMaxPageHeight = 4'000'000;
    PageHost host(view, width, kMaxPageHeight);
    if (host.cut())
        throw RangeError(QStringLiteral("the page is taller than %1 pixels and cannot be printed whole").arg(kMaxPageHeight));
    const qreal ratio = qreal(dots) / width;
    const int pixelWidth = qRound(width * ratio);
    const int pixelHeight = qRound(host.height() * ratio);
    // Bands start on logical rows that fall exactly on a pixel row (a
    // multiple of width / gcd(dots, width)), so each band is painted with a
    // whole-number offset and takes the very pixels one picture would.
    const int unit = width / std::gcd(dots, width);
    const int bandRows = std::max(1, (std::max(1, bandHeight) + unit / 2) / unit) * unit;
    const int bandPixels = int(qint64(bandRows) * dots / width);

    MonoBitmap out;
    out.width = dots;
    out.bits.reserve(qsizetype(out.bytesPerRow()) * pixelHeight);
    for (int band = 0; qint64(band) * bandPixels < pixelHeight; ++band) {
        const int top = band * bandPixels;
        const int firstRow = band * bandRows;
        const int rows = std::min(bandPixels, pixelHeight - top);
        QImage picture(pixelWidth, rows, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        {
            // Painted at the page's pixel ratio, as one picture of the page
            // would be, so text and lines take the same pixels.
            QPainter painter(&picture);
            painter.translate(0, -firstRow);
            view.render(&painter, QPoint(0, firstRow), QRegion(0, firstRow, width, bandRows + 1), QWidget::DrawChildren);
        }
        picture.setDevicePixelRatio(1.0);
        const MonoBitmap part = rgbaToMono(imageRgba(picture), picture.width(), picture.height(), dots);
        out.bits.append(part.bits);
        out.height += part.height;
    }
    return out;
}

} // namespace pos
