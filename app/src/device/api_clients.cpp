/*
 * Creates the session and device clients and keeps their language in step with the settings.
 */
#include "device/api_clients.h"

#include "settings/app_settings.h"

namespace pos {

ApiClients::ApiClients(const QUrl& baseUrl, AppSettings& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_session(std::make_unique<t1api::T1ApiClient>(baseUrl, settings.locale(), kSessionTimeout, true))
    , m_device(std::make_unique<t1api::T1ApiClient>(baseUrl, settings.locale(), kDeviceTimeout, false))
{
    // Qt removes the connection when either object goes; the settings must still outlive this
    // object, which keeps a reference to them.
    connect(&settings, &AppSettings::changed, this, &ApiClients::followLanguage);
}

ApiClients::~ApiClients() = default;

void ApiClients::followLanguage()
{
    m_session->setAcceptLanguage(m_settings.locale());
    m_device->setAcceptLanguage(m_settings.locale());
}

} // namespace pos
