/*
 * Turns the data the dashboard hands over into LearningWorld values: one for the provider, with an
 * action per linked learner, and one per learner, with a lesson panel, reports, schedule and
 * invoices. A learner action in the provider's world builds that learner's world only when it
 * runs, then pushes it as a screen. Attention marks combine unread inbox items, invoice notices
 * and active lessons, and the inbox part is cached by list revision. The context and hooks must be
 * set before a world is built, because most actions carry copies of the hooks taken at that
 * moment.
 */
#include "screens/parent_dashboard/parent_dashboard_worlds.h"

#include "features/players/identity/player_avatar.h"
#include "core/error_zone.h"
#include "features/family/kid_space/learning_world_screen.h"
#include "kit/zori/zori_icons.h"
#include "features/notifications/inbox/parent_notification_rules.h"
#include "platform/routing/navigator.h"
#include "screens/parent_dashboard/parent_dashboard_rows.h"
#include "backend/session/sync_scope.h"
#include "kit/ui/kestrova_copy.h"
#include "core/utils/json_read.h"

#include <QMetaType>
#include <QVariantList>

namespace {

// A name that is missing or only spaces gives "Your child", so titles and avatars are never left
// without a name.
QString worldLearnerName(const QVariantMap &learner)
{
    const QString name = learner.value(QStringLiteral("name")).toString().trimmed();
    return name.isEmpty() ? QStringLiteral("Your child") : name;
}

// An unread inbox item with any other destination raises no attention mark. The match is exact and
// case-sensitive.
const QSet<QString> &worldAttentionDestinations()
{
    static const QSet<QString> s_destinations{QStringLiteral("invoice"), QStringLiteral("report"), QStringLiteral("lesson"),
                                              QStringLiteral("schedule"), QStringLiteral("lesson_result")};
    return s_destinations;
}

} // namespace

// The revision moves even when the new list equals the old one; the cost is one cache rebuild at
// the next attention query.
void DashboardWorlds::setStudents(QList<QVariantMap> students)
{
    m_students = std::move(students);
    ++m_studentsRevision;
}

void DashboardWorlds::setInboxItems(QList<QVariantMap> items)
{
    m_inboxItems = std::move(items);
    ++m_inboxRevision;
}

// No revision is needed here, since the notices are read afresh on each query instead of going
// into the slug cache. The scope is kept so that notices read under a different one are ignored.
void DashboardWorlds::setInvoiceNotices(QHash<QString, bool> notices, std::optional<QString> scope)
{
    m_invoiceNotices = std::move(notices);
    m_invoiceScope = std::move(scope);
}

QString DashboardWorlds::learningWorldName() const
{
    // The leading :: is required: inside the class the plain name finds this member, which takes
    // no arguments and hides the free function.
    return ::learningWorldName(m_centreRecord, m_tenantContext);
}

LearningProviderIdentity DashboardWorlds::learningProvider() const
{
    // The tenant context decides which tenant is shown, and the configuration is only the
    // fallback. With context tenant "a" and a configuration for "b", sameTenant is false, so
    // neither the name nor the logo of "b" can appear beside "a". Without a context the id comes
    // from the configuration itself, so the two agree.
    const QString activeTenant = m_tenantConfig ? m_tenantConfig->activeTenantId : QString();
    const QString tenantId = m_tenantContext ? m_tenantContext->tenantId() : activeTenant;
    const bool sameTenant = m_tenantConfig && m_tenantConfig->activeTenantId == tenantId;
    LearningProviderIdentity identity;
    identity.tenantId = tenantId;
    if (m_tenantContext)
        identity.providerName = m_tenantContext->providerName();
    // A configured name that merely repeats the tenant id does not count as a name, and
    // providerName then stays empty. sameTenant already implies that the configuration exists,
    // which makes the dereference valid.
    if (identity.providerName.isEmpty() && sameTenant && m_tenantConfig->name.trimmed() != tenantId)
        identity.providerName = m_tenantConfig->name.trimmed();
    identity.centreName = learningWorldName();
    if (sameTenant)
        identity.logoAddress = m_tenantConfig->branding.logoUrl;
    return identity;
}

