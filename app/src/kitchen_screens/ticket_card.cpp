/*
 * Builds one kitchen ticket as a tree of widgets and keeps its clock running. The constructor
 * works out the elapsed time, takes the tone and clock text from it, then stacks a head, a
 * scrolling list of items and a foot of buttons. Texts and fills get their colours as functions of
 * the widget, while the tone and status are settled when the card is built. advance() can
 * therefore move the clock in place but refuses a change of tone, and the caller must then build a
 * new card. Taps leave the card as it is and go out through the callbacks in its arguments.
 */
#include "kitchen_screens/ticket_card.h"

#include "kitchen_screens/kds_scroll_bar.h"
#include "kitchen_screens/kitchen_keys.h"

#include "core/shown_text.h"
#include "restaurant/order_type.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/core/t1_format.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_status.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace pos {

namespace {

constexpr char16_t kFlagIcon = 0xE153; // flag
constexpr char16_t kCheckIcon = 0xE5CA; // check
constexpr int kRadius = 14;

// Returns a function, not a finished style, so the typography is looked up from the widget
// whenever the text asks for it. A weight of 0 keeps the style's own weight; any other is applied
// last, after the numeric variant. The timer, for instance, is heading2, made numeric, then Bold.
t1ui::T1Text::StyleFn styleOf(t1ui::T1TextStyle t1ui::T1Typography::*style, int weight = 0, bool numeric = false)
{
    return [style, weight, numeric](const QWidget* w) {
        t1ui::T1TextStyle s = t1ui::t1Type(w).*style;
        if (numeric)
            s = t1ui::T1Typography::numeric(s);
        return weight ? s.withWeight(weight) : s;
    };
}

// An icon glyph in a colour given by a function; decorative unless named.
class Glyph : public QWidget {
public:
    Glyph(char16_t glyph, int size, t1ui::T1Text::ColorFn color, QWidget* parent)
        : QWidget(parent)
        , m_glyph(glyph)
        , m_size(size)
        , m_color(std::move(color))
    {
        // The widget is 4 larger than the glyph each way: the 20 check mark takes 24 by 24, the 22
        // flag 26 by 26.
        setFixedSize(size + 4, size + 4);
        t1ui::T1A11y::setDecorative(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The colour is asked for at each paint, so the glyph follows whatever the function
        // returns at that moment.
        t1ui::T1Paint::icon(p, QRectF(rect()), m_glyph, m_size, m_color(this));
    }

private:
    char16_t m_glyph;
    int m_size;
    t1ui::T1Text::ColorFn m_color;
};

// A box filled in one colour, corners rounded at the top only when asked.
class Fill : public QWidget {
public:
    Fill(std::function<QColor(const QWidget*)> color, int radius, bool topOnly, QWidget* parent)
        : QWidget(parent)
        , m_color(std::move(color))
        , m_radius(radius)
        , m_topOnly(topOnly)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color(this));
        const QRectF r(rect());
        // The lower half is added as a plain rectangle, which squares the bottom corners: at a
        // height of 80 it covers 40 to 80. Joining both shapes into one path before drawing avoids
        // an antialiased seam between them. The radius must stay within half the height, or the
        // curve would reach into the squared part.
        if (m_topOnly) {
            QPainterPath path;
            path.addRoundedRect(r, m_radius, m_radius);
            QPainterPath bottom;
            bottom.addRect(r.adjusted(0, r.height() / 2, 0, 0));
            p.drawPath(path.united(bottom));
        } else {
            p.drawRoundedRect(r, m_radius, m_radius);
        }
    }

private:
    std::function<QColor(const QWidget*)> m_color;
    int m_radius;
    bool m_topOnly;
};

// A wrapping text that remembers its heights for the widths asked: a card's
// layouts ask the same few questions many times while it is placed.
class WrapText : public t1ui::T1Text {
public:
    using t1ui::T1Text::T1Text;

