/*
 * Hands out the sync and settings cards as plain QWidget pointers, constructed under the caller's
 * parent.
 */
#include "screens/status_cards.h"

#include "screens/settings_card.h"
#include "screens/sync_card.h"

namespace pos {

QWidget* makeSyncCard(QWidget* parent)
{
    return new SyncCard(parent);
}

QWidget* makeSettingsCard(QWidget* parent)
{
    return new SettingsCard(parent);
}

} // namespace pos
