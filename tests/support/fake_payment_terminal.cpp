/*
 * Records the charge first, then answers from the script in order or approves it.
 */
#include "fake_payment_terminal.h"

namespace pos::test {

QCoro::Task<TerminalResult> FakePaymentTerminal::charge(QString amount, QString method, QString transactionId)
{
    m_charges.append({amount, method, transactionId});
    if (!m_script.isEmpty())
        co_return m_script.takeFirst();
    TerminalResult result;
    result.outcome = TerminalOutcome::approved;
    // The number counts scripted charges too: after one scripted answer, the next unscripted one
    // is REF-2.
    result.reference = QStringLiteral("REF-%1").arg(m_charges.size());
    result.provider = terminalVendorName(m_vendor);
    co_return result;
}

} // namespace pos::test
