// The pieces of the shift close page: the count card, the right part before
// closing (shift, alerts, actions) and after it (variance, Z report, actions).
#include "screens/close_shift_screen.h"

#include "core/shift_math.h"
#include "pos_controller/controller_print_host.h"
#include "pos_controller/pos_controller.h"
#include "print/z_report_builder.h"
#include "ui/common/money.h"
#include "ui/common/pos_card.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/count/denomination_counter.h"
#include "ui/printing/z_report_view.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_status.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr char16_t kPrintIcon = 0xE8AD;

// Wraps inner in a frameless area. setWidget() makes the area the owner of inner, whatever parent
// it was created with.
QScrollArea* scrollOf(QWidget* inner, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // Resizing inner with the viewport fits it to the width, which is why the horizontal bar can
    // stay off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(inner);
    // setWidget turns the fill on; the card or page shows through instead.
    inner->setAutoFillBackground(false);
    return scroll;
}

QWidget* divider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain QWidget paints its Window colour only with the fill turned on. The border colour is
    // read once, so a new theme needs a new divider.
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, t1ui::t1c(parent).border);
    line->setPalette(pal);
    return line;
}

// The verdict of a count against the expected cash.
enum class Verdict { balanced, over, shortOf };

// There is no tolerance: 0 is balanced, 0.01 is already over and -0.01 is short.
Verdict verdictOf(const Dec& variance)
{
    if (variance.isZero())
        return Verdict::balanced;
    return variance.isPositive() ? Verdict::over : Verdict::shortOf;
}

} // namespace

// Condenses what the right part depends on into one string, so that two calls can be compared.
// After closing only the language still varies; connection and error are left out. While counting
// it holds the values makeCountingPart() draws from, so a new value shown there needs an entry
// here too, or the string will not reflect it.
QString CloseShiftScreen::rightState() const
{
    const PosController& c = PosScope::of(this);
    QStringList parts{t1ui::t1Format(this).language()};
    if (m_result) {
        parts << QStringLiteral("closed");
    } else {
        const std::optional<LocalShift> shift = shownShift();
        parts << QStringLiteral("counting") << (c.online() ? QStringLiteral("online") : QStringLiteral("offline"));
        // Name and float go in as stored; the language at the front covers a change in how they
        // are formatted.
        if (shift)
            parts << shift->userName << shift->openingFloat;
        if (m_error)
            parts << m_error->code() << m_error->messageAr() << m_error->messageEn();
    }
    // The separator keeps neighbouring fields apart: "ab" and "c" give a different string from "a"
    // and "bc".
    return parts.join(u'\x1f');
}

// Builds the card around the current m_count, so cash already counted is carried into a new card.
// Each call points m_counter and m_countedTotal at the new widgets.
QWidget* CloseShiftScreen::makeCountCard(QWidget* parent)
{
    auto tr = [this](const char* ar, const char* en) {
        return t1ui::t1Tr(this, QString::fromUtf8(ar), QString::fromUtf8(en));
    };
    auto* inner = new QWidget(parent);
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QString heading = tr("عدّ النقد", "Count the cash");
    layout->addWidget(posText(heading, &t1ui::T1Typography::heading2, &t1ui::T1Palette::text, inner));
    layout->addWidget(posText(tr("عدّ أعمى: ما يظهر المبلغ المتوقع لين تنتهي.",
                                 "Blind count: the expected amount stays hidden until you finish."),
                              &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textMuted, inner, 2));

    // Made in place, so the counter's texts are looked up in the page's language.
    auto* counterBox = new QWidget(inner);
    auto* counterLayout = new QVBoxLayout(counterBox);
    counterLayout->setContentsMargins(0, 0, 0, 0);
    // The counter starts from m_count and reports back through counted(), which receives the whole
    // CashCount and not a single changed row.
    m_counter = new DenominationCounter(m_count, [this](const CashCount& count) { counted(count); }, /*large=*/true,
                                        riyalDenominations(), counterBox);
    m_counter->setObjectName(QStringLiteral("close-counter"));
    counterLayout->addWidget(m_counter);
    // Takes the spare height, so the counter keeps to the top of the scroll area.
    counterLayout->addStretch(1);
    // Only the counter scrolls; the heading above and the total below are added to the outer
    // layout and stay in view.
    auto* scroll = scrollOf(counterBox, inner);
    scroll->setObjectName(QStringLiteral("close-count-scroll"));
    layout->addWidget(scroll, 1);

    layout->addWidget(divider(inner));
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(posText(tr("المعدود", "Counted"), &t1ui::T1Typography::body, &t1ui::T1Palette::text, inner));
    totalRow->addStretch();
    // Computed from the same m_count as the counter, so both agree from the start.
    m_countedTotal = new Money(countTotal(m_count), t1ui::t1Type(this).heading2, false, inner);
    m_countedTotal->setObjectName(QStringLiteral("counted-total"));
    totalRow->addWidget(m_countedTotal);
    layout->addLayout(totalRow);

    // Passing nullopt twice sets no fill or border of its own, unlike the variance card, which
    // passes both.
    auto* card = new PosCard(inner, 20, std::nullopt, std::nullopt, parent);
    card->setObjectName(QStringLiteral("close-count-card"));
    // The group carries the visible heading as its accessible name, so the two cannot drift apart.
    t1ui::T1A11y::set(card, QAccessible::Grouping, heading);
    return card;
}

