#pragma once

#include "features/centre/dashboard/timetable/timetable_models.h"
#include "features/centre/dashboard/timetable/timetable_session_sheets.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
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
    // Asked for each learner whenever the list is drawn: one booked in another slot meanwhile
    // reads "<id> ? already scheduled".
    void setBookedElsewhere(std::function<bool(const QString &)> bookedElsewhere);

private:
    void rebuildList();
    void refreshBoxes();

    int m_remaining;
    QList<RosterSlotCandidate> m_candidates;
    std::function<bool(const QString &)> m_bookedElsewhere;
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

struct RosterTimeValues
{
    QString startTime;
    qint64 durationMinutes = 45;
    QString colour = QStringLiteral("#5FBF3F");
    QList<TimetableSpecialSession> specialSessions;
};

struct RosterTimeRequest
{
    // None while the roster timing is centre-wide.
    std::optional<QString> spaceName;
    QString startTime = QStringLiteral("08:00");
    qint64 durationMinutes = 45;
    QString colour = QStringLiteral("#5FBF3F");
    QList<TimetableSpecialSession> specialSessions;
    // The suggested start of the next special session for the sheet's values as they stand.
    std::function<QString(const RosterTimeValues &)> suggestNextStart;
    // The special session dialog, for an edit or (no session) an addition with its suggested
    // start: the session made, or none when cancelled.
    std::function<QCoro::Task<std::optional<TimetableSpecialSession>>(std::optional<TimetableSpecialSession>,
                                                                      std::optional<QString>)>
        editSpecialSession;
};

// "Roster Time": the start time, the slot length, the colour and the special sessions. Rows and
// "Add Special Session" change only the sheet's working list; the fields are checked when "Save
// Roster Time" is pressed.
class RosterTimePanel : public QWidget
{
    Q_OBJECT
public:
    static const QStringList &colourSwatches();

    explicit RosterTimePanel(const RosterTimeRequest &request, QWidget *parent = nullptr);

    static QString title() { return QStringLiteral("Roster Time"); }
    // The message of each field, or none when it is valid.
    static std::optional<QString> startTimeError(const QString &text);
    static std::optional<QString> durationError(const QString &text);

    QLineEdit *startField() const { return m_start; }
    QLineEdit *durationField() const { return m_duration; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *addSpecialButton() const { return m_addSpecial; }
    TimetableSwatchRow *swatchRow() const { return m_swatches; }
    const QString &colour() const { return m_colourValue; }
    const QList<TimetableSpecialSession> &specialSessions() const { return m_specials; }
    // The sheet's values as typed: a length that is not a whole number keeps the opening one.
    RosterTimeValues draft() const;
    // A session from the dialog: it replaces every working session of its id, else joins them.
    void applySpecialSession(const TimetableSpecialSession &session);

Q_SIGNALS:
    void saved(const RosterTimeValues &values);

private:
    void save();
    void rebuildSpecialRows();
    void openSpecialEditor(std::optional<TimetableSpecialSession> initial);

    RosterTimeRequest m_request;
    QLineEdit *m_start = nullptr;
    QLineEdit *m_duration = nullptr;
    QLineEdit *m_colour = nullptr;
    QString m_colourValue;
    TimetableSwatchRow *m_swatches = nullptr;
    QLabel *m_startError = nullptr;
    QLabel *m_durationError = nullptr;
    QWidget *m_specialList = nullptr;
    QVBoxLayout *m_specialRows = nullptr;
    QPushButton *m_addSpecial = nullptr;
    QPushButton *m_save = nullptr;
    QList<TimetableSpecialSession> m_specials;
};

// "Add Special Session" or "Edit Special Session": title, start time, length and colour, checked
// when "Save" is pressed; the session made is read once it is accepted.
class SpecialSessionEditor : public QDialog
{
    Q_OBJECT
public:
    static const QStringList &colourSwatches();

    // `rosterStart` takes the place of a start time past 23:59.
    SpecialSessionEditor(std::optional<TimetableSpecialSession> initial, std::optional<QString> suggestedStart,
                         QString rosterStart, QWidget *parent = nullptr);

    QLineEdit *titleField() const { return m_title; }
    QLineEdit *startField() const { return m_start; }
    QLineEdit *durationField() const { return m_duration; }
    QPushButton *saveButton() const { return m_save; }
    TimetableSwatchRow *swatchRow() const { return m_swatches; }
    // The shown message of a field ("title", "start", "duration"); empty when none.
    QString errorText(const QString &field) const;
    // Valid once the dialog was accepted.
    const TimetableSpecialSession &session() const { return m_session; }

private:
    void save();

    std::optional<TimetableSpecialSession> m_initial;
    QString m_rosterStart;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_start = nullptr;
    QLineEdit *m_duration = nullptr;
    QLineEdit *m_colour = nullptr;
    TimetableSwatchRow *m_swatches = nullptr;
    QLabel *m_titleError = nullptr;
    QLabel *m_startError = nullptr;
    QLabel *m_durationError = nullptr;
    QPushButton *m_save = nullptr;
    TimetableSpecialSession m_session;
};
