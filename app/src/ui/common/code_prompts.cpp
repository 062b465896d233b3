// The two code prompts: a gift card's code (scanned or typed) and the
// approval code of a charge keyed on a stand-alone card terminal.
#include "ui/common/prompts.h"

#include "ui/common/dialog_wait.h"
#include "ui/widgets/text_input.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QValidator>
#include <QVBoxLayout>

#include <memory>

namespace pos {

namespace {

// Keeps only the allowed characters of whatever was typed or pasted, and at
// most `maxLength` of them: an over-long insertion loses its own tail, never
// text that was already there.
class CodeCharsValidator final : public QValidator {
public:
    CodeCharsValidator(bool allowBlank, int maxLength, QObject* parent)
        : QValidator(parent), m_allowBlank(allowBlank), m_maxLength(maxLength)
    {
    }

    State validate(QString& input, int& pos) const override
    {
        QString kept;
        kept.reserve(input.size());
        int keptPos = 0;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (allowed(input.at(i))) {
                kept.append(input.at(i));
                if (i < pos)
                    ++keptPos;
            }
        }
        if (kept.size() > m_maxLength) {
            const qsizetype excess = kept.size() - m_maxLength;
            // The insertion ends at the cursor; cut from there backwards.
            const qsizetype from = std::max<qsizetype>(0, keptPos - excess);
            kept.remove(from, std::min<qsizetype>(excess, keptPos - from));
            keptPos = int(from);
            if (kept.size() > m_maxLength)
                kept.truncate(m_maxLength);
        }
        input = kept;
        pos = std::min(keptPos, int(kept.size()));
        return Acceptable;
    }

private:
    bool allowed(QChar c) const
    {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'-'
               || (m_allowBlank && u == u' ');
    }

    bool m_allowBlank;
    int m_maxLength;
};

// A dialog of one code field, with Cancel and a primary action.
struct CodeDialog {
    QPointer<t1ui::T1Dialog> dialog;
    TextInput* field = nullptr;
};

CodeDialog codeDialog(QWidget* context, const QString& key, const QString& title, const QString& description,
                      const QString& hint, bool allowBlank, int maxLength)
{
    CodeDialog out;
    out.dialog = new t1ui::T1Dialog(title, context);
    out.dialog->setObjectName(key + QStringLiteral("-dialog"));
    // A window of its own: it takes the screen's language and direction.
    out.dialog->setLayoutDirection(context->layoutDirection());
    out.dialog->setLocale(context->locale());
    out.dialog->setDescription(description);
    out.dialog->setDialogSize(t1ui::T1DialogSize::sm);
    out.dialog->setShowClose(true);

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    out.field = new TextInput(key, hint, body);
    out.field->setLeftToRight();
    t1ui::T1InputCore* input = out.field->input();
    input->setValidator(new CodeCharsValidator(allowBlank, maxLength, input));
    input->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhPreferLatin);
    // Named for what it takes, with or without a hint in it.
    input->setAccessibleName(title);
    layout->addWidget(out.field);
    out.dialog->setBody(body);
    return out;
}

// Opens the dialog with the field focused; its result code once it closed.
QCoro::Task<int> openWithFocus(QPointer<t1ui::T1Dialog> dialog, TextInput* field)
{
    QCoro::Task<int> closing = openAndWait(dialog); // opens it at once
    field->input()->setFocus(Qt::PopupFocusReason);
    const int result = co_await std::move(closing);
    co_return result;
}

} // namespace

QCoro::Task<std::optional<QString>> giftCodePrompt(QWidget* context, std::optional<QString> title)
{
    const QString heading =
        title ? *title : t1ui::t1Tr(context, QStringLiteral("رقم بطاقة الهدية"), QStringLiteral("Gift card number"));
    CodeDialog made = codeDialog(context, QStringLiteral("gift-code"), heading,
                                 t1ui::t1Tr(context, QStringLiteral("امسح باركود البطاقة أو اكتب رقمها."),
                                            QStringLiteral("Scan the card barcode or type its number.")),
                                 QStringLiteral("GC-0000-0000-0000"), /*allowBlank=*/true, 24);
    QPointer<t1ui::T1Dialog> dialog = made.dialog;
    dialog->setIcon(0xE8F6); // gift card
    // Software keyboards offer capitals; a pasted or scanned code keeps its case.
    made.field->input()->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhPreferUppercase | Qt::ImhPreferLatin);

    auto answer = std::make_shared<std::optional<QString>>();
    auto finish = [d = dialog.data(), field = made.field, answer] {
        *answer = field->text().trimmed();
        d->accept();
    };
    // A scanner ends its code with Enter: that answers as the button does.
    made.field->setOnSubmit(finish);
    auto* cancel = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
                                      [d = dialog.data()] { d->reject(); }, t1ui::T1ButtonVariant::outline,
                                      t1ui::T1ButtonSize::lg);
    cancel->setObjectName(QStringLiteral("gift-code-cancel"));
    auto* check = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("تحقق من الرصيد"), QStringLiteral("Check balance")),
                                     finish, t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::lg);
    check->setObjectName(QStringLiteral("gift-code-ok"));
    dialog->setActions({cancel, check});

    const int result = co_await openWithFocus(dialog, made.field);
    if (dialog)
        dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *answer;
}

QCoro::Task<std::optional<QString>> terminalApprovalPrompt(QWidget* context, QString amount)
{
    CodeDialog made = codeDialog(
        context, QStringLiteral("approval-code"),
        t1ui::t1Tr(context, QStringLiteral("رقم الموافقة من جهاز الشبكة"), QStringLiteral("Terminal approval code")),
        t1ui::t1Tr(context, QStringLiteral("اخصم %1 على جهاز الشبكة، ثم اكتب رقم الموافقة أو الـRRN من إيصاله.").arg(amount),
                   QStringLiteral("Charge %1 on the card terminal, then type the approval code or RRN from its slip.").arg(amount)),
        QString(), /*allowBlank=*/false, 40);
    QPointer<t1ui::T1Dialog> dialog = made.dialog;

    auto answer = std::make_shared<std::optional<QString>>();
    // Enter in the field does nothing: the cashier confirms the payment
    // with the button, not with a stray key press.
    made.field->setOnSubmit([] {});
    auto* cancel = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
                                      [d = dialog.data()] { d->reject(); }, t1ui::T1ButtonVariant::outline,
                                      t1ui::T1ButtonSize::lg);
    cancel->setObjectName(QStringLiteral("approval-cancel"));
    auto* paid = new t1ui::T1Button(
        t1ui::t1Tr(context, QStringLiteral("تم الدفع"), QStringLiteral("Paid")),
        [d = dialog.data(), field = made.field, answer] {
            *answer = field->text();
            d->accept();
        },
        t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::lg);
    paid->setObjectName(QStringLiteral("approval-ok"));
    dialog->setActions({cancel, paid});

    const int result = co_await openWithFocus(dialog, made.field);
    if (dialog)
        dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *answer;
}

} // namespace pos
