#pragma once

#include "core/cash_count.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace t1ui {
class T1Button;
}

namespace pos {

class Money;
class TextInput;

// The riyal notes and coins a drawer is counted in, largest first.
const QStringList& riyalDenominations();
// A count with every denomination at 0, in that order.
CashCount emptyCount(const QStringList& denominations = riyalDenominations());
// The pieces of a denomination in a count (0 when missing).
qint64 countOf(const CashCount& counts, const QString& denomination);
// A copy of counts with one denomination set (appended when missing).
CashCount withCount(const CashCount& counts, const QString& denomination, qint64 pieces);

// Counts a drawer note by note: one row per denomination ("count-row-" + d)
// with a Less button ("count-minus-" + d), a digits field ("count-" + d), a
// More button ("count-plus-" + d) and the row's value. The screen keeps the
// counts: every change calls onChanged once with a changed copy, and the
// screen hands the counter the new map (setCounts). The field texts belong
// to the counter: typing leaves them as typed; a button rewrites its row's.
class DenominationCounter : public QWidget {
    Q_OBJECT
public:
    DenominationCounter(CashCount counts, std::function<void(const CashCount&)> onChanged, bool large,
                        QStringList denominations = riyalDenominations(), QWidget* parent = nullptr);

    const CashCount& counts() const { return m_counts; }
    // Shows a new count; the fields keep their texts (see above).
    void setCounts(const CashCount& counts);

private:
    struct Row {
        t1ui::T1Button* minus;
        TextInput* field;
        Money* value;
    };
    void step(const QString& denomination, int delta);
    void typed(const QString& denomination, const QString& text);
    void syncRow(const QString& denomination);

    CashCount m_counts;
    std::function<void(const CashCount&)> m_onChanged;
    bool m_large;
    QStringList m_denominations;
    QHash<QString, Row> m_rows;
};

} // namespace pos
