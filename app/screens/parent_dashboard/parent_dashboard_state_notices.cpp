#include "screens/parent_dashboard/parent_dashboard_screen_state.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "utils/json_read.h"
#include "features/family/zori/zori_icons.h"
#include "features/family/presentation/learning_world_screen.h"
#include "features/family/presentation/parent_lesson_launcher.h"
#include "features/invoices/parent_invoices_screen.h"
#include "features/notifications/activity_inbox_controller.h"
#include "features/notifications/activity_inbox_repository.h"
#include "features/notifications/activity_inbox_screen.h"
#include "features/notifications/parent_notification_rules.h"
#include "features/report_cards/services/parent_document_lists.h"
#include "features/schedule/parent_home_schedule.h"
#include "features/schedule/parent_reports_screen.h"
#include "features/support/parent_bug_report_screen.h"
#include "platform/routing/navigator.h"
#include "screens/parent_dashboard/parent_dashboard_rows.h"
#include "screens/parent_dashboard/parent_dashboard_texts.h"
#include "session/sync_scope.h"
#include "sync/node_sync_service.h"

// The parent's notices on the home: which count as new, the attention items they make, and opening
// them, the notifications page, the invoices and the problem report.

std::optional<QVariantMap> ParentDashboardScreenState::activityStudent(const QVariantMap &item) const
{
    return linkedStudentForActivity(m_students, item);
}

bool ParentDashboardScreenState::isNewParentNotice(const QVariantMap &item) const
{
    if (!isParentNewNotification(item) || !activityStudent(item))
        return false;
    if (textOf(item.value(QStringLiteral("destination"))) != QLatin1String("lesson"))
        return true;
    const QString assignment = firstPresentText(item, {"assignmentId", "refId"});
    for (const QVariantMap &task : m_homeTasks) {
        if (firstPresentText(task, {"id", "assignmentId"}) == assignment)
            return false;
    }
    return true;
}

int ParentDashboardScreenState::unreadNotifications()
{
    int unread = 0;
    for (const QVariant &item : homeInbox().items()) {
        if (isNewParentNotice(item.toMap()))
            ++unread;
    }
    return unread;
}

QList<FamilyAttention> ParentDashboardScreenState::attentionItems()
{
    QPointer<ParentDashboardScreenState> self(this);
    const QString source = learningWorldName();
    QList<FamilyAttention> items;
    for (const QVariant &value : homeInbox().items()) {
        const QVariantMap item = value.toMap();
        if (!isNewParentNotice(item))
            continue;
        const std::optional<QVariantMap> learner = activityStudent(item);
        const QString learnerName = learner ? textOf(learner->value(QStringLiteral("name"))) : QString();
        const QString destination = textOf(item.value(QStringLiteral("destination")));
        FamilyAttention attention;
        attention.key = QStringLiteral("inbox:") + textOf(item.value(QStringLiteral("id")));
        if (destination == QLatin1String("report")) {
            attention.title = QStringLiteral("New report for ") + learnerName;
            attention.icon = zoriIcon(QStringLiteral("insights"));
        } else if (destination == QLatin1String("invoice")) {
            attention.title = QStringLiteral("A shared invoice is available");
            attention.icon = zoriIcon(QStringLiteral("wallet"));
        } else if (destination == QLatin1String("schedule")) {
            attention.title = QStringLiteral("A schedule update for ") + learnerName;
            attention.icon = zoriIcon(QStringLiteral("calendar"));
        } else if (destination == QLatin1String("lesson")) {
            attention.title = QStringLiteral("A home lesson for ") + learnerName;
            attention.icon = zoriIcon(QStringLiteral("book"));
        } else {
            attention.title = firstPresentText(item, {"title"});
            attention.icon = zoriIcon(QStringLiteral("info"));
        }
        attention.subtitle = learnerName.isEmpty() ? QStringLiteral("your child") : learnerName;
        const QString created = firstPresentText(item, {"createdAt", "created_at"});
        attention.createdAt = QDateTime::fromString(created, Qt::ISODateWithMs);
        attention.unread = true;
        attention.category = categoryForDestination(destination);
        attention.sourceName = source;
        attention.action = [self, item] {
            if (self)
                ErrorZone::launch(self->openAttention(item), self.data());
        };
        items << attention;
    }
    const QList<QJsonObject> rows = m_homeSchedule ? m_homeSchedule->rows() : QList<QJsonObject>();
    for (const ParentHomeOccurrence &occurrence : ParentHomeOccurrence::upcoming(rows, Clock::now())) {
        const QJsonObject &entry = occurrence.entry;
        FamilyAttention attention;
        attention.key = QStringLiteral("schedule:") + entry.value(QStringLiteral("key")).toVariant().toString();
        const QString title = entry.value(QStringLiteral("title")).toString();
        attention.title = title.isEmpty() ? QStringLiteral("Upcoming activity") : title;
        QStringList parts;
        for (const QString &part : {entry.value(QStringLiteral("linkedStudentName")).toString(),
                                    entry.value(QStringLiteral("description")).toString()}) {
            if (!part.isEmpty())
                parts << part;
        }
        attention.subtitle = parts.join(QStringLiteral(" · "));
        attention.icon = zoriIcon(entry.value(QStringLiteral("kind")) == QJsonValue(QStringLiteral("lesson"))
                                      ? QStringLiteral("book")
                                      : QStringLiteral("calendar"));
        attention.startsAt = occurrence.start;
        attention.endsAt = occurrence.end;
        attention.timeLabel = occurrence.timeLabel();
        attention.unread = false;
        attention.category = FamilyAttentionCategory::schedule;
        attention.sourceName = source;
        const QDate day = QDate::fromString(entry.value(QStringLiteral("day")).toString(), QStringLiteral("yyyy-MM-dd"));
        const QString learner = entry.value(QStringLiteral("linkedStudentId")).toString();
        attention.action = [self, day, learner] {
            if (self)
                ErrorZone::launch(self->openAffiliatedInstitutionCalendar(false, day, learner), self.data());
        };
        items << attention;
    }
    return items;
}

