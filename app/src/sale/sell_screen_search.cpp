/*
 * Wraps a line edit in a styled box and reports typing and Enter through two callbacks given at
 * construction. Every change of the text, by keyboard, setText() or the clear button, passes
 * through textChanged, which first shows or hides the clear button and then calls the owner. The
 * wording and font are applied once in the constructor and again when the locale or parent
 * changes.
 */
#include "sale/sell_screen_search.h"

#include "t1_ui/forms/t1_field.h"
#include "t1_ui/forms/t1_icon_hit.h"
#include "t1_ui/forms/t1_input_box.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr char16_t kSearchGlyph = 0xEF7A;
constexpr char16_t kClearGlyph = 0xE5CD;
constexpr int kTextPixels = 17;

} // namespace

SellSearchField::SellSearchField(std::function<void(const QString&)> onChanged,
                                 std::function<void(const QString&)> onSubmit, QWidget* parent)
    : QWidget(parent)
    , m_onChanged(std::move(onChanged))
    , m_onSubmit(std::move(onSubmit))
{
    setObjectName(QStringLiteral("sell-search-box"));
    auto* input = new t1ui::T1InputCore;
    input->setObjectName(QStringLiteral("sell-search"));
    m_input = input;
    m_box = new t1ui::T1InputBox(m_input, kSearchGlyph);
    auto* field = new t1ui::T1Field(m_box, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Focus given to this widget goes to the input, so callers need not know about the inner edit.
    setFocusProxy(m_input);
    // No event has arrived yet, so the null call applies the first wording and font. It needs
    // m_input to be set.
    changeEvent(nullptr);

    connect(m_input, &QLineEdit::textChanged, this, [this](const QString& text) {
        syncClear();
        if (m_onChanged)
            m_onChanged(text);
    });
    connect(m_input, &QLineEdit::returnPressed, this, [this] {
        if (m_onSubmit)
            m_onSubmit(m_input->text());
    });
}

QString SellSearchField::text() const
{
    return m_input->text();
}

void SellSearchField::setText(const QString& text)
{
    // Setting an equal text would still move the cursor to the end, which would disturb typing
    // when an owner writes back what it was just told.
    if (m_input->text() != text)
        m_input->setText(text);
}

void SellSearchField::setHint(const QString& hint)
{
    // Kept so that changeEvent can put it back; an empty hint stands for the default wording.
    m_hint = hint;
    m_input->setPlaceholderText(hint.isEmpty() ? defaultHint() : hint);
}

QString SellSearchField::defaultHint() const
{
    return t1ui::t1Tr(this, QStringLiteral("امسح الباركود أو اكتب اسم المنتج..."),
                      QStringLiteral("Scan a barcode or type a product name..."));
}

void SellSearchField::syncClear()
{
    const bool want = !m_input->text().isEmpty();
    // The button's presence is the only state: going from "a" to "ab" keeps the existing one, and
    // only a change between empty and filled goes further.
    if (want == (m_box->trailing() != nullptr))
        return;
    if (!want) {
        // Hidden at once, deleted later: it may be the button being clicked.
        if (QWidget* old = m_box->trailing())
            old->hide();
        m_box->setTrailing(nullptr);
        return;
    }
    const QString tip = t1ui::t1Tr(this, QStringLiteral("مسح"), QStringLiteral("Clear"));
    auto* clear = new t1ui::T1IconHit(kClearGlyph, tip, [this] {
        m_input->clear(); // reported through textChanged
        m_input->setFocus(Qt::OtherFocusReason);
    });
    clear->setObjectName(QStringLiteral("sell-search-clear"));
    clear->setToolTip(tip);
    m_box->setTrailing(clear);
}

void SellSearchField::changeEvent(QEvent* event)
{
    if (event)
        QWidget::changeEvent(event);
    if (!event || event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange) {
        m_input->setAccessibleName(t1ui::t1Tr(this, QStringLiteral("بحث"), QStringLiteral("Search")));
        static_cast<t1ui::T1InputCore*>(m_input)->restyle();
        // Set after restyle(), so this size stands whatever font that call leaves.
        QFont font = m_input->font();
        font.setPixelSize(kTextPixels);
        m_input->setFont(font);
        m_input->setPlaceholderText(m_hint.isEmpty() ? defaultHint() : m_hint);
    }
}

} // namespace pos