    // Heights are kept per width and thrown away when the style differs from the one they were
    // measured with. The text and the line limit are not part of that check, so the code here
    // passes the text at construction and calls setMaxLines before the widget joins its layout.
    int heightForWidth(int width) const override
    {
        const t1ui::T1TextStyle now = style();
        if (!(now == m_style)) {
            m_style = now;
            m_heights.clear();
        }
        for (const auto& [w, h] : m_heights) {
            if (w == width)
                return h;
        }
        const int height = t1ui::T1Text::heightForWidth(width);
        // At most eight widths are kept. A ninth pushes out the one stored first, whether or not
        // it was asked for lately.
        if (m_heights.size() >= 8)
            m_heights.erase(m_heights.begin());
        m_heights.emplace_back(width, height);
        return height;
    }

private:
    mutable t1ui::T1TextStyle m_style;
    mutable std::vector<std::pair<int, int>> m_heights;
};

// A text crossed out by a line through its first line (a void item).
class StruckText : public WrapText {
public:
    using WrapText::WrapText;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        WrapText::paintEvent(event);
        QPainter p(this);
        // Half a line down plus 1, measured from the top of the widget: a line height of 24 puts
        // the stroke at 13, however many lines the text wraps to.
        const qreal lineY = style().lineHeightPx() / 2.0 + 1;
        // The text is measured as a single line and capped at the widget's width. In a widget 300
        // wide, a name of 120 gets a stroke of 120, and one of 400, which wraps, gets the full
        // 300.
        const qreal width = qMin<qreal>(t1ui::T1Paint::width(text(), style().font()), this->width());
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // In a right-to-left layout the text starts at the right edge, so the stroke does too: 120
        // of 300 runs from 180 to 300.
        const qreal from = rtl ? this->width() - width : 0;
        p.setPen(QPen(color(), 2));
        p.drawLine(QPointF(from, lineY), QPointF(from + width, lineY));
    }
};

// Tones ok and ready share one colour. The switch has no default, so a compiler that checks enum
// switches can point out a tone added later; until it is handled, it falls through to the ok
// colour.
QColor toneColour(const QWidget* w, TicketTone tone)
{
    const t1ui::T1Status status = t1ui::t1Status(w);
    switch (tone) {
    case TicketTone::late:
        return status.warn.solid;
    case TicketTone::critical:
        return status.bad.solid;
    case TicketTone::ok:
    case TicketTone::ready:
        break;
    }
    return status.ok.solid;
}

// A note is what a cook must not miss: as large and as heavy as an item's name.
t1ui::T1TextStyle noteStyle(const QWidget* w)
{
    // The same recipe as the name's style in buildItem: body, DemiBold, 2 larger. Change both
    // together, or notes and names stop matching.
    t1ui::T1TextStyle s = t1ui::t1Type(w).body.withWeight(QFont::DemiBold);
    s.size += 2;
    return s;
}

// The Arabic name serves both as the Arabic display's text and as the fallback when the English
// one is missing or empty.
QString itemName(const QWidget* w, const KdsItem& item)
{
    if (t1ui::t1IsAr(w) || !item.nameEn || item.nameEn->isEmpty())
        return isolatedText(item.nameAr);
    return isolatedText(*item.nameEn);
}

// The combo's components in the display's language, each isolated.
QStringList comboNames(const QWidget* w, const KdsItem& item)
{
    QStringList out;
    for (const KdsComboPart& part : item.combo) {
        // The same language fallback as in itemName, applied part by part, so a single meal can
        // mix languages. Parts that come out empty are skipped, so that joining them later leaves
        // no stray separator.
        const QString name = !t1ui::t1IsAr(w) && part.nameEn && !part.nameEn->isEmpty() ? *part.nameEn : part.nameAr;
        if (const QString shown = isolatedText(name); !shown.isEmpty())
            out.append(shown);
    }
    return out;
}

// The modifier lines in the display's language, each isolated.
QStringList modifierNames(const QWidget* w, const KdsItem& item)
{
    QStringList out;
    for (const QString& modifier : item.modifierLines(t1ui::t1IsAr(w))) {
        if (const QString shown = isolatedText(modifier); !shown.isEmpty())
            out.append(shown);
    }
    return out;
}

