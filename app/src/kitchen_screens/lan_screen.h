#pragma once

#include "restaurant_screens/rest_common.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace t1ui {
class T1Button;
class T1InlineAlert;
class T1Segmented;
class T1StatusBadge;
class T1Text;
}

namespace pos {

class LanRoleRow;
class PosCard;
class TextInput;

// The branch network screen (route "/lan"): the state of the device's link
// to the kitchen hub, the choice of its role ("off", "main" or "client"),
// the main device's addresses and network code for the other devices to
// type, the hub's address and code on a client, and on a cashier device the
// choice between the restaurant and the retail cashier screen.
//
// The chosen role and the two fields are the screen's own until Save; the
// rest follows both controllers and is refreshed in place on every change,
// so typing is never interrupted by the link's status. The route opens
// without a signed-in cashier, so Save and the cashier-screen choice first
// pass the device-action check ("devices.manage").
class LanScreen : public RestaurantView {
    Q_OBJECT
public:
    // This machine's addresses for the other devices to type; by default
    // every address of its network interfaces but loopback ones. A lookup
    // that throws shows "—".
    using AddressLookup = std::function<QStringList()>;

    explicit LanScreen(QWidget* parent, AddressLookup addresses = {});

    // The role chosen on the screen (not yet saved).
    const QString& chosenRole() const { return m_role; }

protected:
    void rebuild() override;

private:
    void buildTopBar(QVBoxLayout* page);
    QWidget* buildRoles(QWidget* parent);
    QWidget* buildMainCard(QWidget* parent);
    QWidget* buildClientFields(QWidget* parent);
    QWidget* buildCashier(QWidget* parent);
    void refreshStatus();
    QString addressLine() const;

    void back();
    void choose(const QString& role);
    void save();
    QCoro::Task<void> runSave(QString role, QString host, QString typedCode);
    void chooseCashierMode(const QString& mode);
    QCoro::Task<void> runCashierMode(QString mode);

    AddressLookup m_addresses;
    QString m_role;
    bool m_saving = false;
    bool m_askingMode = false;

    QVBoxLayout* m_statusRow = nullptr;
    QPointer<t1ui::T1StatusBadge> m_badge;
    QString m_badgeShown;
    // Why this main device's hub did not start, beside the badge.
    t1ui::T1InlineAlert* m_hubError = nullptr;
    QList<LanRoleRow*> m_roles;
    PosCard* m_mainCard = nullptr;
    QLabel* m_addressLine = nullptr;
    QLabel* m_codeLine = nullptr;
    QWidget* m_clientFields = nullptr;
    TextInput* m_host = nullptr;
    TextInput* m_code = nullptr;
    t1ui::T1Button* m_save = nullptr;
    QWidget* m_cashier = nullptr;
    t1ui::T1Segmented* m_cashierMode = nullptr;
};

} // namespace pos
