#pragma once

#include "ui/common/list_sheet.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

namespace pos {

class PosController;

// The carts held on this device (key "held-sheet", as high as its content):
// a row per cart ("held-<id>") recalls it and closes the sheet; its delete
// button ("held-delete-<id>") drops it at once and the sheet stays. Follows
// the till controller while it is open.
class HeldSheet : public ListSheet {
    Q_OBJECT
public:
    explicit HeldSheet(QWidget* context);

private:
    void refresh();
    static QCoro::Task<void> recall(QPointer<HeldSheet> sheet, QString id);
    static QCoro::Task<void> remove(QPointer<HeldSheet> sheet, QString id);

    PosController& m_controller;
};

} // namespace pos
