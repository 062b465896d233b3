#include "ui/common/prompts.h"

#include "pos_controller/pos_controller.h"
#include "ui/barcode_wedge.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/pos_scope.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/pos/t1_numpad.h"
#include "t1_ui/t1_context.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <limits>

namespace pos {

namespace {

// What times the keys: the till's clock when the prompt stands under one
// (a jump of the wall clock misjudges at most the one gap it falls in), else
// the process's own stopwatch.
std::function<qint64()> keyStopwatch(const QWidget* context)
{
    if (PosScope* scope = PosScope::maybeOf(context)) {
        const PosController* controller = &scope->controller();
        return [controller] { return controller->now().toMSecsSinceEpoch(); };
    }
    return [] {
        static QElapsedTimer timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return timer.elapsed();
    };
}

// One decimal number on the till keypad. The answer is the entry exactly as
// typed, read as a decimal: nothing is rounded here.
class NumberDialog : public t1ui::T1Dialog {
public:
    NumberDialog(QWidget* context, const QString& title, int fractionDigits, const AskNumberOptions& options)
        : t1ui::T1Dialog(title, context)
        , m_fractionDigits(fractionDigits)
        , m_label(options.label)
        , m_scannedCode(options.scannedCode)
        , m_refusal(options.refusal)
        , m_entry(options.initial.value_or(QString()))
        , m_entryBeforeBurst(m_entry)
        , m_now(keyStopwatch(context))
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
        m_error = new t1ui::T1InlineAlert(t1ui::T1ToneName::bad, QString(), 0xE002, body); // warning
        m_error->setObjectName(QStringLiteral("number-error"));
        m_error->hide();
        layout->addWidget(m_error);
        setBody(body);
        if (m_scannedCode)
            m_pad->installEventFilter(this);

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

protected:
    // A scanner types its code as a burst of keys, each within 60 ms of the
    // last, and ends it with Enter; a person's keys come further apart. The
    // keypad holds the focus, so every key of the dialog reaches it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_pad || event->type() != QEvent::KeyPress)
            return t1ui::T1Dialog::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat())
            return false;
        const qint64 now = m_now();
        if (now - m_lastKeyMs > BarcodeWedge::kMaxGapUs / 1000) {
            m_burst.clear();
            m_entryBeforeBurst = m_entry;
        }
        m_lastKeyMs = now;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QString code = m_burst;
            m_burst.clear();
            if (code.size() < BarcodeWedge::kMinLength)
                return false;
            // The digits the burst typed go; the figure typed before it stays.
            m_entry = m_entryBeforeBurst;
            sync();
            showError(m_scannedCode->contains(QStringLiteral("{0}")) ? QString(*m_scannedCode).replace(QStringLiteral("{0}"), code)
                                                                    : *m_scannedCode);
            return true;
        }
        const QString text = key->text();
        if (text.size() == 1 && text.at(0).unicode() >= 0x20)
            m_burst.append(text);
        return false;
    }

private:
    void showError(const QString& text)
    {
        m_error->setMessage(text);
        m_error->setVisible(!text.isEmpty());
    }

    void sync()
    {
        t1ui::T1NumpadArgs args = m_pad->args();
        args.value = m_entry;
        args.onChange = [this](const QString& value) {
            m_entry = value;
            showError(QString());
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

    // Enter on an entry that is no number closes with nothing, as Cancel; a
    // figure the caller refuses keeps the dialog open with the reason.
    void finish(std::optional<Dec> value)
    {
        if (value && m_refusal) {
            if (const std::optional<QString> refused = m_refusal(*value)) {
                showError(*refused);
                return;
            }
        }
        m_answer = std::move(value);
        if (m_answer)
            accept();
        else
            reject();
    }

    int m_fractionDigits;
    std::optional<QString> m_label;
    std::optional<QString> m_scannedCode;
    std::function<std::optional<QString>(const Dec&)> m_refusal;
    QString m_entry;
    // The scanner's burst under way, and the entry from before its first key.
    QString m_burst;
    QString m_entryBeforeBurst;
    std::function<qint64()> m_now;
    qint64 m_lastKeyMs = std::numeric_limits<qint64>::min() / 2;
    std::optional<Dec> m_answer;
    t1ui::T1Numpad* m_pad = nullptr;
    t1ui::T1Button* m_ok = nullptr;
    t1ui::T1InlineAlert* m_error = nullptr;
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