QString DashboardWorlds::learningWorldKey() const
{
    if (!m_tenantContext)
        return QStringLiteral("current:linked");
    return m_tenantContext->tenantId() + QLatin1Char(':') + m_tenantContext->centreId();
}

bool DashboardWorlds::worldLessons() const { return !m_tenantConfig || m_tenantConfig->modules.lessons; }
bool DashboardWorlds::worldReports() const { return !m_tenantConfig || m_tenantConfig->modules.evaluations; }
bool DashboardWorlds::worldSchedule() const { return !m_tenantConfig || m_tenantConfig->modules.roster; }

QColor DashboardWorlds::worldAccent() const
{
    const QColor base = QColor::fromRgba(kLightBlue);
    if (!m_tenantConfig)
        return base;
    // The primary colour's own alpha scales the 35 % share. An opaque primary with red 1.0 over a
    // base red of 0.2 gives 0.35 + 0.13 = 0.48; at half alpha the share drops to 0.175 and the red
    // to 0.34. The result itself is opaque.
    const QColor primary = QColor::fromRgba(m_tenantConfig->branding.primaryColor);
    const qreal alpha = 0.35 * primary.alphaF();
    return QColor::fromRgbF(float(primary.redF() * alpha + base.redF() * (1 - alpha)),
                            float(primary.greenF() * alpha + base.greenF() * (1 - alpha)),
                            float(primary.blueF() * alpha + base.blueF() * (1 - alpha)));
}

void DashboardWorlds::rebuildAttention()
{
    // The cached revisions start at -1 and the list revisions at 0, so the first call always
    // builds. Code that changes either list without moving its revision would leave old slugs in
    // the cache.
    if (m_attentionStudentsRevision == m_studentsRevision && m_attentionInboxRevision == m_inboxRevision)
        return;
    m_attentionStudentsRevision = m_studentsRevision;
    m_attentionInboxRevision = m_inboxRevision;
    m_attentionSlugs.clear();
    for (const QVariantMap &item : std::as_const(m_inboxItems)) {
        if (!isParentNotificationUnread(item)
            || !worldAttentionDestinations().contains(item.value(QStringLiteral("destination")).toString()))
            continue;
        // Items are matched against the current learners, which is why a new learner list also
        // invalidates the cache. An item that matches no learner marks nobody.
        if (const std::optional<QVariantMap> learner = linkedStudentForActivity(m_students, item))
            m_attentionSlugs.insert(dashboardStudentSlug(*learner));
    }
}

bool DashboardWorlds::providerNeedsAttention(const QString &slug)
{
    rebuildAttention();
    if (slug.isEmpty())
        return false;
    if (m_attentionSlugs.contains(slug))
        return true;
    const std::optional<QString> scope = currentSyncScope();
    // Both scopes must be present and equal; two absent scopes do not count as a match. A slug
    // without an entry reads as false.
    if (m_invoiceScope && scope && *m_invoiceScope == *scope && m_invoiceNotices.value(slug))
        return true;
    return m_activeLessonCount && m_activeLessonCount(slug) > 0;
}

QWidget *DashboardWorlds::learnerAvatar(const QVariantMap &learner, QWidget *parent)
{
    return new PlayerAvatar(dashboardStudentSlug(learner), learner.value(QStringLiteral("avatar")).toString(),
                            worldLearnerName(learner), 52, parent);
}

