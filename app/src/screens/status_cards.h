#pragma once

class QWidget;

namespace pos {

// The cards column of the status page: the sync and e-invoicing card (key
// "sync-card") and the settings card. Each is made here, in one place, so
// the page does not depend on how the card is built.
QWidget* makeSyncCard(QWidget* parent);
QWidget* makeSettingsCard(QWidget* parent);

} // namespace pos
