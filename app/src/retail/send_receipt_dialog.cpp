/*
 * Asks for a channel, an address and the customer's consent, then has the controller send the
 * receipt and turns the same dialog into a confirmation. The inputs are kept in members, and
 * sync() redraws the form from them after each change and decides whether Send has a handler.
 * send() starts the request as a separate coroutine that holds only a guarded pointer to the
 * dialog, since the dialog can close before the request ends. A refusal returns to the form with
 * its reason, while success goes to showSent(), after which the form is not used again.
 */
#include "retail/send_receipt_dialog.h"

#include "core/json.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "retail/add_to_cart.h"
#include "sell/catalog.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/guard.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/widgets/text_input.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/forms/t1_checkbox.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/forms/t1_segmented.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace pos {

namespace {

// The shortest address worth sending to, spaces around it not counted.
constexpr int kShortestAddress = 5;

// The phone of the catalog customer the sale was made to, if any.
QString customerPhone(const PosController& controller, const LocalDoc& doc)
{
    // The phone is only a convenience, so each gap on the way ends in an empty string and not an
    // error: no payload object, no customer id in it, a customer not in the catalog, or one
    // without a phone.
    const auto payload = doc.json.find("payload");
    if (payload == doc.json.end() || !payload->is_object())
        return QString();
    const auto id = payload->find("customerId");
    if (id == payload->end() || !id->is_string())
        return QString();
    // The id was checked to be a string above, because get<std::string>() throws on a value of
    // another type.
    const QString customerId = qstr(id->get<std::string>());
    for (const Customer& customer : controller.catalog().customers()) {
        if (customer.id == customerId)
            return customer.phone.value_or(QString());
    }
    return QString();
}

class SendReceiptDialog : public t1ui::T1Dialog {
public:
    SendReceiptDialog(QWidget* context, LocalDoc doc)
        : t1ui::T1Dialog(t1ui::t1Tr(context, QStringLiteral("أرسل الإيصال"), QStringLiteral("Send the receipt")), context)
        , m_controller(PosScope::of(context))
        , m_doc(std::move(doc))
    {
        setObjectName(QStringLiteral("send-receipt"));
        // A window of its own: it takes the screen's language and direction.
        setLayoutDirection(context->layoutDirection());
        setLocale(context->locale());
        setDialogSize(t1ui::T1DialogSize::md);
        setShowClose(true);

        auto* body = new QWidget;
        auto* layout = new QVBoxLayout(body);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);

        // The first value of each segment is the id kept in m_channel and handed to sendReceipt();
        // only the second is translated for display.
        const QList<t1ui::T1Segment> channels{
            {QStringLiteral("whatsapp"), t1ui::t1Tr(context, QStringLiteral("واتساب"), QStringLiteral("WhatsApp"))},
            {QStringLiteral("sms"), t1ui::t1Tr(context, QStringLiteral("رسالة SMS"), QStringLiteral("SMS"))},
            {QStringLiteral("email"), t1ui::t1Tr(context, QStringLiteral("البريد"), QStringLiteral("Email"))},
        };
        m_channels = new t1ui::T1Segmented(
            m_channel, channels,
            [this](const QVariant& value) {
                m_channel = value.toString();
                sync();
            },
            48, /*expand=*/true, body);
        m_channels->setObjectName(QStringLiteral("receipt-channel"));
        m_channels->setAccessibleName(t1ui::t1Tr(context, QStringLiteral("القناة"), QStringLiteral("Channel")));
        m_channels->setSingleChoice(true);
        layout->addWidget(m_channels);

        auto* field = new QVBoxLayout;
        field->setSpacing(6);
        m_toLabel = posText(QString(), &t1ui::T1Typography::label, &t1ui::T1Palette::textSecondary, body);
        field->addWidget(m_toLabel);
        m_to = new TextInput(QStringLiteral("receipt-to"), QString(), body);
        m_to->setLeftToRight();
        // Filled in before textChanged is connected below. Connected earlier, this would call
        // sync() while the checkbox, the error line and the Send button are still null.
        m_to->setText(customerPhone(m_controller, m_doc));
        field->addWidget(m_to);
        layout->addLayout(field);
        connect(m_to, &TextInput::textChanged, this, [this] { sync(); });
        // Enter calls send() directly and not through the button, so send() has to check the
        // conditions itself.
        m_to->setOnSubmit([this] { send(); });

