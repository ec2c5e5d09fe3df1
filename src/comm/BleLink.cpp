/*
 * Keeps three handlers and calls them under one shared mutex. A setter therefore blocks while
 * another thread is inside a handler, and a handler that waits for such a thread would deadlock.
 */
#include "comm/BleLink.h"

void BleLink::SetAdvertisementHandler(TAdvertisementHandler handler)
{
    std::lock_guard lock(m_handlerMutex);
    m_advertisementHandler = std::move(handler);
}

void BleLink::SetServicesHandler(TServicesHandler handler)
{
    std::lock_guard lock(m_handlerMutex);
    m_servicesHandler = std::move(handler);
}

void BleLink::SetNotificationHandler(TNotificationHandler handler)
{
    std::lock_guard lock(m_handlerMutex);
    m_notificationHandler = std::move(handler);
}

void BleLink::EmitAdvertisement(const BleAdvertisement& advertisement)
{
    std::lock_guard lock(m_handlerMutex);
    // Calling an empty std::function would throw std::bad_function_call, so an event that finds no
    // handler set is dropped.
    if (m_advertisementHandler) {
        m_advertisementHandler(advertisement);
    }
}

void BleLink::EmitServices(const QString& deviceId, const QList<BleService>& services)
{
    std::lock_guard lock(m_handlerMutex);
    if (m_servicesHandler) {
        m_servicesHandler(deviceId, services);
    }
}

void BleLink::EmitNotification(const QString& deviceId, const QByteArray& value)
{
    std::lock_guard lock(m_handlerMutex);
    if (m_notificationHandler) {
        m_notificationHandler(deviceId, value);
    }
}
