/*
 * Gets a product's weight from whichever comes first: a stable reading of the scale or a number
 * typed on the keypad. Two scale sources run side by side, a live watch that only feeds the
 * display and a stable read that can close the dialog. Each change is stored in a member and then
 * drawn by sync(), which also decides whether the typed weight can be used. Both ways of answering
 * meet in finish(), which stores the weight before closing, so that scaleDialog() can collect it
 * after its wait.
 */
#include "retail/scale_dialog.h"

#include "core/spawn.h"
#include "hardware/scale_driver.h"
#include "hardware/scale_reading.h"
#include "retail/add_to_cart.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/pos_text.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/pos/t1_numpad.h"
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QVBoxLayout>

namespace pos {

namespace {

class ScaleDialog : public t1ui::T1Dialog {
public:
    ScaleDialog(QWidget* context, const Product& product, std::shared_ptr<ScaleDriver> driver)
        : t1ui::T1Dialog(t1ui::t1Tr(context, QStringLiteral("وزن ") + product.nameAr,
                                    QStringLiteral("Weight of %1").arg(product.name(false))),
                         context)
        , m_driver(std::move(driver))
    {
        setObjectName(QStringLiteral("scale-dialog"));
        // A window of its own: it takes the screen's language and direction.
        setLayoutDirection(context->layoutDirection());
        setLocale(context->locale());
        setDescription(t1ui::t1Tr(context, QStringLiteral("ضع الصنف على الميزان — يُقرأ الوزن تلقائيًا عند ثباته."),
                                  QStringLiteral("Put the item on the scale — the weight is taken once it settles.")));
        setIcon(0xEB5F); // scale
        setDialogSize(t1ui::T1DialogSize::md);
        setShowClose(true);

        auto* body = new QWidget;
        auto* layout = new QVBoxLayout(body);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        m_live = posText(QString(), &t1ui::T1Typography::display2, &t1ui::T1Palette::text, body);
        m_live->setObjectName(QStringLiteral("scale-live"));
        m_live->setForceLeftToRight(true);
        m_live->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_live);
        m_status = posText(QString(), &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textSecondary, body);
        m_status->setObjectName(QStringLiteral("scale-status"));
        m_status->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_status);
        m_alert = new t1ui::T1InlineAlert(t1ui::T1ToneName::warn, QString(), 0xE002, body); // warning
        m_alert->setObjectName(QStringLiteral("scale-error"));
        m_alert->setAction(t1ui::t1Tr(context, QStringLiteral("أعد القراءة"), QStringLiteral("Read again")),
                           [this] { startRead(); });
        layout->addWidget(m_alert);
        t1ui::T1NumpadArgs args;
        args.keyHeight = 56;
        m_pad = new t1ui::T1Numpad(args, body);
        m_pad->setObjectName(QStringLiteral("scale-pad"));
        layout->addWidget(m_pad);
        setBody(body);

        m_typed = new t1ui::T1Button(
            t1ui::t1Tr(context, QStringLiteral("استخدم الوزن المكتوب"), QStringLiteral("Use the typed weight")), {},
            t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::md);
        m_typed->setObjectName(QStringLiteral("scale-typed"));
        setActions({cancelButton(this), m_typed});

        // Errors of the live stream are left alone: the stable read reports
        // the same failure with its message.
        m_watch = m_driver->watch();
        // Live readings only change what is displayed. Even one flagged as stable doesn't close
        // the dialog; that is left to the stable read.
        connect(m_watch.get(), &ScaleWatch::reading, this, [this](const ScaleReading& reading) {
            m_reading = reading;
            sync();
        });
        sync();
        startRead();
    }

    const std::optional<Dec>& answer() const { return m_answer; }

private:
    void startRead()
    {
        // Clearing the last error first hides the alert while the new attempt runs.
        m_error.reset();
        sync();
        // The read runs on its own, so the keypad stays usable while the scale settles. It gets a
        // guarded pointer because the dialog may be gone before the read ends.
        spawn(read(QPointer<ScaleDialog>(this), m_driver), QStringLiteral("scale stable read"));
    }

    // The driver is held until the read ends, even after the dialog closed
    // on a typed weight.
    static QCoro::Task<void> read(QPointer<ScaleDialog> self, std::shared_ptr<ScaleDriver> driver)
    {
        try {
            const ScaleReading reading = co_await driver->readStable();
            // A late result must not answer a dialog that is already done. After a cancel the
            // dialog can still exist but is hidden, and after a typed weight m_answer is set; in
            // both cases the reading is dropped.
            if (self && self->isVisible() && !self->m_answer)
                self->finish(reading.kg);
        } catch (const ScaleException& e) {
            // A failure no longer matters once a weight was taken. Otherwise it is kept in m_error
            // and the dialog stays open, so the user can read again or type the weight.
            if (self && !self->m_answer) {
                self->m_error = t1ui::t1IsAr(self) ? e.messageAr() : e.messageEn();
                self->sync();
            }
        }
    }

