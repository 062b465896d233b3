/*
 * Shows one row per denomination for counting cash and keeps the result in m_counts, a list of
 * denomination and pieces pairs. A button press arrives in step and an edit of a field in typed;
 * both build a changed copy with withCount, store it, refresh the row with syncRow and then call
 * m_onChanged. The row's value and the minus button's handler are derived from m_counts in
 * syncRow, so code that changes m_counts must call it for the rows concerned. The field texts are
 * not derived that way: setCounts leaves them as they are.
 */
#include "ui/count/denomination_counter.h"

#include "core/dec.h"
#include "ui/common/money.h"
#include "ui/common/pos_text.h"
#include "ui/widgets/text_input.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_amount.h"
#include "t1_ui/t1_context.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pos {

// These strings are keys as well as labels: countOf and withCount compare them as text, and the
// object names and Dec::parse use them too. "0.5" and "0.50" would be two different denominations.
// The list is built on the first call and lives until the program ends, so the reference can be
// kept.
const QStringList& riyalDenominations()
{
    static const QStringList list{QStringLiteral("500"), QStringLiteral("200"), QStringLiteral("100"),
                                  QStringLiteral("50"),  QStringLiteral("20"),  QStringLiteral("10"),
                                  QStringLiteral("5"),   QStringLiteral("2"),   QStringLiteral("1"),
                                  QStringLiteral("0.50"), QStringLiteral("0.25")};
    return list;
}

CashCount emptyCount(const QStringList& denominations)
{
    CashCount count;
    for (const QString& d : denominations)
        count.append({d, 0});
    return count;
}

// The first entry with the same text wins. The comparison is not numeric: asking for "0.5" in a
// count that holds "0.50" gives 0.
qint64 countOf(const CashCount& counts, const QString& denomination)
{
    for (const auto& [d, pieces] : counts) {
        if (d == denomination)
            return pieces;
    }
    return 0;
}

// A denomination already present keeps its place in the list, and only its first entry changes,
// which is the one countOf reads.
CashCount withCount(const CashCount& counts, const QString& denomination, qint64 pieces)
{
    CashCount copy = counts;
    for (auto& entry : copy) {
        if (entry.first == denomination) {
            entry.second = pieces;
            return copy;
        }
    }
    copy.append({denomination, pieces});
    return copy;
}

DenominationCounter::DenominationCounter(CashCount counts, std::function<void(const CashCount&)> onChanged,
                                         bool large, QStringList denominations, QWidget* parent)
    : QWidget(parent)
    , m_counts(std::move(counts))
    , m_onChanged(std::move(onChanged))
    , m_large(large)
    , m_denominations(std::move(denominations))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QSize fieldSize = large ? QSize(92, 50) : QSize(60, 40);
    const int vpad = large ? 10 : 2;
    for (const QString& d : m_denominations) {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("count-row-") + d);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, vpad, 0, vpad);
        h->setSpacing(8);

        auto* label = new QWidget(row);
        auto* labelLayout = new QHBoxLayout(label);
        labelLayout->setContentsMargins(0, 0, 0, 0);
        labelLayout->setSpacing(4);
        const auto style = large ? t1ui::t1Type(this).heading3 : t1ui::t1Type(this).body;
        // Only a denomination with a point gets decimals: "500" is shown with 0 of them and "0.50"
        // with 2.
        labelLayout->addWidget(new t1ui::T1Amount(d, style, d.contains(QLatin1Char('.')) ? 2 : 0, label));
        if (!large) {
            // The sign only shows the sum's shape; the field's name says it.
            auto* times = posText(QStringLiteral(" ×"), &t1ui::T1Typography::body, &t1ui::T1Palette::textMuted, label);
            t1ui::T1A11y::setDecorative(times);
            labelLayout->addWidget(times);
        }
        labelLayout->addStretch();
        h->addWidget(label, 3);

        // Created without a handler; syncRow at the end of this pass adds one when the count is at
        // least 1.
        auto* minus = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("أنقص"), QStringLiteral("Less")), {},
                                         t1ui::T1ButtonVariant::outline,
                                         large ? t1ui::T1ButtonSize::lg : t1ui::T1ButtonSize::md, row);
        minus->setObjectName(QStringLiteral("count-minus-") + d);
        minus->setIcon(0xE15B);
        minus->setIconOnly(true);
        // Taken before the label is replaced below, so the tooltip keeps the short word and only
        // the spoken name carries the denomination.
        minus->setTooltip(minus->label());
        // Read out with its denomination: a row of "Less" buttons tells a
        // screen reader user nothing about which count it changes.
        minus->setLabel(t1ui::t1TrFill(this, QStringLiteral("أنقص {0}"), QStringLiteral("Less {0}"), {d}));
        h->addWidget(minus);

        auto* field = new TextInput(QStringLiteral("count-") + d, QString(), row);
        field->setDigitsOnly(5, false);
        field->input()->setAccessibleName(
            t1ui::t1TrFill(this, QStringLiteral("عدد قطع فئة {0}"), QStringLiteral("Pieces of {0}"), {d}));
        field->setFixedSize(fieldSize);
        field->setText(QString::number(countOf(m_counts, d)));
        // Connected after the starting text is set, so that text cannot reach typed, which needs
        // the row that m_rows only receives at the end of this pass.
        connect(field, &TextInput::textChanged, this, [this, d](const QString& text) { typed(d, text); });
        h->addWidget(field);

        auto* plus = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("زد"), QStringLiteral("More")),
                                        [this, d] { step(d, +1); }, t1ui::T1ButtonVariant::outline,
                                        large ? t1ui::T1ButtonSize::lg : t1ui::T1ButtonSize::md, row);
        plus->setObjectName(QStringLiteral("count-plus-") + d);
        plus->setIcon(0xE145);
        plus->setIconOnly(true);
        plus->setTooltip(plus->label());
        // Read out with its denomination, like the minus button.
        plus->setLabel(t1ui::t1TrFill(this, QStringLiteral("زد {0}"), QStringLiteral("More {0}"), {d}));
        h->addWidget(plus);

        auto* valueBox = new QWidget(row);
        auto* valueLayout = new QHBoxLayout(valueBox);
        valueLayout->setContentsMargins(0, 0, 0, 0);
        valueLayout->addStretch();
        auto* value = new Money(Dec::zero(), style, false, valueBox);
        value->setObjectName(QStringLiteral("count-value-") + d);
        valueLayout->addWidget(value);
        h->addWidget(valueBox, 3);

        layout->addWidget(row);
        if (large) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::HLine);
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(t1ui::t1c(this).border.name()));
            layout->addWidget(line);
        }
        // The row has to be in the map before syncRow looks it up: operator[] on a missing key
        // would add a Row of null pointers.
        m_rows.insert(d, Row{minus, field, value});
        syncRow(d);
    }
}

