#pragma once

#include "t1_api/t1_api_client.h"

#include <QObject>
#include <QUrl>

#include <chrono>
#include <memory>

namespace pos {

class AppSettings;

// The app's two back-office clients on one base URL: the session client for
// the account session (30 s, keeps cookies) and the device client for the
// device API and everything built on it (20 s, no cookies). Both send the UI
// language and follow its changes for as long as this object lives.
class ApiClients : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSessionTimeout{30000};
    static constexpr std::chrono::milliseconds kDeviceTimeout{20000};

    ApiClients(const QUrl& baseUrl, AppSettings& settings, QObject* parent = nullptr);
    ~ApiClients() override;

    t1api::T1ApiClient& session() const { return *m_session; }
    t1api::T1ApiClient& device() const { return *m_device; }

private:
    void followLanguage();

    AppSettings& m_settings;
    std::unique_ptr<t1api::T1ApiClient> m_session;
    std::unique_ptr<t1api::T1ApiClient> m_device;
};

} // namespace pos
