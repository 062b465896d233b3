/*
 * Builds the bottom sheet that sets, replaces or clears the cart's customer. It holds two stacked
 * pages, a search list over the local catalog and a quick-add form, and setAdding() switches
 * between them. A tapped row and the remove button go through pick(), which changes the cart,
 * announces the change and closes the sheet. The form goes through save() to the coroutine add(),
 * which creates the customer through the controller first and then puts the reply on the cart.
 * Whenever the controller reports a change, refresh() recomputes what is allowed and rebuilds the
 * list, while refreshForm() redraws the form from m_busy and m_error.
 */
#include "sale/customer_sheet.h"

#include "core/pos_error.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "sale/sheets.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/letter_avatar.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/common/sale_sheet_row.h"
#include "ui/widgets/labeled_field.h"
#include "ui/widgets/text_input.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/components/t1_status_badge.h"
#include "t1_ui/core/t1_format.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/forms/t1_search_field.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/t1_context.h"

#include "t1_api/t1_api_exception.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>

namespace pos {

namespace {

constexpr char16_t kPersonAdd = 0xE7FE;
constexpr char16_t kPersonSearch = 0xF106;
constexpr char16_t kBlocked = 0xE14B;

// A string is returned without its JSON quotes, and any other value as its JSON text, so an id
// sent as the number 42 and one sent as "42" both give 42. Null gives an empty string.
QString jsonText(const Json& value)
{
    if (value.is_null())
        return QString();
    return value.is_string() ? qstr(value.get<std::string>()) : qstr(value.dump());
}

// A missing key and an explicit null both give nullopt. An empty string in the reply is still a
// value, so callers that need real text have to check for it themselves.
std::optional<QString> optionalText(const Json& reply, const char* key)
{
    const auto it = reply.find(key);
    if (it == reply.end() || it->is_null())
        return std::nullopt;
    return jsonText(*it);
}

// The customer the back office created, as the cart keeps it until the next
// catalog pull brings the full row. A reply without a name keeps the typed one.
Customer customerFromReply(const Json& reply, const QString& typedName)
{
    Customer c;
    // The Json() default is null, which jsonText() turns into an empty id when the reply has none.
    c.id = jsonText(reply.value("id", Json()));
    c.code = optionalText(reply, "code").value_or(QString());
    c.kind = QStringLiteral("individual");
    const QString name = optionalText(reply, "nameAr").value_or(QString());
    // A name of nothing but spaces counts as missing here, so the row on the cart still has
    // something to show. A usable name from the reply wins over the typed one and is kept
    // untrimmed.
    c.nameAr = name.trimmed().isEmpty() ? typedName : name;
    c.phone = optionalText(reply, "phone");
    return c;
}

// The mobile with Arabic-Indic and Persian digits read as Latin ones: an
// Arabic keyboard types those, and the number must not be lost for it.
QString latinDigits(QString text)
{
    // Each digit is moved by its distance from the zero of its own block: U+0663 is 3 above U+0660
    // and becomes '3', and U+06F5 is 5 above U+06F0 and becomes '5'. Other characters, such as a
    // plus sign or spaces, pass through unchanged.
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
    }
    return text;
}

// The letter is taken from nameAr in both languages, although the row beside it shows
// name(arabic). An empty name gives the Arabic question mark, so the avatar is not blank.
QString initialOf(const Customer& customer)
{
    return customer.nameAr.isEmpty() ? QStringLiteral("؟") : customer.nameAr.left(1);
}

} // namespace

