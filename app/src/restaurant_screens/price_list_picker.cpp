/*
 * Shows the price lists for an order type in a bottom sheet, waits for a tap, and paints the chip
 * that names the list in force. pickPriceList is a coroutine: it reads the lists, the device
 * default and the requirement from the restaurant controller, builds one radio row per list and
 * suspends until the sheet closes. A tapped row writes its answer into a shared holder before it
 * accepts the sheet, so the answer can be read after the sheet is gone. PriceListChip measures and
 * paints itself with the same fixed widths in two methods, which have to change together.
 */
#include "restaurant_screens/price_list_picker.h"

#include "restaurant_screens/rest_common.h"
#include "restaurant_screens/rest_keys.h"

#include "restaurant/restaurant_controller.h"
#include "ui/common/bottom_sheet.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/pos_text.h"
#include "ui/common/sale_sheet_row.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_status.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/t1_context.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace pos {

namespace {

constexpr char16_t kRadioOn = 0xE837; // radio_button_checked
constexpr char16_t kRadioOff = 0xE836; // radio_button_unchecked
constexpr char16_t kListIcon = 0xE896; // list
constexpr char16_t kWarnIcon = 0xE002; // warning
constexpr char16_t kChevronEnd = 0xE5CC; // chevron_right
constexpr char16_t kChevronStart = 0xE5CB; // chevron_left
constexpr char16_t kEmptyIcon = 0xE896; // list

} // namespace

