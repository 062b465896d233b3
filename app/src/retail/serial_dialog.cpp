/*
 * Collects the numbers in m_list, from which the rows and the state of the controls are derived.
 * Enter in the input and the Add button both lead to add(), which asks the caller's check and
 * appends. Adding and removing a number are each followed by rebuildRows() and then sync(), so the
 * indexes in the rows and the controls match the list again. The list becomes the answer only when
 * Done is pressed with the list full; after any other way of closing, answer() stays empty.
 */
#include "retail/serial_dialog.h"

#include "retail/add_to_cart.h"
#include "retail/retail_widgets.h"
#include "ui/common/pos_text.h"
#include "ui/widgets/labeled_field.h"
#include "ui/widgets/text_input.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pos {

namespace {

// Given both to the validator and to the input's own maximum length, so the two limits agree.
constexpr int kMaxSerialLength = 60;

// Compares ASCII ranges on purpose: a test for letters and digits in general would also take
// Arabic ones. "SN-12/4" passes character by character, while a space, "_" or "٣" does not.
bool serialChar(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('/') || c == QLatin1Char('-');
}

} // namespace

// The initial numbers are listed as given, without a call to the check. Since full() asks for
// equality, 4 initial numbers for a count of 3 leave Done without its action until one is removed.
SerialDialog::SerialDialog(QWidget* context, const Product& product, int count, QStringList initial, Check check)
    : t1ui::T1Dialog(QString(), context)
    , m_product(product)
    , m_count(count)
    , m_list(std::move(initial))
    , m_check(std::move(check))
{
    setObjectName(QStringLiteral("serial-dialog"));
    // A window of its own: it takes the screen's language and direction.
    setLayoutDirection(context->layoutDirection());
    setLocale(context->locale());
    // Chooses the wording only: both kinds of number share the same characters, length limit and
    // checks.
    const bool imei = product.tracking == QLatin1String("imei");
    setTitle(imei ? t1ui::t1Tr(context, QStringLiteral("أرقام IMEI · %1").arg(product.nameAr),
                               QStringLiteral("IMEI numbers · %1").arg(product.name(false)))
                  : t1ui::t1Tr(context, QStringLiteral("الأرقام التسلسلية · %1").arg(product.nameAr),
                               QStringLiteral("Serial numbers · %1").arg(product.name(false))));
    setIcon(0xF206); // scanner
    setDialogSize(t1ui::T1DialogSize::md);
    setShowClose(true);

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_input = new TextInput(QStringLiteral("serial-input"), QString(), body);
    m_input->setLeftToRight();
    // The input owns the validator as its parent, so nothing here has to delete it.
    m_input->input()->setValidator(new FilterValidator(serialChar, kMaxSerialLength, m_input->input()));
    m_input->input()->setMaxLength(kMaxSerialLength);
    // Letter case is kept as entered, so an on-screen keyboard must not capitalise or complete a
    // code by itself.
    m_input->input()->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_input->setOnSubmit([this] { add(m_input->text()); });
    layout->addWidget(new LabeledField(
        imei ? QStringLiteral("IMEI") : t1ui::t1Tr(context, QStringLiteral("الرقم التسلسلي"), QStringLiteral("Serial number")),
        m_input, body));

    // The number rows get a container and layout of their own, which lets rebuildRows() empty that
    // layout without touching the input or the error text.
    m_rows = new QWidget(body);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(2);
    layout->addWidget(m_rows);

    m_errorText = posText(QString(), &t1ui::T1Typography::bodySm, &t1ui::T1Palette::badInk, body, 4);
    m_errorText->setObjectName(QStringLiteral("serial-error"));
    layout->addWidget(m_errorText);
    setBody(body);

    m_add = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("أضف"), QStringLiteral("Add")),
                               [this] { add(m_input->text()); }, t1ui::T1ButtonVariant::outline,
                               t1ui::T1ButtonSize::md);
    m_add->setObjectName(QStringLiteral("serial-add"));
    // Starts without an action; sync() gives it one while the list is full and takes it away again
    // otherwise.
    m_ok = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("تم"), QStringLiteral("Done")), {},
                              t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::md);
    m_ok->setObjectName(QStringLiteral("serial-ok"));
    setActions({cancelButton(this), m_add, m_ok});

    // Both calls use the widgets built above, so they must come last. They also bring the dialog
    // into the right state when it opens with initial numbers.
    rebuildRows();
    sync();
    m_input->setFocus();
}

