#pragma once

#include <QMainWindow>
#include <QPointer>

#include <optional>

class MethodChannelBus;

// The program's main window: the frame of the app's view, and the owner of the two channels
// through which the app asks the host for native services.
class MainHostWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr const char *kUpdatesChannel = "kestrova/desktop-updates";
    static constexpr const char *kReportChannel = "kestrova/school-report";

    explicit MainHostWindow(MethodChannelBus *bus, QWidget *parent = nullptr);
    ~MainHostWindow() override;

    bool readingReport() const { return m_readingReport; }

private:
    void openChannels();

    QPointer<MethodChannelBus> m_bus;
    std::optional<QString> m_reportChannel;
    std::optional<QString> m_updatesChannel;
    bool m_readingReport = false;
};
