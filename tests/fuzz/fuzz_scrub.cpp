// The error-report scrubber, as a property: a card number or an e-mail
// address put anywhere in any text never comes out of scrubText. Input: two
// selector bytes, then the text around the secret (split at its middle).
#include "t1_api/scrub.h"

#include "fuzz_input.h"

namespace {

// Written as people write them: plain, grouped by blanks, dashes, dots or
// no-break spaces, in Arabic-Indic digits.
QString cardForm(uint8_t selector)
{
    static const QString card = QStringLiteral("4111111111111111");
    static const QChar separators[] = {QChar(u' '), QChar(u'-'), QChar(u'.'), QChar(0x00A0), QChar(0x202F)};
    QString out;
    const bool grouped = selector & 1;
    const QChar separator = separators[(selector >> 1) % 5];
    const int script = (selector >> 4) % 3; // ASCII, Arabic-Indic, Extended Arabic-Indic
    for (qsizetype i = 0; i < card.size(); ++i) {
        if (grouped && i > 0 && i % 4 == 0)
            out += separator;
        const int digit = card.at(i).unicode() - u'0';
        out += script == 0 ? QChar(u'0' + digit) : QChar((script == 1 ? 0x0660 : 0x06F0) + digit);
    }
    return out;
}

const QString kMails[] = {
    QStringLiteral("sara.q@example.com"),
    QStringLiteral("josé.q@café.example"),
    QStringLiteral("سارة@مثال.السعودية"),
    QStringLiteral("a+b_c-d@mail.example.sa"),
};

// What stands between the fuzzed text and the secret: never a digit, so the
// card is its own number; never "@", so only our address has one.
const QString kEdges[] = {QStringLiteral(" "), QStringLiteral("x"), QStringLiteral("_"), QStringLiteral(":"),
                          QStringLiteral("\n"), QStringLiteral("\u00A0"), QStringLiteral("\""), QStringLiteral("ـ")};

bool hasDigitOne(const QString& text)
{
    for (QChar c : text) {
        if (c == u'1' || c.unicode() == 0x0661 || c.unicode() == 0x06F1)
            return true;
    }
    return false;
}

// The most digits "1" (any script) in one run of digits and single
// separators: the card has fifteen; thirteen or more left together is the
// card surviving.
int longestRunOfOnes(const QString& text)
{
    int best = 0;
    int run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'1' || c.unicode() == 0x0661 || c.unicode() == 0x06F1) {
            best = std::max(best, ++run);
        } else if (c.isDigit() || (c.isSpace() || c == u'-' || c == u'.')) {
            continue;
        } else {
            run = 0;
        }
    }
    return best;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    const uint8_t selector = data[0];
    const uint8_t edges = data[1];
    const QString around = t1fuzz::text(data + 2, size - 2);
    if (around.contains(QLatin1Char('@')) || hasDigitOne(around))
        return 0;
    const QString before = around.left(around.size() / 2) + kEdges[edges % 8];
    const QString after = kEdges[(edges >> 3) % 8] + around.mid(around.size() / 2);

    const QString withCard = t1api::scrubText(before + cardForm(selector) + after);
    if (longestRunOfOnes(withCard) >= 13)
        t1fuzz::fail("a card number survived:", withCard);

    const QString mail = kMails[(selector >> 6) % 4];
    const QString withMail = t1api::scrubText(before + mail + after);
    if (withMail.contains(mail.left(mail.indexOf(QLatin1Char('@')) + 1)))
        t1fuzz::fail("an e-mail address survived:", withMail);
    return 0;
}
