/*
 * Shows the sale's customer in one of two forms: a button for choosing one, or a card with avatar,
 * name, details and a remove button. Both forms are built once, and refresh() switches between
 * them and fills in the texts from the cart. It runs at construction, on controller and cart
 * changes and on a locale change. Tapping either form calls the same callback given by the owner,
 * while removal goes through changeCart().
 */
#include "sale/customer_card.h"

#include "pos_controller/pos_controller.h"
#include "sale/layout_figures.h"
#include "ui/common/letter_avatar.h"
#include "ui/common/pos_text.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr char16_t kPersonIcon = 0xE7FD;
constexpr char16_t kCloseIcon = 0xE5CD;

// The first character of a name, a whole code point ("؟" for no name).
QString firstLetter(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("؟");
    // Characters beyond U+FFFF take two QChars in a QString. Taking one would leave half a pair
    // that cannot be drawn, so both are kept; "Shop" simply gives "S".
    if (name.size() > 1 && name.at(0).isHighSurrogate() && name.at(1).isLowSurrogate())
        return name.left(2);
    return name.left(1);
}

} // namespace

CustomerCard::CustomerCard(PosController& controller, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_onTap(std::move(onTap))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The callback is checked at the tap, so an empty onTap is allowed and leaves the button
    // without effect.
    m_pick = new t1ui::T1Button(QString(), [this] { if (m_onTap) m_onTap(); }, t1ui::T1ButtonVariant::outline,
                                t1ui::T1ButtonSize::lg, this);
    m_pick->setObjectName(QStringLiteral("pick-customer"));
    m_pick->setIcon(kPersonIcon);
    m_pick->setExpand(true);
    layout->addWidget(m_pick);

    m_card = new t1ui::T1PosPressable(this);
    m_card->setObjectName(QStringLiteral("customer-card"));
    m_card->setFocusable(true);
    m_card->setOnTap([this] { if (m_onTap) m_onTap(); });
    m_card->setPainter([](QPainter& p, const t1ui::T1PosPressable& w, const t1ui::T1PressState& s) {
        const t1ui::T1Palette c = t1ui::t1c(&w);
        // The half-pixel inset centres the 1-pixel border on whole pixels: a card of 300 by 60 is
        // outlined from 0.5 to 299.5 and from 0.5 to 59.5.
        const QRectF r = QRectF(w.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Pressed is tested before hovered, since a pointer that presses the card is normally over
        // it as well.
        t1ui::T1Paint::box(p, r, 12, s.pressed ? c.surfaceSunken : s.hovered ? c.surfaceHover : c.surface, c.border, 1);
        if (s.focused)
            t1ui::T1Paint::focusRing(p, r, 12, t1ui::t1(&w));
    });
    auto* row = new QHBoxLayout(m_card);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(12);
    m_avatar = new LetterAvatar(QString(), 40, m_card);
    m_avatar->setFixedSize(40, 40);
    // The avatar and both texts let the mouse through, so a tap on them reaches the card beneath.
    // The remove button does not, which keeps its taps separate from choosing a customer.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = posText(QString(), &t1ui::T1Typography::label, &t1ui::T1Palette::text, m_card);
    m_detail = posText(QString(), &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, m_card);
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_detail->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_name);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    m_remove = new t1ui::T1Button(QString(), [this] {
        changeCart(this, m_controller, [this] { m_controller.cart().setCustomer(std::nullopt); });
    }, t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::md, m_card);
    m_remove->setObjectName(QStringLiteral("customer-remove"));
    m_remove->setIcon(kCloseIcon);
    m_remove->setIconOnly(true);
    row->addWidget(m_remove, 0, Qt::AlignVCenter);
    layout->addWidget(m_card);

    // Both sources lead to the same refresh(), which rereads everything from the cart, so the
    // order in which the signals arrive does not matter.
    connect(&controller, &PosController::changed, this, &CustomerCard::refresh);
    connect(&controller.cart(), &Cart::changed, this, &CustomerCard::refresh);
    refresh();
}

void CustomerCard::refresh()
{
    const std::optional<Customer>& customer = m_controller.cart().customer();
    // The button texts are set before the early return, so they follow the language even when no
    // customer is chosen.
    m_pick->setLabel(t1ui::t1Tr(this, QStringLiteral("اختيار العميل"), QStringLiteral("Choose customer")));
    const QString removeText = t1ui::t1Tr(this, QStringLiteral("إزالة العميل"), QStringLiteral("Remove customer"));
    m_remove->setLabel(removeText);
    m_remove->setTooltip(removeText);
    // These two calls keep exactly one of the forms visible.
    m_pick->setVisible(!customer);
    m_card->setVisible(bool(customer));
    // The old name and details stay in the hidden card, which is why the text getters below check
    // its visibility first.
    if (!customer)
        return;
    // The letter comes from nameAr in either language, so the avatar stays the same when the
    // displayed name switches.
    m_avatar->setLetter(firstLetter(customer->nameAr));
    const QString name = displayName(this, customer->nameAr, customer->nameEn);
    m_name->setText(name);
    QStringList parts;
    if (!customer->code.isEmpty())
        parts << customer->code;
    // A limit of only spaces counts as none. The code and the limit are independent, so the detail
    // line may hold both, one or neither.
    if (customer->creditLimit && !customer->creditLimit->trimmed().isEmpty()) {
        QString limit = *customer->creditLimit;
        try {
            limit = t1ui::t1Format(this).money(limit);
        } catch (const std::exception&) {
            // An unreadable limit from the back office is shown as it came.
        }
        parts << t1ui::t1Tr(this, QStringLiteral("حد الآجل ") + limit, QStringLiteral("Credit limit ") + limit);
    }
    m_detail->setText(parts.join(QStringLiteral(" · ")));
    m_detail->setVisible(!parts.isEmpty());
    // The card's label joins what its separate texts show: name "Shop" with code "C7" and no limit
    // gives "Shop, C7", and without details just "Shop".
    m_card->setLabel(parts.isEmpty() ? name : name + QStringLiteral(", ") + parts.join(QStringLiteral(" · ")));
}

QString CustomerCard::avatarLetter() const
{
    // isVisibleTo(this) asks whether the card would show if this widget did, so the getters also
    // work before the window is on screen.
    return m_card->isVisibleTo(this) ? m_avatar->letter() : QString();
}

QString CustomerCard::nameText() const
{
    return m_card->isVisibleTo(this) ? m_name->text() : QString();
}

QString CustomerCard::detailText() const
{
    return m_card->isVisibleTo(this) ? m_detail->text() : QString();
}

void CustomerCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Texts and the money format depend on the locale and are written only in refresh(), so it has
    // to run again here.
    if (event->type() == QEvent::LocaleChange)
        refresh();
}

} // namespace pos
