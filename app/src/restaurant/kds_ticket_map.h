#pragma once

#include "core/json.h"
#include "restaurant/kds_ticket.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace pos {

// A kitchen display's tickets by key, as they are stored. Every write goes
// through here: it forgets what was read of that ticket and moves the
// revision on, so a read ticket (and what is made of all of them, the sorted
// lists the screen shows) is kept until the tickets change, never compared
// field by field with the stored text to find out whether they did. With
// thousands of tickets held, a rebuild of the screen then reads nothing again.
class KdsTicketMap {
public:
    using Map = std::map<QString, Json>;
    using const_iterator = Map::const_iterator;

    KdsTicketMap() = default;
    // All the tickets at once (a feed read again, the hub's tickets): what
    // was read of a ticket that comes back unchanged is kept.
    KdsTicketMap& operator=(Map tickets)
    {
        for (auto read = m_reads.begin(); read != m_reads.end();) {
            const auto now = tickets.find(read->first);
            const auto was = m_map.find(read->first);
            if (now == tickets.end() || was == m_map.end() || now->second != was->second)
                read = m_reads.erase(read);
            else
                ++read;
        }
        m_map = std::move(tickets);
        ++m_revision;
        m_replacedAt = m_revision;
        m_writtenAt.clear();
        m_written = {.all = true, .keys = {}};
        m_unread.clear();
        for (const auto& entry : m_map) {
            if (!m_reads.contains(entry.first))
                m_unread.insert(m_unread.end(), entry.first);
        }
        return *this;
    }

    const Map& map() const { return m_map; }
    operator const Map&() const { return m_map; }
    const_iterator begin() const { return m_map.begin(); }
    const_iterator end() const { return m_map.end(); }
    const_iterator find(const QString& key) const { return m_map.find(key); }
    bool contains(const QString& key) const { return m_map.contains(key); }
    std::size_t size() const { return m_map.size(); }
    bool empty() const { return m_map.empty(); }

    // The ticket under this key, to be written.
    Json& operator[](const QString& key)
    {
        forget(key);
        return m_map[key];
    }
    void clear()
    {
        m_map.clear();
        forgetAll();
    }
    template <class Pred>
    std::size_t eraseIf(Pred pred)
    {
        return std::erase_if(m_map, [&](const Map::value_type& entry) {
            if (!pred(entry))
                return false;
            forget(entry.first);
            m_unread.erase(entry.first);
            m_writtenAt.erase(entry.first);
            return true;
        });
    }

    // Moves on with every write.
    std::uint64_t revision() const { return m_revision; }
    // Whether the ticket under this key was written after the map stood at
    // this revision (the whole map put or cleared since counts for every
    // key), so that an answer asked for then can tell which tickets changed
    // meanwhile without a copy of them all.
    bool writtenSince(const QString& key, std::uint64_t revision) const
    {
        if (m_replacedAt > revision)
            return true;
        const auto at = m_writtenAt.find(key);
        return at != m_writtenAt.end() && at->second > revision;
    }

    // The keys written since the last call, so that what is made of all the
    // tickets can be brought up to date by those alone; `all` when the map
    // was replaced or cleared, or too many were written to list.
    struct Written {
        bool all = false;
        std::set<QString> keys;
    };
    Written takeWritten() const { return std::exchange(m_written, Written{}); }
    // At most so many of them (the first by key), the rest left listed; none
    // taken when `all`.
    Written takeWritten(std::size_t most) const
    {
        Written out;
        if (m_written.all) {
            out.all = true;
            return out;
        }
        while (out.keys.size() < most && !m_written.keys.empty())
            out.keys.insert(out.keys.end(), m_written.keys.extract(m_written.keys.begin()));
        return out;
    }
    // How many keys are listed as written (none when `all`).
    std::size_t writtenListed() const { return m_written.all ? 0 : m_written.keys.size(); }
    // What was read of the ticket under this key since it was last written.
    // Shared, not copied, with the lists made of them.
    std::shared_ptr<const KdsTicket> read(const QString& key) const
    {
        const auto found = m_reads.find(key);
        return found == m_reads.end() ? nullptr : found->second;
    }
    void keepRead(const QString& key, std::shared_ptr<const KdsTicket> ticket) const
    {
        m_unread.erase(key);
        m_reads.insert_or_assign(key, std::move(ticket));
    }
    // The keys of tickets written and not read since, to be read ahead of a
    // rebuild a few at a time: thousands read at once would hold the loop.
    // A ticket that cannot be kept read stays here until taken.
    const std::set<QString>& unread() const { return m_unread; }
    void takeUnread(const QString& key) const { m_unread.erase(key); }

private:
    void forget(const QString& key)
    {
        m_reads.erase(key);
        m_unread.insert(key);
        ++m_revision;
        m_writtenAt.insert_or_assign(key, m_revision);
        if (m_written.all)
            return;
        m_written.keys.insert(key);
        if (m_written.keys.size() > std::max(kWrittenListed, m_map.size()))
            m_written = {.all = true, .keys = {}};
    }
    void forgetAll()
    {
        m_reads.clear();
        m_unread.clear();
        ++m_revision;
        m_replacedAt = m_revision;
        m_writtenAt.clear();
        m_written = {.all = true, .keys = {}};
    }

    // Keys written are listed while there are no more of them than tickets
    // (and at least this many): merging even thousands of changed tickets
    // into the list made before is quicker than sorting all of them again.
    static constexpr std::size_t kWrittenListed = 4096;

    Map m_map;
    mutable std::map<QString, std::shared_ptr<const KdsTicket>> m_reads;
    std::uint64_t m_revision = 0;
    // The revision of the last whole put or clear, and of each key's last
    // write after it.
    std::uint64_t m_replacedAt = 0;
    std::map<QString, std::uint64_t> m_writtenAt;
    mutable Written m_written{.all = true, .keys = {}};
    mutable std::set<QString> m_unread;
};

} // namespace pos