void SerialDialog::add(const QString& text)
{
    // The text is copied before the input is cleared, because the caller passes the input's own
    // text. Blank entry returns early and leaves both the list and an earlier error message as
    // they were.
    const QString number = text.trimmed();
    // Emptied and focused at once, so a scanner can send the next number.
    m_input->setText(QString());
    m_input->input()->setFocus();
    if (number.isEmpty())
        return;
    // The check sees the whole list with the new number last, so it can compare the two. The
    // dialog itself does not look for duplicates; without a check, a number is refused only for
    // lack of room.
    QStringList probe = m_list;
    probe.append(number);
    const std::optional<PosError> error = m_check ? m_check(probe) : std::nullopt;
    if (error) {
        m_error = error->message(t1ui::t1IsAr(this));
    } else if (m_list.size() < m_count) {
        // Reached only with room left: with 3 of 3 listed, a further number is dropped. An earlier
        // error is cleared here and nowhere else, so removing a row keeps the message.
        m_list.append(number);
        m_error.reset();
        rebuildRows();
    }
    sync();
}

// Derives the controls from m_list and m_error, so it must run after either changes. With 2 of 3
// listed the input is enabled and Add is visible; with the third, both are switched off and Done
// gets its action.
void SerialDialog::sync()
{
    setDescription(t1ui::t1Tr(this,
                              QStringLiteral("امسح أو اكتب رقمًا لكل قطعة (%1 من %2).").arg(m_list.size()).arg(m_count),
                              QStringLiteral("Scan or type one number per piece (%1 of %2).").arg(m_list.size()).arg(m_count)));
    const bool isFull = full();
    m_input->setInputEnabled(!isFull);
    m_add->setVisible(!isFull);
    if (isFull)
        m_ok->setOnPressed([this] {
            // Stored before accept(), so that whoever reacts to the closing already finds the
            // answer.
            m_answer = m_list;
            accept();
        });
    else
        m_ok->setOnPressed({});
    m_errorText->setText(m_error.value_or(QString()));
    m_errorText->setVisible(m_error.has_value());
}

void SerialDialog::rebuildRows()
{
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        // Out of the dialog at once (its keys are reused by the new rows);
        // deleted later, since its own remove button may be what runs now.
        if (QWidget* old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        // takeAt() hands over the layout item, which is separate from the widget it held and has
        // to be deleted by itself.
        delete item;
    }
    // Rows are named and wired by index, counting from 0, while the position shown counts from 1.
    // Removing the first of three numbers renumbers the other two, hence the full rebuild.
    for (int i = 0; i < m_list.size(); ++i) {
        auto* row = new QWidget(m_rows);
        row->setObjectName(QStringLiteral("serial-") + QString::number(i));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 0, 4, 0);
        line->setSpacing(10);
        auto* position = posText(QString::number(i + 1), &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textMuted, row);
        position->setMinimumWidth(20);
        line->addWidget(position);
        auto* number = posText(m_list.at(i), &t1ui::T1Typography::mono, &t1ui::T1Palette::text, row);
        number->setForceLeftToRight(true);
        // Written left to right, but standing where the reading starts.
        number->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter
                             | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
        line->addWidget(number, 1);
        auto* remove = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("حذف"), QStringLiteral("Remove")),
                                          [this, i] {
                                              // The index was captured when the row was built, so
                                              // it is checked against the list as it is at the
                                              // time of the press.
                                              if (i < m_list.size())
                                                  m_list.removeAt(i);
                                              rebuildRows();
                                              sync();
                                          },
                                          t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::sm, row);
        remove->setIcon(0xE872); // delete
        remove->setIconOnly(true);
        remove->setTooltip(t1ui::t1Tr(this, QStringLiteral("حذف"), QStringLiteral("Remove")));
        remove->setObjectName(QStringLiteral("serial-remove-") + QString::number(i));
        line->addWidget(remove);
        m_rowsLayout->addWidget(row);
    }
}

} // namespace pos
