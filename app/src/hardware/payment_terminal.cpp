#include "hardware/payment_terminal.h"

#include <array>

namespace pos {

namespace {
constexpr std::array<const char*, 5> kVendorNames = {"manual", "geidea", "neoleap", "hala", "nearpay"};
} // namespace

QString terminalOutcomeName(TerminalOutcome outcome)
{
    switch (outcome) {
    case TerminalOutcome::approved: return QStringLiteral("approved");
    case TerminalOutcome::declined: return QStringLiteral("declined");
    case TerminalOutcome::cancelled: return QStringLiteral("cancelled");
    case TerminalOutcome::unavailable: return QStringLiteral("unavailable");
    case TerminalOutcome::timeout: return QStringLiteral("timeout");
    }
    return QStringLiteral("cancelled");
}

QString TerminalResult::txnStatus() const
{
    switch (outcome) {
    case TerminalOutcome::approved: return QStringLiteral("approved");
    case TerminalOutcome::declined: return QStringLiteral("declined");
    case TerminalOutcome::timeout: return QStringLiteral("timeout");
    case TerminalOutcome::cancelled:
    case TerminalOutcome::unavailable: return QStringLiteral("cancelled");
    }
    return QStringLiteral("cancelled");
}

QString terminalVendorName(TerminalVendor vendor)
{
    return QString::fromLatin1(kVendorNames[static_cast<size_t>(vendor)]);
}

TerminalVendor parseTerminalVendor(const std::optional<QString>& text)
{
    if (!text)
        return TerminalVendor::manual;
    for (size_t i = 0; i < kVendorNames.size(); ++i) {
        if (*text == QLatin1String(kVendorNames[i]))
            return static_cast<TerminalVendor>(i);
    }
    if (*text == QLatin1String("softpos"))
        return TerminalVendor::nearpay;
    return TerminalVendor::manual;
}

} // namespace pos
