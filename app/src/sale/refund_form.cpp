// The three bodies of the refund page: the forbidden panel, the lookup
// column and the refund form.
#include "sale/refund_screen.h"

#include "core/json_read.h"
#include "core/payment_labels.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "store/pos_store.h"
#include "router/pos_router.h"
#include "ui/common/app_scope.h"
#include "ui/common/money.h"
#include "ui/common/pos_card.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/common/sale_sheet_row.h"
#include "ui/top_bar/restaurant_mode.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/forms/t1_checkbox.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/foundation/t1_wrap_layout.h"
#include "t1_ui/states/t1_error_state.h"
#include "t1_ui/t1_context.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr int kLookupWidth = 560;
// Has to match kRecentShown in refund_screen.cpp. controllerState() reads that many sales to
// decide whether the lookup must be laid out again, so with a larger limit here a change in the
// extra rows would go unnoticed.
constexpr int kRecentLimit = 8;

// The Arabic text does two jobs: it is the label in an Arabic UI and, in either language, the
// value kept in m_reason and sent with the refund. The English text is only a label.
struct FixedReason {
    const char16_t* ar;
    const char16_t* en;
};

// Each Arabic text is longer than the three characters canIssue() asks of a reason, so picking one
// of these chips meets that condition by itself.
const FixedReason kFixedReasons[] = {
    {u"طلب خاطئ", u"Wrong order"},
    {u"تأخير", u"Delay"},
    {u"عيب في المنتج", u"Defective item"},
    {u"غيّر العميل رأيه", u"Customer changed mind"},
};

// Marks in m_reason that the reason is typed by hand. reasonText() compares with the same literal
// and then reads the text field, so changing one without the other would send this marker as the
// reason.
const QString kOther = QStringLiteral("other");

// Methods that reach the back office's stored value: not offered offline.
bool needsConnection(const QString& method)
{
    // The answer matters only while the till is offline: buildMethods() then shows the chip with a
    // note and gives it no press handler. Any other method, cash included, stays selectable.
    return method == QLatin1String("gift_card") || method == QLatin1String("wallet") ||
           method == QLatin1String("loyalty");
}

// Wraps a body so that it scrolls vertically; the scroll area takes ownership of the content. The
// lookup and the form must return this widget itself, because rebuild() and keepPlace() cast the
// body to QScrollArea to read and restore the scroll position.
QScrollArea* scrolling(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the viewport. Without it the content would keep its own
    // size, and with the horizontal bar switched off a part that is too wide could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

t1ui::T1Text* heading(const QString& text, QWidget* parent)
{
    t1ui::T1Text* label = posText(text, &t1ui::T1Typography::heading3, &t1ui::T1Palette::text, parent, 2);
    label->setHeading(true);
    return label;
}

// A choice chip: outline, filled when chosen, reported as selected.
t1ui::T1Button* chip(const QString& label, bool selected, std::function<void()> onPressed, QWidget* parent)
{
    // The handler may be empty, which is how buildMethods() passes a choice that is shown but
    // cannot be taken.
    auto* button = new t1ui::T1Button(label, std::move(onPressed),
                                      selected ? t1ui::T1ButtonVariant::primary : t1ui::T1ButtonVariant::outline,
                                      t1ui::T1ButtonSize::sm, parent);
    button->setSelected(selected);
    return button;
}

} // namespace

// Returns null when there is no error, so callers add the alert to their layout only if they get
// one. Both the lookup and the form show the same m_error, which lookup() and issue() reset when
// they start a new attempt.
QWidget* RefundScreen::errorAlert(QWidget* parent)
{
    if (!m_error)
        return nullptr;
    auto* alert = new t1ui::T1InlineAlert(t1ui::T1ToneName::bad, posErrorText(this, *m_error), 0xE000, parent);
    alert->setObjectName(QStringLiteral("refund-error"));
    return alert;
}