// Builds the part shown before closing. The expected cash must not appear here, as the count is
// blind; the shift line gives only the user's name and the opening float.
QWidget* CloseShiftScreen::makeCountingPart(QWidget* parent)
{
    auto tr = [this](const char* ar, const char* en) {
        return t1ui::t1Tr(this, QString::fromUtf8(ar), QString::fromUtf8(en));
    };
    const PosController& c = PosScope::of(this);
    auto* part = new QWidget(parent);
    part->setObjectName(QStringLiteral("close-counting"));
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The shift card and the alerts go into this scrolled box, while the buttons join the outer
    // column, so long alerts cannot push them out of view.
    auto* top = new QWidget(part);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(12);

    auto* shiftBox = new QWidget(top);
    auto* shiftLayout = new QVBoxLayout(shiftBox);
    shiftLayout->setContentsMargins(0, 0, 0, 0);
    shiftLayout->setSpacing(4);
    const QString shiftTitle = tr("الوردية", "Shift");
    shiftLayout->addWidget(posText(shiftTitle, &t1ui::T1Typography::heading3, &t1ui::T1Palette::text, shiftBox));
    // With no shift to show, the card still appears with its title alone.
    if (const std::optional<LocalShift> shift = shownShift()) {
        // {0} takes the user's name and {1} the formatted float; as they are numbered, each
        // language can place them in its own order.
        const t1ui::T1Format format = t1ui::t1Format(this);
        auto* line = posText(t1ui::t1TrFill(this, QStringLiteral("{0} · العهدة {1}"), QStringLiteral("{0} · Float {1}"),
                                            {shift->userName, format.money(shift->openingFloat)}),
                             &t1ui::T1Typography::body, &t1ui::T1Palette::textSecondary, shiftBox, 2);
        line->setObjectName(QStringLiteral("close-shift-line"));
        shiftLayout->addWidget(line);
    }
    auto* shiftCard = new PosCard(shiftBox, 16, std::nullopt, std::nullopt, top);
    shiftCard->setObjectName(QStringLiteral("close-shift-card"));
    t1ui::T1A11y::set(shiftCard, QAccessible::Grouping, shiftTitle);
    topLayout->addWidget(shiftCard);

    // Read once while building. rightState() includes the same flag, so its string changes with
    // the connection.
    if (!c.online()) {
        auto* offline = new t1ui::T1InlineAlert(
            t1ui::T1ToneName::warn,
            tr("بدون إنترنت: الإغلاق يُحفظ ويُرسل مع المزامنة، والأرقام النهائية يؤكدها الخادم.",
               "Offline: the close is saved and synced; the server confirms the final figures."),
            0xE2C1, top); // cloud off
        offline->setObjectName(QStringLiteral("close-offline"));
        topLayout->addWidget(offline);
    }
    // Independent of the offline alert: both can stand here at once, the error below.
    if (m_error) {
        auto* error = new t1ui::T1InlineAlert(t1ui::T1ToneName::bad, posErrorText(this, *m_error), 0xE000, top);
        error->setObjectName(QStringLiteral("close-error"));
        topLayout->addWidget(error);
    }
    // Takes the spare height, so the card and alerts are not stretched apart.
    topLayout->addStretch(1);
    column->addWidget(scrollOf(top, part), 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    // Both buttons get an empty handler here and are reachable through m_printX and m_closeButton.
    // The equal stretch of 1 shares the row's spare width evenly between them.
    m_printX = new t1ui::T1Button(tr("طباعة X", "Print X"), {}, t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::pos,
                                  part);
    m_printX->setObjectName(QStringLiteral("print-x"));
    m_printX->setExpand(true);
    actions->addWidget(m_printX, 1);
    m_closeButton = new t1ui::T1Button(tr("أغلق واطبع Z", "Close & print Z"), {}, t1ui::T1ButtonVariant::primary,
                                       t1ui::T1ButtonSize::pos, part);
    m_closeButton->setObjectName(QStringLiteral("close-shift"));
    m_closeButton->setExpand(true);
    actions->addWidget(m_closeButton, 1);
    column->addLayout(actions);
    return part;
}

// Needs m_result to be set, since it is dereferenced without a test. The verdict is worked out
// once and then decides colours, label, amount and notes, so these cannot contradict each other.
QWidget* CloseShiftScreen::makeVarianceCard(QWidget* parent)
{
    auto tr = [this](const char* ar, const char* en) {
        return t1ui::t1Tr(this, QString::fromUtf8(ar), QString::fromUtf8(en));
    };
    const CloseResult& result = *m_result;
    const Dec variance = result.variance();
    const Verdict verdict = verdictOf(variance);
    const t1ui::T1Status status = t1ui::t1Status(this);
    // These name palette entries instead of holding colours, as PosCard and posText() take them.
    // They start at the balanced set and change together: warn for over, bad for short.
    QColor t1ui::T1Palette::*soft = &t1ui::T1Palette::okSoft;
    QColor t1ui::T1Palette::*border = &t1ui::T1Palette::okBorder;
    QColor t1ui::T1Palette::*ink = &t1ui::T1Palette::okInk;
    // An actual tone and not a palette entry, because the amount's text style further down takes a
    // colour.
    t1ui::T1Tone tone = status.ok;
    if (verdict == Verdict::over) {
        soft = &t1ui::T1Palette::warnSoft;
        border = &t1ui::T1Palette::warnBorder;
        ink = &t1ui::T1Palette::warnInk;
        tone = status.warn;
    } else if (verdict == Verdict::shortOf) {
        soft = &t1ui::T1Palette::badSoft;
        border = &t1ui::T1Palette::badBorder;
        ink = &t1ui::T1Palette::badInk;
        tone = status.bad;
    }

    auto* inner = new QWidget(parent);
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QString heading = tr("بعد العدّ", "After the count");
    // Only a shortage colours the heading; an overage keeps it muted like a balanced count.
    layout->addWidget(posText(heading, &t1ui::T1Typography::label,
                              verdict == Verdict::shortOf ? &t1ui::T1Palette::badInk : &t1ui::T1Palette::textMuted, inner));

    auto* expectedRow = new QHBoxLayout;
    expectedRow->addWidget(posText(tr("المتوقع", "Expected"), &t1ui::T1Typography::body, &t1ui::T1Palette::text, inner));
    expectedRow->addStretch();
    // Comes from result.figures, which makeClosedPart() also hands to the Z report, so card and
    // report start from the same figures.
    auto* expected = new Money(result.figures.expectedCash, t1ui::t1Type(this).heading3, false, inner);
    expected->setObjectName(QStringLiteral("expected-cash"));
    expectedRow->addWidget(expected);
    layout->addLayout(expectedRow);

    QString verdictText = tr("مطابق", "Balanced");
    if (verdict == Verdict::over)
        verdictText = tr("زيادة", "Over");
    else if (verdict == Verdict::shortOf)
        verdictText = tr("عجز", "Short");
    auto* verdictRow = new QHBoxLayout;
    auto* verdictLabel = posText(verdictText, &t1ui::T1Typography::heading3, ink, inner);
    verdictLabel->setObjectName(QStringLiteral("variance-verdict"));
    verdictRow->addWidget(verdictLabel);
    verdictRow->addStretch();
    t1ui::T1TextStyle amountStyle = t1ui::t1Type(this).heading2;
    amountStyle.color = tone.ink;
    // The sign is taken off and passed as a flag instead: a variance of -5 gives 5 with true, a
    // variance of 5 gives 5 with false.
    auto* amount = new Money(variance.abs(), amountStyle, verdict == Verdict::shortOf, inner);
    amount->setObjectName(QStringLiteral("variance"));
    verdictRow->addWidget(amount);
    layout->addLayout(verdictRow);

    // A balanced count has no difference to post, so the line is left out. Inside, whatever is not
    // short can only be over.
    if (verdict != Verdict::balanced) {
        const QString posts = verdict == Verdict::shortOf
                                  ? tr("الفرق يُقيَّد تلقائيًا على حساب العجز في الصندوق.",
                                       "The difference posts automatically to cash short.")
                                  : tr("الفرق يُقيَّد تلقائيًا على حساب الزيادة في الصندوق.",
                                       "The difference posts automatically to cash over.");
        auto* line = posText(posts, &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textSecondary, inner, 3);
        line->setObjectName(QStringLiteral("variance-posts"));
        layout->addWidget(line);
    }
    // Without a server result the figures are the device's own, and the note says so; it can
    // appear with any of the three verdicts.
    if (!result.server) {
        auto* note = posText(tr("محسوب على الجهاز — بانتظار تأكيد الخادم.", "Computed on the device — waiting for the server."),
                             &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textMuted, inner, 2);
        note->setObjectName(QStringLiteral("variance-device-note"));
        layout->addWidget(note);
    }

    auto* card = new PosCard(inner, 20, soft, border, parent);
    card->setObjectName(QStringLiteral("variance-card"));
    t1ui::T1A11y::set(card, QAccessible::Grouping, heading);
    return card;
}

// Builds the part shown after closing and, like makeVarianceCard(), needs m_result to be set. Two
// widgets are involved: list holds the card and the report and scrolls, part holds that scroll
// area and the buttons and is what the caller gets.
QWidget* CloseShiftScreen::makeClosedPart(QWidget* parent)
{
    auto tr = [this](const char* ar, const char* en) {
        return t1ui::t1Tr(this, QString::fromUtf8(ar), QString::fromUtf8(en));
    };
    const CloseResult& result = *m_result;
    auto* list = new QWidget(parent);
    list->setObjectName(QStringLiteral("close-closed"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(makeVarianceCard(list));

    // The shift, figures, server result and count all come from the one CloseResult, so the report
    // describes the close just made and not the live state of the till.
    const ZReportData report = zReportFrom(m_printHost->receiptSource(), result.shift, result.figures, result.server,
                                           /*closed=*/true, result.counted);
    // Equal stretches on both sides keep the report centred when the page is wider than it.
    auto* reportRow = new QHBoxLayout;
    reportRow->addStretch(1);
    auto* z = new ZReportView(report, /*preview=*/true, list);
    z->setObjectName(QStringLiteral("z-report"));
    reportRow->addWidget(z);
    reportRow->addStretch(1);
    column->addLayout(reportRow);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    // Created with an empty handler and reachable through m_printZ, while the Done button beside
    // it gets its action at once.
    m_printZ = new t1ui::T1Button(tr("اطبع Z", "Print Z"), {}, t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md,
                                  list);
    m_printZ->setObjectName(QStringLiteral("print-z"));
    m_printZ->setIcon(kPrintIcon);
    m_printZ->setExpand(true);
    actions->addWidget(m_printZ, 1);
    // The lambda needs this-> because the local button has the same name as the method and would
    // hide it.
    auto* done = new t1ui::T1Button(tr("تم", "Done"), [this] { this->done(); }, t1ui::T1ButtonVariant::primary,
                                    t1ui::T1ButtonSize::md, list);
    done->setObjectName(QStringLiteral("close-done"));
    done->setExpand(true);
    actions->addWidget(done, 1);
    // Keeps the card and the report at the top when they are shorter than the viewport.
    column->addStretch(1);

    // The report scrolls; its actions stay in view below it.
    auto* part = new QWidget(parent);
    auto* partColumn = new QVBoxLayout(part);
    partColumn->setContentsMargins(0, 0, 0, 0);
    partColumn->setSpacing(12);
    auto* scroll = scrollOf(list, part);
    scroll->setObjectName(QStringLiteral("close-closed-scroll"));
    partColumn->addWidget(scroll, 1);
    // The buttons were created under list; adding their layout here makes Qt move them to part,
    // outside the scrolled widget. Adding it to column instead would let them scroll away with the
    // report.
    partColumn->addLayout(actions);
    return part;
}

} // namespace pos
