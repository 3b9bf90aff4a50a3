// The dashboard's arcade entries, journey place, collection and mission-control panel.
#include "features/student/dashboard/student_dashboard.h"

#include "features/arcade/hub/platform/arcade_screen.h"
#include "features/arcade/hub/revez/rewards_display_loader.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/rewards/ledger/student_game_summary.h"
#include "features/rewards/ledger/zoralune_journey.h"
#include "features/student/dashboard/dashboard_saved_settings.h"
#include "features/student/dashboard/mission_control_identity.h"
#include "features/student/dashboard/student_dashboard_screen_controller.h"
#include "features/student/dashboard/zoralune_collection.h"
#include "features/student/dashboard/zoralune_views.h"
#include "core/utils/json_read.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QBoxLayout>
#include <QProgressBar>

namespace {

// Builds an empty named container with no margins. Content can later be put in or swapped inside
// it while the container keeps its position in the column.
QWidget *sdpPlace(const char *name, QWidget *parent)
{
    auto *place = new QWidget(parent);
    place->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    return place;
}

// Gives nullopt for a missing key as well as for a null value, so a caller can tell "not set" from
// a text that happens to be empty.
std::optional<QString> sdpText(const QVariantMap &row, const char *key)
{
    const QVariant value = row.value(QString::fromLatin1(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return textOf(value);
}

} // namespace

// Adds launchpad, journey, collection and mission control to the column in that order. It reads
// m_screen for the slug, the student row and the guide targets, so the screen controller has to be
// in place before this runs.
void StudentDashboard::buildArcadePanels(QVBoxLayout *column, QWidget *parent)
{
    // Makes one callback per tab. The QPointer turns a click into a no-op once the dashboard is
    // gone, and ErrorZone::launch starts the coroutine without the button having to wait for it.
    const auto opener = [this](ArcadeTab tab) {
        return [self = QPointer<StudentDashboard>(this), tab] {
            if (self)
                ErrorZone::launch(self->openArcade(tab), self);
        };
    };
    m_launchpad = new ZoraluneArcadeLaunchpad(opener(ArcadeTab::games), opener(ArcadeTab::store), opener(ArcadeTab::stats),
                                              parent);
    m_launchpad->setObjectName(QStringLiteral("arcade-launchpad"));
    column->addWidget(m_launchpad);

    m_journeySlot = sdpPlace("journey-slot", parent);
    column->addWidget(m_journeySlot);
    // The callback ignores the text it is handed: whichever journey step is chosen, the games tab
    // opens.
    setJourneyPanel(new ZoraluneJourney(
        m_screen->slug(),
        [self = QPointer<StudentDashboard>(this)](const QString &) {
            if (self)
                ErrorZone::launch(self->openArcade(ArcadeTab::games), self);
        },
        0, m_journeySlot));

    m_collectionSlot = sdpPlace("collection-slot", parent);
    column->addWidget(m_collectionSlot);
    // The wallet must be watched before redrawCollection runs, because that method dereferences
    // m_wallet. The direct call below draws the value as it stands now; the signal covers later
    // changes.
    m_wallet = studentRevezWalletProvider().watch(m_screen->slug());
    connect(m_wallet.get(), &AutoDisposeEntryBase::changed, this, &StudentDashboard::redrawCollection);
    redrawCollection();

    // This slot is not added to the column. It is handed to the mission-control panel further
    // down, which takes it together with the body builder.
    m_identitySlot = sdpPlace("identity-slot", parent);
    m_identity = new MissionControlIdentity(m_screen->state().student, [self = QPointer<StudentDashboard>(this)] {
        if (self)
            ErrorZone::launch(self->editAvatar(), self);
    }, m_identitySlot);
    m_identitySlot->layout()->addWidget(m_identity);
    // Two guide names point at the same widget, so a guide step about the avatar and one about the
    // identity both land on this block.
    m_screen->guideControl(QStringLiteral("identity"))->attach(m_identity);
    m_screen->guideControl(QStringLiteral("avatar"))->attach(m_identity);
    m_missionControl = new ZoraluneSettingsPanel(
        QStringLiteral("Teacher mission control"), QStringLiteral("Manage this learner, their lessons and progress."),
        QStringLiteral("CREW TOOLS"), QStringLiteral("🎛"), QColor::fromRgba(DashboardColour::crewTools),
        [this](QWidget *bodyParent) { return buildMissionControlBody(bodyParent); }, m_identitySlot, parent);
    m_missionControl->setObjectName(QStringLiteral("mission-control"));
    m_screen->guideControl(QStringLiteral("missionControl"))->attach(m_missionControl);
    m_screen->guidePanel(QStringLiteral("crew"))->attach(m_missionControl);
    column->addWidget(m_missionControl);
}

// Creates the crew slot, crew grid and saved-settings block when the panel calls its body builder,
// so m_crewSlot, m_crewGrid and m_savedSettings are set from that call and not by
// buildArcadePanels itself.
QWidget *StudentDashboard::buildMissionControlBody(QWidget *parent)
{
    auto *body = new QWidget(parent);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    m_crewSlot = sdpPlace("crew-slot", body);
    layout->addWidget(m_crewSlot);
    m_crewGrid = buildCrewGrid(m_crewSlot);
    m_crewSlot->layout()->addWidget(m_crewGrid);
    m_savedSettings = new SavedSettingsBlock(m_screen, body);
    layout->addWidget(m_savedSettings);
    return body;
}

void StudentDashboard::setJourneyPanel(QWidget *panel)
{
    const QList<QWidget *> previous = m_journeySlot->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *old : previous) {
        old->hide();
        old->deleteLater();
    }
    if (panel)
        m_journeySlot->layout()->addWidget(panel);
}

// Replaces the collection view according to the wallet's load state. A wallet that is present
// wins, then an error, and anything else counts as still loading.
void StudentDashboard::redrawCollection()
{
    const AsyncValue<RevezWallet> &value = m_wallet->value();
    const auto openStore = [self = QPointer<StudentDashboard>(this)] {
        if (self)
            ErrorZone::launch(self->openArcade(ArcadeTab::store), self);
    };
    QWidget *next = nullptr;
    if (const RevezWallet *wallet = value.valueOrNull()) {
        next = new ZoraluneCollection(*wallet, openStore, openStore, m_collectionSlot);
    } else if (value.hasError()) {
        // The empty wallet, its balances marked unavailable.
        RevezWallet empty;
        empty.unavailable = true;
        next = new ZoraluneCollection(empty, openStore, openStore, m_collectionSlot);
    } else {
        auto *spinner = new QProgressBar(m_collectionSlot);
        // A range of 0 to 0 puts QProgressBar in its busy mode, which shows activity without a
        // percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(32, 32);
        next = spinner;
    }
    // Wallet view and spinner share one object name, so a lookup by that name works in any load
    // state.
    next->setObjectName(QStringLiteral("collection"));
    // The old view may be the sender of what led here: it goes on a later turn.
    if (m_collection) {
        m_collection->hide();
        m_collection->deleteLater();
    }
    m_collection = next;
    m_collectionSlot->layout()->addWidget(next);
    // The fixed-size spinner is centred. The real view gets an empty alignment, which lets it fill
    // the slot's width.
    m_collectionSlot->layout()->setAlignment(next, qobject_cast<QProgressBar *>(next) ? Qt::AlignHCenter : Qt::Alignment());
}

// Pushes the arcade and waits for the navigator's task to complete before refreshing what the
// visit may have changed. A student without an arcade slug gets a message and no navigation.
QCoro::Task<> StudentDashboard::openArcade(ArcadeTab tab)
{
    const QPointer<StudentDashboard> self(this);
    // Copied, because the row is used for the screen's texts and the route settings and must not
    // depend on later state changes.
    const QVariantMap row = m_screen->state().student;
    const std::optional<QString> slug = m_screen->arcadeSlug();
    if (!slug) {
        showMessage(QStringLiteral("Save this student before opening Arcade."));
        co_return;
    }
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    auto *arcade = new ArcadeScreen(*slug, sdpText(row, "name"), sdpText(row, "avatar"), tab);
    co_await navigator->push(arcade, RouteSettings{QString(), row});
    // The dashboard may have been destroyed or closed during the wait, so self is tested before
    // isOpen is called on it.
    if (!self || !self->isOpen())
        co_return;
    // Play and purchases can alter both the wallet and the game summary, so the cached values for
    // this learner are invalidated.
    studentRevezWalletProvider().invalidate(*slug);
    studentGameSummaryProvider().invalidate(*slug);
}
