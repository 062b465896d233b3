#pragma once

#include "sell/customer.h"
#include "ui/common/bottom_sheet.h"

#include <QPointer>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class QScrollArea;
class QStackedWidget;

namespace t1ui {
class T1Button;
class T1SearchField;
class T1Text;
}

namespace pos {

class LabeledField;
class PosController;
class TextInput;

// The cart's customer (key "customer-sheet", 75 % of the window): a search
// of the catalog's customers ("customer-search", rows "customer-<id>") and,
// online and with the permission, a quick-add form that creates an
// individual customer on the back office and picks it. Picking, adding and
// "Remove customer" ("customer-remove") change the cart and close the sheet.
// Follows the till controller while it is open.
class CustomerSheet : public BottomSheet {
    Q_OBJECT
public:
    explicit CustomerSheet(QWidget* context);

    bool adding() const { return m_adding; }
    bool busy() const { return m_busy; }
    // The form's error text (empty: none).
    const QString& error() const { return m_error; }

private:
    void refresh();
    void refreshList();
    void refreshForm();
    void setAdding(bool adding);
    // Whether the signed-in cashier may create customers.
    bool mayCreate() const;
    void pick(const std::optional<Customer>& customer);
    void save();
    static QCoro::Task<void> add(QPointer<CustomerSheet> sheet, QPointer<PosController> controller, QString name,
                                 std::optional<QString> phone);

    PosController& m_controller;
    QString m_query;
    bool m_adding = false;
    bool m_busy = false;
    QString m_error;

    t1ui::T1Button* m_remove;
    QStackedWidget* m_pages;
    t1ui::T1SearchField* m_search;
    QScrollArea* m_list;
    t1ui::T1Button* m_addButton;
    t1ui::T1Text* m_addHint;
    TextInput* m_name;
    TextInput* m_phone;
    t1ui::T1Text* m_errorText;
    t1ui::T1Button* m_save;
};

} // namespace pos
