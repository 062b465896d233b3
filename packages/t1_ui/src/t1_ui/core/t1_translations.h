#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace t1ui {

// Translation tables of the languages that are not written at the point of
// use (Urdu, Hindi, Bengali, Filipino), keyed by the English text.
//
// A key without markers is an exact entry. A key with markers "{n}" is a
// pattern: every marker captures at least one character, as few as still let
// the whole text match, and the translation puts the captured texts back at
// its own markers in any order. Exact entries win over patterns; patterns are
// tried in the order registered. Pattern results (also misses) are cached per
// language; the cache is emptied whole once it holds more than 2000 entries.
//
// Tables must keep marker numbers distinct within a key and use in a
// translation only markers its key has.
class T1Translations {
public:
    using Table = std::vector<std::pair<QString, QString>>;

    // The process-wide registry the UI looks texts up in.
    static T1Translations& shared();

    // Adds a table for a language (a later registration adds to the earlier
    // ones; a repeated exact key replaces the earlier translation) and drops
    // that language's cached pattern results.
    void registerTable(const QString& language, const Table& table);

    // The translation of an English text, or nothing.
    std::optional<QString> lookup(const QString& language, const QString& english);
    // The translation of a key as written in the table, markers and all
    // ("Remove {0}"), for callers that fill the markers in afterwards; a text
    // that is no such key is looked up as lookup() does.
    std::optional<QString> lookupTemplate(const QString& language, const QString& key);

    // The texts looked up in a language that no entry covers, as far as the
    // pattern cache still remembers them (tests walk the screens with it).
    QStringList cachedMisses(const QString& language) const;

    // Number of cached pattern results of a language.
    int cacheSize(const QString& language) const;

    static constexpr int kCacheLimit = 2000;

private:
    struct Pattern {
        QRegularExpression regex;
        QString translation;
    };

    QHash<QString, QHash<QString, QString>> m_exact;
    QHash<QString, QHash<QString, QString>> m_templates;
    QHash<QString, std::vector<Pattern>> m_patterns;
    QHash<QString, QHash<QString, std::optional<QString>>> m_cache;
};

} // namespace t1ui