// rebuild() picks this body first, whenever there is no session or it lacks the refund permission,
// even if a receipt is loaded. The loaded receipt and the choices made on it are left alone, so
// the form comes back as it was if the permission returns.
QWidget* RefundScreen::buildForbidden()
{
    t1ui::T1ErrorStateArgs args;
    args.kind = t1ui::T1ErrorKind::forbidden;
    args.title = t1ui::t1Tr(this, QStringLiteral("ما عندك صلاحية المرتجع"), QStringLiteral("You cannot issue refunds"));
    args.permission = QStringLiteral("pos.refund");
    // Goes straight to the cashier's home, unlike back(), which first tries to pop the page.
    // Without an AppScope the press does nothing.
    args.onBack = [this] {
        if (AppScope* scope = AppScope::maybeOf(this))
            scope->go(QString::fromUtf16(cashierHome(PosScope::of(this))));
    };
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("refund-forbidden"));
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(16, 16, 16, 16);
    // The spare height is split 1 to 2, which puts the panel a little above the middle: of 300
    // spare pixels, 100 go above it and 200 below.
    layout->addStretch(1);
    layout->addWidget(new t1ui::T1ErrorState(args, holder), 0, Qt::AlignHCenter);
    layout->addStretch(2);
    // rebuild() compares this kind with that of the body it replaces. Only when the two are equal
    // does keepPlace() restore the scroll position and the focused control.
    holder->setProperty(kBodyKind, QStringLiteral("forbidden"));
    return holder;
}

// Lays out the number field, the Find button and the latest sales of this device. Enter in the
// field, the Find button, a scan and a tap on a recent row all end in lookup(), which sets
// m_original on success; the rebuild that follows then shows the form instead of this body.
QWidget* RefundScreen::buildLookup()
{
    PosController& controller = PosScope::of(this);
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("refund-lookup-state"));
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(16, 24, 16, 24);
    auto* column = new QWidget(content);
    column->setMaximumWidth(kLookupWidth);
    outer->addWidget(column, 1, Qt::AlignTop | Qt::AlignHCenter);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    layout->addWidget(posText(t1ui::t1Tr(this, QStringLiteral("امسح باركود الإيصال أو اكتب رقم الفاتورة"),
                                         QStringLiteral("Scan the receipt barcode or type the invoice number")),
                              &t1ui::T1Typography::body, &t1ui::T1Palette::textSecondary, column, 3));

    const std::optional<DeviceInfo>& device = controller.device();
    // Only shapes the placeholder and plays no part in the lookup. A device with code N01-D02
    // shows N01-D02-000123; without a device or a code it is N00-D00-000123. controllerState()
    // includes the device code, so the hint follows a change of it.
    const QString code = device && !device->code.isEmpty() ? device->code : QStringLiteral("N00-D00");
    const QString hint = code + QStringLiteral("-000123");
    m_number->setPlaceholderText(hint);
    t1ui::T1A11y::setName(m_number, t1ui::t1Tr(this, QStringLiteral("رقم الفاتورة"), QStringLiteral("Invoice number")));
    auto* row = new QWidget(column);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(8);
    // The field is created once and outlives the bodies, so the typed number survives a rebuild.
    // rebuild() moves it back to the screen before the old body is deleted; left inside, it would
    // be destroyed with that body and m_number would dangle.
    m_numberField->setParent(row);
    rowLayout->addWidget(m_numberField, 1);
    // Needed because setParent() hides a widget, and rebuild() has hidden the field as well.
    m_numberField->show();
    m_find = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("بحث"), QStringLiteral("Find")),
                                [this] { spawn(lookup(), QStringLiteral("refund lookup")); },
                                t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::md, row);
    // The button belongs to this body and is freed with it. rebuild() therefore clears m_find
    // before building the next body, and syncButtons() checks it for null.
    m_find->setObjectName(QStringLiteral("refund-lookup"));
    rowLayout->addWidget(m_find);
    layout->addWidget(row);

    if (QWidget* alert = errorAlert(column))
        layout->addWidget(alert);

    DocQuery sales;
    sales.kind = QStringLiteral("sale");
    const std::vector<LocalDoc> recent = controller.store().docs(kRecentLimit, sales);
    // A device with no stored sales gets neither the heading nor an empty list.
    if (!recent.empty()) {
        auto* recentHeading = heading(
            t1ui::t1Tr(this, QStringLiteral("آخر فواتير هذا الجهاز"), QStringLiteral("Latest receipts on this device")),
            column);
        recentHeading->setObjectName(QStringLiteral("refund-recent-heading"));
        layout->addSpacing(8);
        layout->addWidget(recentHeading);
        for (const LocalDoc& doc : recent) {
            auto* docRow = new SaleSheetRow(QStringLiteral("recent-") + doc.localNumber, doc.localNumber, column);
            docRow->setLeadingGlyph(0xEF6E); // receipt
            docRow->setTitleLeftToRight();
            const QString payable = rows::textAt(doc.json, "payable");
            // A stored amount that does not parse is shown as zero, so the receipt can still be
            // picked from the list.
            docRow->addTrailing(
                new Money(Dec::tryParse(payable).value_or(Dec::zero()), std::nullopt, false, docRow));
            // Copied for the tap handler, which runs long after the local list of documents is
            // gone.
            const QString number = doc.localNumber;
            docRow->setOnTap([this, number] {
                // lookup() makes the same check, but it would come too late here: the text in the
                // number field would already have been replaced while another lookup or a refund
                // is running.
                if (m_busy || m_issuing)
                    return;
                m_number->setText(number);
                spawn(lookup(number), QStringLiteral("refund lookup"));
            });
            layout->addWidget(docRow);
        }
    }
    layout->addStretch(1);
    QScrollArea* body = scrolling(content, this);
    body->setProperty(kBodyKind, QStringLiteral("lookup"));
    return body;
}