// Does not call m_onChanged, so the screen can call this from inside its own callback without
// starting a loop. Entries for denominations without a row stay in m_counts, although nothing here
// shows them.
void DenominationCounter::setCounts(const CashCount& counts)
{
    m_counts = counts;
    for (const QString& d : m_denominations)
        syncRow(d);
}

void DenominationCounter::step(const QString& denomination, int delta)
{
    // The count never goes below 0: with 0 pieces a delta of -1 gives max(0, -1) = 0.
    const qint64 next = qMax<qint64>(0, countOf(m_counts, denomination) + delta);
    CashCount copy = withCount(m_counts, denomination, next);
    TextInput* field = m_rows[denomination].field;
    // Compared as text, so a field holding "007" (a count of 7) becomes "8" after one press of
    // More.
    const QString digits = QString::number(next);
    if (field->text() != digits) {
        // Rewriting the text must not count as typing.
        const QSignalBlocker block(field);
        field->setText(digits);
        field->input()->deselect();
    }
    // Stored before the callback runs: m_onChanged may call setCounts, and storing afterwards
    // would overwrite what the screen set. The callback gets the local copy, which stays unchanged
    // even if m_counts is replaced meanwhile.
    m_counts = copy;
    syncRow(denomination);
    if (m_onChanged)
        m_onChanged(copy);
}

// An emptied field counts as 0, and so does text toLongLong cannot read. The field is not
// rewritten, so the user can clear it and go on typing without a "0" appearing.
void DenominationCounter::typed(const QString& denomination, const QString& text)
{
    const CashCount copy = withCount(m_counts, denomination, text.isEmpty() ? 0 : text.toLongLong());
    m_counts = copy;
    syncRow(denomination);
    if (m_onChanged)
        m_onChanged(copy);
}

void DenominationCounter::syncRow(const QString& denomination)
{
    const Row& row = m_rows[denomination];
    const qint64 pieces = countOf(m_counts, denomination);
    // Worked out in Dec from the denomination's own text: "0.25" with 3 pieces gives 0.75.
    row.value->setValue(Dec::parse(denomination) * Dec::fromInt(pieces));
    // Set anew on each sync, because a count reaching 0 must take the handler away and a count
    // leaving 0 must bring it back.
    if (pieces >= 1)
        row.minus->setOnPressed([this, denomination] { step(denomination, -1); });
    else
        row.minus->setOnPressed({});
}

} // namespace pos
