#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "api/node_api_client.h"
#include "core/error_zone.h"
#include "core/routing/navigator.h"
#include "database/db_values.h"
#include "features/affiliated/institution_dashboard/services/institution_dashboard_facade.h"
#include "repositories/gateway_student_repository.h"
#include "screens/story_builder/story_builder_screen.h"
#include "utils/json_read.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaObject>
#include <QWidget>

namespace {
constexpr const char *kDashboardTabNames[InstitutionDashboardState::kTabCount] = {
    "rosterTab", "studentsTab", "catchupTab", "reportCardTab", "uploadStoriesTab",
};

// A value of the centre record, when the record holds one.
std::optional<QString> centreRecordText(const QVariantMap &record, const QString &key)
{
    const auto found = record.constFind(key);
    if (found == record.constEnd() || dbvalues::isNone(*found))
        return std::nullopt;
    return textOf(*found);
}
} // namespace

InstitutionDashboardState::InstitutionDashboardState(QString franchiseId, QString franchiseName,
                                                     QString franchiseAvatar, InstitutionDashboardOptions options,
                                                     QWidget *page)
    : QObject(page)
    , m_page(page)
    , m_options(std::move(options))
    , m_viewFranchiseId(franchiseId)
    , m_selectedDay(Clock::now())
    , m_facade(std::make_unique<InstitutionDashboardFacade>())
    , m_studentsSource(std::make_unique<GatewayStudentRepository>())
    , m_nodeApi(std::make_unique<NodeApiClient>())
    , m_tourTargets(DashboardTourTargets::create())
{
    setObjectName(QStringLiteral("institutionDashboardState"));
    for (const char *name : kDashboardTabNames) {
        m_tabButtonTargets.append(CoachmarkTargetKey::create(QString::fromLatin1(name) + QStringLiteral("Button")));
        m_tabBodyTargets.append(CoachmarkTargetKey::create(QString::fromLatin1(name) + QStringLiteral("Body")));
    }

    m_centreName = std::move(franchiseName);
    m_centreAvatar = std::move(franchiseAvatar);
    m_franchiseId = std::move(franchiseId);
}

InstitutionDashboardState::~InstitutionDashboardState() = default;

QWidget *InstitutionDashboardState::pageWidget() const
{
    return static_cast<QWidget *>(m_page.data());
}

QWidget *InstitutionDashboardState::routePage() const
{
    QWidget *at = pageWidget();
    while (at && !qobject_cast<Navigator *>(at->parentWidget()))
        at = at->parentWidget();
    return at;
}

bool InstitutionDashboardState::isMounted() const
{
    const QWidget *page = pageWidget();
    return page && Navigator::isMounted(page);
}

void InstitutionDashboardState::afterFrame(std::function<void()> callback)
{
    QMetaObject::invokeMethod(this, std::move(callback), Qt::QueuedConnection);
}

void InstitutionDashboardState::didChangeDependencies()
{
    QWidget *page = routePage();
    Navigator *navigator = page ? Navigator::of(page) : nullptr;
    if (!navigator)
        return;
    const QVariant arguments = navigator->settingsOf(page).arguments;
    if (!arguments.isValid())
        return;
    const QJsonValue map = QJsonValue::fromVariant(arguments);
    if (!map.isObject())
        return;
    const QJsonValue value = map.toObject().value(QStringLiteral("franchiseId"));
    if (!json::isPresent(value))
        return;

    const QString id = textOf(value);
    if (id != m_franchiseId) {
        m_franchiseId = id;
        Q_EMIT changed();
    }
    if (m_lookedUpFranchiseId == id)
        return;
    m_lookedUpFranchiseId = id;
    ErrorZone::launch(lookUpCentre(id), this);
    afterFrame([this] {
        if (isMounted())
            ErrorZone::launch(ensureInitialDashboardDataLoaded(true), this);
    });
}

QCoro::Task<> InstitutionDashboardState::lookUpCentre(QString id)
{
    QPointer<InstitutionDashboardState> self(this);
    const std::optional<QVariantMap> record = co_await m_facade->getFranchiseById(id);
    // A later centre id asked meanwhile has the last word.
    if (!self || !record || !isMounted() || m_lookedUpFranchiseId != id)
        co_return;
    if (const std::optional<QString> name = centreRecordText(*record, QStringLiteral("name")))
        m_centreName = *name;
    if (const std::optional<QString> avatar = centreRecordText(*record, QStringLiteral("avatar")))
        m_centreAvatar = *avatar;
    Q_EMIT changed();
}

void InstitutionDashboardState::selectTab(int index)
{
    if (index < 0 || index >= kTabCount)
        return;
    m_selectedTab = index;
    Q_EMIT changed();
}

void InstitutionDashboardState::showDashboardSnackBar(const QString &text)
{
    if (!isMounted())
        return;
    if (Navigator *navigator = Navigator::of(routePage()))
        navigator->showSnackBar(text);
}

void InstitutionDashboardState::openStoryBuilder()
{
    QWidget *page = routePage();
    Navigator *navigator = page ? Navigator::of(page) : nullptr;
    if (!navigator || !isMounted())
        return;
    ErrorZone::launch(navigator->push(new StoryBuilderScreen(m_viewFranchiseId)), this);
}

QCoro::Task<> InstitutionDashboardState::ensureInitialDashboardDataLoaded(bool)
{
    // The loads themselves arrive with the dashboard's data issues.
    co_return;
}