QCoro::Task<> ParentDashboardScreenState::openAttention(QVariantMap item)
{
    if (m_openingAttention || !m_adultReady)
        co_return;
    QPointer<ParentDashboardScreenState> self(this);
    m_openingAttention = true;
    const QString destination = textOf(item.value(QStringLiteral("destination")));
    if (destination != QLatin1String("report") && destination != QLatin1String("invoice")) {
        const std::shared_ptr<ActivityInboxRepository> repository = m_inboxRepository;
        const QString id = textOf(item.value(QStringLiteral("id")));
        ErrorZone::launch([](std::shared_ptr<ActivityInboxRepository> inbox, QString itemId) -> QCoro::Task<> {
            try {
                co_await inbox->markRead(itemId);
            } catch (...) {
                // The item still opens; the receipt is sent again with the next read.
            }
        }(repository, id));
    }
    // A document opens above the learner's world, which opens above the learner's overview, so back
    // leads from the item to the world, the overview and the home.
    if (destination == QLatin1String("report") || destination == QLatin1String("invoice")
        || destination == QLatin1String("schedule")) {
        Navigator *navigator = mounted() ? Navigator::of(m_host) : nullptr;
        if (const std::optional<QVariantMap> learner = activityStudent(item); learner && navigator) {
            ErrorZone::launch(openChild(*learner, true, QString()), this);
            if (const std::optional<LearningWorld> world = childWorld(*learner))
                ErrorZone::launch(navigator->push(new LearningWorldScreen(*world)), navigator);
        }
    }
    try {
        co_await openActivity(item);
    } catch (...) {
        if (self)
            m_openingAttention = false;
        throw;
    }
    if (self)
        m_openingAttention = false;
}

