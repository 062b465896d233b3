/*
 * Collects a description and a price and puts the item in the cart in one of two ways. add()
 * checks the input, then either adds a custom line directly or starts create(), which waits for
 * the controller to make a product and adds that. The members hold the state and sync() copies it
 * into the widgets, so a change to the state has to be followed by sync() to be seen. saving()
 * decides the path from the cashier's wish, permission and connection. On success the cart change
 * is announced before the dialog is accepted.
 */
#include "retail/quick_product_dialog.h"

#include "core/dec.h"
#include "core/pos_error.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "retail/add_to_cart.h"
#include "sell/cart.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/guard.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/widgets/text_input.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/forms/t1_switch.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/pos/t1_numpad.h"
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr int kPadWidth = 320;

// A label over its control, 6 apart.
QWidget* labelled(const QString& label, QWidget* control, QWidget* parent)
{
    // Adding the control to this layout makes it a child of box, so hiding the returned widget
    // hides label and control together. The barcode field relies on that.
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(posText(label, &t1ui::T1Typography::label, &t1ui::T1Palette::textSecondary, box));
    layout->addWidget(control);
    return box;
}

class QuickProductDialog : public t1ui::T1Dialog {
public:
    QuickProductDialog(QWidget* context, const std::optional<QString>& barcode)
        : t1ui::T1Dialog(t1ui::t1Tr(context, QStringLiteral("منتج سريع"), QStringLiteral("Quick item")), context)
        , m_controller(PosScope::of(context))
        , m_save(barcode.has_value())
    {
        setObjectName(QStringLiteral("quick-dialog"));
        // A window of its own: it takes the screen's language and direction.
        setLayoutDirection(context->layoutDirection());
        setLocale(context->locale());
        setDescription(t1ui::t1Tr(context,
                                  QStringLiteral("وصف وسعر شامل الضريبة 15%. احفظه كمنتج ليظهر في القائمة بعدين."),
                                  QStringLiteral("A description and a price including 15% VAT. Save it as a product to "
                                                 "find it later.")));
        // Wide enough for the keypad beside the fields: the whole form and
        // its actions fit the till's window without scrolling.
        setDialogSize(t1ui::T1DialogSize::lg);
        setShowClose(true);
        const std::optional<CashierSession>& session = m_controller.session();
        // Read once, when the dialog opens, unlike the online flag, which is asked for each time.
        // Without a session it stays false.
        m_mayManage = session && session->can(QStringLiteral("products.manage"));

        auto* body = new QWidget;
        auto* columns = new QHBoxLayout(body);
        columns->setContentsMargins(0, 0, 0, 0);
        columns->setSpacing(16);
        // The price keypad on the reading-start side, the fields beside it.
        auto* fields = new QVBoxLayout;
        fields->setContentsMargins(0, 0, 0, 0);
        fields->setSpacing(12);

        const QString nameLabel = t1ui::t1Tr(context, QStringLiteral("الوصف"), QStringLiteral("Description"));
        m_name = new TextInput(QStringLiteral("quick-name"), QString(), body);
        m_name->input()->setAccessibleName(nameLabel);
        // Submitting this field does the same as pressing Add; the barcode field and the keypad
        // lead to add() as well.
        m_name->setOnSubmit([this] { add(); });
        fields->addWidget(labelled(nameLabel, m_name, body));

        t1ui::T1NumpadArgs args;
        args.decimals = 2;
        args.integerDigits = 7;
        args.money = true;
        args.displayLabel = t1ui::t1Tr(context, QStringLiteral("السعر"), QStringLiteral("Price"));
        m_pad = new t1ui::T1Numpad(args, body);
        m_pad->setObjectName(QStringLiteral("quick-price"));
        m_pad->setFixedWidth(kPadWidth);
        columns->addWidget(m_pad, 0, Qt::AlignTop);
        columns->addLayout(fields, 1);

        // Built off and without a handler; the sync() at the end of the constructor sets its real
        // value and decides whether it can be toggled.
        m_switch = new t1ui::T1Switch(false, {}, t1ui::t1Tr(context, QStringLiteral("احفظه كمنتج جديد"),
                                                            QStringLiteral("Save as a new product")),
                                      QString(), body);
        m_switch->setObjectName(QStringLiteral("quick-save"));
        fields->addWidget(m_switch);

        const QString barcodeLabel =
            t1ui::t1Tr(context, QStringLiteral("الباركود (اختياري)"), QStringLiteral("Barcode (optional)"));
        m_barcode = new TextInput(QStringLiteral("quick-barcode"), QString(), body);
        m_barcode->setLeftToRight();
        // Shows the scanned code, if there was one. The field stays editable, and add() reads its
        // text rather than the constructor's argument.
        m_barcode->setText(barcode.value_or(QString()));
        m_barcode->input()->setAccessibleName(barcodeLabel);
        m_barcode->setOnSubmit([this] { add(); });
        m_barcodeBox = labelled(barcodeLabel, m_barcode, body);
        fields->addWidget(m_barcodeBox);

        m_errorLine = posText(QString(), &t1ui::T1Typography::bodySm, &t1ui::T1Palette::badInk, body, 4);
        m_errorLine->setObjectName(QStringLiteral("quick-error"));
        fields->addWidget(m_errorLine);
        fields->addStretch(1);
        setBody(body);

        m_add = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("أضف"), QStringLiteral("Add")), [this] { add(); },
                                   t1ui::T1ButtonVariant::primary);
        m_add->setObjectName(QStringLiteral("quick-add"));
        setActions({cancelButton(this), m_add});

        // The online flag is read again whenever the till changes.
        connect(&m_controller, &PosController::changed, this, [this] { sync(); });
        sync();
        // Once the dialog shows, the description takes the keys.
        QTimer::singleShot(0, m_name->input(), [input = m_name->input()] { input->setFocus(Qt::OtherFocusReason); });
    }