// Draws one line of the original receipt from m_quantities and m_damaged. Its controls change that
// state and then queue a rebuild instead of updating the row in place; the queue matters because a
// rebuild replaces the very control whose handler is running.
QWidget* RefundScreen::buildLineRow(const OriginalLine& line, QWidget* parent)
{
    const t1ui::T1Format format = t1ui::t1Format(this);
    const int lineNo = line.lineNo;
    // What can still be returned, and the upper limit for the choice: 5 sold with 2 returned
    // earlier leaves 3.
    const Dec left = line.quantity - line.returnedQty;
    const auto it = m_quantities.find(lineNo);
    // A missing entry means the line is not chosen. setChosen() erases an entry instead of storing
    // zero, so the map holds positive quantities only.
    const Dec chosen = it == m_quantities.end() ? Dec::zero() : it->second;

    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("refund-line-") + QString::number(lineNo));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(8);

    QString note;
    // With 4 sold, 4 returned earlier gives the "fully returned" note, 1 returned gives "Left 3",
    // and none returned gives no note.
    if (!left.isPositive())
        note = t1ui::t1Tr(this, QStringLiteral("أُرجع بالكامل سابقًا"), QStringLiteral("Already fully returned"));
    else if (line.returnedQty.isPositive())
        note = t1ui::t1TrFill(this, QStringLiteral("المتبقي {0}"), QStringLiteral("Left {0}"),
                              {format.shape(left.toString())});
    const QString label = line.name + QStringLiteral(" ×") + format.shape(line.quantity.toString());
    auto* check = new t1ui::T1Checkbox(
        chosen.isPositive(),
        [this, lineNo, left](bool ticked) { setChosen(lineNo, ticked ? Dec::min(Dec::one(), left) : Dec::zero()); },
        label, note, row);
    // Names in a row carry the line number so that they stay unique and the same from one rebuild
    // to the next. keepPlace() uses the object name to find the control that had the focus.
    check->setObjectName(QStringLiteral("refund-check-") + QString::number(lineNo));
    // Nothing is left to return, so a tap gets no handler. Even a tick would choose min(1, 0) = 0,
    // which setChosen() treats as not chosen.
    if (!left.isPositive())
        check->setOnTap({});
    layout->addWidget(check, 1);

    if (chosen.isPositive()) {
        // For a line of one unit or less the tick already takes everything that is left, so there
        // is nothing to step through.
        if (line.quantity > Dec::one()) {
            const QString lessLabel = t1ui::t1Tr(this, QStringLiteral("أنقص"), QStringLiteral("Less"));
            auto* less = new t1ui::T1Button(
                lessLabel, [this, lineNo, chosen] { setChosen(lineNo, Dec::max(Dec::zero(), chosen - Dec::one())); },
                t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::sm, row);
            less->setObjectName(QStringLiteral("refund-less-") + QString::number(lineNo));
            less->setIcon(0xE15B); // remove
            less->setIconOnly(true);
            less->setTooltip(lessLabel);
            layout->addWidget(less);
            auto* count = posText(format.shape(chosen.toString()), &t1ui::T1Typography::label, &t1ui::T1Palette::text, row);
            count->setObjectName(QStringLiteral("refund-qty-") + QString::number(lineNo));
            count->setAlignment(Qt::AlignCenter);
            count->setMinimumWidth(28);
            layout->addWidget(count);
            const QString moreLabel = t1ui::t1Tr(this, QStringLiteral("زد"), QStringLiteral("More"));
            std::function<void()> up;
            // Offered only if a whole further unit fits: with 3 left, 2 can go up to 3, and at 3
            // the button has no handler. The handler sets a quantity computed at layout time, so a
            // second press before the rebuild cannot push the choice past what is left.
            if (chosen + Dec::one() <= left)
                up = [this, lineNo, chosen] { setChosen(lineNo, chosen + Dec::one()); };
            auto* more = new t1ui::T1Button(moreLabel, std::move(up), t1ui::T1ButtonVariant::outline,
                                            t1ui::T1ButtonSize::sm, row);
            more->setObjectName(QStringLiteral("refund-more-") + QString::number(lineNo));
            more->setIcon(0xE145); // add
            more->setIconOnly(true);
            more->setTooltip(moreLabel);
            layout->addWidget(more);
        }
        // A chosen line counts as resellable until it is marked. lines() passes the mark on with
        // the quantity, and setChosen() removes it when the line is dropped, so a line ticked
        // again starts as resellable.
        const bool damaged = m_damaged.contains(lineNo);
        auto* damage = chip(damaged ? t1ui::t1Tr(this, QStringLiteral("تالف — يُسجّل هدر"),
                                                 QStringLiteral("Damaged — booked as waste"))
                                    : t1ui::t1Tr(this, QStringLiteral("قابل لإعادة البيع"), QStringLiteral("Resellable")),
                            damaged,
                            [this, lineNo] {
                                // remove() reports whether the line was in the set, so a marked
                                // line is unmarked here and an unmarked one is added below.
                                if (!m_damaged.remove(lineNo))
                                    m_damaged.insert(lineNo);
                                scheduleRebuild();
                            },
                            row);
        damage->setObjectName(QStringLiteral("refund-damaged-") + QString::number(lineNo));
        layout->addWidget(damage);
    }

    // The amount of the whole original line after its discount, matching the quantity in the label
    // and not the quantity chosen: 3 at 10.00 less 2.50 shows 27.50 even if one unit is returned.
    // The refund itself is summed further down by refundTotals().
    const Dec amount = (line.unitPrice * line.quantity - line.discount).round(2);
    auto* money = new Money(amount, std::nullopt, false, row);
    money->setObjectName(QStringLiteral("refund-amount-") + QString::number(lineNo));
    layout->addWidget(money);
    return row;
}

