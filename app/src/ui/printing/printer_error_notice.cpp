/*
 * Builds a label straight on the context's window, outside its layouts, so it floats over the
 * content and takes itself away.
 */
#include "ui/printing/printer_error_notice.h"

#include "t1_ui/t1_context.h"

#include <QLabel>
#include <QTimer>

namespace pos {

void showPrinterError(QWidget* context, const PrinterException& error)
{
    if (!context)
        return;
    QWidget* window = context->window();
    // An earlier notice that is still up is dropped first, so repeated failures don't pile up.
    if (QWidget* old = window->findChild<QWidget*>(QStringLiteral("printer-error"), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    const t1ui::T1Palette palette = t1ui::t1c(context);
    const t1ui::T1TextStyle style = t1ui::t1Type(context).body;
    auto* notice = new QLabel(t1ui::t1Tr(context, error.messageAr(), error.messageEn()), window);
    notice->setObjectName(QStringLiteral("printer-error"));
    notice->setWordWrap(true);
    notice->setFont(style.font());
    notice->setContentsMargins(16, 12, 16, 12);
    notice->setStyleSheet(QStringLiteral("QLabel#printer-error { background: %1; color: %2; border-radius: 8px; }")
                              .arg(palette.inverseSurface.name(QColor::HexArgb), palette.onInverse.name(QColor::HexArgb)));
    // A 400 px window gives 368, a wide one stops at 560, and a very narrow one still gets 200.
    const int width = std::min(560, window->width() - 32);
    notice->setFixedWidth(std::max(width, 200));
    notice->adjustSize();
    notice->move((window->width() - notice->width()) / 2, std::max(0, window->height() - notice->height() - 24));
    notice->show();
    notice->raise();
    // The notice is the timer's receiver, so if it is destroyed early the call lapses.
    QTimer::singleShot(4000, notice, &QObject::deleteLater);
}

} // namespace pos
