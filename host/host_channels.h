#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

class MethodChannelBus;

// The two channels through which the app asks the host for native services, served for as long as
// this lives.
class HostChannels : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kUpdatesChannel = "kestrova/desktop-updates";
    static constexpr const char *kReportChannel = "kestrova/school-report";

    explicit HostChannels(MethodChannelBus *bus, QObject *parent = nullptr);
    ~HostChannels() override;

    // True from the moment a school report is accepted for reading until its answer goes out.
    bool readingReport() const { return m_readingReport; }
    void setReadingReport(bool reading) { m_readingReport = reading; }

private:
    void open();

    QPointer<MethodChannelBus> m_bus;
    std::optional<QString> m_reportChannel;
    std::optional<QString> m_updatesChannel;
    bool m_readingReport = false;
};
