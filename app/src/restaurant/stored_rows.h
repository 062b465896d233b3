#pragma once

#include "store/pos_store.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pos {

// A list kept in the store one key-value record per element, so that a
// change writes the elements that changed and nothing else. An element's
// record is base + "#" + its place (twelve digits): the records read back in
// key order are the list in its order. An element keeps its place while it
// stays in the list and in its order; one that leaves gives it up, and one
// that comes back, or now follows an element placed after it, is moved to
// a new place last.
//
// Earlier versions kept the whole list as one JSON array under base itself.
// That record is read on load (legacyText) and removed by the first sync,
// in the same database transaction that writes its elements as records.
class StoredRows {
public:
    explicit StoredRows(QString base);

    const QString& base() const { return m_base; }
    // The prefix of the elements' keys: base + "#".
    QString prefix() const { return m_base + QLatin1Char('#'); }

    struct Row {
        QString key;
        QString text;
    };
    // The stored records, in the list's order.
    std::vector<Row> read(PosStore& store) const;
    // The list of an earlier version, when one is still stored.
    std::optional<QString> legacyText(PosStore& store) const { return store.kv(m_base); }

    // The element `id` is the record read as `row` (its text as stored).
    // A second record of the same id is removed by the next sync.
    void adopt(const QString& id, const Row& row);
    // A record that did not read: the next sync removes it.
    void drop(const QString& key);

    // Brings the records to `wanted` (element id and its JSON text, in the
    // list's order) in one write of the store: new and changed elements are
    // written, those no longer wanted removed, and the earlier version's
    // whole list with them; `also` is written in the same transaction.
    // `into` is the store to write through: a transaction body's, whose
    // writes may still roll back, is told by `provisional`; what it wrote
    // is written again by the next sync. On a failed write nothing is taken
    // as written.
    using Wanted = std::vector<std::pair<QString, const std::string*>>;
    void sync(PosStore& into, const Wanted& wanted, bool provisional = false, const PosStore::KvWrites& also = {});

    // sync for a list whose order is its elements' ids (read back into a
    // map): only the elements named are looked at, and the others stay as
    // stored. Each is written when new (placed last) or changed, and removed
    // when its text is null; the earlier version's whole list goes with the
    // first such write. The store's order of the records is then no longer
    // the list's.
    void syncSome(PosStore& into, const Wanted& changed, bool provisional = false);
    // sync for a list whose elements have no id of their own: an element's
    // id is its text, with how many equal elements come before it (elementId).
    void syncTexts(PosStore& into, const std::vector<std::string>& texts, bool provisional = false);
    static QString elementId(const QString& text, QHash<QString, int>& seen);

    // Deletes every record and the earlier version's list (with `also`, in
    // one transaction) and forgets them.
    void removeAll(PosStore& store, const PosStore::KvWrites& also = {});
    // Forgets what was written, the store is not touched.
    void clear();
    // The number of records taken as stored.
    qsizetype size() const { return m_rows.size(); }
    // The ids of the elements taken as stored, in no order.
    QStringList ids() const { return m_rows.keys(); }

    // The stored list as one JSON array text: the records' texts joined in
    // order, after the elements of an earlier version's whole list that
    // is still stored; none when neither is stored. For tests and tools.
    static std::optional<QString> listText(PosStore& store, const QString& base);

private:
    struct Entry {
        quint64 place = 0;
        std::string text;
        // Written through a transaction that may have rolled back.
        bool unsure = false;
    };
    QString keyOf(quint64 place) const;

    QString m_base;
    QHash<QString, Entry> m_rows;
    std::vector<QString> m_dropped;
    // The earlier version's whole list is known to be removed.
    bool m_legacyGone = false;
    quint64 m_next = 1;
};

} // namespace pos
