/*
 * Shows a failure as a bordered card whose code, icon, texts and buttons follow from the error
 * kind. The constructor builds the widgets from top to bottom and orders the buttons by the kind's
 * primary act; a button exists only if its callback was given. titleText() and descriptionText()
 * supply the texts, with overrides winning, and retranslate() calls them again when the locale,
 * parent or direction changes. m_title, m_description, m_buttons and m_retry are kept so that this
 * refresh can reach the existing widgets.
 */
#include "t1_ui/states/t1_error_state.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/foundation/t1_wrap_layout.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_keys.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace t1ui {

namespace {

// Ranks the buttons. Only retry and back lead to a button here; access and home just take the
// primary place, which leaves the other two as ghosts.
enum class Act { access, retry, home, back };

// server, offline and generic share the default, so a newly added kind would get retry as its
// primary too.
Act primaryOf(T1ErrorKind kind)
{
    switch (kind) {
    case T1ErrorKind::forbidden:
        return Act::access;
    case T1ErrorKind::notFound:
        return Act::home;
    default:
        return Act::retry;
    }
}

// Has no default label, so compilers that check enum switches can report a kind without an icon.
// The final return covers values outside the enum.
char16_t iconOf(T1ErrorKind kind)
{
    switch (kind) {
    case T1ErrorKind::notFound:
        return 0xEA76;
    case T1ErrorKind::forbidden:
        return 0xE899;
    case T1ErrorKind::server:
        return 0xE2C1;
    case T1ErrorKind::offline:
        return 0xE648;
    case T1ErrorKind::generic:
        return 0xF8B6;
    }
    return 0xF8B6;
}

class Glyph : public QWidget {
public:
    Glyph(char16_t glyph, QWidget* parent)
        : QWidget(parent)
        , m_glyph(glyph)
    {
        // Matches the icon size used in paintEvent(); change the two together, or the icon no
        // longer fits its widget.
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setLayoutDirection(layoutDirection());
        T1Paint::icon(p, rect(), m_glyph, 28, t1c(this).textSecondary);
    }

private:
    char16_t m_glyph;
};

} // namespace

T1ErrorState::T1ErrorState(const T1ErrorStateArgs& args, QWidget* parent)
    : QWidget(parent)
    , m_args(args)
{
    T1A11y::set(this, QAccessible::Grouping, QString());
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(18, 22, 18, 22);
    col->setSpacing(0);
    // offline and generic have no code, so neither the label nor its gap is added.
    if (!code().isEmpty()) {
        auto* c = new T1Text(code(), [](const QWidget* w) { T1TextStyle s = t1Type(w).mono; s.size = 12; return s; },
                             [](const QWidget* w) { return t1c(w).textMuted; }, this);
        // The digits stay left to right in Arabic, while the leading alignment, which Qt mirrors,
        // still puts them at the reading start.
        c->setForceLeftToRight(true);
        c->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        col->addWidget(c, 0, Qt::AlignLeading);
        col->addSpacing(8);
    }
    col->addWidget(new Glyph(iconOf(args.kind), this), 0, Qt::AlignLeading);
    col->addSpacing(8);
    auto* title = m_title = new T1Text(titleText(), [](const QWidget* w) { T1TextStyle s = t1Type(w).heading3; s.size = 15; return s; },
                             [](const QWidget* w) { return t1c(w).text; }, this);
    title->setHeading(true);
    title->setMaxLines(3);
    col->addWidget(title);
    col->addSpacing(8);
    auto* desc = m_description = new T1Text(descriptionText(),
                            [](const QWidget* w) {
                                T1TextStyle s = t1Type(w).bodySm;
                                s.size = 12.5;
                                s.lineHeight = 1.7;
                                return s;
                            },
                            [](const QWidget* w) { return t1c(w).textSecondary; }, this);
    desc->setMaxLines(8);
    col->addWidget(desc);

    // The kind's primary action first, then access, retry, home, back.
    const Act primary = primaryOf(args.kind);
    // server gives retry, access, home, back; forbidden gives access, retry, home, back. The loop
    // skips the primary so that it is not listed twice.
    QList<Act> order{primary};
    for (Act a : {Act::access, Act::retry, Act::home, Act::back}) {
        if (a != primary)
            order << a;
    }
    for (Act a : order) {
        const bool first = a == primary;
        // With both callbacks set, a server error gets a secondary retry and a ghost back;
        // notFound has home as its primary, so both are ghosts.
        const T1ButtonVariant variant = first ? (a == Act::access ? T1ButtonVariant::primary : T1ButtonVariant::secondary)
                                              : T1ButtonVariant::ghost;
        T1Button* b = nullptr;
        // An empty std::function tests false, so b stays null and no button is listed.
        if (a == Act::retry && args.onRetry) {
            b = new T1Button(t1Tr(this, QStringLiteral("أعد المحاولة"), QStringLiteral("Try again")), args.onRetry,
                             variant, T1ButtonSize::sm, this);
            b->setIcon(0xE5D5);
            b->setObjectName(QLatin1String(keys::ErrorRetry));
            m_retry = b;
        } else if (a == Act::back && args.onBack) {
            b = new T1Button(t1Tr(this, QStringLiteral("رجوع"), QStringLiteral("Go back")), args.onBack, variant,
                             T1ButtonSize::sm, this);
            // The back arrow points to the reading start: mirrored glyph in right to left.
            b->setIcon(isRtl(this) ? 0xE5C8 : 0xE5C4);
            b->setObjectName(QLatin1String(keys::ErrorBack));
        }
        if (b)
            m_buttons << b;
    }
    if (!m_buttons.isEmpty()) {
        col->addSpacing(14);
        auto* row = new T1WrapLayout(nullptr, 8, Qt::AlignLeading);
        for (T1Button* b : std::as_const(m_buttons))
            row->addWidget(b);
        col->addLayout(row);
    }
    // Takes the spare height, so the content stays at the top of a tall card.
    col->addStretch(1);
    // Names the group after the title shown, so an override is used here too.
    T1A11y::setName(this, titleText());
}

