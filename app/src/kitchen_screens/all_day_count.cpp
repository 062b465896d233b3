/*
 * Builds the kitchen panel that lists how many of each item the active tickets hold. allDayCount
 * gets the totals from RestaurantController, picks a display name for each and adds one
 * self-painted TotalRow per total to a scrolling column. The panel is a snapshot: nothing in it
 * follows later ticket changes, so the caller has to build it again.
 */
#include "kitchen_screens/all_day_count.h"

#include "kitchen_screens/kds_scroll_bar.h"
#include "kitchen_screens/kitchen_keys.h"

#include "core/shown_text.h"
#include "restaurant/restaurant_controller.h"
#include "ui/common/pos_text.h"

#include "t1_ui/core/t1_format.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QHash>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr int kWidth = 260;

// One row of the all-day count: the name from the start, the quantity at the
// end; painted in one widget, as a busy kitchen has many rows.
class TotalRow : public QWidget {
public:
    TotalRow(const QString& name, const QString& amount, QWidget* parent)
        : QWidget(parent)
        , m_name(shownText(name))
        , m_amount(amount)
    {
        // The row paints its own text, so a screen reader finds it only through what is set here.
        t1ui::T1A11y::set(this, QAccessible::StaticText, m_name + QStringLiteral(": ") + amount);
        setToolTip(m_name);
    }
    QSize sizeHint() const override
    {
        // The width is just a modest wish; the resizable scroll area stretches the row to its own
        // width.
        return QSize(120, int(t1ui::t1Type(this).heading3.lineHeightPx()) + 4);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setLayoutDirection(layoutDirection());
        const t1ui::T1Typography type = t1ui::t1Type(this);
        const QColor ink = t1ui::t1c(this).text;
        const QFont amountFont = t1ui::T1Paint::font(type.heading3);
        const qreal amountWidth = t1ui::T1Paint::width(m_amount, amountFont) + 2;
        const QRectF r(rect());
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Takes the amount's space off the end side, which is the left in a right-to-left layout.
        // In a row 228 wide with an amount measuring 30, amountWidth is 32 and the name gets 188.
        const QRectF nameBox = rtl ? r.adjusted(amountWidth + 8, 0, 0, 0) : r.adjusted(0, 0, -amountWidth - 8, 0);
        t1ui::T1Paint::line(p, nameBox, m_name, t1ui::T1Paint::font(type.body), ink, Qt::AlignLeft | Qt::AlignVCenter);
        t1ui::T1Paint::line(p, r, m_amount, amountFont, ink, Qt::AlignRight | Qt::AlignVCenter);
    }

private:
    QString m_name;
    QString m_amount;
};

} // namespace

QWidget* allDayCount(const std::vector<std::shared_ptr<const KdsTicket>>& active, QWidget* parent)
{
    const std::vector<std::pair<QString, Dec>> totals = RestaurantController::itemTotals(active);
    // No totals means no panel, so the caller must expect null.
    if (totals.empty())
        return nullptr;
    auto* panel = new QWidget(parent);
    panel->setObjectName(kitchen_keys::totals);
    panel->setFixedWidth(kWidth);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, t1ui::t1c(parent).surface);
    panel->setPalette(pal);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    const QString heading = t1ui::t1Tr(parent, QStringLiteral("المجموع الكلي"), QStringLiteral("All-day count"));
    auto* title = posText(heading, &t1ui::T1Typography::heading3, &t1ui::T1Palette::text, panel);
    title->setObjectName(kitchen_keys::totalsTitle);
    t1ui::T1A11y::set(title, QAccessible::StaticText, heading);
    title->setHeading(true);
    column->addWidget(title);

    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBar(new KdsScrollBar(Qt::Vertical, scroll));
    scroll->setWidgetResizable(true);
    // Created without a parent; setWidget below hands it to the scroll area.
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    // The count is kept per Arabic name; an English screen reads the
    // English name the items give, when they give one.
    QHash<QString, QString> english;
    if (!t1ui::t1IsAr(parent)) {
        for (const std::shared_ptr<const KdsTicket>& t : active) {
            for (const KdsItem& item : t->items) {
                // The first non-empty English name wins when tickets differ for the same Arabic
                // name.
                if (item.nameEn && !item.nameEn->isEmpty() && !english.contains(item.nameAr))
                    english.insert(item.nameAr, *item.nameEn);
            }
        }
    }
    int index = 0;
    for (const auto& [arabicName, qty] : totals) {
        // Falls back to the Arabic name, which also covers Arabic screens, where the map stays
        // empty.
        const QString name = english.value(arabicName, arabicName);
        const QString amount = t1ui::t1Format(parent).shape(qty.toString());
        auto* line = new TotalRow(name, amount, list);
        line->setObjectName(kitchen_keys::total(index++));
        rows->addWidget(line);
    }
    // Takes up the spare height, so a few rows stay together at the top.
    rows->addStretch(1);
    scroll->setWidget(list);
    // Has to follow setWidget, which switches the fill on. With list and viewport unfilled, the
    // panel's surface colour shows through.
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    return panel;
}

} // namespace pos
