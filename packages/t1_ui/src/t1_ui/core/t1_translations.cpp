/*
 * Stores translations by language and finds them by English text, either directly or by matching
 * the text against patterns built from keys with markers. registerTable sorts each row into the
 * exact map or into both the pattern list and the template map. lookup tries the exact map, then
 * the cache, then the patterns, and remembers the outcome. lookupTemplate tries the template map
 * before falling back to that path.
 */
#include "t1_ui/core/t1_translations.h"

namespace t1ui {

namespace {

const QRegularExpression& markerRegex()
{
    static const QRegularExpression re(QStringLiteral("\\{(\\d+)\\}"));
    return re;
}

// "^" + escaped literal pieces with a lazy named group per marker + "\z".
// "\z" and not "$": "$" also matches before a final line feed, and the
// translation would then silently lose it.
QRegularExpression compileKey(const QString& key)
{
    QString pattern = QStringLiteral("^");
    qsizetype pos = 0;
    auto it = markerRegex().globalMatch(key);
    while (it.hasNext()) {
        const auto m = it.next();
        pattern += QRegularExpression::escape(key.mid(pos, m.capturedStart() - pos));
        // The number is parsed, so "{01}" and "{1}" both name group g1; fill builds its names the
        // same way. The "g" is there because a group name may not start with a digit.
        pattern += QStringLiteral("(?<g%1>.+?)").arg(m.captured(1).toInt());
        pos = m.capturedEnd();
    }
    pattern += QRegularExpression::escape(key.mid(pos));
    pattern += QStringLiteral("\\z");
    // Lets a marker capture text that contains line feeds.
    QRegularExpression re(pattern, QRegularExpression::DotMatchesEverythingOption);
    re.optimize();
    return re;
}

// Walks only the translation's markers, so braces inside captured text are not expanded. With
// "Table {0} of {1}" matched on "Table 3 of 8", a translation "{1}: {0}" gives "8: 3".
QString fill(const QString& translation, const QRegularExpressionMatch& match)
{
    QString out;
    qsizetype pos = 0;
    auto it = markerRegex().globalMatch(translation);
    while (it.hasNext()) {
        const auto m = it.next();
        out += translation.mid(pos, m.capturedStart() - pos);
        out += match.captured(QStringLiteral("g%1").arg(m.captured(1).toInt()));
        pos = m.capturedEnd();
    }
    out += translation.mid(pos);
    return out;
}

} // namespace

T1Translations& T1Translations::shared()
{
    static T1Translations registry;
    return registry;
}

void T1Translations::registerTable(const QString& language, const Table& table)
{
    auto& exact = m_exact[language];
    auto& patterns = m_patterns[language];
    auto& templates = m_templates[language];
    // A remembered miss would otherwise hide a row that this table adds.
    m_cache.remove(language);
    for (const auto& [key, translation] : table) {
        if (!markerRegex().match(key).hasMatch()) {
            exact.insert(key, translation);
        } else {
            patterns.push_back({compileKey(key), translation});
            templates.insert(key, translation);
        }
    }
}

std::optional<QString> T1Translations::lookup(const QString& language, const QString& english)
{
    if (const auto exact = m_exact.constFind(language); exact != m_exact.cend()) {
        if (const auto hit = exact->constFind(english); hit != exact->cend())
            return *hit;
    }
    const auto patterns = m_patterns.constFind(language);
    // registerTable creates a pattern list even for a table without markers, hence the empty
    // check. Returning here also means that such a language gets no cache entries.
    if (patterns == m_patterns.cend() || patterns->empty())
        return std::nullopt;

    auto& cache = m_cache[language];
    if (const auto hit = cache.constFind(english); hit != cache.cend())
        return *hit;

    std::optional<QString> result;
    for (const auto& p : *patterns) {
        const auto m = p.regex.match(english);
        if (m.hasMatch()) {
            result = fill(p.translation, m);
            break;
        }
    }
    // Checked before inserting, so the cache can reach 2001 entries; the next new text empties it
    // and becomes its only entry.
    if (cache.size() > kCacheLimit)
        cache.clear();
    cache.insert(english, result);
    return result;
}

std::optional<QString> T1Translations::lookupTemplate(const QString& language, const QString& key)
{
    // The key's own row must win here: through lookup(), "Remove {0}" could match an earlier,
    // broader pattern such as "{0} {1}".
    if (const auto templates = m_templates.constFind(language); templates != m_templates.cend()) {
        if (const auto hit = templates->constFind(key); hit != templates->cend())
            return *hit;
    }
    return lookup(language, key);
}

QStringList T1Translations::cachedMisses(const QString& language) const
{
    QStringList out;
    const auto it = m_cache.constFind(language);
    if (it == m_cache.cend())
        return out;
    for (auto entry = it->cbegin(); entry != it->cend(); ++entry) {
        if (!entry.value())
            out << entry.key();
    }
    // Hash order is not stable, so sorting gives a repeatable list.
    out.sort();
    return out;
}

int T1Translations::cacheSize(const QString& language) const
{
    const auto it = m_cache.constFind(language);
    return it == m_cache.cend() ? 0 : int(it->size());
}

} // namespace t1ui
