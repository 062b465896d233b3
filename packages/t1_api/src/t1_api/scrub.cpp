#include "t1_api/scrub.h"

#include <QRegularExpressionMatchIterator>

#include <functional>
#include <vector>

namespace t1api {
namespace {

// The white space that "\s" means in the patterns, as JavaScript-style
// regular expressions define it. PCRE's own "\s" knows only ASCII blanks, and
// a phone number grouped with no-break spaces must not slip through.
const QString kSpaceClass = QStringLiteral(
    "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");

// Rewrites "\s" to the class above, inside and outside character classes.
// "\w", "\d" and "\b" already mean ASCII word characters and digits in PCRE
// without Unicode properties, as the patterns intend.
QString withSpaces(const QString& pattern)
{
    QString out;
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\\' && i + 1 < pattern.size()) {
            const QChar next = pattern.at(i + 1);
            if (next == u's')
                out += inClass ? kSpaceClass : QStringLiteral("[") + kSpaceClass + QStringLiteral("]");
            else
                out += c, out += next;
            ++i;
            continue;
        }
        if (c == u'[' && !inClass)
            inClass = true;
        else if (c == u']' && inClass)
            inClass = false;
        out += c;
    }
    return out;
}

using Replacer = std::function<QString(const QRegularExpressionMatch&)>;

struct Rule {
    QRegularExpression pattern;
    Replacer replace;
    // A rule no regular expression states well; used instead of the pattern.
    std::function<QString(const QString&)> custom = {};
};

QRegularExpression compile(const QString& pattern, bool anyCase)
{
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (anyCase)
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(withSpaces(pattern), options);
    Q_ASSERT_X(re.isValid(), "scrub", qPrintable(re.errorString()));
    re.optimize();
    return re;
}

Replacer fixed(const QString& marker)
{
    return [marker](const QRegularExpressionMatch&) { return marker; };
}

// Unmatched groups read as empty texts.
QString group(const QRegularExpressionMatch& m, int n)
{
    return m.captured(n);
}

// The value of a decimal digit in ASCII or in the Arabic-Indic forms (U+0660
// and U+06F0 onwards), or -1.
int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= 0x0660 && u <= 0x0669)
        return u - 0x0660;
    if (u >= 0x06F0 && u <= 0x06F9)
        return u - 0x06F0;
    return -1;
}

// One character that may stand between the digit groups of a card number
// as people write it: a blank of any kind, a dash or a dot.
bool isGroupSeparator(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'-' || u == u'.' || u == u'\t' || u == 0x00A0 || u == 0x2007 || u == 0x2009
        || u == 0x202F || u == 0x2010 || u == 0x2011 || u == 0x2012 || u == 0x2013;
}