// All widgets must exist before the closing refresh() and refreshForm() calls, because both use
// the member pointers without checking them. The context supplies the controller, which the sheet
// keeps by reference.
CustomerSheet::CustomerSheet(QWidget* context)
    : BottomSheet(context, 0.75, context)
    , m_controller(PosScope::of(context))
{
    setObjectName(QStringLiteral("customer-sheet"));
    QVBoxLayout* layout = contentLayout();

    auto* header = new QHBoxLayout;
    auto* title = posText(t1ui::t1Tr(context, QStringLiteral("العميل"), QStringLiteral("Customer")),
                          &t1ui::T1Typography::heading3, &t1ui::T1Palette::text, content());
    title->setHeading(true);
    header->addWidget(title, 1);
    // Removing uses the same path as choosing: nullopt reaches the cart through pick(), with the
    // same error handling and closing. refresh() hides this button while the cart has no customer.
    m_remove = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("إزالة العميل"), QStringLiteral("Remove customer")),
                                  [this] { pick(std::nullopt); }, t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::sm,
                                  content());
    m_remove->setObjectName(QStringLiteral("customer-remove"));
    header->addWidget(m_remove);
    layout->addLayout(header);

    m_pages = new QStackedWidget(content());
    layout->addWidget(m_pages, 1);

    // The search view.
    auto* searchPage = new QWidget(m_pages);
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(10);
    m_search = new t1ui::T1SearchField(
        t1ui::t1Tr(context, QStringLiteral("ابحث بالاسم أو الجوال أو الرقم"), QStringLiteral("Search by name, mobile or code")),
        [this](const QString& text) {
            // The text is kept in m_query because refreshList() also runs on controller changes,
            // and the list must then be rebuilt with the same search.
            m_query = text;
            refreshList();
        },
        searchPage);
    m_search->setObjectName(QStringLiteral("customer-search"));
    searchLayout->addWidget(m_search);
    m_list = new QScrollArea(searchPage);
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    searchLayout->addWidget(m_list, 1);
    // The button starts without a handler. refresh() gives it one only while adding is possible,
    // and takes it away again when the connection or the right is lost.
    m_addButton = new t1ui::T1Button(
        t1ui::t1Tr(context, QStringLiteral("إضافة عميل سريع"), QStringLiteral("Quick add customer")), {},
        t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md, searchPage);
    m_addButton->setObjectName(QStringLiteral("customer-add"));
    m_addButton->setIcon(kPersonAdd);
    m_addButton->setExpand(true);
    searchLayout->addWidget(m_addButton);
    m_addHint = posText(QString(), &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, searchPage, 2);
    m_addHint->setObjectName(QStringLiteral("customer-add-hint"));
    m_addHint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    searchLayout->addWidget(m_addHint);
    // The order of the two addWidget() calls matters: this page gets index 0 and the form index 1,
    // the numbers setAdding() uses.
    m_pages->addWidget(searchPage);

    // The quick-add form.
    auto* formPage = new QWidget(m_pages);
    auto* formLayout = new QVBoxLayout(formPage);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(12);
    m_name = new TextInput(QStringLiteral("new-customer-name"), QString(), formPage);
    formLayout->addWidget(
        new LabeledField(t1ui::t1Tr(context, QStringLiteral("اسم العميل"), QStringLiteral("Customer name")), m_name, formPage));
    m_phone = new TextInput(QStringLiteral("new-customer-phone"), QStringLiteral("05XXXXXXXX"), formPage);
    m_phone->setLeftToRight();
    m_phone->input()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    formLayout->addWidget(new LabeledField(
        t1ui::t1Tr(context, QStringLiteral("الجوال (اختياري)"), QStringLiteral("Mobile (optional)")), m_phone, formPage));
    m_errorText = posText(QString(), &t1ui::T1Typography::bodySm, &t1ui::T1Palette::badInk, formPage, 3);
    m_errorText->setObjectName(QStringLiteral("new-customer-error"));
    formLayout->addWidget(m_errorText);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* back = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("رجوع"), QStringLiteral("Back")),
                                    [this] { setAdding(false); }, t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::lg,
                                    formPage);
    back->setObjectName(QStringLiteral("new-customer-back"));
    actions->addWidget(back);
    m_save = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("حفظ واختيار"), QStringLiteral("Save and select")), {},
                                t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::lg, formPage);
    m_save->setObjectName(QStringLiteral("new-customer-save"));
    m_save->setExpand(true);
    actions->addWidget(m_save, 1);
    formLayout->addLayout(actions);
    formLayout->addStretch(1);
    m_pages->addWidget(formPage);

    // Only the name is watched, since the phone is optional and has no part in whether saving is
    // allowed.
    connect(m_name, &TextInput::textChanged, this, [this] { refreshForm(); });
    // Submitting from a field calls save() directly and so bypasses the button's state. That is
    // why save() repeats the checks.
    m_name->setOnSubmit([this] { save(); });
    m_phone->setOnSubmit([this] { save(); });
    // With the sheet as receiver, Qt drops this connection when the sheet is destroyed. The
    // handler covers the list and the rights but not the form, so typed input is left alone.
    connect(&m_controller, &PosController::changed, this, &CustomerSheet::refresh);
    refresh();
    refreshForm();
}

bool CustomerSheet::mayCreate() const
{
    // Without a session nobody may create customers. With one, either of the two rights is enough.
    const std::optional<CashierSession>& session = m_controller.session();
    return session
           && (session->can(QStringLiteral("customers.manage")) || session->can(QStringLiteral("customers.create")));
}

