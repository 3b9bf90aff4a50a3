#pragma once

#include "features/lessons/player/activities/ticket_screen_controller.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <optional>

class FlashSpeedAdjuster;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// The ticket screen's method settings: group, what the ticket shows, flash time and train sound,
// worked on as a copy that reaches the screen only when saved.
class TicketSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    using Settings = TicketScreenController::Settings;

    struct Outcome
    {
        // true when saved, false on "Cancel", nothing when closed any other way.
        std::optional<bool> saved;
        Settings settings;
    };

    // `settings.group` is the group choice; `rideComplete` whether the ride was complete at opening.
    TicketSettingsDialog(Settings settings, bool rideComplete, QWidget *parent = nullptr);

    // Opens `dialog` window-modally without a nested event loop; it is deleted once closed.
    static QCoro::Task<Outcome> run(TicketSettingsDialog *dialog);

    const Settings &settings() const { return m_settings; }
    const QString &initialGroup() const { return m_initialGroup; }
    bool groupChanged() const { return m_settings.group != m_initialGroup; }
    std::optional<bool> saved() const { return m_saved; }

    QComboBox *groupBox() const { return m_groupBox; }
    // The group change note; hidden while the choice is the initial one.
    QLabel *note() const { return m_note; }
    QPushButton *modeChip(const QString &mode) const;
    FlashSpeedAdjuster *adjuster() const { return m_adjuster; }
    QCheckBox *soundSwitch() const { return m_sound; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *mainButton() const { return m_main; }

private:
    void refresh();
    void save();

    Settings m_settings;
    const QString m_initialGroup;
    const bool m_rideComplete;
    std::optional<bool> m_saved;
    QComboBox *m_groupBox = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_pictures = nullptr;
    QPushButton *m_words = nullptr;
    FlashSpeedAdjuster *m_adjuster = nullptr;
    QCheckBox *m_sound = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_main = nullptr;
};
