#pragma once

#include "core/dec.h"

#include "t1_ui/overlay/t1_dialog.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class QComboBox;
class QMouseEvent;
class QShowEvent;
class QVBoxLayout;

namespace t1ui {
class T1Button;
class T1Numpad;
class T1Text;
}

namespace pos {

class PosController;
class TextInput;

// One movement of cash in the open shift ("drawer-dialog"): the kind
// ("drawer-<kind>" chips), the amount on the keypad ("drawer-pad"), the
// expense account of a pay-out ("drawer-account"), a drawer reason
// ("drawer-reason-<id>") or a note ("drawer-note"), recorded by
// PosController::drawerOp with "drawer-submit". A cash-out or pay-out by a
// cashier without "pos.drawer" asks a supervisor first. A tap outside the
// frame closes it; a recording already under way still completes.
class DrawerDialog : public t1ui::T1Dialog {
    Q_OBJECT
public:
    // The kinds in the order of their chips.
    static const QStringList& kinds();

    explicit DrawerDialog(QWidget* context);

    const QString& kind() const { return m_kind; }
    bool busy() const { return m_busy; }
    // A press of "Record" is being carried out (its approval included).
    bool running() const { return m_running; }
    const QString& error() const { return m_error; }
    // Whether "Record" may be pressed with what is entered.
    bool complete() const;

    // The expense accounts and drawer reasons offered now.
    struct Account {
        QString id;
        QString label;
    };
    struct ReasonChoice {
        QString id;
        QString label;
    };
    QList<Account> accounts() const;
    QList<ReasonChoice> reasons() const;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void buildBody();
    void rebuildLists();
    void sync();
    void setKind(const QString& kind);
    void submit();
    static QCoro::Task<void> runSubmit(QPointer<DrawerDialog> self);
    std::optional<Dec> amount() const;
    QString noteText() const;
    void place();

    PosController& m_controller;
    QPointer<QWidget> m_context;
    QString m_kind = QStringLiteral("drop");
    QString m_amount;
    std::optional<QString> m_account;
    std::optional<QString> m_reason;
    bool m_busy = false;
    bool m_running = false;
    QString m_error;
    QList<Account> m_accountList;
    QList<ReasonChoice> m_reasonList;

    QList<t1ui::T1Button*> m_kindChips;
    QWidget* m_noSaleText = nullptr;
    QWidget* m_amountRow = nullptr;
    t1ui::T1Numpad* m_pad = nullptr;
    QWidget* m_accountBlock = nullptr;
    QComboBox* m_accountBox = nullptr;
    t1ui::T1Text* m_noAccounts = nullptr;
    QWidget* m_reasonBlock = nullptr;
    QWidget* m_reasonChips = nullptr;
    QList<t1ui::T1Button*> m_reasonButtons;
    t1ui::T1Text* m_noteLabel = nullptr;
    TextInput* m_note = nullptr;
    QVBoxLayout* m_sideLayout = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    t1ui::T1Text* m_errorText = nullptr;
    t1ui::T1Button* m_submit = nullptr;
};

// Shows the drawer dialog over the context and completes when it closes.
QCoro::Task<void> drawerDialog(QWidget* context);

} // namespace pos
