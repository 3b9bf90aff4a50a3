/*
 * Turns the home inbox and the upcoming schedule into attention items for the parent, and opens
 * whatever a notice points at. A single test decides whether an inbox item is new; the unread
 * count, the attention list and the notifications page share it. A tapped item goes through
 * openAttention, which blocks repeated taps and stacks the learner's pages, and then through
 * openActivity, which picks the target page from the item's destination. Opening a page suspends
 * the coroutine until that page closes, so code after such a wait checks that the state still
 * exists before touching it. The calendar page also gets its centre name and branding here, from
 * sources tried in order.
 */
#include "screens/parent_dashboard/parent_dashboard_screen_state.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "core/utils/json_read.h"
#include "kit/zori/zori_icons.h"
#include "features/family/kid_space/learning_world_screen.h"
#include "features/family/hub/parent_lesson_launcher.h"
#include "features/notifications/inbox/activity_inbox_controller.h"
#include "features/notifications/inbox/activity_inbox_repository.h"
#include "features/notifications/inbox/activity_inbox_screen.h"
#include "features/notifications/inbox/parent_notification_rules.h"
#include "features/reports/report_cards/services/parent_document_lists.h"
#include "features/help/support/parent_bug_report_screen.h"
#include "platform/routing/navigator.h"
#include "screens/parent_invoices_screen.h"
#include "screens/parent_reports_screen.h"
#include "features/records/schedule/parent_home_schedule.h"
#include "screens/parent_schedule/parent_centre_schedule_screen.h"
#include "screens/parent_dashboard/parent_dashboard_rows.h"
#include "screens/parent_dashboard/parent_dashboard_texts.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "backend/sync/node_sync_service.h"

// The parent's notices on the home: which count as new, the attention items they make, and opening
// them, the notifications page, the invoices and the problem report.

namespace {
// An update's "day" as a date; none when it does not read as one.
std::optional<QDate> activityDay(const QVariantMap &item)
{
    // A plain date such as 2024-05-03 is settled by the first parse. The timestamp parse is a
    // fallback for text the first one rejects, and an empty or unreadable text ends as no date, so
    // the calendar opens without a chosen day.
    const QString text = textOf(item.value(QStringLiteral("day"))).trimmed();
    QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        day = QDateTime::fromString(text, Qt::ISODateWithMs).date();
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}
} // namespace

// Searches the parent's current learners, so the answer can change when m_students is reloaded. An
// empty result means the item matches no linked learner, and it then neither counts as new nor
// opens as a learner's page.
std::optional<QVariantMap> ParentDashboardScreenState::activityStudent(const QVariantMap &item) const
{
    return linkedStudentForActivity(m_students, item);
}

// An item has to pass the general rule and also belong to a linked learner. A lesson notice has
// one more condition: its assignment must not already be among the home tasks, otherwise the same
// lesson would be announced twice.
bool ParentDashboardScreenState::isNewParentNotice(const QVariantMap &item) const
{
    if (!isParentNewNotification(item) || !activityStudent(item))
        return false;
    if (textOf(item.value(QStringLiteral("destination"))) != QLatin1String("lesson"))
        return true;
    // The two sides name the assignment differently, so each is read from its own pair of keys.
    // With assignmentId "a7" on the notice and a home task whose id is "a7", the loop returns
    // false and the notice is not counted.
    const QString assignment = firstPresentText(item, {"assignmentId", "refId"});
    for (const QVariantMap &task : m_homeTasks) {
        if (firstPresentText(task, {"id", "assignmentId"}) == assignment)
            return false;
    }
    return true;
}

// Counts with the same test that attentionItems filters by, so the number equals the inbox entries
// in that list. Schedule entries there are marked as read and are not part of this count.
int ParentDashboardScreenState::unreadNotifications()
{
    int unread = 0;
    for (const QVariant &item : homeInbox().items()) {
        if (isNewParentNotice(item.toMap()))
            ++unread;
    }
    return unread;
}

