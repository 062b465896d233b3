/*
 * Compares a wanted list with an in-memory picture of the stored records and writes only the
 * difference. On load, read gives the records and adopt or drop sorts each into that picture or
 * into m_dropped, the keys waiting to be deleted. sync and syncSome then gather puts and deletes
 * into one batch for setKvs, and change the picture only after that call returns. A provisional
 * write leaves its entries unsure and the waiting deletes in place, so the next sync repeats them.
 */
#include "restaurant/stored_rows.h"

#include "core/json.h"
#include "core/json_read.h"

#include <QSet>

namespace pos {

namespace {
// Zero padding makes the order of the keys the order of the numbers: 000000000007 sorts before
// 000000000010, while a plain 10 would sort before 7. Deletes rebuild a key from its place, so
// another width would no longer match records already stored.
constexpr int kPlaceDigits = 12;
} // namespace

StoredRows::StoredRows(QString base)
    : m_base(std::move(base))
{
}

QString StoredRows::keyOf(quint64 place) const
{
    return prefix() + QStringLiteral("%1").arg(place, kPlaceDigits, 10, QLatin1Char('0'));
}

std::vector<StoredRows::Row> StoredRows::read(PosStore& store) const
{
    std::vector<Row> out;
    for (auto& [key, text] : store.kvWithPrefix(prefix()))
        out.push_back({std::move(key), std::move(text)});
    return out;
}

void StoredRows::adopt(const QString& id, const Row& row)
{
    bool ok = false;
    const quint64 place = row.key.mid(prefix().size()).toULongLong(&ok);
    if (!ok || !row.key.startsWith(prefix())) {
        drop(row.key);
        return;
    }
    // The later record of an id wins: with places 3 and 8, the key of 3 is queued for deletion and
    // 8 is kept.
    if (const auto it = m_rows.constFind(id); it != m_rows.cend())
        m_dropped.push_back(keyOf(it->place));
    m_rows.insert(id, Entry{place, row.text.toStdString(), false});
    // Stays above each adopted place, so a new element cannot overwrite a record: after 2 and 9
    // the next is 10.
    m_next = std::max(m_next, place + 1);
}

void StoredRows::drop(const QString& key)
{
    m_dropped.push_back(key);
}

void StoredRows::sync(PosStore& into, const Wanted& wanted, bool provisional, const PosStore::KvWrites& also)
{
    PosStore::KvWrites writes = also;
    // What memory becomes once the write went through.
    std::vector<std::pair<QString, Entry>> written;
    QSet<QString> seen;
    seen.reserve(qsizetype(wanted.size()));
    // A copy, so that m_next is untouched if the write throws.
    quint64 next = m_next;
    // The places must rise along the list: an element found before one it
    // follows now (the list changed its order) moves to a new place last.
    quint64 last = 0;
    for (const auto& [id, text] : wanted) {
        seen.insert(id);
        const auto it = m_rows.constFind(id);
        const bool known = it != m_rows.cend();
        // With A, B, C at 1, 2, 3 and C, A, B wanted, C keeps 3, A moves to 4 and B to 5, so the
        // keys again read C, A, B.
        const bool inOrder = known && it->place > last;
        // An unsure entry is written even when its text is equal, because the record may have been
        // rolled back.
        if (inOrder && !it->unsure && it->text == *text) {
            last = it->place;
            continue;
        }
        if (known && !inOrder)
            writes.emplace_back(keyOf(it->place), std::nullopt);
        const quint64 place = inOrder ? it->place : next++;
        last = place;
        writes.emplace_back(keyOf(place), QString::fromStdString(*text));
        written.emplace_back(id, Entry{place, *text, provisional});
    }
    std::vector<QString> gone;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (!seen.contains(it.key())) {
            writes.emplace_back(keyOf(it->place), std::nullopt);
            gone.push_back(it.key());
        }
    }
    for (const QString& key : m_dropped)
        writes.emplace_back(key, std::nullopt);
    // Queued until a write that is not provisional has gone through, so the first sync writes even
    // when no element changed.
    if (!m_legacyGone)
        writes.emplace_back(m_base, std::nullopt);
    // Nothing changed and the earlier list is known gone: no write at all.
    if (writes.empty())
        return;
    into.setKvs(writes);