QCoro::Task<std::optional<QString>> pickPriceList(QWidget* context, std::optional<QString> current, OrderType type)
{
    RestaurantController& rest = RestaurantScope::of(context);
    // Read once, before the sheet opens: a change of the setup while the sheet is open does not
    // alter its rows.
    const std::vector<PriceList> lists = rest.listsFor(type);
    const std::optional<QString> deviceDefault = rest.priceListId();
    const bool required = rest.requirePriceList();

    // The guard turns null if the sheet is destroyed during the wait below, so the code after the
    // wait can tell.
    QPointer<BottomSheet> sheet = new BottomSheet(context, 0, context);
    sheet->setObjectName(rest_keys::priceListSheet);
    sheet->content()->setObjectName(rest_keys::priceListSheet + QStringLiteral("-column"));
    const bool ar = t1ui::t1IsAr(context);
    // Each language gets its own fill value, so the order type is named in the language of the
    // text around it.
    const QString titleText = t1ui::t1TrFill(context, QStringLiteral("قائمة الأسعار · {0}"),
                                             QStringLiteral("Price list · {0}"), {orderTypeLabel(type, true)},
                                             {orderTypeLabel(type, false)});
    auto* title = posText(titleText, &t1ui::T1Typography::heading3, &t1ui::T1Palette::text, sheet->content());
    title->setHeading(true);
    t1ui::T1A11y::setName(sheet, titleText);
    sheet->contentLayout()->addWidget(title);
    const QString explanation =
        required ? t1ui::t1Tr(context,
                              QStringLiteral("الجهاز يلزم اختيار قائمة أسعار لكل طلب. يتذكر الجهاز اختيارك لهذا النوع "
                                             "من الطلبات."),
                              QStringLiteral("This device requires a price list on every order. It remembers your "
                                             "choice for this order type."))
                 : t1ui::t1Tr(context,
                              QStringLiteral("الأسعار تتبع القائمة المختارة. يتذكر الجهاز اختيارك لهذا النوع من "
                                             "الطلبات."),
                              QStringLiteral("Prices follow the chosen list. The device remembers your choice for "
                                             "this order type."));
    auto* explain = posText(explanation, &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textMuted, sheet->content(), 3);
    explain->setObjectName(QStringLiteral("price-list-explain"));
    sheet->contentLayout()->addWidget(explain);

    // A plain pointer is enough for the tap handlers: the rows that hold them sit inside the sheet
    // and go with it.
    BottomSheet* raw = sheet.data();
    // Starts without a value, which is the answer for a dismissed sheet. Ownership is shared
    // because the rows' handlers write it and the coroutine reads it when the sheet may be gone.
    auto chosen = std::make_shared<std::optional<QString>>();
    // Without lists this notice is the sheet's whole choice: the loop below adds nothing and the
    // "Menu prices" row is left out too, so no tap can set an answer.
    if (lists.empty()) {
        t1ui::T1EmptyStateArgs args;
        args.icon = kEmptyIcon;
        args.title = t1ui::t1Tr(context, QStringLiteral("ما فيه قائمة أسعار لهذا النوع"),
                                QStringLiteral("No price list for this order type"));
        args.description = t1ui::t1Tr(
            context,
            QStringLiteral("أضف قائمة أسعار للفرع أو لنوع الطلب من لوحة التحكم ← المبيعات ← قوائم الأسعار، ثم حدّث "
                           "الجهاز."),
            QStringLiteral("Add a price list for the branch or order type in the dashboard (Sales → Price lists), "
                           "then refresh the device."));
        args.compact = true;
        args.framed = true;
        auto* empty = new t1ui::T1EmptyState(args, sheet->content());
        empty->setObjectName(rest_keys::priceListEmpty);
        sheet->contentLayout()->addWidget(empty);
    }
    for (const PriceList& list : lists) {
        auto* row = new SaleSheetRow(rest_keys::priceList(list.id), list.name, sheet->content());
        row->setMinimumHeight(64);
        // An id that is not among these lists turns no radio on.
        const bool on = current && *current == list.id;
        row->setLeadingGlyph(on ? kRadioOn : kRadioOff);
        // The glyph says nothing to a screen reader, so the checked state is given separately.
        t1ui::T1A11y::setChecked(row, true, on);
        // The subtitle keeps one order: default mark, order types, item count. A default list for
        // one type with 12 items reads "Device default", the type, then "12 items", joined by
        // dots.
        QStringList parts;
        if (deviceDefault && *deviceDefault == list.id)
            parts.append(t1ui::t1Tr(context, QStringLiteral("افتراضي الجهاز"), QStringLiteral("Device default")));
        for (const QString& wire : list.orderTypes)
            parts.append(orderTypeLabel(parseOrderType(wire), ar));
        // Only the English noun changes with the count: 1 gives "1 item", 0 gives "0 items". The
        // Arabic text takes digits from shape(), the English one plain digits.
        const qint64 n = static_cast<qint64>(list.items.size());
        parts.append(n == 1 ? t1ui::t1TrFill(context, QStringLiteral("{0} صنف"), QStringLiteral("{0} item"),
                                             {t1ui::t1Format(context).shape(QString::number(n))}, {QString::number(n)})
                            : t1ui::t1TrFill(context, QStringLiteral("{0} صنف"), QStringLiteral("{0} items"),
                                             {t1ui::t1Format(context).shape(QString::number(n))}, {QString::number(n)}));
        row->addSubtitle(parts.join(QStringLiteral(" · ")));
        const QString id = list.id;
        row->setOnTap([raw, chosen, id] {
            *chosen = id;
            // Comes after the answer is stored: accepting ends the wait, and the coroutine then
            // reads the holder.
            raw->accept();
        });
        sheet->contentLayout()->addWidget(row);
    }
    // Offered only where the device lets an order go without a list, and only beside real lists.
    if (!required && !lists.empty()) {
        auto* none = new SaleSheetRow(rest_keys::priceListNone,
                                      t1ui::t1Tr(context, QStringLiteral("أسعار المنيو"), QStringLiteral("Menu prices")),
                                      sheet->content());
        none->setMinimumHeight(64);
        // No choice and an empty id both mean menu prices.
        const bool on = !current || current->isEmpty();
        none->setLeadingGlyph(on ? kRadioOn : kRadioOff);
        t1ui::T1A11y::setChecked(none, true, on);
        none->addSubtitle(t1ui::t1Tr(context, QStringLiteral("بدون قائمة أسعار"), QStringLiteral("No price list")));
        // A text without characters is an answer of its own, "no list"; an optional without a
        // value means that nothing was chosen.
        none->setOnTap([raw, chosen] {
            *chosen = QString();
            raw->accept();
        });
        sheet->contentLayout()->addWidget(none);
    }
    // The screen may go away during this wait, so nothing after it uses context or the controller.
    co_await openAndWait(sheet);
    // Deleted on a later turn of the event loop, when the calls that closed the sheet have
    // returned.
    if (sheet)
        sheet->deleteLater();
    co_return std::optional<QString>(*chosen);
}