bool luhnDigits(const int* digits, int count)
{
    int sum = 0;
    bool doubled = false;
    for (int i = count - 1; i >= 0; --i) {
        int value = digits[i];
        if (doubled) {
            value *= 2;
            if (value > 9)
                value -= 9;
        }
        sum += value;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

// Card numbers: Luhn-valid runs of 13 to 19 digits, found wherever they
// stand. A run may touch letters, "_" or other numbers ("ref4111…",
// "qty 2 4111 …"), be grouped by blanks, no-break spaces, dashes or dots, and
// be written in Arabic-Indic digits. Within a longer run of digit groups, a
// card starts and ends at group edges; from each group a valid group of its
// own is taken, else the longest valid card that starts there.
QString scrubCards(const QString& text)
{
    struct Group {
        qsizetype start; // in the text
        qsizetype end;   // one past the last digit
        int firstDigit;  // index into digits
        int count;
    };
    QString out;
    qsizetype copied = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    QList<Group> groups;
    QList<int> digits;
    while (i < n) {
        if (digitValue(text.at(i)) < 0) {
            ++i;
            continue;
        }
        // One run: digit groups joined by single separators.
        groups.clear();
        digits.clear();
        qsizetype j = i;
        while (true) {
            // A change between ASCII and Arabic-Indic digits also ends a
            // group: such a run is two numbers side by side.
            Group g{j, j, int(digits.size()), 0};
            const bool ascii = text.at(j).unicode() < 0x80;
            while (j < n && digitValue(text.at(j)) >= 0 && (text.at(j).unicode() < 0x80) == ascii) {
                digits.append(digitValue(text.at(j)));
                ++j;
            }
            g.end = j;
            g.count = int(digits.size()) - g.firstDigit;
            groups.append(g);
            if (j < n && digitValue(text.at(j)) >= 0)
                continue;
            if (j + 1 < n && isGroupSeparator(text.at(j)) && digitValue(text.at(j + 1)) >= 0)
                ++j;
            else
                break;
        }
        for (qsizetype a = 0; a < groups.size();) {
            // A long group written without separators is a card of its own
            // and does not run on into the next number ("4111…1111 3 items").
            qsizetype best = -1;
            const int alone = groups[a].count;
            if (alone >= 13 && alone <= 19 && luhnDigits(digits.constData() + groups[a].firstDigit, alone)) {
                out += QStringView(text).mid(copied, groups[a].start - copied);
                out += QStringLiteral("[card]");
                copied = groups[a].end;
                ++a;
                continue;
            }
            int total = 0;
            for (qsizetype b = a; b < groups.size(); ++b) {
                total += groups[b].count;
                if (total > 19)
                    break;
                if (total >= 13 && luhnDigits(digits.constData() + groups[a].firstDigit, total))
                    best = b;
            }
            if (best < 0) {
                ++a;
                continue;
            }
            out += QStringView(text).mid(copied, groups[a].start - copied);
            out += QStringLiteral("[card]");
            copied = groups[best].end;
            a = best + 1;
        }
        i = j;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

const std::vector<Rule>& rules()
{
    static const std::vector<Rule> all = [] {
        std::vector<Rule> r;
        // Every URL query value.
        r.push_back({compile(QStringLiteral(R"(([?&][\w.\[\]-]+=)[^&#\s"']*)"), false),
                     [](const QRegularExpressionMatch& m) { return group(m, 1) + QStringLiteral("[redacted]"); }});
        // JSON web tokens.
        r.push_back({compile(QStringLiteral(R"(\beyJ[\w-]{6,}\.[\w-]{6,}\.[\w-]{6,})"), false),
                     fixed(QStringLiteral("[jwt]"))});
        // Credentials after an authorisation scheme word.
        r.push_back({compile(QStringLiteral(R"(\b(bearer|basic|token)\s+[\w.~+/=-]{8,})"), true),
                     [](const QRegularExpressionMatch& m) { return group(m, 1) + QStringLiteral(" [token]"); }});
        // Our own API keys.
        r.push_back({compile(QStringLiteral(R"(\bt1_(?:live|test|oat|ort|sk|pk)_[\w-]{6,})"), true),
                     fixed(QStringLiteral("[api-key]"))});
        // A password or secret may hold blanks and commas: a quoted value is
        // replaced up to its closing quote, an unquoted one up to the end of
        // the line, a separator (& ; } or a quote) or the next "name=" pair.
        r.push_back({compile(QStringLiteral(
                         R"((["']?)\b(pass(?:word|wd)?|secret|client_secret)\1(\s*[:=]\s*)(?:(["'])(?:\\.|(?!\4)[^\\\r\n])*\4|[^\s"'&;}](?:[^\r\n"'&;}]*?)(?=[,\s]+[\w.-]+\s*[:=]|\s*[\r\n"'&;}]|\s*\z)))"),
                         true),
                     [](const QRegularExpressionMatch& m) {
                         return group(m, 1) + group(m, 2) + group(m, 1) + group(m, 3) + group(m, 4)
                             + QStringLiteral("[redacted]") + group(m, 4);
                     }});
        // A request's "cookie:" line carries every cookie, "; "-separated:
        // all of them go. ("set-cookie:" sets one; its attributes may stay.)
        r.push_back({compile(QStringLiteral(
                         R"((["']?)(?<![\w-])(cookie)\1(\s*:\s*)(?:(["'])(?:\\.|(?!\4)[^\\\r\n])*\4|[^\r\n"']+))"),
                         true),
                     [](const QRegularExpressionMatch& m) {
                         return group(m, 1) + group(m, 2) + group(m, 1) + group(m, 3) + group(m, 4)
                             + QStringLiteral("[redacted]") + group(m, 4);
                     }});
        // The value of a secret-named key; the key, its quotes and the separator stay.
        r.push_back({compile(QStringLiteral(
                         R"((["']?)\b(pass(?:word)?|secret|token|access_token|refresh_token|id_token|api[_-]?key|authorization|cookie|session(?:id)?|otp|pin|code_verifier|client_secret|signature|x-t1-device)\1(\s*[:=]\s*)(["']?)[^\s"'&,;}]+\4)"),
                         true),
                     [](const QRegularExpressionMatch& m) {
                         return group(m, 1) + group(m, 2) + group(m, 1) + group(m, 3) + group(m, 4)
                             + QStringLiteral("[redacted]") + group(m, 4);
                     }});
        // E-mail addresses, also with letters beyond ASCII on either side of the "@".
        r.push_back({compile(QStringLiteral(R"([\p{L}\p{M}\p{N}_.+-]+@[\p{L}\p{M}\p{N}_-]+(?:\.[\p{L}\p{M}\p{N}_-]+)+)"), false),
                     fixed(QStringLiteral("[email]"))});
        r.push_back({compile(QStringLiteral(R"(\bSA\d{2}\s?(?:[0-9A-Z]{4}\s?){4}[0-9A-Z]{4}\b)"), true),
                     fixed(QStringLiteral("[iban]"))});
        r.push_back({compile(QStringLiteral(R"(\b3\d{13}3\b)"), false), fixed(QStringLiteral("[vat]"))});
        r.push_back({QRegularExpression(), Replacer(), scrubCards});
        r.push_back({compile(QStringLiteral(R"((?:\+|00)?966[\s-]?5\d(?:[\s-]?\d){7}\b)"), false),
                     fixed(QStringLiteral("[phone]"))});
        r.push_back({compile(QStringLiteral(R"(\b05\d(?:[\s-]?\d){7}\b)"), false), fixed(QStringLiteral("[phone]"))});
        r.push_back({compile(QStringLiteral(R"((?:\+|00)\d{1,3}[\s-]?\d(?:[\s-]?\d){6,13}\b)"), false),
                     fixed(QStringLiteral("[phone]"))});
        r.push_back({compile(QStringLiteral(R"(\b[12]\d{9}\b)"), false), fixed(QStringLiteral("[national-id]"))});
        r.push_back({compile(QStringLiteral(R"(\b7\d{9}\b)"), false), fixed(QStringLiteral("[cr]"))});
        return r;
    }();
    return all;
}