    m_next = next;
    for (auto& [id, entry] : written)
        m_rows.insert(id, std::move(entry));
    for (const QString& id : gone) {
        if (provisional) {
            // Removed in a transaction that may roll back: removed again
            // next time, unless it is wanted again by then.
            Entry& entry = m_rows[id];
            entry.unsure = true;
        } else {
            m_rows.remove(id);
        }
    }
    if (!provisional) {
        m_dropped.clear();
        m_legacyGone = true;
    }
}

void StoredRows::syncSome(PosStore& into, const Wanted& changed, bool provisional)
{
    PosStore::KvWrites writes;
    std::vector<std::pair<QString, Entry>> written;
    std::vector<QString> gone;
    quint64 next = m_next;
    for (const auto& [id, text] : changed) {
        const auto it = m_rows.constFind(id);
        const bool known = it != m_rows.cend();
        if (!text) {
            if (known) {
                writes.emplace_back(keyOf(it->place), std::nullopt);
                gone.push_back(id);
            }
            continue;
        }
        if (known && !it->unsure && it->text == *text)
            continue;
        // A known element keeps its place wherever it stands in `changed`; the order is not
        // checked here.
        const quint64 place = known ? it->place : next++;
        writes.emplace_back(keyOf(place), QString::fromStdString(*text));
        written.emplace_back(id, Entry{place, *text, provisional});
    }
    for (const QString& key : m_dropped)
        writes.emplace_back(key, std::nullopt);
    if (!m_legacyGone)
        writes.emplace_back(m_base, std::nullopt);
    if (writes.empty())
        return;
    into.setKvs(writes);

    m_next = next;
    for (auto& [id, entry] : written)
        m_rows.insert(id, std::move(entry));
    for (const QString& id : gone) {
        if (provisional)
            m_rows[id].unsure = true;
        else
            m_rows.remove(id);
    }
    if (!provisional) {
        m_dropped.clear();
        m_legacyGone = true;
    }
}

QString StoredRows::elementId(const QString& text, QHash<QString, int>& seen)
{
    // The texts a, b, a become 0:a, 0:b, 1:a. `seen` must start empty for each list and be shared
    // by all its elements.
    return QString::number(seen[text]++) + QLatin1Char(':') + text;
}

void StoredRows::syncTexts(PosStore& into, const std::vector<std::string>& texts, bool provisional)
{
    QHash<QString, int> seen;
    Wanted wanted;
    wanted.reserve(texts.size());
    for (const std::string& text : texts)
        wanted.emplace_back(elementId(QString::fromStdString(text), seen), &text);
    sync(into, wanted, provisional);
}

void StoredRows::removeAll(PosStore& store, const PosStore::KvWrites& also)
{
    PosStore::KvWrites writes = also;
    // The keys come from the store, not from m_rows, so records that were never adopted go too.
    for (const Row& row : read(store))
        writes.emplace_back(row.key, std::nullopt);
    writes.emplace_back(m_base, std::nullopt);
    store.setKvs(writes);
    clear();
}

void StoredRows::clear()
{
    m_rows.clear();
    m_dropped.clear();
    m_legacyGone = false;
    // Places start again at 1, so records still in the store must be adopted before the next sync,
    // or new elements would be written over them.
    m_next = 1;
}

std::optional<QString> StoredRows::listText(PosStore& store, const QString& base)
{
    const StoredRows rows(base);
    const std::optional<QString> legacy = rows.legacyText(store);
    const std::vector<Row> read = rows.read(store);
    if (!legacy && read.empty())
        return std::nullopt;
    QString text = QStringLiteral("[");
    if (legacy) {
        const std::optional<Json> list = tryParseJson(utf8(*legacy));
        // An earlier list that does not parse, or is no array, adds nothing, but the result is
        // then still an array and not none.
        if (list && list->is_array()) {
            for (const Json& element : *list) {
                if (text.size() > 1)
                    text += QLatin1Char(',');
                text += qstr(element.dump());
            }
        }
    }
    for (const Row& row : read) {
        if (text.size() > 1)
            text += QLatin1Char(',');
        text += row.text;
    }
    text += QLatin1Char(']');
    return text;
}

} // namespace pos
