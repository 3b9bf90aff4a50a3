/*
 * Keeps the dashboard's list and count of new centre notifications, polls learner presence, and
 * routes an opened notification to a tab. A refresh runs the inbox load and the presence request
 * side by side; either result is stored in members and announced through changed(). Opening an
 * item, here or through the inbox's opened notice, drops it from the local list without waiting
 * for a reload. Because the coroutines can outlive the widget or the session, they hold a QPointer
 * to the state and check it, the mounted flag and, for loaded data, the sync scope before storing
 * anything.
 */
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "backend/api/node_api_client.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "features/notifications/inbox/activity_inbox_screen.h"
#include "features/notifications/inbox/push_inbox_binding.h"
#include "features/help/support/coachmark_runner.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "core/utils/json_read.h"

#include <QJsonObject>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>

// The centre's notifications and learner presence.

namespace {
// Upper limit for how long a presence entry may last from the moment it is received, whatever
// expiry the server sent.
constexpr qint64 kPresenceHoldMs = 90000;

// One presence answer with each readable expiry moved onto this device's clock, at most 90 s
// ahead; none for an answer of the wrong shape.
std::optional<QJsonArray> rebasedPresence(const QJsonValue &answer)
{
    if (!answer.isObject())
        return std::nullopt;
    const QJsonObject body = answer.toObject();
    const QJsonValue rawItems = body.value(QStringLiteral("items"));
    // A missing "items" key counts as an empty list, which clears the presence shown; a key of
    // another type rejects the answer, so the previous presence stays.
    if (!rawItems.isUndefined() && !rawItems.isArray())
        return std::nullopt;
    QJsonArray items;
    for (const QJsonValue &entry : rawItems.toArray()) {
        // One malformed entry rejects the whole answer instead of giving a partial list.
        if (!entry.isObject())
            return std::nullopt;
        items.append(entry.toObject());
    }
    const QDateTime serverTime = QDateTime::fromString(textOf(body.value(QStringLiteral("serverTime"))), Qt::ISODateWithMs);
    // Without a server time there is no reference for the remaining time, so the entries keep the
    // expiry they came with.
    if (!serverTime.isValid())
        return items;
    const QDateTime now = Clock::now();
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject entry = items.at(i).toObject();
        const QDateTime expiresAt = QDateTime::fromString(textOf(entry.value(QStringLiteral("expiresAt"))), Qt::ISODateWithMs);
        if (!expiresAt.isValid())
            continue;
        // Working with the remaining time cancels any difference between the two clocks. With
        // serverTime 10:00:00, expiresAt 10:00:40 and a device clock at 10:07:00, 40000 ms remain
        // and the entry expires at 10:07:40. An expiry already past clamps to 0 and becomes the
        // current time; one five minutes ahead is cut to 90 s.
        const qint64 remaining = std::clamp<qint64>(serverTime.msecsTo(expiresAt), 0, kPresenceHoldMs);
        // Written as local time without an offset, a form that Qt's ISO parsing reads back as
        // local time.
        entry.insert(QStringLiteral("expiresAt"),
                     now.toLocalTime().addMSecs(remaining).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        items.replace(i, entry);
    }
    return items;
}

int countNew(const QVariantList &items)
{
    int count = 0;
    for (const QVariant &item : items)
        count += isCentreNewNotification(item.toMap()) ? 1 : 0;
    return count;
}
} // namespace

void InstitutionDashboardState::listenToInstitutionNotificationsOpened()
{
    m_inboxOpenedConnection = connect(&ActivityInboxRepository::opened(), &InboxNotice::changed, this,
                                      &InstitutionDashboardState::onInstitutionNotificationOpened);
}