    void finish(const Dec& kg)
    {
        // The answer is set before accept(), because scaleDialog() reads it once the close has
        // ended its wait. Setting it also makes a stable read that is still running drop its
        // result.
        m_answer = kg;
        accept();
    }

    void sync()
    {
        // The weight has three decimals, so 1.25 shows as "1.250 kg"; before the first reading a
        // dash takes its place.
        m_live->setText(m_reading ? m_reading->kg.toFixed(3) + QStringLiteral(" kg") : QStringLiteral("— kg"));
        // A reading that doesn't say whether it is stable counts as moving.
        if (!m_reading)
            m_status->setText(t1ui::t1Tr(this, QStringLiteral("بانتظار الميزان…"), QStringLiteral("Waiting for the scale…")));
        else if (m_reading->stable.value_or(false))
            m_status->setText(t1ui::t1Tr(this, QStringLiteral("ثابت"), QStringLiteral("Stable")));
        else
            m_status->setText(t1ui::t1Tr(this, QStringLiteral("يتحرك…"), QStringLiteral("Moving…")));
        m_alert->setMessage(m_error.value_or(QString()));
        m_alert->setVisible(m_error.has_value());

        // Starting from the pad's present arguments keeps those not set here, such as the key
        // height given in the constructor.
        t1ui::T1NumpadArgs args = m_pad->args();
        args.value = m_entry;
        // m_entry is the source of the keypad's value: a key press arrives here, is stored, and
        // goes back to the pad through args.value in the sync() that follows.
        args.onChange = [this](const QString& value) {
            m_entry = value;
            sync();
        };
        args.onSubmit = {};
        args.decimals = 3;
        args.money = false;
        args.unit = t1ui::t1Tr(this, QStringLiteral("كغ"), QStringLiteral("kg"));
        args.displayLabel = t1ui::t1Tr(this, QStringLiteral("أو اكتب الوزن (كغ)"), QStringLiteral("Or type the weight (kg)"));
        m_pad->setArgs(args);

        // Text that doesn't parse, zero and negative numbers leave the button without a handler.
        // With "1.25" the handler gets its own copy of 1.25, and the sync() after each key press
        // replaces it, so the button matches the entry shown.
        const std::optional<Dec> typed = Dec::tryParse(m_entry);
        if (typed && typed->isPositive())
            m_typed->setOnPressed([this, kg = *typed] {
                // A typed weight past any scale's is a slip (or a barcode
                // scanned into the keypad): it stays here with the reason.
                if (const std::optional<QString> refused = figureRefusal(this, kg, FigureUnit::kilograms())) {
                    m_error = *refused;
                    sync();
                    return;
                }
                finish(kg);
            });
        else
            m_typed->setOnPressed({});
    }

    // Declared before m_watch, so the watch is destroyed first and this hold on the driver is
    // released after it.
    std::shared_ptr<ScaleDriver> m_driver;
    std::unique_ptr<ScaleWatch> m_watch;
    std::optional<ScaleReading> m_reading;
    // Shared by failures of the scale and refusals of a typed weight; both appear in the same
    // alert.
    std::optional<QString> m_error;
    // Empty until finish() runs, which marks the dialog as still undecided.
    std::optional<Dec> m_answer;
    QString m_entry;
    t1ui::T1Text* m_live = nullptr;
    t1ui::T1Text* m_status = nullptr;
    t1ui::T1InlineAlert* m_alert = nullptr;
    t1ui::T1Numpad* m_pad = nullptr;
    t1ui::T1Button* m_typed = nullptr;
};

} // namespace

QCoro::Task<std::optional<Dec>> scaleDialog(QWidget* context, Product product, std::shared_ptr<ScaleDriver> driver)
{
    QPointer<ScaleDialog> dialog = new ScaleDialog(context, product, std::move(driver));
    QCoro::Task<int> closing = openAndWait(dialog); // opens it at once
    const int result = co_await std::move(closing);
    std::optional<Dec> answer;
    // If the dialog was destroyed during the wait, there is nothing to read and the caller gets an
    // empty answer, the same as after a cancel.
    if (dialog) {
        if (result == QDialog::Accepted)
            answer = dialog->answer();
        dialog->deleteLater();
    }
    co_return answer;
}

} // namespace pos