// Offers the fixed reasons, then those of the catalog, then free text. A chip is selected when its
// value equals m_reason, and that value does not depend on the UI language, so the choice survives
// a language change.
QWidget* RefundScreen::buildReasons(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(heading(t1ui::t1Tr(this, QStringLiteral("السبب"), QStringLiteral("Reason")), box));

    auto* chips = new QWidget(box);
    auto* wrap = new t1ui::T1WrapLayout(chips, 8);
    // Captures by reference because it is used only within this function. The press handler inside
    // it runs later and so takes its own copy of the value.
    const auto add = [&](const QString& label, const QString& value, const QString& key) {
        t1ui::T1Button* reason = chip(label, m_reason == value,
                                      [this, value] {
                                          m_reason = value;
                                          scheduleRebuild();
                                      },
                                      chips);
        if (!key.isEmpty())
            reason->setObjectName(key);
        wrap->addWidget(reason);
    };
    for (const FixedReason& fixed : kFixedReasons) {
        const QString ar = QString::fromUtf16(fixed.ar);
        // Pressing "Delay" in the English UI stores the Arabic text, the same value the Arabic
        // chip would store.
        add(t1ui::t1Tr(this, ar, QString::fromUtf16(fixed.en)), ar, QStringLiteral("reason-") + ar);
    }
    const bool arabic = t1ui::t1IsAr(this);
    for (const Reason& reason : PosScope::of(this).catalog().reasons()) {
        // The catalog also carries reasons of other kinds; only these two belong on this page.
        if (reason.kind != QLatin1String("refund") && reason.kind != QLatin1String("return"))
            continue;
        // The English name is used only if the UI is not Arabic and the name is present and not
        // empty. Otherwise the Arabic name is the label, and it is the stored value in either
        // case.
        const QString label = arabic || !reason.nameEn || reason.nameEn->isEmpty() ? reason.nameAr : *reason.nameEn;
        add(label, reason.nameAr, QString());
    }
    add(t1ui::t1Tr(this, QStringLiteral("سبب آخر"), QStringLiteral("Other")), kOther, QStringLiteral("reason-other"));
    layout->addWidget(chips);

    // The typed text counts only while this choice stands. reasonText() trims it and canIssue()
    // wants at least three characters, so "ok" keeps the issue button off and "bad" allows it.
    // Typing runs syncButtons() alone, without a rebuild, so the field keeps its focus.
    if (m_reason == kOther) {
        const QString prompt = t1ui::t1Tr(this, QStringLiteral("اكتب السبب"), QStringLiteral("Type the reason"));
        layout->addWidget(posText(prompt, &t1ui::T1Typography::label, &t1ui::T1Palette::textSecondary, box));
        m_otherReason->setPlaceholderText(prompt);
        t1ui::T1A11y::setName(m_otherReason, prompt);
        // Borrowed from the screen like the number field: rebuild() takes it back before this body
        // goes, so the text survives, also while another reason is selected.
        m_otherField->setParent(box);
        layout->addWidget(m_otherField);
        m_otherField->show();
    }
    return box;
}