QString T1ErrorState::code() const
{
    switch (m_args.kind) {
    case T1ErrorKind::notFound:
        return QStringLiteral("404");
    case T1ErrorKind::forbidden:
        return QStringLiteral("403");
    case T1ErrorKind::server:
        return QStringLiteral("500");
    default:
        return QString();
    }
}

QString T1ErrorState::titleText() const
{
    // Tests whether a title was given, not whether it has text: an empty string still replaces the
    // default.
    if (m_args.title)
        return *m_args.title;
    switch (m_args.kind) {
    case T1ErrorKind::notFound:
        return t1Tr(this, QStringLiteral("الصفحة غير موجودة"), QStringLiteral("Page not found"));
    case T1ErrorKind::forbidden:
        return t1Tr(this, QStringLiteral("ما عندك صلاحية"), QStringLiteral("No permission"));
    case T1ErrorKind::server:
        return t1Tr(this, QStringLiteral("صار خطأ من عندنا"), QStringLiteral("Something went wrong"));
    case T1ErrorKind::offline:
        return t1Tr(this, QStringLiteral("لا يوجد اتصال بالإنترنت"), QStringLiteral("You’re offline"));
    case T1ErrorKind::generic:
        return t1Tr(this, QStringLiteral("ما قدرنا نكمل الطلب"), QStringLiteral("We couldn’t complete that"));
    }
    return QString();
}

QString T1ErrorState::descriptionText() const
{
    if (m_args.description)
        return *m_args.description;
    switch (m_args.kind) {
    case T1ErrorKind::notFound:
        return t1Tr(this, QStringLiteral("يمكن الرابط قديم أو انحذفت الصفحة. ارجع للرئيسية أو ابحث عنها من القائمة."),
                    QStringLiteral("The link may be old or the page was removed. Go home or find it from the menu."));
    case T1ErrorKind::forbidden:
        // Both sentences are assembled before t1Tr() picks one. The permission matters only here:
        // other kinds, or a description override, ignore it.
        if (m_args.permission) {
            const QString p = *m_args.permission;
            return t1Tr(this, QStringLiteral("هذي الصفحة تحتاج صلاحية «") + p + QStringLiteral("». اطلبها من مدير الحساب."),
                        QStringLiteral("This page needs the “") + p
                            + QStringLiteral("” permission. Ask your account admin to grant it."));
        }
        return t1Tr(this, QStringLiteral("حسابك ما عنده صلاحية لهذي الصفحة. اطلب الصلاحية من مدير الحساب."),
                    QStringLiteral("Your account can’t open this page. Ask your account admin for access."));
    case T1ErrorKind::server:
        return t1Tr(this, QStringLiteral("فريقنا وصله تنبيه. أعد المحاولة بعد شوي."),
                    QStringLiteral("Our team was alerted. Try again in a moment."));
    case T1ErrorKind::offline:
        return t1Tr(this, QStringLiteral("تحقق من الشبكة أو الواي فاي ثم أعد المحاولة. البيانات المحفوظة على الجهاز ما تضيع."),
                    QStringLiteral("Check your network or Wi-Fi, then try again. Data saved on this device is kept."));
    case T1ErrorKind::generic:
        return t1Tr(this, QStringLiteral("صار خلل غير متوقع. أعد المحاولة، وإذا تكرر تواصل مع الدعم."),
                    QStringLiteral("Something unexpected happened. Try again, and contact support if it keeps happening."));
    }
    return QString();
}

// Refreshes the existing widgets in place. Overridden texts come back unchanged from the two
// getters, so only the built-in ones switch language.
void T1ErrorState::retranslate()
{
    m_title->setText(titleText());
    m_description->setText(descriptionText());
    for (T1Button* b : std::as_const(m_buttons)) {
        // m_buttons holds just retry and back, so anything but m_retry is treated as back; a third
        // sort of button would need its own branch.
        if (b == m_retry)
            b->setLabel(t1Tr(this, QStringLiteral("أعد المحاولة"), QStringLiteral("Try again")));
        else {
            b->setLabel(t1Tr(this, QStringLiteral("رجوع"), QStringLiteral("Go back")));
            // The arrow depends on the direction, so it is chosen again along with the label.
            b->setIcon(isRtl(this) ? 0xE5C8 : 0xE5C4);
        }
    }
    T1A11y::setName(this, titleText());
}

void T1ErrorState::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Qt widgets inherit locale and layout direction, so moving to another parent can change both.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange
        || event->type() == QEvent::LayoutDirectionChange)
        retranslate();
}

void T1ErrorState::paintEvent(QPaintEvent*)
{
    const T1Palette c = t1c(this);
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    T1Paint::box(p, rect(), 12, c.surface, c.border, 1);
}

} // namespace t1ui
