#include "ui/common/prompts.h"

#include "ui/common/dialog_wait.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/pos/t1_numpad.h"
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QVBoxLayout>

namespace pos {

namespace {

// One decimal number on the till keypad. The answer is the entry exactly as
// typed, read as a decimal: nothing is rounded here.
class NumberDialog : public t1ui::T1Dialog {
public:
    NumberDialog(QWidget* context, const QString& title, int fractionDigits, const AskNumberOptions& options)
        : t1ui::T1Dialog(title, context)
        , m_fractionDigits(fractionDigits)
        , m_label(options.label)
        , m_entry(options.initial.value_or(QString()))
    {
        setObjectName(QStringLiteral("number-dialog"));
        // A window of its own: it takes the screen's language and direction.
        setLayoutDirection(context->layoutDirection());
        setLocale(context->locale());
        if (options.hint)
            setDescription(*options.hint);
        setDialogSize(t1ui::T1DialogSize::sm);
        setShowClose(true);

        auto* body = new QWidget;
        auto* layout = new QVBoxLayout(body);
        layout->setContentsMargins(0, 0, 0, 0);
        t1ui::T1NumpadArgs args;
        args.autofocus = true;
        args.keyHeight = 60;
        // An entry that opens on a value (the line's quantity) takes the
        // first key as a new value, not as digits after it.
        args.replaceOnFirstKey = options.initial.has_value() && !options.initial->isEmpty();
        m_pad = new t1ui::T1Numpad(args, body);
        m_pad->setObjectName(QStringLiteral("number-pad"));
        m_pad->setFixedWidth(360);
        layout->addWidget(m_pad, 0, Qt::AlignHCenter);
        setBody(body);

        auto* cancel = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
                                          [this] { reject(); }, t1ui::T1ButtonVariant::outline,
                                          t1ui::T1ButtonSize::lg);
        cancel->setObjectName(QStringLiteral("number-cancel"));
        m_ok = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("تم"), QStringLiteral("Done")), {},
                                  t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::lg);
        m_ok->setObjectName(QStringLiteral("number-ok"));
        setActions({cancel, m_ok});
        sync();
    }

    const std::optional<Dec>& answer() const { return m_answer; }

private:
    void sync()
    {
        t1ui::T1NumpadArgs args = m_pad->args();
        args.value = m_entry;
        args.onChange = [this](const QString& value) {
            m_entry = value;
            sync();
        };
        args.onSubmit = [this](const QString&) { finish(Dec::tryParse(m_entry)); };
        args.extraKey = t1ui::T1NumpadExtraKey::decimal;
        args.decimals = m_fractionDigits;
        args.integerDigits = 7;
        args.quickAmounts = {};
        args.showDisplay = true;
        // A count or weight, not money: shown with its own decimals.
        args.money = false;
        args.displayLabel = m_label.value_or(QString());
        m_pad->setArgs(args);

        if (Dec::tryParse(m_entry))
            m_ok->setOnPressed([this] { finish(Dec::tryParse(m_entry)); });
        else
            m_ok->setOnPressed({});
    }

    // Enter on an entry that is no number closes with nothing, as Cancel.
    void finish(std::optional<Dec> value)
    {
        m_answer = std::move(value);
        if (m_answer)
            accept();
        else
            reject();
    }

    int m_fractionDigits;
    std::optional<QString> m_label;
    QString m_entry;
    std::optional<Dec> m_answer;
    t1ui::T1Numpad* m_pad = nullptr;
    t1ui::T1Button* m_ok = nullptr;
};

} // namespace

QCoro::Task<std::optional<Dec>> askNumber(QWidget* context, int fractionDigits, QString title,
                                          AskNumberOptions options)
{
    QPointer<NumberDialog> dialog = new NumberDialog(context, title, fractionDigits, options);
    QCoro::Task<int> closing = openAndWait(dialog); // opens it at once
    const int result = co_await std::move(closing);
    std::optional<Dec> answer;
    if (dialog) {
        if (result == QDialog::Accepted)
            answer = dialog->answer();
        dialog->deleteLater();
    }
    co_return answer;
}

} // namespace pos