// What hasTap() reports after setOnTap() decides the chevron, the room for it and the ink of a
// chip that is not required.
PriceListChip::PriceListChip(const QString& label, bool required, std::function<void()> onTap, QWidget* parent)
    : T1PosPressable(parent)
    , m_label(label)
    , m_required(required)
{
    setObjectName(rest_keys::priceListChip);
    setOnTap(std::move(onTap));
    setFocusable(true);
    // The base class gets the label with its prefix; measuring and painting use the bare m_label.
    setLabel(t1ui::t1TrFill(this, QStringLiteral("قائمة الأسعار: {0}"), QStringLiteral("Price list: {0}"), {label}));
    setMinimumHeight(56);
}

// The action is replaced on every call, because two functions cannot be compared and the new one
// may capture other data. Only the relabelling and repainting are skipped when nothing visible has
// changed.
void PriceListChip::setChoice(const QString& label, bool required, std::function<void()> onTap)
{
    // Has to be read before the action is replaced, or a change from tappable to not would go
    // unseen.
    const bool wasTappable = hasTap();
    setOnTap(std::move(onTap));
    if (label == m_label && required == m_required && wasTappable == hasTap())
        return;
    m_label = label;
    m_required = required;
    setLabel(t1ui::t1TrFill(this, QStringLiteral("قائمة الأسعار: {0}"), QStringLiteral("Price list: {0}"), {label}));
    // The layout asks for the new width after updateGeometry(); update() covers changes that keep
    // the size, such as the requirement alone.
    updateGeometry();
    update();
}

QSize PriceListChip::sizeHint() const
{
    QFont font = t1ui::t1Type(this).label.font();
    font.setWeight(QFont::DemiBold);
    const int text = QFontMetrics(font).horizontalAdvance(m_label);
    // Padding 16, icon 20, gap 8, text, gap 8, chevron with its gap 28 if tappable, padding 16. A
    // text 100 wide gives 168, or 196 with the chevron.
    return {16 + 20 + 8 + text + 8 + (hasTap() ? 8 + 20 : 0) + 16, 56};
}

void PriceListChip::paintContent(QPainter& p, const t1ui::T1PressState& state)
{
    p.setRenderHint(QPainter::Antialiasing);
    const t1ui::T1Palette pal = t1ui::t1c(this);
    const t1ui::T1Tone warn = t1ui::t1Status(this).warn;
    // The requirement wins over the pointer: a required chip keeps its warn background when
    // hovered or pressed. Otherwise pressed is tested before hovered.
    QColor bg = m_required ? warn.soft : pal.surface;
    if (!m_required && state.pressed)
        bg = pal.surfaceSunken;
    else if (!m_required && state.hovered)
        bg = pal.surfaceHover;
    const QColor border = m_required ? warn.border : pal.borderStrong;
    const QColor ink = m_required ? warn.ink : (hasTap() ? pal.text : pal.textMuted);
    // Moved in by half a pixel so that the one pixel border lies on whole pixels inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    p.fillPath(path, bg);
    p.setPen(QPen(border, 1));
    p.drawPath(path);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal h = height();
    // Takes a distance from the leading edge and mirrors it for right to left. In a chip 200 wide,
    // the icon slot (16, 20) starts at 16, or at 200 - 16 - 20 = 164 when mirrored.
    auto slot = [&](qreal start, qreal w) {
        return rtl ? QRectF(width() - start - w, 0, w, h) : QRectF(start, 0, w, h);
    };
    t1ui::T1Paint::icon(p, slot(16, 20), m_required ? kWarnIcon : kListIcon, 20, ink);
    // Has to be the font that sizeHint() measures with, or the hinted width would not fit the
    // text.
    QFont font = t1ui::t1Type(this).label.font();
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(ink);
    const qreal textStart = 16 + 20 + 8;
    // At the hinted width the text has room to spare: 196 with a chevron gives 196 - 44 - 16 - 28
    // + 1 = 109 for a text of 100. It is elided only when the layout makes the chip narrower than
    // the text needs.
    const qreal textWidth = width() - textStart - 16 - (hasTap() ? 28 : 0) + 1;
    p.drawText(slot(textStart, textWidth), Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
               QFontMetrics(font).elidedText(m_label, Qt::ElideRight, int(textWidth)));
    if (hasTap())
        t1ui::T1Paint::icon(p, slot(width() - 16 - 20, 20), rtl ? kChevronStart : kChevronEnd, 20, ink);
}

} // namespace pos
