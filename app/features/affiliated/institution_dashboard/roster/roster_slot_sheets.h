#pragma once

#include "features/affiliated/institution_dashboard/timetable/timetable_models.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// A learner the add-to-slot dialog offers.
struct RosterSlotCandidate
{
    QString id;
    QString name;
    // Booked in this slot already: ticked, and not added again.
    bool inSlot = false;
};

// Learners for one slot: a search, the room left, one tick box per learner. The chosen ids, in the
// order they were ticked and cut to the room left, are read once it is accepted.
class RosterAddToSlotDialog : public QDialog
{
    Q_OBJECT
public:
    RosterAddToSlotDialog(const QString &title, int remaining, QList<RosterSlotCandidate> candidates,
                          QWidget *parent = nullptr);

    QStringList chosenIds() const;
    QLineEdit *searchField() const { return m_search; }
    QPushButton *addButton() const { return m_add; }
    // The tick boxes of the learners the search shows now.
    QList<QCheckBox *> shownBoxes() const;
    QCheckBox *boxFor(const QString &id) const;

private:
    void rebuildList();
    void refreshBoxes();

    int m_remaining;
    QList<RosterSlotCandidate> m_candidates;
    QStringList m_chosen;
    QLineEdit *m_search = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QPushButton *m_add = nullptr;
    QList<QCheckBox *> m_boxes;
};

// What the slot session sheet shows.
struct RosterSlotSessionRequest
{
    QString slotLabel;
    QString spaceName;
    // "<name> • <code>" of the slot's session; none without one.
    std::optional<QString> currentSession;
    QList<ClassSessionSummary> sessions;
};

// What the slot session sheet answers: a session's slug (empty clears the slot), or a new session
// to make for the slot.
struct RosterSlotSessionChoice
{
    QString slug;
    bool createSession = false;
};

// "Session For <slot>": the linked space's class sessions as cards; a card or "Clear Slot Session"
// answers through `chosen` (an empty slug clears), "Create Session For This Slot" through
// `createRequested`.
class RosterSlotSessionPanel : public QWidget
{
    Q_OBJECT
public:
    explicit RosterSlotSessionPanel(const RosterSlotSessionRequest &request, QWidget *parent = nullptr);

    static QString title(const RosterSlotSessionRequest &request);

Q_SIGNALS:
    void chosen(const QString &slug);
    void createRequested();
};

// What the space link sheet shows.
struct RosterSpaceLinkRequest
{
    std::optional<QString> selectedSpaceName;
    QList<TeachingSpaceSummary> spaces;
};

// What the link sheet answers: the index of a space, or a new space to make and link.
struct RosterSpaceLinkChoice
{
    int index = -1;
    bool createSpace = false;
};

// "Choose teaching space": one card per space; a card answers its index through `chosen`,
// "Create teaching space" through `createRequested`.
class RosterSpaceLinkPanel : public QWidget
{
    Q_OBJECT
public:
    explicit RosterSpaceLinkPanel(const RosterSpaceLinkRequest &request, QWidget *parent = nullptr);

    static QString title() { return QStringLiteral("Choose teaching space"); }

Q_SIGNALS:
    void chosen(int index);
    void createRequested();
};

struct RosterTimeRequest
{
    // None while the roster timing is centre-wide.
    std::optional<QString> spaceName;
    QString startTime = QStringLiteral("08:00");
    qint64 durationMinutes = 45;
};

struct RosterTimeValues
{
    QString startTime;
    qint64 durationMinutes = 45;
};

// "Roster Time": the start time and the slot length, checked when "Save Roster Time" is pressed.
class RosterTimePanel : public QWidget
{
    Q_OBJECT
public:
    explicit RosterTimePanel(const RosterTimeRequest &request, QWidget *parent = nullptr);

    static QString title() { return QStringLiteral("Roster Time"); }
    // The message of each field, or none when it is valid.
    static std::optional<QString> startTimeError(const QString &text);
    static std::optional<QString> durationError(const QString &text);

    QLineEdit *startField() const { return m_start; }
    QLineEdit *durationField() const { return m_duration; }
    QPushButton *saveButton() const { return m_save; }

Q_SIGNALS:
    void saved(const RosterTimeValues &values);

private:
    void save();

    QLineEdit *m_start = nullptr;
    QLineEdit *m_duration = nullptr;
    QLabel *m_startError = nullptr;
    QLabel *m_durationError = nullptr;
    QPushButton *m_save = nullptr;
};