QCoro::Task<> ParentDashboardScreenState::openActivity(QVariantMap item)
{
    QPointer<ParentDashboardScreenState> self(this);
    const QString destination = textOf(item.value(QStringLiteral("destination")));
    if (destination == QLatin1String("game")) {
        showSnack(QStringLiteral("Arcade invitations are taking a short break."));
        co_return;
    }
    const std::optional<QVariantMap> learner = activityStudent(item);
    if (!learner) {
        showSnack(QStringLiteral("Refresh your players to open this update."));
        co_return;
    }
    Navigator *navigator = m_host ? Navigator::of(m_host) : nullptr;
    const QString slug = textOf(item.value(QStringLiteral("studentSlug")));
    const QVariant rawName = learner->value(QStringLiteral("name"));
    const QString name = rawName.isValid() && !rawName.isNull() ? rawName.toString() : QStringLiteral("Student");
    const QVariant rawRef = item.value(QStringLiteral("refId"));
    const std::optional<QString> refId = rawRef.isValid() && !rawRef.isNull() ? std::optional<QString>(rawRef.toString())
                                                                              : std::nullopt;
    try {
        if (navigator && destination == QLatin1String("report")) {
            ActivityInboxRepository::notifyDocumentViewed(currentSyncScope());
            co_await navigator->push(new ParentReportsScreen(slug, name, refId));
        } else if (navigator && destination == QLatin1String("invoice")) {
            ActivityInboxRepository::notifyDocumentViewed(currentSyncScope());
            co_await openInvoicesFor({ParentInvoiceStudent{slug, name}}, refId);
        } else if (navigator && destination == QLatin1String("lesson")) {
            co_await m_lessonLauncher->openLessonUpdate(m_host, item, *learner,
                                                        activeLessonsForStudent(dashboardStudentSlug(*learner)));
        }
    } catch (...) {
        if (self && mounted())
            showSnack(QStringLiteral("Couldn’t open this update. Please try again."));
    }
    if (!self || !mounted())
        co_return;
    ErrorZone::launch(refreshInbox(true), this);
    ErrorZone::launch(refreshVisibleInvoiceCounts(true), this);
    ErrorZone::launch(refreshLiveLessonState(true), this);
}

QCoro::Task<> ParentDashboardScreenState::openInvoicesFor(QList<ParentInvoiceStudent> students,
                                                          std::optional<QString> invoiceToShow)
{
    Navigator *navigator = m_host ? Navigator::of(m_host) : nullptr;
    if (!navigator)
        co_return;
    co_await navigator->push(invoicesPage(std::move(students), std::move(invoiceToShow)));
}

QWidget *ParentDashboardScreenState::invoicesPage(QList<ParentInvoiceStudent> students, std::optional<QString> invoiceToShow)
{
    return new ParentInvoicesScreen(std::move(students), initialInvoices(), std::move(invoiceToShow),
                                    [](QString slug) { return ParentDocumentLists::invoices(ParentInvoiceRepository(), slug); });
}

QCoro::Task<> ParentDashboardScreenState::openNotifications()
{
    Navigator *navigator = mounted() ? Navigator::of(m_host) : nullptr;
    if (!navigator)
        co_return;
    QPointer<ParentDashboardScreenState> self(this);
    ActivityInboxController &inbox = homeInbox();
    const std::optional<QVariantList> first = inbox.loaded() ? std::optional<QVariantList>(inbox.items()) : std::nullopt;
    auto *page = new ActivityInboxScreen(
        false, m_inboxRepository,
        [self](const QVariantMap &item) { return self && self->isNewParentNotice(item); }, m_liveRevision,
        SIGNAL(changed(int)), first);
    const QVariant chosen = co_await navigator->push(page);
    if (!self || !mounted())
        co_return;
    co_await refreshInbox(false);
    if (self && chosen.typeId() == QMetaType::QVariantMap)
        co_await openActivity(chosen.toMap());
}

void ParentDashboardScreenState::openBugReport(const QString &section)
{
    if (Navigator *navigator = mounted() ? Navigator::of(m_host) : nullptr)
        ErrorZone::launch(navigator->push(new ParentBugReportScreen(section)), this);
}

QCoro::Task<> ParentDashboardScreenState::openCentreInvoicesSheet()
{
    QList<ParentInvoiceStudent> students;
    const QString yourChild = dashboardText(m_host, QStringLiteral("Your child"));
    for (const QVariantMap &row : std::as_const(m_students)) {
        const QString slug = dashboardStudentSlug(row);
        if (slug.isEmpty())
            continue;
        const QString name = row.value(QStringLiteral("name")).toString();
        students << ParentInvoiceStudent{slug, name.trimmed().isEmpty() ? yourChild : name};
    }
    QPointer<ParentDashboardScreenState> self(this);
    co_await openInvoicesFor(students, std::nullopt);
    if (self && mounted())
        co_await refreshVisibleInvoiceCounts(true);
}

QCoro::Task<> ParentDashboardScreenState::openAffiliatedInstitutionCalendar(bool fridgeRoster,
                                                                          std::optional<QDate> initialDay,
                                                                          QString studentSlug)
{
    Q_UNUSED(fridgeRoster);
    Q_UNUSED(initialDay);
    Q_UNUSED(studentSlug);
    co_return;
}