LearningWorld DashboardWorlds::childWorld(const QVariantMap &learner, const KestrovaCopy &copy)
{
    const QString slug = dashboardStudentSlug(learner);
    const QString name = worldLearnerName(learner);
    const QString worldName = learningWorldName();
    LearningWorld world;
    // For tenant "t1", centre "c2" and slug "ann" the key is "t1:c2:ann", which keeps learners of
    // one centre apart.
    world.key = learningWorldKey() + QLatin1Char(':') + slug;
    world.name = worldName;
    world.learnerName = name;
    world.provider = learningProvider();
    world.logoAddress = world.provider->logoAddress;
    // The closure holds its own copy of the learner and calls a static method, so it depends on
    // neither this object nor the list. Each call makes a new avatar widget.
    world.avatar = [learner](QWidget *parent) { return learnerAvatar(learner, parent); };
    if (worldLessons() && m_hooks.lessonCard) {
        const auto lessonCard = m_hooks.lessonCard;
        world.lessonPanel = [lessonCard, learner](QWidget *parent) { return lessonCard(learner, parent); };
    }
    // The same count feeds providerNeedsAttention, so for a learner with a slug a "lesson ready"
    // status always comes with the attention mark.
    const bool lessonReady = m_activeLessonCount && m_activeLessonCount(slug) > 0;
    world.status = copy.text(lessonReady ? QStringLiteral("provider.lessonReady") : QStringLiteral("provider.connected"));
    world.icon = zoriIcon(QStringLiteral("school"));
    world.accent = worldAccent();
    world.needsAttention = providerNeedsAttention(slug);
    // The guarded pointer turns null when the page is destroyed. Actions test it when they run,
    // which may be long after this world was built.
    const QPointer<QWidget> context = m_context;
    if (worldReports()) {
        world.actions.append(LearningWorldAction{
            QStringLiteral("reports"), copy.text(QStringLiteral("reports")),
            copy.text(QStringLiteral("provider.progress"), {{QStringLiteral("player"), name}}),
            zoriIcon(QStringLiteral("insights")),
            [context, slug, name] {
                Navigator *navigator = context ? Navigator::of(context) : nullptr;
                if (!navigator)
                    return;
                ErrorZone::launch(navigator->pushNamed(QStringLiteral("/reportCard"),
                                                       QVariantMap{{QStringLiteral("studentId"), slug},
                                                                   {QStringLiteral("studentName"), name},
                                                                   {QStringLiteral("sharedOnly"), true}}),
                                  navigator);
            },
            {}});
    }
    if (worldSchedule()) {
        const std::function<void(const QString &)> openSchedule = m_hooks.openSchedule;
        world.actions.append(LearningWorldAction{
            QStringLiteral("schedule"), copy.text(QStringLiteral("schedule")),
            copy.text(QStringLiteral("provider.times"), {{QStringLiteral("player"), name}}),
            zoriIcon(QStringLiteral("calendar")),
            [openSchedule, slug] {
                // An empty slug means the schedule of every learner, so without this check a
                // learner lacking a slug would open the whole family's schedule from their own
                // world.
                if (openSchedule && !slug.isEmpty())
                    openSchedule(slug);
            },
            {}});
    }
    // Invoices depend on no tenant module, so this action is present in each learner's world.
    world.actions.append(LearningWorldAction{
        QStringLiteral("invoices"), copy.text(QStringLiteral("invoices")),
        copy.text(QStringLiteral("provider.from"), {{QStringLiteral("provider"), worldName}}),
        zoriIcon(QStringLiteral("wallet")),
        [this, context, learner] {
            // The dashboard keeps this object as long as its page (the context) lives.
            if (context)
                ErrorZone::launch(openStudentInvoices(learner), context);
        },
        {}});
    return world;
}

// The world is built from the data held at the moment of opening, so its status and attention mark
// can be newer than those of the provider's world it was opened from.
void DashboardWorlds::openChildWorld(const QVariantMap &learner)
{
    Navigator *navigator = m_context ? Navigator::of(m_context) : nullptr;
    if (!navigator)
        return;
    ErrorZone::launch(navigator->push(new LearningWorldScreen(childWorld(learner, KestrovaCopy::of(m_context)))),
                      navigator);
}