        m_consent = new t1ui::T1Checkbox(
            m_consentGiven,
            [this](bool on) {
                m_consentGiven = on;
                sync();
            },
            t1ui::t1Tr(context, QStringLiteral("العميل وافق على استلام هذا الإيصال على هذه القناة"),
                       QStringLiteral("The customer agreed to receive this receipt on this channel")),
            t1ui::t1Tr(context, QStringLiteral("موافقة على المستند فقط — ليست موافقة على الرسائل التسويقية."),
                       QStringLiteral("Consent for this document only — not for marketing messages.")),
            body);
        m_consent->setObjectName(QStringLiteral("receipt-consent"));
        layout->addWidget(m_consent);

        m_errorLine = posText(QString(), &t1ui::T1Typography::bodySm, &t1ui::T1Palette::badInk, body, 4);
        m_errorLine->setObjectName(QStringLiteral("receipt-error"));
        layout->addWidget(m_errorLine);
        setBody(body);

        // Created without a handler; sync() gives it one when the form may be sent.
        m_send = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("أرسل"), QStringLiteral("Send")), {},
                                    t1ui::T1ButtonVariant::primary);
        m_send->setObjectName(QStringLiteral("receipt-send"));
        setActions({cancelButton(this), m_send});

        // The first sync() fills in the label, the placeholder and the state of the button. It
        // needs every widget above to exist.
        sync();
        // Once the dialog shows, the address takes the keys.
        QTimer::singleShot(0, m_to->input(), [input = m_to->input()] { input->setFocus(Qt::OtherFocusReason); });
    }

