#include "restaurant/lan/kitchen_store.h"

#include "core/errors.h"
#include "core/json.h"
#include "core/json_read.h"
#include "store/pos_store.h"

namespace pos {

namespace {

const QString kHubKey = QStringLiteral("rest.hub");
const QString kTicketsBase = QStringLiteral("rest.hub.ticket");

// The stored state as one object: "rest.hub" with the tickets' records
// after any tickets it holds itself. Throws FormatError or TypeError for a
// form that does not read.
Json assemble(const QString& rest, const std::vector<StoredRows::Row>& rows)
{
    const std::optional<Json> head = tryParseJson(utf8(rest));
    if (!head || !head->is_object())
        throw FormatError(QStringLiteral("stored kitchen hub state is not a JSON object"));
    // "tickets" first, as KitchenState::toJson has it.
    Json tickets = head->contains("tickets") ? (*head)["tickets"] : Json::array();
    if (!tickets.is_array())
        throw TypeError(QStringLiteral("stored kitchen hub state: \"tickets\" is not a list"));
    for (const StoredRows::Row& row : rows) {
        const std::optional<Json> ticket = tryParseJson(utf8(row.text));
        if (!ticket)
            throw FormatError(QStringLiteral("stored kitchen ticket %1 is not JSON").arg(row.key));
        tickets.push_back(*ticket);
    }
    Json json = Json::object();
    json["tickets"] = std::move(tickets);
    for (const auto& [key, value] : head->items()) {
        if (key != "tickets")
            json[key] = value;
    }
    return json;
}

} // namespace

KitchenStore::KitchenStore()
    : m_tickets(kTicketsBase)
{
}

bool KitchenStore::load(PosStore& store, KitchenState& state, QString* kept)
{
    m_tickets.clear();
    m_rest.clear();
    m_restKnown = false;
    const std::optional<QString> rest = store.kv(kHubKey);
    const std::vector<StoredRows::Row> rows = m_tickets.read(store);
    if (!rest && rows.empty())
        return false;
    try {
        if (!rest)
            throw FormatError(QStringLiteral("stored kitchen tickets without their hub state"));
        state.loadJson(assemble(*rest, rows));
    } catch (...) {
        if (kept) {
            QString text = rest.value_or(QString());
            for (const StoredRows::Row& row : rows)
                text += QLatin1Char('\n') + row.text;
            *kept = text;
        }
        // Replaced whole by the next save.
        for (const StoredRows::Row& row : rows)
            m_tickets.drop(row.key);
        throw;
    }
    // Only a record that holds exactly the ticket's text now counts as
    // written; any other (an earlier version's form) is written again.
    for (const StoredRows::Row& row : rows) {
        const std::optional<Json> ticket = tryParseJson(utf8(row.text));
        const QString key = ticket ? rows::textAt(*ticket, "key") : QString();
        if (key.isEmpty() || !state.ticket(key))
            m_tickets.drop(row.key);
        else
            m_tickets.adopt(key, row);
    }
    m_rest = utf8(*rest);
    m_restKnown = true;
    return true;
}

void KitchenStore::save(PosStore& store, const KitchenState& state)
{
    std::string rest = state.storedTextWithoutTickets();
    PosStore::KvWrites also;
    const bool restChanged = !m_restKnown || rest != m_rest;
    if (restChanged)
        also.emplace_back(kHubKey, QString::fromStdString(rest));
    m_tickets.sync(store, state.ticketTexts(), false, also);
    if (restChanged) {
        m_rest = std::move(rest);
        m_restKnown = true;
    }
}

void KitchenStore::remove(PosStore& store)
{
    m_tickets.removeAll(store, {{kHubKey, std::nullopt}});
    m_rest.clear();
    m_restKnown = false;
}

std::optional<Json> KitchenStore::stored(PosStore& store)
{
    const std::optional<QString> rest = store.kv(kHubKey);
    const std::vector<StoredRows::Row> rows = StoredRows(kTicketsBase).read(store);
    if (!rest && rows.empty())
        return std::nullopt;
    return assemble(rest.value_or(QStringLiteral("{}")), rows);
}

} // namespace pos