std::optional<LearningWorld> DashboardWorlds::providerWorld(const KestrovaCopy &copy)
{
    Q_UNUSED(copy);
    if (!m_tenantContext || !m_tenantContext->connected())
        return std::nullopt;
    LearningWorld world;
    world.key = learningWorldKey();
    world.name = learningWorldName();
    world.provider = learningProvider();
    world.logoAddress = world.provider->logoAddress;
    world.icon = zoriIcon(QStringLiteral("school"));
    world.accent = worldAccent();
    const qsizetype count = m_students.size();
    // 0 learners gives the "No learners linked yet" text, 1 gives "1 child connected" and 3 gives
    // "3 children connected".
    world.status = count == 0 ? QStringLiteral("Connected · No learners linked yet")
                              : QString::number(count) + (count == 1 ? QStringLiteral(" child connected")
                                                                     : QStringLiteral(" children connected"));
    for (const QVariantMap &learner : std::as_const(m_students)) {
        const QString slug = dashboardStudentSlug(learner);
        // One learner in need of attention marks the whole provider, and later learners never
        // clear it. The call may rebuild the slug cache, but it leaves the list being walked
        // unchanged.
        if (providerNeedsAttention(slug))
            world.needsAttention = true;
        // The "child:" prefix keeps learner ids apart from the fixed ones below: a slug of
        // "schedule" becomes "child:schedule".
        world.actions.append(LearningWorldAction{
            QStringLiteral("child:") + slug, worldLearnerName(learner), QStringLiteral("Learning, reports & lesson times"),
            zoriIcon(QStringLiteral("face")),
            [this, context = m_context, learner] {
                if (context)
                    openChildWorld(learner);
            },
            [learner](QWidget *parent) { return learnerAvatar(learner, parent); }});
    }
    if (worldSchedule()) {
        const std::function<void(const QString &)> openSchedule = m_hooks.openSchedule;
        world.actions.append(LearningWorldAction{QStringLiteral("schedule"), QStringLiteral("Family schedule"),
                                                 QStringLiteral("Shared lesson times"), zoriIcon(QStringLiteral("calendar")),
                                                 [openSchedule] {
                                                     if (openSchedule)
                                                         openSchedule(QString());
                                                 },
                                                 {}});
    }
    // Copying the hook lets the action run without touching this object. An empty hook still gives
    // a visible action, which then does nothing.
    const FamilyAction centreInvoices = m_hooks.openCentreInvoices;
    world.actions.append(LearningWorldAction{QStringLiteral("invoices"), QStringLiteral("Provider invoices"),
                                             QStringLiteral("From ") + world.name, zoriIcon(QStringLiteral("wallet")),
                                             [centreInvoices] {
                                                 if (centreInvoices)
                                                     centreInvoices();
                                             },
                                             {}});
    const FamilyAction options = m_hooks.showCentreOptions;
    world.actions.append(LearningWorldAction{QStringLiteral("details"), QStringLiteral("Provider details & connections"),
                                             QStringLiteral("Contacts, enrolment and existing options"),
                                             zoriIcon(QStringLiteral("info")),
                                             [options] {
                                                 if (options)
                                                     options();
                                             },
                                             {}});
    return world;
}

// The learner is taken by value so that it lives in the coroutine's frame; a reference could
// outlive the closure that started the call.
QCoro::Task<> DashboardWorlds::openStudentInvoices(QVariantMap learner) const
{
    const QString slug = dashboardStudentSlug(learner);
    if (slug.isEmpty() || !m_hooks.studentInvoicesPage)
        co_return;
    const QPointer<QWidget> context = m_context;
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return;
    // A null page ends the call here, with nothing pushed and no refresh.
    QWidget *page = m_hooks.studentInvoicesPage(slug, worldLearnerName(learner));
    if (!page)
        co_return;
    // The hook is copied before the wait because this object may be gone once the page closes.
    // After the co_await only locals are used, and the counts are refreshed only if the context is
    // still alive and mounted.
    const FamilyAction refresh = m_hooks.refreshInvoiceCounts;
    co_await navigator->push(page);
    if (context && Navigator::isMounted(context) && refresh)
        refresh();
}
