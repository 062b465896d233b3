#include "ui/printing/render_widget_image.h"

#include "t1_ui/foundation/t1_theme.h"

#include <QLayout>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pos {

namespace {

constexpr int kMaxHeight = 20000;

} // namespace

QImage renderWidgetImage(QWidget& view, int width, qreal pixelRatio)
{
    QWidget* const oldParent = view.parentWidget();
    const QRect oldGeometry = view.geometry();
    const bool wasHidden = view.isHidden();
    const Qt::WindowFlags oldFlags = view.windowFlags();

    // A private top-level that is never shown on a screen. Paper does not
    // follow the screen: receipts are laid out right to left whatever the UI
    // language, in the light theme whatever the UI mode (a dark theme would
    // give light text that prints as nothing), with no locale (Arabic) and
    // Latin digits.
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.setLayoutDirection(Qt::RightToLeft);
    t1ui::T1Theme::installOn(&host, t1ui::T1Mode::light);
    host.setFixedWidth(width);
    view.setParent(&host);
    view.show();
    host.show();

    if (QLayout* layout = view.layout())
        layout->activate();
    int height = view.hasHeightForWidth() ? view.heightForWidth(width) : view.sizeHint().height();
    height = std::clamp(height, 0, kMaxHeight);
    host.setFixedHeight(height);
    view.setGeometry(0, 0, width, height);
    if (QLayout* layout = view.layout())
        layout->activate();

    QImage image(qRound(width * pixelRatio), qRound(height * pixelRatio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    if (!image.isNull()) {
        QPainter painter(&image);
        view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }

    host.hide();
    view.setParent(oldParent, oldFlags);
    view.setGeometry(oldGeometry);
    view.setHidden(wasHidden);
    image.setDevicePixelRatio(1.0);
    return image;
}

} // namespace pos