// Needs m_original to be set. methodsFor() lists cash first and then each other method of the
// original once: tenders of card, cash and card give cash and card. lookup() has already
// preselected one through initialMethod().
QWidget* RefundScreen::buildMethods(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(heading(t1ui::t1Tr(this, QStringLiteral("طريقة الاسترداد"), QStringLiteral("Refund method")), box));
    auto* chips = new QWidget(box);
    auto* wrap = new t1ui::T1WrapLayout(chips, 8);
    const bool arabic = t1ui::t1IsAr(this);
    const bool online = PosScope::of(this).online();
    for (const QString& method : methodsFor(*m_original)) {
        QString label = methodLabel(method, arabic);
        // controllerState() includes the connection, so the chips are laid out again when the till
        // goes online or offline.
        const bool blocked = !online && needsConnection(method);
        if (blocked)
            label = t1ui::t1TrFill(this, QStringLiteral("{0} · يحتاج اتصال"), QStringLiteral("{0} · needs a connection"),
                                   {label});
        std::function<void()> choose;
        if (!blocked) {
            choose = [this, method] {
                m_method = method;
                scheduleRebuild();
            };
        }
        t1ui::T1Button* option = chip(label, m_method == method, std::move(choose), chips);
        option->setObjectName(QStringLiteral("refund-method-") + method);
        wrap->addWidget(option);
    }
    layout->addWidget(chips);
    return box;
}

