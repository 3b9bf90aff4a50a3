#pragma once

#include "core/timer_factory.h"
#include "features/family/calendar/shared_calendar_store.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

class ParentLinkedRoster;

// What the family hub hands the child's calendar screen.
struct SharedCalendarInputs
{
    // The day to show first; today when none.
    std::optional<QDate> initialDay;
    // A calendar item to bring to the front (the one a tapped reminder names).
    std::optional<QString> initialItemId;
    // Opens the activity of an entry (the hub starts the mission or the home lesson).
    std::function<QCoro::Task<>(QVariantMap entry)> onOpen;
    // Called whenever the child changed something, so the hub reloads on return.
    std::function<void()> onChanged;
    // Now (tests set it).
    std::function<QDateTime()> now;
    SharedCalendarStore::Options storeOptions;
};

// The state of "My Schedule": the store it owns, the chosen day, range, view and mode, the actions
// under way and the 30-second timer. `changed` asks for a redraw; `failed` carries the notice of
// an action that failed. GUI thread only.
class SharedCalendarScreenState : public QObject
{
    Q_OBJECT
public:
    enum Range { dayRange = 0, weekRange = 1, thirtyDayRange = 2 };

    static const QString kToday;
    static const QString kComingUp;
    static const QString kThisWeek;
    static const QString kCompleted;
    static const QString kLoadFailed;    // "Could not open Calendar. Please sign in again."
    static const QString kActionFailed;  // "Could not finish. Your calendar is still saved."
    static constexpr std::chrono::seconds kTick{30};

    // `isShown` tells whether the screen's page is the one on top.
    SharedCalendarScreenState(FamilyRepository repository, SharedCalendarInputs inputs, TimerFactory &timers,
                              std::function<bool()> isShown, QObject *parent = nullptr);
    ~SharedCalendarScreenState() override;

    SharedCalendarStore *c = nullptr;
    // The linked children's centre lessons; this screen draws no rows from it.
    ParentLinkedRoster *roster = nullptr;
    QDateTime day;
    int range = Range::dayRange;
    bool learning = false;
    bool showAll = true;
    QString mode = kToday;
    bool opening = true;
    bool focused = false;
    QSet<QString> busy;
    int seenChanges = 0;

    const SharedCalendarInputs &inputs() const { return m_inputs; }

    // The first and last moment of the range a load reads.
    std::pair<QDateTime, QDateTime> loadRange() const;
    QCoro::Task<> _load(bool first = false);

    // What the cards show, in order.
    QList<QJsonObject> visibleEntries() const;
    bool loadingShown() const;
    static QString _state(const QJsonObject &entry);
    static bool isLearningItem(const QJsonObject &entry);
    static bool isMissionTask(const QJsonObject &entry);
    bool actionable(const QJsonObject &entry) const;
    bool isInitialItem(const QJsonObject &entry) const;

    // The controls. Each that changes what is read reloads.
    void chooseView(bool all, bool learningView);
    void chooseMode(const QString &mode);
    void step(int direction);
    void pick(const QDate &date);
    void reload();

    // The card actions, each through _run with the entry's key.
    QCoro::Task<> _run(QString key, std::function<QCoro::Task<>()> action);
    QCoro::Task<> done(QJsonObject entry);
    // `minutes` none: "No reminder".
    QCoro::Task<> remind(QJsonObject entry, std::optional<int> minutes);
    QCoro::Task<> openActivity(QJsonObject entry);
    QCoro::Task<> discard(QJsonObject entry);

    // The timer's work.
    void tick();
    // Stops the timer and the listeners and disposes the store.
    void close();

    // Tests: the application state the timer reads (none: not known yet).
    std::function<std::optional<Qt::ApplicationState>()> applicationState;

signals:
    void changed();
    void failed(const QString &message);

private:
    void storeChanged();
    QCoro::Task<> remindTask(QJsonObject entry, std::optional<int> minutes);
    QCoro::Task<> openTask(QJsonObject entry);
    QDateTime now() const;

    SharedCalendarInputs m_inputs;
    std::function<bool()> m_isShown;
    TimerHandle m_timer;
    QMetaObject::Connection m_lifecycle;
    bool m_closed = false;
    bool m_rosterCleared = false;
};