void CustomerSheet::refresh()
{
    m_remove->setVisible(m_controller.cart().customer().has_value());
    const bool may = mayCreate();
    const bool canAdd = m_controller.online() && may;
    m_addButton->setOnPressed(canAdd ? std::function<void()>([this] { setAdding(true); }) : std::function<void()>());
    // The hint is shown exactly when adding is off. A missing right is named before a missing
    // connection: a cashier who is offline and lacks the right reads about the right, since going
    // online would not help.
    m_addHint->setVisible(!canAdd);
    m_addHint->setText(may ? t1ui::t1Tr(this, QStringLiteral("إضافة عميل جديد تحتاج اتصال."),
                                        QStringLiteral("Adding a customer needs a connection."))
                           : t1ui::t1Tr(this, QStringLiteral("إضافة العملاء تحتاج صلاحية «إدارة العملاء»."),
                                        QStringLiteral("Adding customers needs the customers permission.")));
    refreshList();
}

// Builds a complete new list for m_query and swaps it in, instead of editing the rows in place. It
// runs for each search change and each controller change.
void CustomerSheet::refreshList()
{
    const bool arabic = t1ui::t1IsAr(this);
    // The host has no parent until setWidget() below, which hands it to the scroll area.
    auto* host = new QWidget;
    auto* rows = new QVBoxLayout(host);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QList<Customer> found = m_controller.catalog().searchCustomers(m_query);
    for (const Customer& customer : found) {
        auto* row = new SaleSheetRow(QStringLiteral("customer-") + customer.id, customer.name(arabic), host);
        row->setLeading(new LetterAvatar(initialOf(customer), 36, row));
        // The separator is added only between two present parts: code C12 with phone 0501 gives
        // "C12 · 0501", and without a code the phone stands alone.
        QString line = customer.code;
        if (customer.phone && !customer.phone->isEmpty())
            line += (line.isEmpty() ? QString() : QStringLiteral(" · ")) + *customer.phone;
        row->addSubtitle(line, /*ltr=*/true);
        // The badge only marks the row. Its tap still runs pick(), where a PosError from the cart
        // becomes a notice.
        if (customer.blocked) {
            row->addTrailing(new t1ui::T1StatusBadge(t1ui::T1ToneName::bad, kBlocked,
                                                     t1ui::t1Tr(this, QStringLiteral("موقوف"), QStringLiteral("Blocked")),
                                                     /*compact=*/true, row));
        }
        // The customer is captured by value, because the list it comes from ends with this
        // function while the row lives on.
        row->setOnTap([this, customer] { pick(customer); });
        rows->addWidget(row);
    }
    if (found.isEmpty()) {
        t1ui::T1EmptyStateArgs args;
        args.icon = kPersonSearch;
        args.title = t1ui::t1Tr(this, QStringLiteral("ما لقينا عميل بهذا البحث"), QStringLiteral("No customer matches"));
        // An empty result has two causes. The extra description appears only when the catalog
        // holds no customers at all, so a failed search is not mistaken for a missing list.
        if (m_controller.catalog().customers().isEmpty()) {
            args.description = t1ui::t1Tr(this, QStringLiteral("قائمة العملاء فاضية على الجهاز."),
                                          QStringLiteral("The customer list on this device is empty."));
        }
        auto* empty = new t1ui::T1EmptyState(args, host);
        empty->setObjectName(QStringLiteral("customer-empty"));
        rows->addWidget(empty);
    }
    rows->addStretch(1);
    // The old list goes later: its row may be the one whose tap led here.
    if (QWidget* old = m_list->takeWidget()) {
        // takeWidget() gives the old host back to this code. Without it, setWidget() would delete
        // that host at once, along with a row whose handler may still be running.
        old->hide();
        old->deleteLater();
    }
    // setWidget() turns background filling on for the widget it receives, so switching it off has
    // to come after this call.
    m_list->setWidget(host);
    // The sheet's surface shows through the list.
    host->setAutoFillBackground(false);
}

void CustomerSheet::refreshForm()
{
    // Surrounding spaces do not count: " A " has size 1 and leaves the save button without a
    // handler. save() applies the same limit.
    const bool nameOk = m_name->text().trimmed().size() >= 2;
    m_save->setLoading(m_busy);
    m_save->setOnPressed(nameOk ? std::function<void()>([this] { save(); }) : std::function<void()>());
    m_errorText->setText(m_error);
    m_errorText->setVisible(!m_error.isEmpty());
}