// Builds the list afresh on each call: new inbox items first, in inbox order, then the upcoming
// schedule entries. The actions run long after this returns, so they hold a guarded pointer to the
// state and their own copies of the data.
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
        // The prefix keeps the two sources apart. An inbox item and a schedule entry that both
        // carry the id 12 become "inbox:12" and "schedule:12".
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
            // Destinations without wording of their own, calendar and game among them, show the
            // title that came with the item.
            attention.title = firstPresentText(item, {"title"});
            attention.icon = zoriIcon(QStringLiteral("info"));
        }
        attention.subtitle = learnerName.isEmpty() ? QStringLiteral("your child") : learnerName;
        const QString created = firstPresentText(item, {"createdAt", "created_at"});
        // Text that does not parse leaves an invalid date and time here, and the item is still
        // listed.
        attention.createdAt = QDateTime::fromString(created, Qt::ISODateWithMs);
        attention.unread = true;
        attention.category = categoryForDestination(destination);
        attention.sourceName = source;
        // The item is captured by value because the inbox list may have been replaced by the time
        // the parent taps.
        attention.action = [self, item] {
            if (self)
                ErrorZone::launch(self->openAttention(item), self.data());
        };
        items << attention;
    }
    // Without a home schedule the row list is empty, and the result then holds inbox items alone.
    const QList<QJsonObject> rows = m_homeSchedule ? m_homeSchedule->rows() : QList<QJsonObject>();
    for (const ParentHomeOccurrence &occurrence : ParentHomeOccurrence::upcoming(rows, Clock::now())) {
        const QJsonObject &entry = occurrence.entry;
        FamilyAttention attention;
        attention.key = QStringLiteral("schedule:") + entry.value(QStringLiteral("key")).toVariant().toString();
        const QString title = entry.value(QStringLiteral("title")).toString();
        attention.title = title.isEmpty() ? QStringLiteral("Upcoming activity") : title;
        // Empty parts are dropped before joining, so no stray separator appears: "Maya" and
        // "Piano" give "Maya · Piano", while "Maya" with no description gives "Maya".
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
        // The day is read here and captured as a date. If it is missing or in another format, the
        // action passes no day at all instead of an invalid one.
        const QDate day = QDate::fromString(entry.value(QStringLiteral("day")).toString(), QStringLiteral("yyyy-MM-dd"));
        const QString learner = entry.value(QStringLiteral("linkedStudentId")).toString();
        // Opens the calendar at the entry's day and narrowed to its learner. An entry without a
        // learner id passes an empty string, which the calendar method takes as no filter.
        attention.action = [self, day, learner] {
            if (self)
                ErrorZone::launch(self->openAffiliatedInstitutionCalendar(
                                      false, day.isValid() ? std::optional<QDate>(day) : std::nullopt, learner),
                                  self.data());
        };
        items << attention;
    }
    return items;
}