// Needs m_original to be set; rebuild() calls it only then. Everything is drawn from the current
// choices, so a changed tick, reason or method shows after the next rebuild. The issue button is
// created without a handler and gets one from syncButtons(), which rebuild() calls last, if
// canIssue() agrees.
QWidget* RefundScreen::buildForm()
{
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("refund-form"));
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(16, 16, 16, 16);

    // Starts without a parent and is handed to the PosCard at the end, once it is filled.
    auto* inner = new QWidget;
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(heading(
        t1ui::t1Tr(this, QStringLiteral("اختر الأصناف المرتجعة"), QStringLiteral("Choose the returned items")), inner));
    const t1ui::T1Palette colours = t1ui::t1c(this);
    auto* linesBox = new QWidget(inner);
    auto* linesLayout = new QVBoxLayout(linesBox);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    linesLayout->setSpacing(0);
    for (const OriginalLine& line : m_original->lines) {
        linesLayout->addWidget(buildLineRow(line, linesBox));
        auto* rule = new QFrame(linesBox);
        rule->setFixedHeight(1);
        rule->setStyleSheet(QStringLiteral("background: %1;").arg(colours.border.name()));
        linesLayout->addWidget(rule);
    }
    layout->addWidget(linesBox);
    layout->addWidget(buildReasons(inner));
    layout->addWidget(buildMethods(inner));

    const QList<RefundLine> chosen = lines();
    // Uses the same refundTotals() call as issue(), so the figure shown is the one that is paid
    // out for these choices. With nothing chosen it is zero and no totals are computed.
    const Dec payable = chosen.isEmpty() ? Dec::zero() : Dec::parse(refundTotals(*m_original, chosen).payable);
    auto* totalRow = new QWidget(inner);
    auto* totalLayout = new QHBoxLayout(totalRow);
    totalLayout->setContentsMargins(0, 4, 0, 4);
    totalLayout->addWidget(posText(t1ui::t1Tr(this, QStringLiteral("المسترد"), QStringLiteral("Refund")),
                                   &t1ui::T1Typography::heading3, &t1ui::T1Palette::text, totalRow));
    totalLayout->addStretch(1);
    auto* total = new Money(payable, t1ui::t1Type(this).heading2, false, totalRow);
    total->setObjectName(QStringLiteral("refund-total"));
    totalLayout->addWidget(total);
    layout->addWidget(totalRow);

    layout->addWidget(posText(t1ui::t1Tr(this, QStringLiteral("يصدر إشعار دائن مرتبط بالفاتورة الأصلية ويُبلّغ للهيئة."),
                                         QStringLiteral("A credit note linked to the original invoice is issued and "
                                                        "reported to ZATCA.")),
                              &t1ui::T1Typography::caption, &t1ui::T1Palette::textSecondary, inner, 3));
    if (QWidget* alert = errorAlert(inner))
        layout->addWidget(alert);

    auto* buttons = new QWidget(inner);
    auto* buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(12);
    auto* another = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("فاتورة أخرى"), QStringLiteral("Another receipt")),
                                       [this] {
                                           // The reason and the last error stay until changed.
                                           m_original.reset();
                                           // The quantities and damaged marks can stay for now:
                                           // lines() returns nothing without m_original, and a
                                           // successful lookup() clears both before the next form
                                           // is shown.
                                           scheduleRebuild();
                                       },
                                       t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md, buttons);
    another->setObjectName(QStringLiteral("refund-another"));
    buttonLayout->addWidget(another);
    buttonLayout->addStretch(1);
    // Pressable as syncButtons says.
    m_issue = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("إصدار المرتجع"), QStringLiteral("Issue refund")), {},
                                 t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::pos, buttons);
    m_issue->setObjectName(QStringLiteral("refund-issue"));
    buttonLayout->addWidget(m_issue);
    layout->addWidget(buttons);

    outer->addWidget(new PosCard(inner, 20, std::nullopt, std::nullopt, content));
    outer->addStretch(1);
    QScrollArea* body = scrolling(content, this);
    // Ticking an item far down a long receipt replaces one form with another, and the equal kind
    // is what lets the cashier stay at that place in the list.
    body->setProperty(kBodyKind, QStringLiteral("form"));
    return body;
}

} // namespace pos