// Moves the focus with the page, so the cashier can type at once. The form's fields and its error
// are left as they are, so going back to the search does not lose what was typed.
void CustomerSheet::setAdding(bool adding)
{
    m_adding = adding;
    m_pages->setCurrentIndex(adding ? 1 : 0);
    if (adding)
        m_name->input()->setFocus();
    else
        m_search->input()->setFocus();
}

// If the cart throws a PosError, the sheet stays open for another choice and no change is
// announced. Otherwise the announcement comes first and the sheet closes after it.
void CustomerSheet::pick(const std::optional<Customer>& customer)
{
    try {
        m_controller.cart().setCustomer(customer);
    } catch (const PosError& e) {
        showPosError(this, e);
        return;
    }
    m_controller.cartChanged();
    accept();
}

void CustomerSheet::save()
{
    // m_busy is set in add() before its first suspension, and a QCoro task starts running when
    // called, so a second submit during the request stops here.
    if (m_busy || m_name->text().trimmed().size() < 2)
        return;
    // The digits are made Latin before the phone is formatted. The pointers are guarded because
    // the sheet or the controller may be gone when the reply arrives.
    spawn(add(QPointer<CustomerSheet>(this), QPointer<PosController>(&m_controller), m_name->text().trimmed(),
              t1ui::T1Format::phoneE164(latinDigits(m_phone->text()))),
          QStringLiteral("customer quick add"));
}

// A static member with guarded pointers and arguments by value, so the coroutine does not depend
// on the sheet still existing after the wait. The sheet must be alive on entry.
QCoro::Task<void> CustomerSheet::add(QPointer<CustomerSheet> sheet, QPointer<PosController> controller, QString name,
                                     std::optional<QString> phone)
{
    // The language is read now, since a closed sheet can no longer be asked when an error message
    // has to be chosen.
    const bool arabic = t1ui::t1IsAr(sheet.data());
    sheet->m_busy = true;
    sheet->m_error.clear();
    sheet->refreshForm();
    std::optional<QString> error;
    bool offline = false;
    std::exception_ptr unexpected;
    try {
        const Json reply = co_await controller->addCustomer(name, phone);
        if (controller) {
            // The new customer reaches the catalog with the pull, whatever
            // happens here; a sheet closed meanwhile drops the result.
            controller->spawn(controller->pullCatalog(false), QStringLiteral("catalog pull after a new customer"));
            // Being alive is not enough: a dismissed sheet may still exist but be hidden, and its
            // late reply must not change the customer of a cart the cashier has moved on with.
            if (sheet && sheet->isVisible()) {
                controller->cart().setCustomer(customerFromReply(reply, name));
                controller->cartChanged();
                sheet->m_busy = false;
                sheet->accept();
            }
        }
    } catch (const t1api::T1ApiException& e) {
        // Only noted here; the text is built further down, once it is known that the sheet still
        // exists to supply the language and show it.
        if (e.code() == QLatin1String("network.unreachable"))
            offline = true;
        else
            error = e.messageFor(arabic ? QStringLiteral("ar") : QStringLiteral("en"));
    } catch (const PosError& e) {
        error = arabic ? e.messageAr() : e.messageEn();
    } catch (...) {
        unexpected = std::current_exception();
    }
    // Reached after success and failure alike, so the form does not stay locked in its loading
    // state.
    if (sheet) {
        sheet->m_busy = false;
        if (offline) {
            CustomerSheet* shown = sheet.data();
            shown->m_error = t1ui::t1Tr(shown, QStringLiteral("إضافة عميل جديد تحتاج اتصال بالإنترنت."),
                                        QStringLiteral("Adding a customer needs a connection."));
        } else if (error) {
            sheet->m_error = *error;
        }
        sheet->refreshForm();
    }
    // Rethrown only after the form is usable again, so an unexpected failure still leaves the task
    // through its caller.
    if (unexpected)
        std::rethrow_exception(unexpected);
}

QCoro::Task<void> customerSheet(QWidget* context)
{
    // The context is the sheet's parent and may be destroyed during the wait, taking the sheet
    // with it. The guarded pointer then reads null and the deletion is skipped.
    QPointer<CustomerSheet> sheet = new CustomerSheet(context);
    co_await openAndWait(sheet);
    if (sheet)
        sheet->deleteLater();
}

} // namespace pos