private:
    // Saving makes a catalog product only while it is allowed and possible.
    bool saving() const { return m_save && m_mayManage && m_controller.online(); }

    // Pushes the whole state into the widgets. It can be called at any time and repeatedly, since
    // it sets values outright rather than toggling them.
    void sync()
    {
        const bool online = m_controller.online();
        const bool canToggle = m_mayManage && online;
        // Shows the effective choice, not the wish. With m_save true and the permission given,
        // losing the connection turns the switch off and hides the barcode; when it returns, both
        // come back because m_save was not touched.
        m_switch->setValue(saving());
        // An empty function leaves the switch without a handler, so m_save cannot change while
        // saving is not possible.
        m_switch->setOnChanged(canToggle ? std::function<void(bool)>([this](bool on) {
            m_save = on;
            sync();
        })
                                         : std::function<void(bool)>());
        QString note;
        // The connection is mentioned only to a cashier who has the permission; for others the
        // missing permission is the note, online or not.
        if (m_mayManage && !online)
            note = t1ui::t1Tr(this, QStringLiteral("يحتاج اتصال"), QStringLiteral("Needs a connection"));
        else if (!m_mayManage)
            note = t1ui::t1Tr(this, QStringLiteral("يحتاج صلاحية إدارة المنتجات"), QStringLiteral("Needs the products permission"));
        m_switch->setTexts(m_switch->labelText(), note);
        m_barcodeBox->setVisible(saving());

        // Starts from the pad's current arguments so that the limits and label set in the
        // constructor are kept, and replaces only the value and the handlers.
        t1ui::T1NumpadArgs args = m_pad->args();
        args.value = m_price;
        // Without this handler m_price cannot change while a product is being made. onSubmit stays
        // set, as add() itself ignores presses while busy.
        args.onChange = m_busy ? std::function<void(const QString&)>() : [this](const QString& value) {
            m_price = value;
            sync();
        };
        args.onSubmit = [this](const QString&) { add(); };
        m_pad->setArgs(args);

        m_name->setInputEnabled(!m_busy);
        m_barcode->setInputEnabled(!m_busy);
        m_errorLine->setText(m_error.value_or(QString()));
        m_errorLine->setVisible(m_error.has_value());
        m_add->setLoading(m_busy);
    }

    void add()
    {
        // One press, one product: a press while the last one runs is dropped.
        if (m_busy)
            return;
        const QString description = m_name->text().trimmed();
        const std::optional<Dec> price = Dec::tryParse(m_price);
        // The length is taken after trimming, so " A " counts as 1 and is refused. A price that
        // does not parse is refused like zero: "Tea" at 0.00 gives the error, "Tea" at 0.01
        // passes.
        if (description.size() < 2 || !price || !price->isPositive()) {
            m_error = t1ui::t1Tr(this, QStringLiteral("اكتب وصفًا (حرفين على الأقل) وسعرًا أكبر من صفر."),
                                 QStringLiteral("Type a description (2+ characters) and a price above zero."));
            sync();
            return;
        }
        m_error.reset();
        // Decided at the moment of the press: if the connection has dropped since the switch was
        // turned on, the item is sold as a custom line instead.
        if (!saving()) {
            try {
                m_controller.cart().addCustom(description, *price);
            } catch (const PosError& e) {
                // A refusal by the cart keeps the dialog open with the reason, and skips both the
                // change signal and the accept.
                m_error = posErrorText(this, e);
                sync();
                return;
            }
            m_controller.cartChanged();
            accept();
            return;
        }
        const QString typed = m_barcode->text().trimmed();
        // A blank field is passed on as no barcode, not as an empty one.
        const std::optional<QString> barcode = typed.isEmpty() ? std::nullopt : std::optional<QString>(typed);
        // Set before the work is started, so a second press already finds it true. The sync() that
        // follows disables the text inputs and shows the button as loading.
        m_busy = true;
        sync();
        spawn(create(QPointer<QuickProductDialog>(this), m_controller.quickAddProduct(barcode, description, *price), barcode),
              QStringLiteral("quick product"));
    }

    // Static, with a guarded pointer in place of this, because the coroutine may resume after the
    // dialog has been destroyed. The parameters are taken by value so that they live in the
    // coroutine's frame across the wait.
    static QCoro::Task<void> create(QPointer<QuickProductDialog> self, QCoro::Task<Product> making,
                                    std::optional<QString> barcode)
    {
        // idle lifts the busy lock and refused shows the reason; both end in sync() so that the
        // widgets follow.
        const auto idle = [self] {
            self->m_busy = false;
            self->sync();
        };
        const auto refused = [self](const PosError& e) {
            self->m_error = posErrorText(self, e);
            self->sync();
        };
        const std::optional<Product> product = co_await busyStep(self.data(), std::move(making), idle, refused);
        // Either no product was made or the dialog went away during the wait; in both cases the
        // cart is left alone.
        if (!product || !self)
            co_return;
        PosController& controller = self->m_controller;
        try {
            controller.useListPrices();
            AddOptions options;
            // The same barcode that was sent with the new product goes along with the cart line.
            options.barcode = barcode;
            controller.cart().add(*product, options);
        } catch (const PosError& e) {
            self->m_error = posErrorText(self, e);
            self->sync();
            co_return;
        }
        controller.cartChanged();
        self->accept();
    }

    PosController& m_controller;
    // What the cashier wants, starting as true when a barcode was given. It does not say that
    // saving is possible; ask saving() for that.
    bool m_save;
    bool m_mayManage = false;
    bool m_busy = false;
    // The keypad's text as typed; it is parsed only in add().
    QString m_price;
    // Holds a value only while there is something to show; sync() hides the line when it is empty.
    // add() clears it once the input passes.
    std::optional<QString> m_error;
    TextInput* m_name = nullptr;
    TextInput* m_barcode = nullptr;
    QWidget* m_barcodeBox = nullptr;
    t1ui::T1Numpad* m_pad = nullptr;
    t1ui::T1Switch* m_switch = nullptr;
    t1ui::T1Text* m_errorLine = nullptr;
    t1ui::T1Button* m_add = nullptr;
};

} // namespace

QCoro::Task<void> quickProductDialog(QWidget* context, std::optional<QString> barcode)
{
    QPointer<QuickProductDialog> dialog = new QuickProductDialog(context, barcode);
    QCoro::Task<int> closing = openAndWait(dialog); // opens it at once
    // The closing result is not needed: the dialog has already changed the cart by the time it
    // accepts, and a cancel changes nothing there.
    co_await std::move(closing);
    // The pointer is null if the dialog was destroyed during the wait. deleteLater leaves the
    // deletion to the event loop, after handlers still running on the dialog have returned.
    if (dialog)
        dialog->deleteLater();
}

} // namespace pos