// The clock as a screen reader says it: how long the ticket has waited, or
// how long it took once ready, in whole minutes.
QString timerName(const QWidget* w, std::chrono::milliseconds elapsed, bool ready)
{
    // A fire time ahead of the clock gives a negative span, which is raised to 0. Part minutes are
    // cut off, not rounded: 119 seconds count as 1 minute.
    const qint64 minutes = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::minutes>(elapsed).count());
    // The number is prepared twice, shaped by the display's format for the Arabic sentence and as
    // plain digits for the English one.
    const QStringList ar{t1ui::t1Format(w).shape(QString::number(minutes))};
    const QStringList en{QString::number(minutes)};
    // Arabic counts one and two by the word's own form, three to ten with
    // the plural, and the rest with the singular.
    const int form = minutes == 1 ? 0 : minutes == 2 ? 1 : minutes >= 3 && minutes <= 10 ? 2 : 3;
    // Both arrays below are indexed by the form above, so their order is fixed: one, two, three to
    // ten, the rest. 5 minutes takes index 2, while 0 and 11 both take index 3. The first two
    // entries have no placeholder because the word itself carries the count.
    if (ready) {
        static const char16_t* const arabic[] = {u"جاهز بعد دقيقة", u"جاهز بعد دقيقتين", u"جاهز بعد {0} دقائق",
                                                 u"جاهز بعد {0} دقيقة"};
        return t1ui::t1TrFill(w, QString::fromUtf16(arabic[form]),
                              minutes == 1 ? QStringLiteral("Ready after 1 minute")
                                           : QStringLiteral("Ready after {0} minutes"),
                              ar, en);
    }
    static const char16_t* const arabic[] = {u"ينتظر منذ دقيقة", u"ينتظر منذ دقيقتين", u"ينتظر منذ {0} دقائق",
                                             u"ينتظر منذ {0} دقيقة"};
    return t1ui::t1TrFill(w, QString::fromUtf16(arabic[form]),
                          minutes == 1 ? QStringLiteral("Waiting 1 minute") : QStringLiteral("Waiting {0} minutes"), ar,
                          en);
}

} // namespace

// Fired at 12:00, ready at 12:10 and asked at 12:15, a ticket gives 10 minutes; once recalled it
// gives 15, since its old ready time is ignored and the count still starts at the first fire. The
// result is negative when the fire time lies after the end, and callers must cope with that.
std::chrono::milliseconds ticketElapsed(const KdsTicket& ticket, const QDateTime& now)
{
    const QDateTime end = ticket.readyAt && ticket.status != QLatin1String("recalled") ? *ticket.readyAt : now;
    return std::chrono::milliseconds(ticket.firedAt.msecsTo(end));
}

// buildHead hands this name to the key for the head's object name, so a lookup by that name
// depends on these exact strings.
QString ticketToneName(TicketTone tone)
{
    switch (tone) {
    case TicketTone::late:
        return QStringLiteral("late");
    case TicketTone::critical:
        return QStringLiteral("critical");
    case TicketTone::ready:
        return QStringLiteral("ready");
    case TicketTone::ok:
        break;
    }
    return QStringLiteral("ok");
}

