/*
 * Paints one product as a grid tile or a list row and keeps finished paintings as pixmaps for
 * reuse. New arguments go through setArgs(), which refreshes only the actions when nothing visible
 * changed, and otherwise starts a new generation and redoes selection, spoken label and size
 * policy in sync(). paintEvent() builds a key from the card's id, generation, press state and
 * surroundings, and runs paintContent() only when no pixmap is stored under it. Anything new that
 * affects the look must therefore reach looksAlike() or cacheKey(), or an old painting stays on
 * screen.
 */
#include "t1_ui/pos/t1_product_card.h"

#include "t1_ui/core/t1_errors.h"
#include "t1_ui/foundation/t1_amount_paint.h"
#include "t1_ui/foundation/t1_motion.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_theme.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QTextLayout>

#include <cmath>

namespace t1ui {

namespace {

// Height of the thumbnail band in a grid tile. The tile is 92 + 100 = 192 high: the name's two
// lines run from 100 to about 139, the price row from 158 to 182.
constexpr qreal kBand = 92;

// Up to maxLines lines of text in rect, the last cut with an ellipsis.
void wrapped(QPainter& p, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
             int maxLines, qreal lineHeight, Qt::LayoutDirection dir)
{
    const QFontMetricsF fm(font);
    if (fm.horizontalAdvance(text) <= rect.width()) {
        // One line: no line breaking needed (most names; saves the layout pass).
        p.save();
        p.setFont(font);
        p.setPen(color);
        p.drawText(QRectF(rect.left(), rect.top(), rect.width(), lineHeight),
                   int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, text);
        p.restore();
        return;
    }
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    opt.setTextDirection(dir);
    layout.setTextOption(opt);
    layout.beginLayout();
    QList<QPair<int, int>> lines;
    while (lines.size() < maxLines) {
        QTextLine l = layout.createLine();
        if (!l.isValid())
            break;
        l.setLineWidth(rect.width());
        lines.append({l.textStart(), l.textLength()});
    }
    layout.endLayout();
    p.save();
    p.setFont(font);
    p.setPen(color);
    const Qt::Alignment align = Qt::AlignLeft; // logical: the painter flips it in right to left
    for (int i = 0; i < lines.size(); ++i) {
        const bool last = i == lines.size() - 1;
        // The last line takes all the remaining text rather than its own range, so that
        // elidedText() has something to cut. With maxLines 2, a name that would break into three
        // lines shows its first line whole and the rest shortened in the second.
        QString t = last ? text.mid(lines[i].first) : text.mid(lines[i].first, lines[i].second);
        t = fm.elidedText(t.trimmed(), Qt::ElideRight, rect.width() + 0.5);
        p.drawText(QRectF(rect.left(), rect.top() + i * lineHeight, rect.width(), lineHeight),
                   int(align | Qt::AlignVCenter) | Qt::TextSingleLine, t);
    }
    p.restore();
}

} // namespace

namespace {

// Counts up from 1 without reusing a number, so a new card cannot pick up the cached paintings of
// a deleted one, as it could if keys used the widget's address.
quint64 nextCardId()
{
    static quint64 id = 0;
    return ++id;
}

} // namespace

T1ProductCard::T1ProductCard(const T1ProductCardArgs& args, QWidget* parent)
    : T1PosPressable(parent)
    , m_id(nextCardId())
{
    setFocusable(true);
    // Not done through setArgs(): arguments equal to the defaults would count as alike there and
    // leave label and size policy unset.
    m_args = args;
    sync();
}

namespace {

// Whether two cards would be drawn and spoken alike (their actions aside).
bool looksAlike(const T1ProductCardArgs& a, const T1ProductCardArgs& b)
{
    // A new argument that is painted or spoken has to be compared here too; otherwise setArgs()
    // takes the short way and the change does not show.
    return a.name == b.name && a.price == b.price && a.variant == b.variant && a.icon == b.icon && a.stock == b.stock
           && a.hasOptions == b.hasOptions && a.quantityInCart == b.quantityInCart && a.subtitle == b.subtitle
           && a.code == b.code;
}

} // namespace

void T1ProductCard::setArgs(const T1ProductCardArgs& args)
{
    const bool alike = looksAlike(m_args, args);
    m_args = args;
    // Actions are replaced even then, since functions cannot be compared. If that enables or
    // disables the card, the base class repaints it, and the enabled flag in the cache key selects
    // another pixmap.
    if (alike) {
        // A grid refilled with the same products (another line added to the
        // cart) repaints only the cards that changed.
        applyActions();
        return;
    }
    // Changes every key made from now on. Pixmaps of the earlier generation are not removed; they
    // go unused until the cache drops them.
    ++m_generation;
    sync();
}

void T1ProductCard::applyActions()
{
    // An out-of-stock card takes no tap; it can still be held when the caller
    // gives a long press (to bring the product back), so it stays enabled
    // with a tap that does nothing.
    const bool out = isOutOfStock();
    // An unset stock counts as available, as an empty optional does not equal out. A card in stock
    // without a tap action is disabled and loses its hold as well.
    const bool reacts = m_args.onTap && !out;
    const bool holdOnly = out && m_args.onLongPress;
    if (reacts)
        setOnTap(m_args.onTap);
    else if (holdOnly)
        setOnTap([] {});
    else
        setOnTap({});
    setOnLongPress(reacts || holdOnly ? m_args.onLongPress : std::function<void()>());
}

void T1ProductCard::sync()
{
    applyActions();
    setSelected(m_args.quantityInCart > 0);
    setLabel(spokenLabel());
    // The fixed height comes from sizeHint(), which depends on the variant, so updateGeometry()
    // has to follow to make the layout ask again.
    setSizePolicy(m_args.variant == T1ProductCardVariant::grid ? QSizePolicy::Preferred : QSizePolicy::Expanding,
                  QSizePolicy::Fixed);
    updateGeometry();
    update();
}

void T1ProductCard::changeEvent(QEvent* event)
{
    T1PosPressable::changeEvent(event);
    // The spoken label is stored text, so it is made again when the language may have changed.
    // Painted texts need no such step, because language and digits are part of the cache key.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange)
        setLabel(spokenLabel());
}

// Cuts the name into words, stopping once two count, and joins their first letters without
// changing case. "Tea - Mint" gives "TM", as flush() drops the lone hyphen. An empty name or a
// single dash gives an empty string, for which paintThumb() draws a glyph.
QString T1ProductCard::initialsOf(const QString& name)
{
    // Runs of white space split words (no regular expression: this runs on
    // every paint of every card).
    QStringList words;
    QString current;
    auto flush = [&] {
        if (!current.isEmpty() && current != QLatin1String("-") && current != QStringLiteral("–"))
            words << current;
        current.clear();
    };
    for (QChar ch : name) {
        if (ch.isSpace())
            flush();
        else
            current += ch;
        if (words.size() >= 2)
            break;
    }
    flush();
    if (words.isEmpty())
        return QString();
    // Whole code points, so a letter outside the BMP is not cut in half.
    auto first = [](const QString& w) {
        return w.size() > 1 && w[0].isHighSurrogate() ? w.left(2) : w.left(1);
    };
    QString out = first(words[0]);
    if (words.size() >= 2)
        out += first(words[1]);
    return out;
}

QString T1ProductCard::priceText() const
{
    try {
        // A price the formatter rejects is shown as it stands, instead of letting the exception
        // escape from a paint event.
        return t1Format(this).money(m_args.price);
    } catch (const T1FormatError&) {
        return m_args.price;
    }
}

QString T1ProductCard::spokenLabel() const
{
    const bool ar = t1IsAr(this);
    QStringList parts;
    parts << m_args.name;
    parts << priceText() + QLatin1Char(' ') + t1Tr(this, QStringLiteral("ريال"), QStringLiteral("SAR"));
    if (m_args.stock && *m_args.stock != T1StockStatus::inStock) {
        if (*m_args.stock == T1StockStatus::out)
            parts << t1Tr(this, T1StatusSpec::out().labelAr, T1StatusSpec::out().labelEn);
    }
    if (m_args.quantityInCart > 0) {
        const QString n = t1Format(this).number(std::int64_t(m_args.quantityInCart));
        parts << t1TrFill(this, QStringLiteral("في السلة {0}"), QStringLiteral("{0} in cart"), {n});
    }
    if (m_args.hasOptions)
        parts << t1Tr(this, QStringLiteral("له إضافات"), QStringLiteral("Has options"));
    return parts.join(ar ? QStringLiteral("، ") : QStringLiteral(", "));
}

QSize T1ProductCard::sizeHint() const
{
    if (m_args.variant == T1ProductCardVariant::grid)
        return QSize(160, int(kBand) + 100);
    return QSize(360, 72);
}

QSize T1ProductCard::minimumSizeHint() const
{
    return m_args.variant == T1ProductCardVariant::grid ? QSize(120, int(kBand) + 100) : QSize(200, 64);
}

void T1ProductCard::paintFrame(QPainter& p, const T1PressState& s, qreal radius)
{
    const T1Palette c = t1c(this);
    const bool selected = m_args.quantityInCart > 0;
    const QColor fill = fade()->color(0, s.pressed ? c.surfaceHover : c.surface);
    // The cart's border wins over the hover border. The colours ease, in slots 0 and 1, while the
    // width switches between 1 and 2 at once.
    const QColor border = fade()->color(1, selected ? c.primary : s.hovered ? c.borderStrong : c.border);
    T1Paint::box(p, rect(), radius, fill, border, selected ? 2 : 1);
}

void T1ProductCard::paintThumb(QPainter& p, const QRectF& box, qreal glyph, qreal initialsSize, qreal radius)
{
    const T1Palette c = t1c(this);
    Q_UNUSED(radius);
    if (m_args.icon) {
        T1Paint::icon(p, box, m_args.icon, glyph, c.textDisabled);
        return;
    }
    const QString initials = initialsOf(m_args.name);
    if (initials.isEmpty()) {
        T1Paint::icon(p, box, 0xE3F4, glyph, c.textDisabled);
        return;
    }
    T1Paint::line(p, box, initials, T1Paint::font(t1Type(this).heading2, initialsSize, 600), c.textMuted,
                  int(Qt::AlignCenter));
}

void T1ProductCard::paintBubble(QPainter& p, const QPointF& corner, bool alignRight)
{
    const T1Palette c = t1c(this);
    const QString n = t1Format(this).number(std::int64_t(m_args.quantityInCart));
    const QFont f = T1Paint::font(T1Typography::numeric(t1Type(this).label), 13, 600);
    // At least as wide as it is high: text 8 wide needs 22 and gets 28, text 30 wide gets 44.
    // alignRight means the physical side: corner is then the bubble's top right, else its top
    // left.
    const qreal w = std::max<qreal>(28, T1Paint::width(n, f) + 14);
    const QRectF r(alignRight ? corner.x() - w : corner.x(), corner.y(), w, 28);
    T1Paint::pill(p, r, c.primary);
    T1Paint::line(p, r, n, f, c.onPrimary, int(Qt::AlignCenter));
}

QString T1ProductCard::cacheKey(const T1PressState& s) const
{
    const T1Theme* theme = T1Theme::of(this);
    const T1Format fmt = t1Format(this);
    // One bit each: hovered 1, pressed 2, focused 4, enabled 8, right to left 16. The digits
    // setting goes above them, from 32 on, where it cannot run into the others. Hovered and
    // enabled, left to right, with a digits value of 0 gives 9.
    const int flags = int(s.hovered) | int(s.pressed) << 1 | int(s.focused) << 2 | int(s.enabled) << 3
                      | int(layoutDirection() == Qt::RightToLeft) << 4 | int(fmt.digits()) << 5;
    // The theme's address alone would miss a change of data inside the same object, so mode and
    // latinFirst are added as one number: mode 1 with latinFirst gives 3, and no theme gives -1.
    // The pixel ratio makes a card moved to a screen of another density draw again.
    return QStringLiteral("t1card/%1/%2/%3x%4@%5/%6/%7/%8/%9")
        .arg(m_id)
        .arg(m_generation)
        .arg(width())
        .arg(height())
        .arg(devicePixelRatioF())
        .arg(flags)
        .arg(quintptr(theme))
        .arg(theme ? int(theme->data().mode) * 2 + int(theme->data().latinFirst) : -1)
        .arg(fmt.language());
}

void T1ProductCard::paintEvent(QPaintEvent*)
{
    // A grid repaints every card in view on each scroll step; the look of a
    // card changes only with its arguments, state, size, theme and language,
    // so the painting is kept (in Qt's bounded pixmap cache) and reused.
    const T1PressState state = pressState();
    const QString key = cacheKey(state);
    QPixmap pix;
    if (!QPixmapCache::find(key, &pix)) {
        const qreal dpr = devicePixelRatioF();
        // Sized in device pixels, while painting stays in logical units through the ratio set
        // next: a 160 by 192 card at 1.5 gets 240 by 288 pixels.
        pix = QPixmap(size() * dpr);
        pix.setDevicePixelRatio(dpr);
        pix.fill(Qt::transparent);
        QPainter cp(&pix);
        cp.setRenderHint(QPainter::Antialiasing);
        cp.setRenderHint(QPainter::TextAntialiasing);
        cp.setLayoutDirection(layoutDirection());
        paintContent(cp, state);
        cp.end();
        // A frame of a running transition is not worth keeping.
        if (!fade()->running())
            QPixmapCache::insert(key, pix);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, pix);
}

void T1ProductCard::paintContent(QPainter& p, const T1PressState& state)
{
    // Set before either layout, so it dims everything drawn later, badge and focus ring included.
    // It is not reset, as the painter serves only this painting.
    if (isOutOfStock())
        p.setOpacity(0.6);
    if (m_args.variant == T1ProductCardVariant::grid)
        paintGrid(p, state);
    else
        paintList(p, state);
}

void T1ProductCard::paintGrid(QPainter& p, const T1PressState& s)
{
    const T1Palette c = t1c(this);
    const T1Typography type = t1Type(this);
    // The painter's layout direction turns text alignment, not coordinates, so the positions below
    // are swapped by hand.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool out = isOutOfStock();
    const qreal radius = 14;
    paintFrame(p, s, radius);
    // The thumbnail band, clipped to the card's top corners.
    const QRectF band(1, 1, width() - 2, kBand);
    {
        // The clip lies 1 inside the card, with the radius cut from 14 to 13 to match, which keeps
        // the band off the outermost pixel where the border runs.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius - 1, radius - 1);
        p.save();
        p.setClipPath(clip);
        p.fillRect(band, c.surfaceSunken);
        p.restore();
    }
    paintThumb(p, band, 32, 24, radius);
    const qreal pad = 10;
    const QFont nameFont = T1Paint::font(type.label, 14, 500);
    const qreal lineH = 14 * 1.4;
    wrapped(p, QRectF(pad, kBand + 8, width() - 2 * pad, 2 * lineH), m_args.name, nameFont, out ? c.textMuted : c.text,
            2, lineH, layoutDirection());
    const QRectF priceRow(pad, height() - 34, width() - 2 * pad, 24);
    const QFont priceFont = T1Paint::font(T1Typography::numeric(type.label), 15, 600);
    T1AmountPaint::draw(p, priceRow, priceText(), priceFont, out ? c.textMuted : c.text,
                        rtl ? Qt::AlignRight : Qt::AlignLeft);
    if (m_args.hasOptions)
        T1Paint::icon(p, QRectF(rtl ? priceRow.left() : priceRow.right() - 20, priceRow.top(), 20, 24), 0xE429, 18,
                      c.textMuted);
    // Bubble and badge take opposite top corners: the bubble sits at the left and the badge at the
    // right, and the reverse in right to left.
    if (m_args.quantityInCart > 0)
        paintBubble(p, QPointF(rtl ? width() - 8 : 8, 8), rtl);
    if (out) {
        const QString label = t1Tr(this, T1StatusSpec::out().labelAr, T1StatusSpec::out().labelEn);
        const QSizeF bs = T1StatusBadge::measure(this, label, true);
        T1StatusBadge::paint(p, this, QPointF(rtl ? 8 : width() - 8 - bs.width(), 8), T1StatusSpec::out().tone,
                             T1StatusSpec::out().icon, label, true);
    }
    if (s.focused)
        T1Paint::focusRing(p, rect(), radius, t1(this));
}

void T1ProductCard::paintList(QPainter& p, const T1PressState& s)
{
    const T1Palette c = t1c(this);
    const T1Typography type = t1Type(this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool out = isOutOfStock();
    const qreal radius = 12;
    paintFrame(p, s, radius);
    // Boxes are laid out as for left to right and flipped when needed. In a card 360 wide the
    // thumbnail at 10 to 54 lands at 306 to 350.
    auto mirror = [&](const QRectF& r) { return rtl ? QRectF(width() - r.right(), r.top(), r.width(), r.height()) : r; };
    const qreal pad = 10;
    const QRectF thumb = mirror(QRectF(pad, (height() - 44) / 2, 44, 44));
    T1Paint::box(p, thumb, 10, c.surfaceSunken);
    paintThumb(p, thumb, 22, 15, 10);
    // End: the quantity bubble, or the plus square.
    const qreal endW = 40;
    if (m_args.quantityInCart > 0) {
        // Not passed through mirror(), because the bubble's width is known only inside
        // paintBubble(); it gets the outer edge and the side to align to.
        paintBubble(p, QPointF(rtl ? pad : width() - pad, (height() - 28) / 2), !rtl);
    } else {
        const QRectF plus = mirror(QRectF(width() - pad - endW, (height() - 40) / 2, 40, 40));
        T1Paint::box(p, plus, 10, c.surface, c.border, 1);
        T1Paint::icon(p, plus, 0xE145, 20, isEnabled() ? c.text : c.textDisabled);
    }
    const qreal textX = pad + 44 + 12;
    // The 40 at the end stays reserved for bubble and plus alike, so the text does not move when
    // the first item is added. A row 360 wide leaves 360 - 66 - 10 - 40 - 12 = 232.
    const qreal textW = width() - textX - pad - endW - 12;
    const QFont nameFont = T1Paint::font(type.label, 14, 500);
    const QFontMetricsF nfm(nameFont);
    const qreal optionsW = m_args.hasOptions ? 20 : 0;
    // No wider than the name needs, so the options icon follows directly after it; with 232 for
    // the text, a long name stops at 212 to leave room for the icon.
    const qreal nameW = std::min(textW - optionsW, nfm.horizontalAdvance(m_args.name) + 1);
    const qreal top = 10;
    const QRectF nameBox = mirror(QRectF(textX, top, nameW, 20));
    T1Paint::line(p, nameBox, m_args.name, nameFont, out ? c.textMuted : c.text);
    if (m_args.hasOptions)
        T1Paint::icon(p, mirror(QRectF(textX + nameW + 2, top, 18, 20)), 0xE429, 16, c.textMuted);
    // Second line: price, subtitle, code (left to right), badge.
    qreal x = textX;
    const qreal y = top + 22;
    const QFont priceFont = T1Paint::font(T1Typography::numeric(type.label), 13, 500);
    const QString price = priceText();
    const qreal priceW = T1AmountPaint::width(price, priceFont);
    T1AmountPaint::draw(p, mirror(QRectF(x, y, priceW + 1, 20)), price, priceFont, out ? c.textMuted : c.textSecondary,
                        Qt::AlignLeft);
    x += priceW + 10;
    const QFont small = T1Paint::font(type.caption);
    for (int i = 0; i < 2; ++i) {
        const QString& extra = i == 0 ? m_args.subtitle : m_args.code;
        if (extra.isEmpty() || x >= textX + textW)
            continue;
        const qreal w = std::min(T1Paint::width(extra, small) + 1, textX + textW - x);
        if (i == 1)
            p.setLayoutDirection(Qt::LeftToRight); // a code reads left to right
        T1Paint::line(p, mirror(QRectF(x, y, w, 20)), extra, small, c.textMuted);
        // Put back so that the badge and focus ring are not drawn with the direction set for the
        // code.
        p.setLayoutDirection(layoutDirection());
        x += w + 10;
    }
    if (out) {
        const QString label = t1Tr(this, T1StatusSpec::out().labelAr, T1StatusSpec::out().labelEn);
        const QSizeF bs = T1StatusBadge::measure(this, label, true);
        const QRectF b = mirror(QRectF(x, y - 1, bs.width(), bs.height()));
        T1StatusBadge::paint(p, this, b.topLeft(), T1StatusSpec::out().tone, T1StatusSpec::out().icon, label, true);
    }
    if (s.focused)
        T1Paint::focusRing(p, rect(), radius, t1(this));
}

} // namespace t1ui
