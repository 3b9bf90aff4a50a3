#pragma once

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class WeeklyRosterSheetModel;
struct RosterSpecialSessionAt;
struct WeeklyRosterDayPreview;
struct WeeklyRosterSlotPreview;

// The weekly roster generator's sheet: the badge and the week's heading, the five days side by
// side (special sessions, then slots with their learners), and "Close", "Download PDF" and
// "Save Week", all disabled while the model is busy. It draws the model and forwards presses.
class WeeklyRosterSheet : public QWidget
{
    Q_OBJECT
public:
    WeeklyRosterSheet(WeeklyRosterSheetModel *model, const QString &centreName, QWidget *parent = nullptr);

    WeeklyRosterSheetModel *model() const { return m_model; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *downloadButton() const { return m_download; }
    QPushButton *saveButton() const { return m_save; }
    QToolButton *headerCloseButton() const { return m_headerClose; }

    static QWidget *buildWeeklyPreviewSlotCard(const WeeklyRosterSlotPreview &slot);
    static QWidget *buildWeeklyPreviewStudentChip(const QVariantMap &entry);
    static QWidget *buildWeeklyPreviewSpecialCard(const RosterSpecialSessionAt &special);

Q_SIGNALS:
    void closeRequested();
    void downloadRequested();
    void saveRequested();

private:
    QWidget *dayColumn(const WeeklyRosterDayPreview &day) const;
    void refresh();

    QPointer<WeeklyRosterSheetModel> m_model;
    QPushButton *m_close = nullptr;
    QPushButton *m_download = nullptr;
    QPushButton *m_save = nullptr;
    QToolButton *m_headerClose = nullptr;
    QProgressBar *m_savingIndicator = nullptr;
    QProgressBar *m_exportingIndicator = nullptr;
};
