/*
 * Turns terminal outcomes and vendors into the words that are stored and the texts that are shown,
 * and reads a stored vendor word back. Vendor data sits in two tables indexed by the enum's
 * numeric value, so the enum, the name list and the text table must keep the same order. Outcomes
 * go through switches instead, one giving each outcome its own name and one folding them into
 * fewer status words.
 */
#include "hardware/payment_terminal.h"

#include <array>

namespace pos {

namespace {
// Used in both directions: terminalVendorName indexes it by enum value and parseTerminalVendor
// casts the matching index back. Index 2, "neoleap", is TerminalVendor::neoleap; inserting a name
// in the middle without the same change in the enum would shift every later vendor.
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
    case TerminalOutcome::unknown: return QStringLiteral("unknown");
    }
    // Reached only by a value outside the enum; the switch has no default, so compilers can warn
    // when a new outcome is not handled.
    return QStringLiteral("cancelled");
}

QString TerminalResult::txnStatus() const
{
    // Six outcomes become three words; unavailable is recorded as "cancelled" because the charge
    // was never started on a terminal.
    switch (outcome) {
    case TerminalOutcome::approved: return QStringLiteral("approved");
    case TerminalOutcome::declined: return QStringLiteral("declined");
    // A lost answer is recorded like a charge that ran out of time: the
    // back office must not read it as "nothing was taken".
    case TerminalOutcome::timeout:
    case TerminalOutcome::unknown: return QStringLiteral("timeout");
    case TerminalOutcome::cancelled:
    case TerminalOutcome::unavailable: return QStringLiteral("cancelled");
    }
    return QStringLiteral("cancelled");
}

QString terminalVendorName(TerminalVendor vendor)
{
    return QString::fromLatin1(kVendorNames[static_cast<size_t>(vendor)]);
}

namespace {

struct VendorTexts {
    const char16_t* nameAr;
    const char16_t* nameEn;
    const char16_t* needsAr;
    const char16_t* needsEn;
};

const VendorTexts& textsOf(TerminalVendor vendor)
{
    // One row per vendor in enum order, built once and returned by reference. Manual has empty
    // requirement texts rather than null pointers, so the accessors below need no special case.
    static const VendorTexts table[] = {
        {u"يدوي — رقم الموافقة من جهاز الشبكة", u"Manual — approval code from the card terminal", u"", u""},
        {u"Geidea", u"Geidea", u"Geidea POS SDK (Android) + حساب تاجر وجهاز مسجّل من Geidea",
         u"Geidea POS SDK (Android) + a Geidea merchant account and registered device"},
        {u"Neoleap", u"Neoleap", u"Neoleap ECR/SDK + حساب تاجر من نيوليب", u"Neoleap ECR/SDK + a Neoleap merchant account"},
        {u"HALA", u"HALA", u"HALA Pay SDK + حساب تاجر من هلا", u"HALA Pay SDK + a HALA merchant account"},
        {u"Nearpay (SoftPOS)", u"Nearpay (SoftPOS)", u"Nearpay SDK + مفتاح تاجر من نيرباي + جهاز NFC معتمد",
         u"Nearpay SDK + a Nearpay merchant key + a certified NFC device"},
    };
    return table[static_cast<size_t>(vendor)];
}

} // namespace

QString terminalVendorNameAr(TerminalVendor vendor) { return QString::fromUtf16(textsOf(vendor).nameAr); }
QString terminalVendorNameEn(TerminalVendor vendor) { return QString::fromUtf16(textsOf(vendor).nameEn); }
QString terminalVendorRequirementAr(TerminalVendor vendor) { return QString::fromUtf16(textsOf(vendor).needsAr); }
QString terminalVendorRequirementEn(TerminalVendor vendor) { return QString::fromUtf16(textsOf(vendor).needsEn); }

TerminalVendor parseTerminalVendor(const std::optional<QString>& text)
{
    // A device with no stored vendor works with manual approval codes.
    if (!text)
        return TerminalVendor::manual;
    for (size_t i = 0; i < kVendorNames.size(); ++i) {
        // The comparison is case-sensitive and nothing is trimmed: "hala" matches index 3, while
        // "Hala" falls through to manual.
        if (*text == QLatin1String(kVendorNames[i]))
            return static_cast<TerminalVendor>(i);
    }
    // An extra accepted spelling; it is written back as "nearpay", since terminalVendorName knows
    // only the table.
    if (*text == QLatin1String("softpos"))
        return TerminalVendor::nearpay;
    return TerminalVendor::manual;
}

} // namespace pos
