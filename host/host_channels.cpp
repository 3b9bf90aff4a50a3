/*
 * Sets two handlers on the bus at construction and removes them at destruction. The stored channel
 * names record which were set; with a null bus neither is.
 */
#include "host_channels.h"

#include "desktop_updates_handler.h"
#include "host_main.h"
#include "report_reader/school_report_handler.h"

#include "core/logging.h"
#include "platform/method_channel.h"

HostChannels::HostChannels(MethodChannelBus *bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    open();
}

HostChannels::~HostChannels()
{
    // The QPointer turns null if the bus was destroyed first, and there is then nothing to remove.
    if (m_bus) {
        if (m_updatesChannel)
            m_bus->removeHandler(*m_updatesChannel);
        if (m_reportChannel)
            m_bus->removeHandler(*m_reportChannel);
    }
}

void HostChannels::open()
{
    if (!m_bus)
        return;
    m_updatesChannel = QString::fromLatin1(kUpdatesChannel);
    m_bus->setHandler(*m_updatesChannel, desktopUpdatesHandler(*m_updatesChannel, [] {
                          // Looked up per call; no running host means a null updater.
                          KestrovaHost *host = KestrovaHost::running();
                          return host ? host->updater() : nullptr;
                      }));
    m_reportChannel = QString::fromLatin1(kReportChannel);
    m_bus->setHandler(*m_reportChannel, schoolReportHandler(*m_reportChannel, this));
}

#include "moc_host_channels.cpp"