// The order matters: the tone must be set before buildHead, which picks its colours by it, and
// buildHead sets m_timer, which advance() needs. The tone, the label and the shown clock come from
// one elapsed value, so they agree with each other.
TicketCard::TicketCard(TicketCardArgs args, QWidget* parent)
    : t1ui::T1PosPressable(parent)
    , m_args(std::move(args))
{
    const KdsTicket& t = m_args.ticket;
    setObjectName(kitchen_keys::ticket(t.key));
    const std::chrono::milliseconds elapsed = ticketElapsed(t, m_args.now);
    m_tone = ticketTone(elapsed, t.status, m_args.targetMinutes);
    const QString clock = ticketClock(elapsed);
    setLabel(labelFor(clock));
    setSelected(m_args.selected);
    setFixedWidth(kWidth);
    if (m_args.onSelect)
        setOnTap(m_args.onSelect);

    auto* column = new QVBoxLayout(this);
    // The margin equals the border width that paintContent draws, 4 when selected and 2 otherwise,
    // so the children stay inside the border. Keep the two in step.
    const int edge = m_args.selected ? 4 : 2;
    column->setContentsMargins(edge, edge, edge, edge);
    column->setSpacing(0);
    column->addWidget(buildHead(clock));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBar(new KdsScrollBar(Qt::Vertical, scroll));
    // The list takes the viewport's width, so long names wrap instead of running off sideways,
    // where no scroll bar is offered. Only its height can outgrow the view.
    scroll->setWidgetResizable(true);
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
    auto* items = new QWidget;
    auto* list = new QVBoxLayout(items);
    list->setContentsMargins(12, 8, 12, 8);
    list->setSpacing(4);
    for (const KdsItem& item : t.items)
        list->addWidget(buildItem(item));
    if (t.notes && !t.notes->isEmpty()) {
        auto* box = new Fill([](const QWidget* w) { return t1ui::t1Status(w).warn.soft; }, 8, false, items);
        box->setObjectName(kitchen_keys::notes(t.key));
        auto* boxRow = new QVBoxLayout(box);
        boxRow->setContentsMargins(10, 6, 10, 6);
        auto* note = new WrapText(shownText(*t.notes), noteStyle,
                                      [](const QWidget* w) { return t1ui::t1Status(w).warn.ink; }, box);
        note->setMaxLines(4);
        boxRow->addWidget(note);
        t1ui::T1A11y::set(box, QAccessible::StaticText, shownText(*t.notes));
        list->addSpacing(4);
        list->addWidget(box);
    }
    // Takes up the spare height below the last entry, so a short ticket keeps its items at the top
    // instead of spreading them out.
    list->addStretch(1);
    scroll->setWidget(items);
    // This has to follow setWidget, which switches the widget's background filling on. With both
    // fills off, the surface painted by paintContent shows through.
    items->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // The list alone has a stretch factor, so it takes the height left over by the head and the
    // foot.
    column->addWidget(scroll, 1);
    column->addWidget(buildFoot());
}

// Used by the constructor and by advance(), so the label keeps one wording while its clock moves.
// A missing number leaves the place after "#" empty.
QString TicketCard::labelFor(const QString& clock) const
{
    return t1ui::t1TrFill(this, QStringLiteral("تذكرة #{0} · {1}"), QStringLiteral("Ticket #{0} · {1}"),
                          {shownText(m_args.ticket.number.value_or(QString())), clock});
}

// On a change of tone it returns before touching anything, so the card goes on showing its old
// time until the caller replaces it. On true the new instant is stored even if the clock text
// stays the same.
bool TicketCard::advance(const QDateTime& now)
{
    const std::chrono::milliseconds elapsed = ticketElapsed(m_args.ticket, now);
    // The tone is copied into the head's colour functions and into its object name, so setting new
    // text could not bring the head up to date.
    if (ticketTone(elapsed, m_args.ticket.status, m_args.targetMinutes) != m_tone)
        return false;
    m_args.now = now;
    const QString clock = ticketClock(elapsed);
    // The texts are set only when the shown clock differs, which spares repaints and accessibility
    // updates on calls that change nothing visible.
    if (m_timer && m_timer->text() != clock) {
        m_timer->setText(clock);
        t1ui::T1A11y::set(m_timer, QAccessible::StaticText,
                          timerName(this, elapsed, m_args.ticket.status == QLatin1String("ready")));
        setLabel(labelFor(clock));
    }
    return true;
}

