#pragma once

#include "core/json.h"
#include "restaurant/kds_ticket.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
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
            return true;
        });
    }

    // Moves on with every write.
    std::uint64_t revision() const { return m_revision; }
    // What was read of the ticket under this key since it was last written.
    // Shared, not copied, with the lists made of them.
    std::shared_ptr<const KdsTicket> read(const QString& key) const
    {
        const auto found = m_reads.find(key);
        return found == m_reads.end() ? nullptr : found->second;
    }
    void keepRead(const QString& key, std::shared_ptr<const KdsTicket> ticket) const
    {
        m_reads.insert_or_assign(key, std::move(ticket));
    }

private:
    void forget(const QString& key)
    {
        m_reads.erase(key);
        ++m_revision;
    }
    void forgetAll()
    {
        m_reads.clear();
        ++m_revision;
    }

    Map m_map;
    mutable std::map<QString, std::shared_ptr<const KdsTicket>> m_reads;
    std::uint64_t m_revision = 0;
};

} // namespace pos
