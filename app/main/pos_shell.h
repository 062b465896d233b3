#pragma once

#include "app/pos_app.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

#include "hardware/display_hub_server.h"

class QMainWindow;

namespace pos {

class AccountStack;
class ApiClients;
class AppSettings;
class EInvoiceSigner;
class KeyVault;
class PosApi;

class PosController;
class SecretStore;
class SessionController;
class SqlitePosStore;
class StartupLog;
class SystemClock;
class UpdateController;

// The till's customer display hub as the program runs it: on the port that
// AppSettings::resolveDisplayPort names, with the given pairing code.
DisplayHubServer::Options tillDisplayHubOptions(const QString& pairingCode);

// Owns every long-lived object of one start of the till and the main window
// that shows it. start() makes them in order and mounts the root view; a
// failure shows the failure screen, whose retry starts again from scratch.
class PosShell : public QObject {
    Q_OBJECT
public:
    explicit PosShell(QMainWindow& window, QObject* parent = nullptr);
    ~PosShell() override;

    QCoro::Task<void> start();
    // Drains the till's background work before the store closes.
    QCoro::Task<void> shutdown();

    PosApp* app() const { return m_app; }
    PosController* controller() const { return m_controller.get(); }
    StartupLog& log() const { return *m_log; }

signals:
    void started();

private:
    struct Boot;
    QCoro::Task<void> boot();
    QCoro::Task<void> afterStart();

    QMainWindow& m_window;
    std::unique_ptr<StartupLog> m_log;
    std::unique_ptr<SystemClock> m_clock;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<ApiClients> m_clients;
    std::unique_ptr<SecretStore> m_tokenSecrets;
    std::unique_ptr<SessionController> m_session;
    std::unique_ptr<SqlitePosStore> m_store;
    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<PosApi> m_api;
    std::unique_ptr<KeyVault> m_vault;
    std::unique_ptr<EInvoiceSigner> m_signer;
    std::unique_ptr<PosController> m_controller;
    std::unique_ptr<UpdateController> m_updates;
    QPointer<PosApp> m_app;
};

} // namespace pos