private:
    bool mayBeSent() const
    {
        return !m_sending && m_consentGiven && m_to->text().trimmed().size() >= kShortestAddress;
    }

    void sync()
    {
        // Once showSent() has run, the widget pointers below are null, so a sync() that comes
        // later has to stop here.
        if (m_sentTo)
            return;
        const bool email = m_channel == u"email";
        m_channels->setValue(m_channel);
        m_toLabel->setText(email ? t1ui::t1Tr(this, QStringLiteral("البريد الإلكتروني"), QStringLiteral("Email"))
                                 : t1ui::t1Tr(this, QStringLiteral("رقم الجوال"), QStringLiteral("Mobile number")));
        m_to->input()->setAccessibleName(m_toLabel->text());
        m_to->input()->setPlaceholderText(email ? QStringLiteral("name@example.com") : QStringLiteral("05XXXXXXXX"));
        m_to->input()->setInputMethodHints(email ? Qt::ImhEmailCharactersOnly : Qt::ImhDialableCharactersOnly);
        m_consent->setValue(m_consentGiven);
        // Sending needs consent, so this mark appears when the box is cleared while the error of
        // an earlier attempt is still shown.
        m_consent->setError(m_error.has_value() && !m_consentGiven);
        m_errorLine->setText(m_error.value_or(QString()));
        m_errorLine->setVisible(m_error.has_value());
        m_send->setLoading(m_sending);
        // Without a handler a press does nothing. The handler is renewed on each sync(), so it
        // follows the text, the consent and a request under way.
        m_send->setOnPressed(mayBeSent() ? std::function<void()>([this] { send(); }) : std::function<void()>());
    }

    void send()
    {
        if (!mayBeSent())
            return;
        // Set before the request starts, so a second Enter or press fails mayBeSent() and doesn't
        // send the receipt twice.
        m_sending = true;
        m_error.reset();
        sync();
        // The address is copied now for the confirmation, so editing the field during the request
        // can't change what is reported as sent. Channel and consent are likewise passed as they
        // stand at this moment.
        spawn(run(QPointer<SendReceiptDialog>(this), m_controller.sendReceipt(m_doc, m_channel, m_consentGiven, m_to->text()),
                  m_to->text().trimmed()),
              QStringLiteral("receipt send"));
    }

    static QCoro::Task<void> run(QPointer<SendReceiptDialog> self, QCoro::Task<QString> sending, QString address)
    {
        // Ends the sending state; the sync() then gives Send its handler back if consent and
        // address still allow it.
        const auto idle = [self] {
            self->m_sending = false;
            self->sync();
        };
        // The reason goes to the form's own error line. Address, channel and consent are left as
        // they were for another try.
        const auto refused = [self](const PosError& e) {
            self->m_error = posErrorText(self, e);
            self->sync();
        };
        // Only the presence of a link matters here, as a sign that the request succeeded; its text
        // is not used.
        const std::optional<QString> link = co_await busyStep(self.data(), std::move(sending), idle, refused);
        if (link && self)
            self->showSent(address);
    }

    // The confirmation: the request view gives way to it for good.
    void showSent(const QString& address)
    {
        // Set first, because it is what makes sync() leave the form alone from now on.
        m_sentTo = address;
        // The form is hidden while body() still returns it, before setBody(nullptr) takes it out
        // of the dialog.
        if (body())
            body()->hide();
        setBody(nullptr);
        // The dialog can be found under this name only from here on; "send-receipt" no longer
        // matches it.
        setObjectName(QStringLiteral("receipt-sent"));
        setTitle(t1ui::t1Tr(this, QStringLiteral("أُرسل الإيصال"), QStringLiteral("Receipt sent")));
        setDescription(t1ui::t1TrFill(this, QStringLiteral("أُرسل رابط الفاتورة إلى {0}."),
                                      QStringLiteral("The invoice link was sent to {0}."), {address}));
        setTone(t1ui::T1ToneName::ok);
        setDialogSize(t1ui::T1DialogSize::sm);
        auto* done = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("تم"), QStringLiteral("Done")), [this] { accept(); },
                                        t1ui::T1ButtonVariant::primary);
        done->setObjectName(QStringLiteral("receipt-done"));
        // The old button is hidden before the new actions replace it.
        m_send->hide();
        setActions({done});
        // The form's widgets are given up here. sync() would use these pointers without a null
        // check, and m_sentTo keeps it from getting that far.
        m_channels = nullptr;
        m_to = nullptr;
        m_toLabel = nullptr;
        m_consent = nullptr;
        m_errorLine = nullptr;
        m_send = nullptr;
    }

    PosController& m_controller;
    LocalDoc m_doc;
    // Holds one of the segment ids given in the constructor; WhatsApp is preselected.
    QString m_channel = QStringLiteral("whatsapp");
    bool m_consentGiven = false;
    bool m_sending = false;
    // The last refusal, kept until the next send() clears it.
    std::optional<QString> m_error;
    // Empty while the form is shown; a value means the dialog has become the confirmation.
    std::optional<QString> m_sentTo;
    t1ui::T1Segmented* m_channels = nullptr;
    TextInput* m_to = nullptr;
    t1ui::T1Text* m_toLabel = nullptr;
    t1ui::T1Checkbox* m_consent = nullptr;
    t1ui::T1Text* m_errorLine = nullptr;
    t1ui::T1Button* m_send = nullptr;
};

} // namespace

QCoro::Task<void> sendReceiptDialog(QWidget* context, LocalDoc doc)
{
    QPointer<SendReceiptDialog> dialog = new SendReceiptDialog(context, std::move(doc));
    QCoro::Task<int> closing = openAndWait(dialog); // opens it at once
    // The result is dropped, so the caller learns that the dialog closed but not whether a receipt
    // was sent.
    co_await std::move(closing);
    // The dialog may already have been destroyed during the wait; otherwise it is deleted here, as
    // closing it is not relied on to do so.
    if (dialog)
        dialog->deleteLater();
}

} // namespace pos
