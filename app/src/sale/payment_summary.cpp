// The summary pane of the payment dialog: amount due, VAT and tip, the
// tenders with their remove buttons, what remains, the change and the
// information and error lines. Rebuilt whole on every change.
#include "sale/payment_window.h"

#include "pos_controller/pos_controller.h"
#include "ui/common/money.h"
#include "ui/common/pos_text.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pos {

// Works from the fields and amounts() alone and remembers nothing between calls. sync() is its
// caller, so the rows also change when only the busy flag does.
void PaymentDialog::syncSummary()
{
    // takeAt() passes the item to the caller, which has to delete it. The widgets wait for
    // deleteLater() because this can run inside a click on one of them: a remove button leads
    // through runRemove() and setBusy() back to here.
    while (QLayoutItem* item = m_summaryLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item->layout();
        delete item;
    }
    const PaymentAmounts sums = amounts();
    const bool arabic = t1ui::t1IsAr(this);
    const t1ui::T1Typography type = t1ui::t1Type(this);
    // Adds a line with the label taking the spare width and the value at its end. The value comes
    // without a parent and is adopted here. The line is returned so that the caller can style it
    // further, as the change row does.
    auto row = [this](const QString& label, QWidget* value, const QString& key, t1ui::T1TextStyle t1ui::T1Typography::*style,
                      QColor t1ui::T1Palette::*colour) {
        auto* line = new QWidget(m_summary);
        line->setObjectName(key);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(posText(label, style, colour, line, 2), 1);
        value->setParent(line);
        layout->addWidget(value, 0, Qt::AlignVCenter);
        m_summaryLayout->addWidget(line);
        return line;
    };

    auto* dueLabel = posText(t1ui::t1Tr(this, QStringLiteral("المطلوب"), QStringLiteral("Amount due")), &t1ui::T1Typography::label,
                             &t1ui::T1Palette::textSecondary, m_summary);
    m_summaryLayout->addWidget(dueLabel);
    // Without a tip the cart's own text is shown as it stands. With one the sum comes from
    // amounts(), because the cart's total does not hold the tip.
    const QString due = m_tip ? sums.payable.toFixed(2) : m_controller.cart().totals().doc.payable;
    auto* dueAmount = new Money(due, type.numberXl, false, m_summary);
    dueAmount->setObjectName(QStringLiteral("pay-due"));
    // The amount stands under its label, at the reading start.
    m_summaryLayout->addWidget(dueAmount, 0,
                               t1ui::isRtl(this) ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft | Qt::AlignAbsolute);
    // Taken from the cart alone, so a tip does not alter the VAT shown. An empty text is shown as
    // 0.
    const QString vat = m_controller.cart().totals().doc.taxTotal;
    m_summaryLayout->addWidget(posText(t1ui::t1Tr(this, QStringLiteral("شامل ضريبة القيمة المضافة "), QStringLiteral("Including VAT "))
                                           + t1ui::t1Format(this).money(vat.isEmpty() ? QStringLiteral("0") : vat),
                                       &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, m_summary, 2));
    // The tip is named as part of the amount due, not as something on top: a cart of 100.00 with a
    // tip of 10.00 shows 110.00 due, including a tip of 10.00.
    if (m_tip) {
        auto* tipLine = posText(t1ui::t1Tr(this, QStringLiteral("منها إكرامية "), QStringLiteral("Including a tip of "))
                                    + t1ui::t1Format(this).money(m_tip->toFixed(2)),
                                &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, m_summary, 2);
        tipLine->setObjectName(QStringLiteral("pay-tip"));
        m_summaryLayout->addWidget(tipLine);
    }
    m_summaryLayout->addSpacing(8);

    for (int i = 0; i < m_tenders.size(); ++i) {
        const Tender tender = m_tenders[i];
        auto* line = new QWidget(m_summary);
        // The names follow the position in the list and are given anew on each rebuild: once the
        // first tender is removed, the former tender-1 is tender-0.
        line->setObjectName(QStringLiteral("tender-%1").arg(i));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(posText(tenderText(tender, arabic), &t1ui::T1Typography::body, &t1ui::T1Palette::text, line, 2), 1);
        layout->addWidget(new Money(tender.amount, std::nullopt, false, line), 0, Qt::AlignVCenter);
        // Named for its line ("Remove Cash 50.00"); the tooltip is the plain word.
        const QString removeWord = t1ui::t1Tr(this, QStringLiteral("حذف"), QStringLiteral("Remove"));
        auto* remove = new t1ui::T1Button(removeWord + QLatin1Char(' ') + tenderText(tender, arabic) + QLatin1Char(' ')
                                              + t1ui::t1Format(this).money(tender.amount.toFixed(2)),
                                          {}, t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::sm, line);
        remove->setObjectName(QStringLiteral("tender-remove-%1").arg(i));
        remove->setIconOnly(true);
        remove->setIcon(0xE872); // delete
        remove->setTooltip(removeWord);
        // No handler while busy, so a tender cannot be taken out while the sale is being issued
        // with it. The handler captures the tender and not its index, which could mean another
        // tender after the list changes.
        if (!m_busy)
            remove->setOnPressed([this, tender] { this->remove(tender); });
        layout->addWidget(remove, 0, Qt::AlignVCenter);
        m_summaryLayout->addWidget(line);
    }

    // Shown at zero too, while the change row appears only above zero: 100.00 in cash for 80.00
    // due gives 0.00 remaining and 20.00 change.
    row(t1ui::t1Tr(this, QStringLiteral("المتبقي"), QStringLiteral("Remaining")), new Money(sums.remaining(), type.title, false),
        QStringLiteral("pay-remaining"), &t1ui::T1Typography::title, &t1ui::T1Palette::text);
    if (sums.change() > Dec::zero()) {
        QWidget* change = row(t1ui::t1Tr(this, QStringLiteral("الباقي للعميل"), QStringLiteral("Change")),
                              new Money(sums.change(), type.title.withColor(t1ui::t1c(this).okInk), false),
                              QStringLiteral("pay-change"), &t1ui::T1Typography::title, &t1ui::T1Palette::okInk);
        // A plain child widget does not paint its palette's window colour by itself; without this
        // the soft background would not show.
        change->setAutoFillBackground(true);
        QPalette soft = change->palette();
        soft.setColor(QPalette::Window, t1ui::t1c(this).okSoft);
        change->setPalette(soft);
        // Rows are built without margins; this one needs them so that the coloured area reaches
        // past its text.
        change->layout()->setContentsMargins(8, 6, 8, 6);
    }
    // Unlike the error, the information line is not cleared by addTender(), so the last balance
    // read can stand above an error.
    if (m_info) {
        auto* info = posText(*m_info, &t1ui::T1Typography::body, &t1ui::T1Palette::infoInk, m_summary, 3);
        info->setObjectName(QStringLiteral("pay-info"));
        m_summaryLayout->addWidget(info);
    }
    if (m_error) {
        auto* error = posText(*m_error, &t1ui::T1Typography::body, &t1ui::T1Palette::badInk, m_summary, 4);
        error->setObjectName(QStringLiteral("pay-error"));
        m_summaryLayout->addWidget(error);
    }
    // Keeps the rows at the top. It is an item of the layout like the others, so the next rebuild
    // takes it out and adds it again at the end.
    m_summaryLayout->addStretch(1);
}

} // namespace pos