QWidget* TicketCard::buildHead(const QString& clock)
{
    const KdsTicket& t = m_args.ticket;
    // A ticket nobody has started and that is still on time gets a plain head. One being prepared
    // on time gets the ok colour, and a new one that is already late gets the late colour, because
    // neutral also requires the ok tone.
    const bool neutral =
        m_tone == TicketTone::ok && (t.status == QLatin1String("new") || t.status == QLatin1String("recalled"));
    const TicketTone tone = m_tone;
    // Captured by value, since the widgets keep this function and call it long after buildHead has
    // returned.
    auto fill = [neutral, tone](const QWidget* w) {
        return neutral ? t1ui::t1c(w).surfaceSunken : toneColour(w, tone);
    };
    // Must be chosen together with the fill: the theme's text colour on the sunken surface, black
    // on the late colour, white on the other tones.
    auto ink = [neutral, tone](const QWidget* w) -> QColor {
        if (neutral)
            return t1ui::t1c(w).text;
        return tone == TicketTone::late ? QColor(Qt::black) : QColor(Qt::white);
    };
    // The outline's radius less its normal width of 2, giving 12, so the head's top corners follow
    // the inside of the border.
    auto* head = new Fill(fill, kRadius - 2, true, this);
    head->setObjectName(kitchen_keys::head(ticketToneName(m_tone)));
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);

    auto* start = new QVBoxLayout;
    start->setSpacing(2);
    auto* numberLine = new QHBoxLayout;
    numberLine->setSpacing(6);
    const QString shownNumber = t.number ? shownText(*t.number) : QString();
    // A number that is missing, or has nothing left to show after shownText, appears as "#—", so
    // the head keeps its shape.
    const QString number = QLatin1Char('#') + (shownNumber.isEmpty() ? QStringLiteral("—") : shownNumber);
    auto* numberText = new t1ui::T1Text(number, styleOf(&t1ui::T1Typography::heading2, QFont::Black), ink, head);
    // A run of its own, left to right: "#" and the number read as one in
    // either language, whatever the number holds.
    numberText->setForceLeftToRight(true);
    numberText->setObjectName(kitchen_keys::number(t.key));
    t1ui::T1A11y::set(numberText, QAccessible::StaticText, number);
    numberLine->addWidget(numberText);
    if (t.priority) {
        auto* flag = new Glyph(kFlagIcon, 22, ink, head);
        t1ui::T1A11y::set(flag, QAccessible::Graphic, t1ui::t1Tr(this, QStringLiteral("أولوية"), QStringLiteral("Priority")));
        numberLine->addWidget(flag);
    }
    numberLine->addStretch(1);
    start->addLayout(numberLine);

    // The order type comes first, and the rest is added only when it tells something: a table with
    // a name that can be shown, a course above 1. Table 4 on course 2 reads as the type, then
    // "table 4 · course 2".
    QStringList parts{orderTypeLabel(t.type, t1ui::t1IsAr(this))};
    if (const QString table = t.tableName ? isolatedText(*t.tableName) : QString(); !table.isEmpty())
        parts.append(t1ui::t1TrFill(this, QStringLiteral("طاولة {0}"), QStringLiteral("table {0}"), {table}));
    if (t.course > 1)
        parts.append(t1ui::t1TrFill(this, QStringLiteral("كورس {0}"), QStringLiteral("course {0}"),
                                    {t1ui::t1Format(this).shape(QString::number(t.course))},
                                    {QString::number(t.course)}));
    const QString subtitle = parts.join(QStringLiteral(" · "));
    auto* sub = new t1ui::T1Text(subtitle, styleOf(&t1ui::T1Typography::label, QFont::DemiBold), ink, head);
    sub->setObjectName(kitchen_keys::line(t.key));
    t1ui::T1A11y::set(sub, QAccessible::StaticText, subtitle);
    start->addWidget(sub);
    row->addLayout(start, 1);

    auto* end = new QVBoxLayout;
    end->setSpacing(2);
    auto* timer = new t1ui::T1Text(clock, styleOf(&t1ui::T1Typography::heading2, QFont::Bold, true), ink, head);
    timer->setForceLeftToRight(true);
    timer->setAlignment(Qt::AlignTrailing | Qt::AlignTop);
    timer->setObjectName(kitchen_keys::timer(t.key));
    // Kept so that advance() can find the clock again. It is a QPointer, so it turns null if the
    // text is destroyed.
    m_timer = timer;
    t1ui::T1A11y::set(timer, QAccessible::StaticText,
                      timerName(this, ticketElapsed(t, m_args.now), t.status == QLatin1String("ready")));
    end->addWidget(timer, 0, Qt::AlignTrailing);
    const QString position = t1ui::t1Format(this).shape(QString::number(m_args.position));
    auto* pos = new t1ui::T1Text(position, styleOf(&t1ui::T1Typography::label, QFont::DemiBold), ink, head);
    pos->setAlignment(Qt::AlignTrailing | Qt::AlignTop);
    pos->setObjectName(kitchen_keys::position(t.key));
    // The number is the bump bar's key for this card: said as such.
    t1ui::T1A11y::set(pos, QAccessible::StaticText,
                      t1ui::t1TrFill(this, QStringLiteral("رقم أزرار التحكم: {0}"), QStringLiteral("Bump bar key: {0}"),
                                     {position}));
    end->addWidget(pos, 0, Qt::AlignTrailing);
    row->addLayout(end);
    return head;
}

