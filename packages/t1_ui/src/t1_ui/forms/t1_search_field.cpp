/*
 * Builds a search input from nested parts and reports every edit along one path. Typing,
 * setText(), the clear button and Escape all change the inner input, whose textChanged first
 * updates the clear button, then emits this widget's signal, then calls the callback. The presence
 * of the trailing button is itself the record of whether the field held text.
 */
#include "t1_ui/forms/t1_search_field.h"

#include "t1_ui/forms/t1_field.h"
#include "t1_ui/forms/t1_icon_hit.h"
#include "t1_ui/forms/t1_input_box.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace t1ui {

T1SearchField::T1SearchField(const QString& hint, std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent)
    , m_onChanged(std::move(onChanged))
{
    m_input = new T1InputCore;
    m_input->setObjectName(QLatin1String(keys::SearchInput));
    m_input->setPlaceholderText(hint);
    m_input->setKeyHandler([this](QKeyEvent* e) { return handleKey(e); });
    m_box = new T1InputBox(m_input, 0xEF7A);
    m_field = new T1Field(m_box, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_field);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Focus given to the field as a whole lands in the input.
    setFocusProxy(m_input);
    T1A11y::set(this, QAccessible::Grouping, QString());
    // The null event runs only the naming and styling branch; it needs m_input, so it comes after
    // the input is made.
    changeEvent(nullptr);

    connect(m_input, &QLineEdit::textChanged, this, [this](const QString& text) {
        syncTrailing();
        emit textChanged(text);
        if (m_onChanged)
            m_onChanged(text);
    });
}

QString T1SearchField::text() const
{
    return m_input->text();
}

// Reported like typing, through textChanged; setting the text it already holds reports nothing.
void T1SearchField::setText(const QString& text)
{
    m_input->setText(text);
}

T1IconHit* T1SearchField::clearButton() const
{
    return qobject_cast<T1IconHit*>(m_box->trailing());
}

void T1SearchField::clear()
{
    m_input->clear(); // reports "" through textChanged
    m_input->setFocus(Qt::OtherFocusReason);
}

void T1SearchField::syncTrailing()
{
    const bool want = !m_input->text().isEmpty();
    // Acts only when the text turns from empty to non-empty or back: typing "a" adds the button,
    // going on to "ab" leaves it alone.
    if (want == (clearButton() != nullptr))
        return;
    if (!want) {
        // Hidden at once, deleted later: the button may be the one being clicked.
        if (QWidget* old = m_box->trailing())
            old->hide();
        m_box->setTrailing(nullptr);
        return;
    }
    auto* clearHit = new T1IconHit(0xE5CD, t1Tr(this, QStringLiteral("مسح البحث"), QStringLiteral("Clear search")),
                                   [this] { clear(); });
    clearHit->setObjectName(QLatin1String(keys::SearchClear));
    m_box->setTrailing(clearHit);
}

bool T1SearchField::handleKey(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape)
        return false;
    // One press does one step: with "abc" typed, the first Escape empties the text and a second
    // one drops the focus.
    if (!m_input->text().isEmpty())
        m_input->clear();
    else
        m_input->clearFocus();
    return true;
}

void T1SearchField::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show takes focus, so hiding and showing the field again does not pull it away
    // from another widget.
    if (!m_shown) {
        m_shown = true;
        m_input->setFocus(Qt::OtherFocusReason);
    }
}

void T1SearchField::changeEvent(QEvent* event)
{
    if (event)
        QWidget::changeEvent(event);
    if (!event || event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange) {
        const QString name = t1Tr(this, QStringLiteral("بحث"), QStringLiteral("Search"));
        T1A11y::setName(this, name);
        m_input->setAccessibleName(name);
        m_input->restyle();
    }
}

} // namespace t1ui