void InstitutionDashboardState::onInstitutionNotificationOpened(const QVariant &notice)
{
    if (!isMounted() || notice.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap value = notice.toMap();
    const QVariant institution = value.value(QStringLiteral("institution"));
    // The flag must be a real bool, since QVariant would also convert strings and numbers.
    // Revision and key must match the current session, so a notice raised under an earlier one
    // cannot remove an item here.
    if (institution.typeId() != QMetaType::Bool || !institution.toBool()
        || value.value(QStringLiteral("revision")).toInt() != SessionScopeChanges::revision()
        || value.value(QStringLiteral("key")).toString() != ActivityInboxRepository::inboxKeyFor(true))
        return;
    forgetCentreNotification(textOf(value.value(QStringLiteral("id"))));
}

// Removes all entries with this id, then recounts. An unknown id leaves the list as it was but
// still emits changed().
void InstitutionDashboardState::forgetCentreNotification(const QString &id)
{
    QVariantList remaining;
    for (const QVariant &item : std::as_const(m_newCentreNotifications)) {
        if (textOf(item.toMap().value(QStringLiteral("id"))) != id)
            remaining.append(item);
    }
    m_newCentreNotifications = remaining;
    const int count = countNew(remaining);
    // The list may differ even when the count does not, so listeners are told here; the setter is
    // used for a real change of count.
    if (count == m_newCentreNotificationCount)
        Q_EMIT changed();
    else
        setNewCentreNotificationCount(count);
}

void InstitutionDashboardState::createPushInboxBinding()
{
    QWidget *page = pageWidget();
    if (!page)
        return;
    // The callbacks hold a guarded pointer, so a call that comes after this state is destroyed
    // does nothing.
    QPointer<InstitutionDashboardState> self(this);
    m_pushInboxBinding = new PushInboxBinding(
        page,
        [self](QVariantMap item) -> QCoro::Task<> {
            if (self)
                co_await self->openActivity(std::move(item));
        },
        [self] { return self && self->isMounted(); },
        [self]() -> QCoro::Task<> {
            if (self)
                co_await self->loadInstitutionNotifications(true);
        },
        m_centreInbox);
}

QCoro::Task<> InstitutionDashboardState::refreshCentreActivity()
{
    // The flag stops a second refresh from starting while one is still waiting.
    if (m_centreActivityRefreshing || !dashboardVisible())
        co_return;
    QPointer<InstitutionDashboardState> self(this);
    m_centreActivityRefreshing = true;
    const std::optional<QString> scope = currentSyncScope();
    SharedResult<> notifications;
    SharedResult<> presence;
    // Both loads start before either is awaited, so the slower one does not delay the start of the
    // other.
    ErrorZone::launch(feedSharedResult(loadInstitutionNotifications(), notifications), this);
    ErrorZone::launch(feedSharedResult(readStudentPresence(scope), presence), this);
    std::exception_ptr failure;
    for (const SharedResult<> &part : {notifications, presence}) {
        // Each part has its own try, so a failure in the first still lets the second finish. If
        // both fail, the later exception is the one kept.
        try {
            co_await part;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    // Cleared before the rethrow; otherwise one failure would block all later refreshes.
    m_centreActivityRefreshing = false;
    if (isMounted())
        Q_EMIT changed();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> InstitutionDashboardState::readStudentPresence(std::optional<QString> scope)
{
    QPointer<InstitutionDashboardState> self(this);
    std::optional<QJsonArray> items;
    try {
        const HttpResponse response = co_await nodeApi().getJson(QStringLiteral("/institution/student-presence"));
        items = rebasedPresence(response.json());
    } catch (...) {
        // Silent: the previous presence stays until the next tick.
    }
    // The scope was taken by the caller before the request, so an answer that arrives after a
    // scope change is dropped.
    if (!self || !items || !isMounted() || currentSyncScope() != scope)
        co_return;
    m_presenceItems = *items;
    Q_EMIT changed();
}

QCoro::Task<> InstitutionDashboardState::loadInstitutionNotifications(bool force)
{
    QPointer<InstitutionDashboardState> self(this);
    const std::optional<QString> scope = currentSyncScope();
    // This local copy keeps the repository alive across the await, even if the state is destroyed
    // meanwhile.
    const std::shared_ptr<ActivityInboxRepository> inbox = m_centreInbox;
    QVariantList loaded;
    try {
        loaded = co_await inbox->load(force);
    } catch (...) {
        // A failed load leaves the previous list and count in place.
        co_return;
    }
    if (!self || !isMounted() || currentSyncScope() != scope)
        co_return;
    QVariantList fresh;
    for (const QVariant &item : std::as_const(loaded)) {
        if (isCentreNewNotification(item.toMap()))
            fresh.append(item);
    }
    m_newCentreNotifications = fresh;
    if (int(fresh.size()) == m_newCentreNotificationCount)
        Q_EMIT changed();
    else
        setNewCentreNotificationCount(int(fresh.size()));
}

QCoro::Task<> InstitutionDashboardState::openInstitutionNotificationsSheet()
{
    QWidget *page = pageWidget();
    Navigator *navigator = page ? Navigator::of(page) : nullptr;
    if (!navigator)
        co_return;
    QPointer<InstitutionDashboardState> self(this);
    const QVariant result = co_await navigator->push(new ActivityInboxScreen(true, m_centreInbox));
    if (!self || !isMounted())
        co_return;
    // Reloads whatever the screen returned, as items may have been read there; a returned map is
    // then opened as an activity.
    ErrorZone::launch(loadInstitutionNotifications(), this);
    if (result.typeId() == QMetaType::QVariantMap)
        co_await openActivity(result.toMap());
}

QCoro::Task<> InstitutionDashboardState::openActivity(QVariantMap item)
{
    if (!isCentreWorkNotification(item))
        co_return;
    // Forgotten before routing, so the item leaves the list whichever destination follows,
    // including "game", which just shows a message.
    forgetCentreNotification(textOf(item.value(QStringLiteral("id"))));
    const QString destination = textOf(item.value(QStringLiteral("destination")));
    QPointer<InstitutionDashboardState> self(this);

    if (destination == QLatin1String("game")) {
        if (Navigator *navigator = pageWidget() ? Navigator::of(pageWidget()) : nullptr)
            navigator->showSnackBar(QStringLiteral("Arcade invitations are taking a short break."), std::chrono::seconds(4));
        co_return;
    }
    if (destination == QLatin1String("lesson_result")) {
        selectTab(catchupTab);
        m_catchups->invalidateTab(true);
        // Scrolling waits for a frame after the tab switch, and the state may be gone by then.
        afterFrame([self] {
            if (!self)
                return;
            // The pointer is passed as a parameter because parameters are copied into the
            // coroutine frame, while a capture would die with this temporary lambda at the first
            // suspension.
            ErrorZone::launch([](QPointer<InstitutionDashboardState> self) -> QCoro::Task<> {
                const CoachmarkTarget anchor = self->tourTargets().catchupHomeDone;
                QPointer<QScrollArea> scroll = self->pageWidget()->findChild<QScrollArea *>(QStringLiteral("catchupScroll"));
                co_await CoachmarkRunner::revealLazyTarget(anchor, scroll.data());
                // Revealing the target suspends, so the state, scroll area and anchor are all
                // checked again.
                if (!self || !self->isMounted() || !scroll || !anchor || !anchor->widget())
                    co_return;
                QWidget *section = anchor->widget();
                QWidget *content = scroll->widget();
                if (!content || !content->isAncestorOf(section))
                    co_return;
                // Capped at the end of the scroll range: a section at y 900 with a maximum of 600
                // scrolls to 600.
                const int target = std::min(section->mapTo(content, QPoint(0, 0)).y(), scroll->verticalScrollBar()->maximum());
                auto *animation = new QPropertyAnimation(scroll->verticalScrollBar(), "value", scroll);
                animation->setDuration(250);
                animation->setEndValue(target);
                animation->start(QAbstractAnimation::DeleteWhenStopped);
            }(self), self.data());
        });
        co_return;
    }
    if (destination == QLatin1String("schedule")) {
        // The first ten characters hold the date, so "2025-03-14T09:00" gives 2025-03-14. An
        // unreadable day keeps the current selection.
        const QDate day = QDate::fromString(textOf(item.value(QStringLiteral("day"))).left(10), Qt::ISODate);
        if (day.isValid()) {
            m_selectedDay = QDateTime(day, QTime(0, 0));
            // Slots are rebuilt before changed() is emitted, so listeners never see the new day
            // with the old slots.
            m_slots = buildDaySlots(m_selectedDay);
            Q_EMIT changed();
        }
        selectTab(rosterTab);
        m_roster->bindScheduleDayStream();
        ErrorZone::launch(m_roster->loadRoster(true, false, true), this);
        ErrorZone::launch(m_roster->refreshAttendanceResponses(), this);
        co_return;
    }
    // Any other destination, or none, ends at the student list, searched by the name in the item.
    selectTab(studentsTab);
    m_dashboardStudents->setInstitutionStudentFilterMode(QStringLiteral("all"));
    m_dashboardStudents->setInstitutionStudentsSearchQuery(textOf(item.value(QStringLiteral("studentName"))));
}