// Opens one attention item from start to finish: sends the read receipt, puts the learner's pages
// underneath, then hands over to openActivity. The item is taken by value because a reference
// could dangle once the coroutine has suspended.
QCoro::Task<> ParentDashboardScreenState::openAttention(QVariantMap item)
{
    // The flag stays set until openActivity finishes, which for a pushed page means until that
    // page closes. A second tap in the meantime does nothing, so pages are not stacked twice.
    if (m_openingAttention || !m_adultReady)
        co_return;
    QPointer<ParentDashboardScreenState> self(this);
    m_openingAttention = true;
    const QString destination = textOf(item.value(QStringLiteral("destination")));
    // Reports and invoices get no receipt at this point; openActivity announces them as viewed
    // when it opens the document.
    if (destination != QLatin1String("report") && destination != QLatin1String("invoice")) {
        const std::shared_ptr<ActivityInboxRepository> repository = m_inboxRepository;
        const QString id = textOf(item.value(QStringLiteral("id")));
        // The repository and id are passed as arguments, not captured. The lambda object is gone
        // once this statement ends, while arguments are copied into the coroutine and the shared
        // pointer keeps the repository alive across the wait.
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
        // The order matters. A QCoro task starts running when it is called, so openChild reaches
        // its push of the overview before the world is pushed on top. Both are launched without
        // waiting, since waiting would hold back the document until the parent had closed those
        // pages.
        if (const std::optional<QVariantMap> learner = activityStudent(item); learner && navigator) {
            ErrorZone::launch(openChild(*learner, true, QString()), this);
            if (const std::optional<LearningWorld> world = childWorld(*learner))
                ErrorZone::launch(navigator->push(new LearningWorldScreen(*world)), navigator);
        }
    }
    // The flag has to be cleared on failure as well, or no attention item could be opened again.
    // The exception is passed on afterwards so that whoever launched the task still receives it.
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

// Chooses the page for an item's destination, both for attention items and for choices made on the
// notifications page. It ends once the page has closed and the home's refreshes have been started.
QCoro::Task<> ParentDashboardScreenState::openActivity(QVariantMap item)
{
    QPointer<ParentDashboardScreenState> self(this);
    const QString destination = textOf(item.value(QStringLiteral("destination")));
    // A family calendar item needs no learner and opens the calendar for them all. A calendar item
    // without a text familyId carries on below, where no branch matches it, so it leads to the
    // refreshes alone.
    if (destination == QLatin1String("calendar") && item.value(QStringLiteral("familyId")).typeId() == QMetaType::QString) {
        co_await openAffiliatedInstitutionCalendar(false, activityDay(item));
        co_return;
    }
    if (destination == QLatin1String("game")) {
        showSnack(QStringLiteral("Arcade invitations are taking a short break."));
        co_return;
    }
    // The learner is looked up again, since the item may have been listed before the learners
    // changed. Without a match there is nobody to open a page for, so the parent is asked to
    // refresh.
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
    // Converts whatever type the reference has to text, so a number 42 becomes "42". Missing and
    // null both become no reference, and the page then opens without a particular document to
    // show.
    const std::optional<QString> refId = rawRef.isValid() && !rawRef.isNull() ? std::optional<QString>(rawRef.toString())
                                                                              : std::nullopt;
    try {
        // The day and the learner's slug narrow the calendar to what the notice is about. The slug
        // comes from the item, not from the learner record.
        if (navigator && destination == QLatin1String("schedule")) {
            co_await openAffiliatedInstitutionCalendar(false, activityDay(item), slug);
        } else if (navigator && destination == QLatin1String("report")) {
            // Announced before the push because the line after the wait would not run until the
            // report has been closed. The invoice branch keeps the same order.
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
        // The failure ends here, with a message if the home is still showing. Control then goes on
        // to the refreshes, so openAttention sees a normal finish.
        if (self && mounted())
            showSnack(QStringLiteral("Couldn’t open this update. Please try again."));
    }
    if (!self || !mounted())
        co_return;
    // The parent may have read, paid or started something on the page, so the inbox, invoice
    // counts and lesson state are fetched again. They are launched separately so that none waits
    // for another.
    ErrorZone::launch(refreshInbox(true), this);
    ErrorZone::launch(refreshVisibleInvoiceCounts(true), this);
    ErrorZone::launch(refreshLiveLessonState(true), this);
}

// Completes when the invoices page is closed, which lets callers refresh their counts afterwards.
// Without an invoice id the page opens with no particular invoice asked for.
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
    return new ParentInvoicesScreen(std::move(students), initialInvoices(), std::move(invoiceToShow));
}

// Shows the inbox page and waits for the parent's choice, then opens that item on the home. The
// choice goes straight to openActivity, so the learner's overview and world are not placed
// underneath as they are for an attention item.
QCoro::Task<> ParentDashboardScreenState::openNotifications()
{
    Navigator *navigator = mounted() ? Navigator::of(m_host) : nullptr;
    if (!navigator)
        co_return;
    QPointer<ParentDashboardScreenState> self(this);
    ActivityInboxController &inbox = homeInbox();
    // Tells an inbox that has not loaded apart from one that loaded empty: the first passes no
    // list, the second an empty list.
    const std::optional<QVariantList> first = inbox.loaded() ? std::optional<QVariantList>(inbox.items()) : std::nullopt;
    // The page receives the home's own test for new items, so both agree on what is new. Once the
    // state is gone the test answers false.
    auto *page = new ActivityInboxScreen(
        false, m_inboxRepository,
        [self](const QVariantMap &item) { return self && self->isNewParentNotice(item); }, m_liveRevision,
        SIGNAL(changed(int)), first);
    const QVariant chosen = co_await navigator->push(page);
    if (!self || !mounted())
        co_return;
    // The inbox is brought up to date before the chosen item opens. This is a second wait, so the
    // state is checked again after it.
    co_await refreshInbox(false);
    // A page closed without a choice returns something other than a map, and nothing more opens.
    if (self && chosen.typeId() == QMetaType::QVariantMap)
        co_await openActivity(chosen.toMap());
}

void ParentDashboardScreenState::openBugReport(const QString &section)
{
    if (Navigator *navigator = mounted() ? Navigator::of(m_host) : nullptr)
        ErrorZone::launch(navigator->push(new ParentBugReportScreen(section)), this);
}

// Opens the invoices of the linked learners together, then refreshes the visible counts once the
// page has closed.
QCoro::Task<> ParentDashboardScreenState::openCentreInvoicesSheet()
{
    QList<ParentInvoiceStudent> students;
    const QString yourChild = dashboardText(m_host, QStringLiteral("Your child"));
    for (const QVariantMap &row : std::as_const(m_students)) {
        const QString slug = dashboardStudentSlug(row);
        // The slug identifies the learner on the invoices page, so a row without one is left out.
        // A blank name is no reason to drop a row; it gets the translated "Your child".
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

// Opens the centre calendar for all linked learners, or for a single one when a slug is given.
// Without a navigator it returns quietly.
QCoro::Task<> ParentDashboardScreenState::openAffiliatedInstitutionCalendar(bool fridgeRoster,
                                                                          std::optional<QDate> initialDay,
                                                                          QString studentSlug)
{
    Navigator *navigator = mounted() ? Navigator::of(m_host) : nullptr;
    if (!navigator)
        co_return;
    QPointer<ParentDashboardScreenState> self(this);
    // Remembered before the page opens and compared after it closes. If it was 4 on opening and is
    // 5 on return, the session scope has changed and the home schedule is not refreshed from here.
    const int revision = SessionScopeChanges::revision();
    QList<ParentScheduleStudent> learners = linkedScheduleStudents();
    // A slug that matches no learner leaves the list empty; it does not fall back to showing
    // everybody.
    if (!studentSlug.isEmpty())
        learners.removeIf([&studentSlug](const ParentScheduleStudent &learner) { return learner.linkedStudentId != studentSlug; });
    // The page shares the home schedule's repository when there is one, and gets a null pointer
    // otherwise.
    std::shared_ptr<ParentCentreScheduleRepository> repository =
        m_homeSchedule ? m_homeSchedule->repository() : nullptr;
    co_await navigator->push(new ParentCentreScheduleScreen(learners, initialDay, fridgeRoster, false,
                                                            scheduleCentreName(), scheduleBranding(),
                                                            std::move(repository)),
                             RouteSettings{QStringLiteral("/parent/centre-schedule"), QVariant()});
    if (self && self->mounted() && SessionScopeChanges::revision() == revision && SessionScopeChanges::steady())
        ErrorZone::launch(self->refreshHomeSchedule(true), self.data());
}

// Collects the centre's details field by field. A field with no usable source stays empty, so
// callers must expect gaps.
ParentScheduleBranding ParentDashboardScreenState::scheduleBranding() const
{
    // The first value of the sources that is text and not blank.
    const auto first = [](std::initializer_list<QVariant> sources) {
        for (const QVariant &source : sources) {
            // The type test comes first, so a value stored as a number is passed over. With a
            // contact_number of blanks and a phone of " 0123 ", the result is "0123".
            if (source.typeId() == QMetaType::QString && !source.toString().trimmed().isEmpty())
                return source.toString().trimmed();
        }
        return QString();
    };
    const QVariantMap franchise = m_franchise.value_or(QVariantMap());
    const QVariantMap parent = m_parent.value_or(QVariantMap());
    const SessionManager *manager = SessionRuntime::manager();
    const std::optional<TenantConfig> tenant = manager ? manager->tenantConfig() : std::nullopt;
    ParentScheduleBranding branding;
    // A tenant id is no name to print on a parent's poster.
    const QString tenantId = m_tenantContext ? m_tenantContext->tenantId() : (tenant ? tenant->activeTenantId : QString());
    branding.name = first({m_tenantContext ? QVariant(m_tenantContext->providerName()) : QVariant(),
                           tenant && tenant->name.trimmed() != tenantId ? QVariant(tenant->name) : QVariant()});
    branding.logoUrl = first({tenant ? QVariant(tenant->branding.logoUrl) : QVariant()});
    branding.phone = first({franchise.value(QStringLiteral("contact_number")), franchise.value(QStringLiteral("phone")),
                            franchise.value(QStringLiteral("telephone")), parent.value(QStringLiteral("centre_phone"))});
    branding.email = first({franchise.value(QStringLiteral("contact_email")), franchise.value(QStringLiteral("email")),
                            parent.value(QStringLiteral("centre_email"))});
    branding.address = first({franchise.value(QStringLiteral("physical_address")), franchise.value(QStringLiteral("address")),
                              parent.value(QStringLiteral("centre_address"))});
    branding.website = first({franchise.value(QStringLiteral("website")), franchise.value(QStringLiteral("website_url"))});
    return branding;
}

// The franchise record wins over the tenant context, and a fixed wording covers the case where
// both are blank. Unlike the branding name, this result is never empty.
QString ParentDashboardScreenState::scheduleCentreName() const
{
    const QString franchiseName =
        m_franchise ? textOf(m_franchise->value(QStringLiteral("name"))).trimmed() : QString();
    if (!franchiseName.isEmpty())
        return franchiseName;
    const QString contextName = m_tenantContext ? m_tenantContext->centreName().trimmed() : QString();
    return contextName.isEmpty() ? QStringLiteral("Your centre") : contextName;
}