// Builds the drawn line and the spoken label side by side from the same parts, then stacks the
// name, combo, modifiers and note as separate texts. The row is made without a parent; the list
// layout in the constructor adopts it.
QWidget* TicketCard::buildItem(const KdsItem& item)
{
    const bool isVoid = item.isVoid();
    const bool ready = item.status == QLatin1String("ready");
    auto* rowButton = new t1ui::T1PosPressable;
    rowButton->setObjectName(kitchen_keys::item(item.id));
    const QString quantity = t1ui::t1Format(this).shape(item.qty.toString()) + QStringLiteral("  ");
    QString seat;
    if (item.seat)
        seat = QStringLiteral(" · ")
               + t1ui::t1TrFill(this, QStringLiteral("مقعد {0}"), QStringLiteral("seat {0}"),
                                {t1ui::t1Format(this).shape(QString::number(*item.seat))},
                                {QString::number(*item.seat)});
    // Shown, the name stands isolated from the quantity and seat beside it;
    // spoken, it needs no marks.
    const QString text = quantity + itemName(this, item) + seat;
    // Grows step by step in a fixed order. A ready item might end up as "2  Burger · seat 3 · with
    // Fries, Cola · no onion · note: nuts · ready".
    QString spoken = quantity + shownText(itemName(this, item)) + seat;
    const QStringList combo = comboNames(this, item);
    const QStringList modifiers = modifierNames(this, item);
    const QString note = item.notes ? shownText(*item.notes) : QString();
    // Heard, the item carries all that is drawn under its name: what makes
    // up the meal, the modifiers and the note ("allergy: nuts").
    if (!combo.isEmpty()) {
        QStringList parts;
        for (const QString& part : combo)
            parts.append(shownText(part));
        spoken = t1ui::t1TrFill(this, QStringLiteral("{0} · مع {1}"), QStringLiteral("{0} · with {1}"),
                                {spoken, parts.join(t1ui::t1IsAr(this) ? QStringLiteral("، ") : QStringLiteral(", "))});
    }
    for (const QString& modifier : modifiers)
        spoken += QStringLiteral(" · ") + shownText(modifier);
    if (!note.isEmpty())
        spoken = t1ui::t1TrFill(this, QStringLiteral("{0} · ملاحظة: {1}"), QStringLiteral("{0} · note: {1}"),
                                {spoken, note});
    // At most one state is added, and ready is tested before void.
    if (ready)
        spoken = t1ui::t1TrFill(this, QStringLiteral("{0} · جاهز"), QStringLiteral("{0} · ready"), {spoken});
    else if (isVoid)
        spoken = t1ui::t1TrFill(this, QStringLiteral("{0} · ملغى"), QStringLiteral("{0} · void"), {spoken});
    rowButton->setLabel(spoken);
    rowButton->setSelected(ready);
    // A void item, a card in the bumped view and a card without a callback get no tap handler on
    // their rows.
    if (!isVoid && !m_args.bumpedView && m_args.onItem) {
        // The handler keeps its own copies of the callback and the id, because item is just a
        // reference borrowed for this call.
        const QString id = item.id;
        const auto onItem = m_args.onItem;
        rowButton->setOnTap([onItem, id] { onItem(id); });
    }

    auto* row = new QHBoxLayout(rowButton);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(6);
    // Aligned to the top, so the check mark stays beside the first line when the name wraps.
    if (ready)
        row->addWidget(new Glyph(kCheckIcon, 20, [](const QWidget* w) { return t1ui::t1Status(w).ok.ink; }, rowButton),
                       0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto colour = [isVoid, ready](const QWidget* w) {
        return isVoid || ready ? t1ui::t1c(w).textMuted : t1ui::t1c(w).text;
    };
    auto style = [](const QWidget* w) {
        t1ui::T1TextStyle s = t1ui::t1Type(w).body.withWeight(QFont::DemiBold);
        s.size += 2;
        return s;
    };
    // Both kinds share the wrapping and the height cache; the struck one merely draws its line on
    // top.
    t1ui::T1Text* name = isVoid ? new StruckText(text, style, colour, rowButton)
                                : new WrapText(text, style, colour, rowButton);
    name->setMaxLines(3);
    texts->addWidget(name);
    if (!combo.isEmpty()) {
        // What makes up the meal is cooked like the dish itself: in the
        // name's ink, one line for all its parts.
        auto* parts = new WrapText(QStringLiteral("+ ") + combo.join(QStringLiteral(" · ")),
                                   styleOf(&t1ui::T1Typography::body, QFont::DemiBold), colour, rowButton);
        parts->setObjectName(kitchen_keys::combo(item.id));
        parts->setMaxLines(3);
        texts->addWidget(parts);
    }
    if (!modifiers.isEmpty()) {
        auto* mods = new WrapText(modifiers.join(QStringLiteral(" · ")),
                                      styleOf(&t1ui::T1Typography::bodySm, QFont::DemiBold),
                                      [](const QWidget* w) { return t1ui::t1Status(w).warn.ink; }, rowButton);
        mods->setObjectName(kitchen_keys::modifiers(item.id));
        mods->setMaxLines(3);
        texts->addWidget(mods);
    }
    if (!note.isEmpty()) {
        auto* notes = new WrapText(note, noteStyle,
                                       [](const QWidget* w) { return t1ui::t1Status(w).warn.ink; }, rowButton);
        notes->setObjectName(kitchen_keys::itemNotes(item.id));
        notes->setMaxLines(3);
        texts->addWidget(notes);
    }
    row->addLayout(texts, 1);
    // A void row takes no tap, so it is given no pressed look either.
    if (!isVoid) {
        rowButton->setPainter([](QPainter& p, const t1ui::T1PosPressable& w, const t1ui::T1PressState& state) {
            if (state.pressed)
                t1ui::T1Paint::box(p, QRectF(w.rect()), 8, t1ui::t1c(&w).surfaceHover);
        });
    }
    return rowButton;
}

QWidget* TicketCard::buildFoot()
{
    const KdsTicket& t = m_args.ticket;
    auto* foot = new QWidget(this);
    foot->setObjectName(kitchen_keys::foot(t.key));
    auto* row = new QHBoxLayout(foot);
    row->setContentsMargins(12, 8, 12, 12);
    row->setSpacing(8);

    QString source;
    // The ticket's own source comes first, then a word for the preparing or ready status. New and
    // recalled tickets without a source leave the text empty.
    if (const std::optional<QString> from = t.sourceIn(t1ui::t1IsAr(this)); from && !shownText(*from).isEmpty())
        source = shownText(*from);
    else if (t.status == QLatin1String("preparing"))
        source = t1ui::t1Tr(this, QStringLiteral("قيد التحضير"), QStringLiteral("Preparing"));
    else if (t.status == QLatin1String("ready"))
        source = t1ui::t1Tr(this, QStringLiteral("جاهز"), QStringLiteral("Ready"));
    auto* sourceText = new WrapText(source, styleOf(&t1ui::T1Typography::bodySm),
                                        [](const QWidget* w) { return t1ui::t1c(w).textSecondary; }, foot);
    sourceText->setMaxLines(2);
    t1ui::T1A11y::set(sourceText, QAccessible::StaticText, source);
    // An empty text is hidden, and a hidden widget takes no room in a layout. The stretch added
    // below stands in for it and keeps the buttons at the trailing end.
    sourceText->setVisible(!source.isEmpty());
    row->addWidget(sourceText, 1, Qt::AlignVCenter);
    if (source.isEmpty())
        row->addStretch(1);

    const auto onAction = m_args.onAction;
    // Turns an action name into a tap handler. Both values are copied because the buttons outlive
    // this function, and the check matters because calling an empty std::function throws.
    const auto act = [onAction](const QString& action) {
        return [onAction, action] {
            if (onAction)
                onAction(action);
        };
    };
    // Capturing by reference is fine for this helper, which is used only while buildFoot runs; the
    // handler it passes to the button comes from act and holds copies.
    auto button = [&](const QString& key, const QString& label, const QString& action, bool primary) {
        auto* b = new t1ui::T1Button(label, act(action),
                                     primary ? t1ui::T1ButtonVariant::primary : t1ui::T1ButtonVariant::secondary,
                                     t1ui::T1ButtonSize::pos, foot);
        b->setObjectName(key);
        row->addWidget(b);
        return b;
    };
    // A bumped ticket offers Recall and nothing else, so the function ends here before the working
    // buttons are made.
    if (m_args.bumpedView) {
        button(kitchen_keys::recall(t.key), t1ui::t1Tr(this, QStringLiteral("استرجاع"), QStringLiteral("Recall")),
               QStringLiteral("recall"), false);
        return foot;
    }
    auto* priority = new t1ui::T1PosPressable(foot);
    priority->setObjectName(kitchen_keys::priority(t.key));
    const QString priorityText = t1ui::t1Tr(this, QStringLiteral("أولوية"), QStringLiteral("Priority"));
    priority->setLabel(priorityText);
    priority->setTip(priorityText);
    priority->setSelected(t.priority);
    priority->setFocusable(true);
    priority->setFixedSize(56, 56);
    priority->setOnTap(act(QStringLiteral("priority")));
    // Copied for the painter, which runs at later paints. The flag's colour thus stays as it was
    // when the card was built.
    const bool flagged = t.priority;
    priority->setPainter([flagged](QPainter& p, const t1ui::T1PosPressable& w, const t1ui::T1PressState& state) {
        const t1ui::T1Palette c = t1ui::t1c(&w);
        p.setRenderHint(QPainter::Antialiasing);
        t1ui::T1Paint::box(p, QRectF(w.rect()), 12, state.pressed ? c.border : c.surfaceSunken);
        t1ui::T1Paint::icon(p, QRectF(w.rect()), kFlagIcon, 24,
                            flagged ? t1ui::t1Status(&w).warn.ink : c.textMuted);
    });
    row->addWidget(priority);
    // Offers the next step for the status: Start for new or recalled, nothing for ready, and Ready
    // for whatever remains. A ticket being prepared thus shows Priority, Ready and Done.
    if (t.status == QLatin1String("new") || t.status == QLatin1String("recalled"))
        button(kitchen_keys::start(t.key), t1ui::t1Tr(this, QStringLiteral("ابدأ"), QStringLiteral("Start")),
               QStringLiteral("start"), false);
    else if (t.status != QLatin1String("ready"))
        button(kitchen_keys::ready(t.key), t1ui::t1Tr(this, QStringLiteral("جاهز"), QStringLiteral("Ready")),
               QStringLiteral("ready"), false);
    // Offered whatever the status, so a ticket can be finished without going through Start and
    // Ready first.
    button(kitchen_keys::bump(t.key), t1ui::t1Tr(this, QStringLiteral("تم"), QStringLiteral("Done")),
           QStringLiteral("bump"), true);
    return foot;
}

// Paints the card's surface and border beneath the child widgets. Selection swaps the border's
// tone colour for the text colour and doubles its width, while the head keeps its own fill.
void TicketCard::paintContent(QPainter& p, const t1ui::T1PressState&)
{
    p.setRenderHint(QPainter::Antialiasing);
    const t1ui::T1Palette c = t1ui::t1c(this);
    const qreal edge = m_args.selected ? 4 : 2;
    const QColor border = m_args.selected ? c.text : toneColour(this, m_tone);
    // A pen is centred on its path, so the rectangle is drawn in by half the pen's width. At 4
    // wide it moves in by 2, and the stroke covers 0 to 4 instead of being cut off at the widget's
    // edge.
    const QRectF r = QRectF(rect()).adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2);
    p.setPen(QPen(border, edge));
    p.setBrush(c.surface);
    p.drawRoundedRect(r, kRadius, kRadius);
}

} // namespace pos
