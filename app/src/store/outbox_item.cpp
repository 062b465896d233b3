/*
 * Maps outbox statuses to their names and back, and makes changed copies of an item. Parsing
 * compares against outboxStatusName(), so the names are spelled in one place.
 */
#include "store/outbox_item.h"

namespace pos {

QString outboxStatusName(OutboxStatus status)
{
    switch (status) {
    case OutboxStatus::pending:
        return QStringLiteral("pending");
    case OutboxStatus::applied:
        return QStringLiteral("applied");
    case OutboxStatus::duplicate:
        return QStringLiteral("duplicate");
    case OutboxStatus::rejected:
        return QStringLiteral("rejected");
    }
    return QStringLiteral("pending");
}

OutboxStatus parseOutboxStatus(const QString& name)
{
    // A new status must be added to this list as well as to the switch above, or its name would be
    // read back as pending.
    for (const OutboxStatus status :
         {OutboxStatus::pending, OutboxStatus::applied, OutboxStatus::duplicate, OutboxStatus::rejected}) {
        if (name == outboxStatusName(status))
            return status;
    }
    return OutboxStatus::pending;
}

QString outboxStatusText(OutboxStatus status)
{
    return QStringLiteral("OutboxStatus.") + outboxStatusName(status);
}

OutboxItem OutboxItem::copyWith(const Changes& changes) const
{
    OutboxItem copy = *this;
    if (changes.attempts)
        copy.attempts = *changes.attempts;
    if (changes.entityId)
        copy.entityId = changes.entityId;
    if (changes.error && !changes.error->is_null())
        copy.error = changes.error;
    // Comes after the assignment above, so clearError wins when both are given. A null error
    // counts as no change there, which leaves this flag as the way to remove one.
    if (changes.clearError)
        copy.error.reset();
    if (changes.payload)
        copy.payload = *changes.payload;
    if (changes.status)
        copy.status = *changes.status;
    return copy;
}

} // namespace pos