QString applyRule(const Rule& rule, const QString& text)
{
    if (rule.custom)
        return rule.custom(text);
    QRegularExpressionMatchIterator it = rule.pattern.globalMatch(text);
    if (!it.hasNext())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart(0) - last);
        out += rule.replace(m);
        last = m.capturedEnd(0);
    }
    out += QStringView(text).mid(last);
    return out;
}

// A cut or a broken source can leave lone surrogates, and the regular
// expression engine refuses to match invalid UTF-16 at all: every secret in
// such a text would pass unscrubbed.
QString withValidSurrogates(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

} // namespace

bool luhn(const QString& text)
{
    QList<int> digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c.unicode() - u'0');
    }
    if (digits.size() < 13 || digits.size() > 19)
        return false;
    int sum = 0;
    bool doubled = false;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        int value = digits.at(i);
        if (doubled) {
            value *= 2;
            if (value > 9)
                value -= 9;
        }
        sum += value;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

QString scrubText(const QString& input)
{
    if (input.isEmpty())
        return input;
    QString text = input;
    if (text.size() > kScrubMaxLength) {
        qsizetype cut = kScrubMaxLength;
        if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
            --cut;
        text = text.left(cut) + QChar(0x2026);
    }
    text = withValidSurrogates(std::move(text));
    for (const Rule& rule : rules())
        text = applyRule(rule, text);
    return text;
}

const QRegularExpression& sensitiveKey()
{
    static const QRegularExpression pattern = compile(
        QStringLiteral("pass(word|wd)?|secret|token|authori[sz]ation|cookie|session|^sid$|otp|^pin$|pin_?code|cvv|cvc|"
                       "card(_?number)?$|pan$|iban|national_?id|nationalid|iqama|id_?number|vat(_?number|_?no)?$|"
                       "tax_?(id|number)|cr_?number|commercial_?reg|phone|mobile|msisdn|whats_?app|email|e_?mail|"
                       "api_?key|private_?key|client_?secret|signature|^key$|master_?key|refresh|access_?key|"
                       "credential|address_?line|birth|dob|salary"),
        true);
    return pattern;
}

} // namespace t1api
