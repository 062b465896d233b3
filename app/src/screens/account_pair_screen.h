#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace t1ui {
class T1Button;
}

namespace pos {

class AuthLayout;
class ErrorNotice;

// Pairing through the business account: the tenant's branches and devices,
// a new cashier device or the take-over of an existing one, its pairing code
// fetched here, then the till pairs, the account signs out and the PIN pad
// opens.
class AccountPairScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr char kNewDevice[] = "__new__";

    explicit AccountPairScreen(QWidget* parent);

    // A reply read as a list of records: the list itself or its "items";
    // entries that are not objects are dropped.
    static QList<Json> listOf(const Json& reply);
    // The branch's name in the UI language (falling back as the back office
    // fills them).
    static QString branchLabel(const QWidget* context, const Json& branch);
    // The name a new device gets: "Cashier" (UI language), a blank and the
    // machine's model (else its platform), at most 60 UTF-16 units.
    static QString newDeviceName(const QWidget* context, const std::optional<QString>& model, const QString& platform);

    const std::optional<QString>& chosenBranch() const { return m_branch; }
    const QString& deviceChoice() const { return m_device; }

private:
    void load();
    void selectBranch(const std::optional<QString>& id);
    QList<Json> branchDevices() const;
    std::optional<QString> tenant() const;
    void pair();
    void rebuild();

    std::optional<QList<Json>> m_branches;
    QList<Json> m_devices;
    std::optional<QString> m_branch;
    QString m_device = QString::fromLatin1(kNewDevice);
    std::optional<QString> m_error;
    bool m_busy = false;

    AuthLayout* m_frame;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    ErrorNotice* m_errorNotice;
    t1ui::T1Button* m_submit;
    t1ui::T1Button* m_back;
};

} // namespace pos
