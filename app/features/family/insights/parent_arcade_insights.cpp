/*
 * Shows one of two bodies under a pair of chips: an embedded learning hub, or a scrolling page
 * made from a journal loaded on this computer. Changes are written to the members first and a
 * queued rebuild then replaces the body from them. The device path runs from the family service's
 * player record, through the journal identity, to the store's snapshot and the report made from
 * it. After each wait it stops if the widget or its session is no longer current. Nothing here
 * clears the account-changed mark once it is set, so showing a player again takes a new widget.
 */
#include "features/family/insights/parent_arcade_insights.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "features/arcade/hub/platform/services/arcade_skill_insights_service.h"
#include "features/arcade/hub/platform/views/arcade_assessment_history.h"
#include "features/arcade/hub/platform/views/arcade_detailed_stats.h"
#include "features/arcade/hub/platform/views/arcade_skill_insights.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/family/insights/learning_hub_screen.h"
#include "kit/zori/zori_look.h"
#include "features/rewards/ledger/rewards/arcade_cloud_session.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

namespace {

const QString paiFormat = QStringLiteral("arcade-learning-v1");
const QString paiCouldNotOpen = QStringLiteral("Saved insights could not open. Your existing history is preserved.");
const QString paiAccountChanged = QStringLiteral("Your account changed. Reopen this player.");
// The longest alias list an identity document may carry: 32 entries pass, 33 make the whole
// document invalid.
constexpr qsizetype paiMaximumAliases = 32;

QLabel *paiLine(const QString &text, QWidget *parent, const QString &name, bool muted = false)
{
    QLabel *label = plainLabel(text, parent, name);
    setTextColour(label, muted ? ZoriLook::theme().mutedText : ZoriLook::theme().text);
    return label;
}

} // namespace

// The session revision is taken before anything is built, and current() compares against it later,
// which ties the widget to the session it was made in. The first body is built directly rather
// than queued, so the widget is filled when the constructor returns.
ParentArcadeInsights::ParentArcadeInsights(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_revision(SessionScopeChanges::revision())
{
    setObjectName(QStringLiteral("ParentArcadeInsights"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    auto *chips = new QWidget(this);
    chips->setObjectName(QStringLiteral("insights-chips"));
    auto *row = new QHBoxLayout(chips);
    row->setContentsMargins(0, 0, 0, 0);
    m_deviceChip = new QPushButton(QStringLiteral("Original insights"), chips);
    m_deviceChip->setObjectName(QStringLiteral("insights-device-chip"));
    m_syncedChip = new QPushButton(QStringLiteral("Synced activity"), chips);
    m_syncedChip->setObjectName(QStringLiteral("insights-synced-chip"));
    // A button group is exclusive by default: checking one chip clears the other, and clicking the
    // chosen chip does not clear it.
    auto *group = new QButtonGroup(chips);
    for (QPushButton *chip : {m_deviceChip, m_syncedChip}) {
        chip->setCheckable(true);
        // The look's chip, whose chosen state is filled.
        chip->setProperty("zoriChip", true);
        group->addButton(chip);
        row->addWidget(chip);
    }
    row->addStretch(1);
    m_syncedChip->setChecked(true);
    connect(m_deviceChip, &QPushButton::clicked, this, &ParentArcadeInsights::showDevice);
    connect(m_syncedChip, &QPushButton::clicked, this, &ParentArcadeInsights::showSynced);
    m_layout->addWidget(chips);
    // After the first change there is nothing left to reset, so later revisions are ignored.
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, [this] {
        if (!m_accountChanged)
            invalidate();
    });
    rebuild();
}

ParentArcadeInsights::~ParentArcadeInsights() = default;

void ParentArcadeInsights::setInputs(Options options)
{
    // The comparison has to come before the move, which overwrites the old ids. Callbacks take no
    // part in it: new callbacks with the same ids only queue a rebuild, and a loaded snapshot is
    // kept.
    const bool another = !options.client.sharesStateWith(m_options.client) || options.familyId != m_options.familyId ||
                         options.playerId != m_options.playerId || options.arcadePlayerId != m_options.arcadePlayerId ||
                         options.localPlayerId != m_options.localPlayerId;
    m_options = std::move(options);
    if (another)
        invalidate();
    else
        scheduleRebuild();
}

bool ParentArcadeInsights::current() const
{
    // The revision is compared as well as the mark, so a session that has already moved on is
    // noticed even before the revisionChanged handler has run.
    return !m_accountChanged && SessionScopeChanges::steady() && SessionScopeChanges::revision() == m_revision;
}

// Results go together with the mark, so snapshot() stops giving out the earlier account's data.
// m_loading is cleared here because a load() still waiting returns at its next current() check
// without touching it.
void ParentArcadeInsights::invalidate()
{
    m_accountChanged = true;
    m_snapshot.reset();
    m_report.reset();
    m_loading = false;
    m_error = paiAccountChanged;
    scheduleRebuild();
}

void ParentArcadeInsights::showSynced()
{
    if (!current())
        return;
    m_synced = true;
    // The hub opens afresh on each visit.
    delete m_hub;
    // Deleting the hub has emptied m_hub, so the rebuild cannot take its early return and makes a
    // new hub, even when this view was already the chosen one.
    scheduleRebuild();
}

void ParentArcadeInsights::showDevice()
{
    if (!current())
        return;
    m_synced = false;
    scheduleRebuild();
    // A snapshot already held is shown again without reloading, and a running load is not doubled.
    // A failed load leaves no snapshot, so coming back to this view tries again. load() sets
    // m_loading before its first wait, so the queued rebuild already finds it set.
    if (!m_snapshot && !m_loading)
        ErrorZone::launch(load(), this);
}

// Picks the home reward id among the aliases if there is one, else the family id. For player "7",
// aliases holding "family_player:7" and one id H that passes isHomeRewardPlayer() give H;
// "family_player:7" alone gives itself. The family id must be in the list in both cases.
QString ParentArcadeInsights::identityFromDocument(const QJsonObject &document, const QString &playerId)
{
    const QString learner = QStringLiteral("family_player:") + playerId;
    const QJsonValue aliases = document.value(QStringLiteral("learnerAliases"));
    bool valid = document.value(QStringLiteral("version")) == QJsonValue(paiFormat) &&
                 document.value(QStringLiteral("playerId")) == QJsonValue(playerId) &&
                 document.value(QStringLiteral("learnerId")) == QJsonValue(learner) && aliases.isArray() &&
                 aliases.toArray().size() <= paiMaximumAliases && aliases.toArray().contains(QJsonValue(learner));
    // A set, so one home id listed twice still counts once. Two different ones leave no way to
    // choose a journal, and that throws below.
    QSet<QString> homes;
    if (valid) {
        for (const QJsonValue &alias : aliases.toArray()) {
            const QString text = alias.toString();
            if (!alias.isString() || (text != learner && !isHomeRewardPlayer(text))) {
                valid = false;
                break;
            }
            if (text != learner)
                homes.insert(text);
        }
    }
    if (!valid)
        throw FormatException(QStringLiteral("Invalid learning identity"));
    if (homes.size() > 1)
        throw FormatException(QStringLiteral("Ambiguous learning identity"));
    return homes.isEmpty() ? learner : *homes.begin();
}

// Answers from what is already known where it can, and asks the family service last. The
// parameters are values because the coroutine may still be waiting when the caller's own objects
// have changed or gone.
QCoro::Task<QString> ParentArcadeInsights::arcadeIdentity(FamilyRepository client, QString familyId, FamilyPlayer player,
                                                          QString arcadePlayerId, QString localPlayerId)
{
    if (player.sourceKind() == QLatin1String("student") && player.studentSlug() && !player.studentSlug()->isEmpty()) {
        // The caller's id counts only if it is the slug or one of its aliases. With slug "s1" and
        // alias "s0", a given "s0" is returned as it is, while "s9" or an empty id gives "s1".
        QStringList candidates{*player.studentSlug()};
        candidates += player.studentAliases();
        co_return candidates.contains(arcadePlayerId) && !arcadePlayerId.isEmpty() ? arcadePlayerId : *player.studentSlug();
    }
    if (player.sourceKind() != QLatin1String("personal"))
        throw FormatException(QStringLiteral("No arcade identity for this player"));
    static const QRegularExpression arcadePlayer(QStringLiteral("^arcade_player:\\d+$"));
    // The given arcade id is used without a request only if the local id is this player's own and
    // the arcade id has the full form, such as "arcade_player:12". An empty value for either leads
    // to the request below.
    if (!localPlayerId.isEmpty() && player.personalLocalId() == localPlayerId && arcadePlayer.match(arcadePlayerId).hasMatch())
        co_return arcadePlayerId;
    // Each id is one path segment of its own.
    const QString path = FamilyRepository::path({familyId, QStringLiteral("players"), player.playerId(), QStringLiteral("learning")});
    const QJsonObject document = co_await client.request(path);
    co_return identityFromDocument(document, player.playerId());
}

// Collects everything in locals and moves it into the members at the end, so a load cut short
// never leaves a snapshot without its report.
QCoro::Task<> ParentArcadeInsights::load()
{
    if (!current())
        co_return;
    // The widget can be destroyed during each co_await. That is why self is tested before
    // current(), which reads members.
    const QPointer<ParentArcadeInsights> self(this);
    m_loading = true;
    m_error.reset();
    scheduleRebuild();
    // A copy, because setInputs() may replace m_options during a wait and each step must use the
    // same client and ids.
    const Options options = m_options;
    std::exception_ptr failure;
    std::optional<ArcadePlatformSnapshot> snapshot;
    std::optional<ArcadeSkillInsightsReport> report;
    QString journal;
    try {
        const FamilyPlayer player = co_await options.client.progress(options.familyId, options.playerId);
        if (!self || !current())
            co_return;
        // An answer for another id would lead on to another child's journal, so it is refused
        // before its identity is used.
        if (player.playerId() != options.playerId)
            throw FormatException(QStringLiteral("Another player answered"));
        journal = co_await arcadeIdentity(options.client, options.familyId, player, options.arcadePlayerId, options.localPlayerId);
        if (!self || !current())
            co_return;
        const ArcadePlatformStore store = co_await ArcadePlatformStore::forPlayer(journal);
        if (!self || !current())
            co_return;
        snapshot = co_await store.load();
        if (!self || !current())
            co_return;
        report = ArcadeSkillInsightsService::report(ArcadeInsightScope(store.scope(), store.playerKey()), *snapshot);
    } catch (...) {
        // Kept for later so that the check below covers failures too: an error arriving after an
        // account change must not replace that message.
        failure = std::current_exception();
    }
    if (!self || !current())
        co_return;
    if (failure) {
        m_snapshot.reset();
        m_report.reset();
        try {
            // Rethrown to choose the text by type. A changed session gets the account text without
            // setting m_accountChanged, so the chips and the retry button stay. A request error
            // shows its own message, and the rest share one general line.
            std::rethrow_exception(failure);
        } catch (const SessionChangedError &) {
            m_error = paiAccountChanged;
        } catch (const FamilyRequestException &error) {
            m_error = error.message();
        } catch (...) {
            m_error = paiCouldNotOpen;
        }
    } else {
        m_snapshot = std::move(snapshot);
        m_report = std::move(report);
        m_journalPlayer = journal;
    }
    m_loading = false;
    scheduleRebuild();
}

// Turns the hub's game id into a definition. An unknown id, a game that cannot be launched and a
// check are dropped without a message.
void ParentArcadeInsights::practiceGame(const QString &gameId) const
{
    const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(gameId);
    if (game && game->isLaunchable() && !game->isCheck && m_options.onPlayGame)
        m_options.onPlayGame(*game);
}

// Three calls before the event loop runs again emit changed() three times but rebuild once.
// Queuing also matters for the retry button: it sits in the body that rebuild() deletes, so it
// must not be deleted inside its own click.
void ParentArcadeInsights::scheduleRebuild()
{
    Q_EMIT changed();
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void ParentArcadeInsights::rebuild()
{
    // Cleared first, so a change made during this rebuild can queue the next one.
    m_rebuildQueued = false;
    // The chips follow m_synced, so a call from code moves them as a click does. The exclusive
    // group ignores unchecking the chip that is still checked; checking the other one then clears
    // it.
    m_deviceChip->setChecked(!m_synced);
    m_syncedChip->setChecked(m_synced);
    if (m_accountChanged) {
        delete m_hub;
        delete m_body;
        m_deviceChip->parentWidget()->hide();
        auto *body = paiLine(paiAccountChanged, this, QStringLiteral("insights-account-changed"));
        body->setAlignment(Qt::AlignCenter);
        m_body = body;
        m_layout->addWidget(body, 1);
        return;
    }
    if (m_synced) {
        // A hub already on show stays as it is, so an unrelated rebuild does not throw away what
        // the reader has open in it.
        if (m_hub && m_body == m_hub)
            return;
        delete m_body;
        LearningHubScreen::Options hub;
        hub.client = m_options.client;
        try {
            hub.learningPath = FamilyRepository::path({m_options.familyId, QStringLiteral("players"), m_options.playerId, QStringLiteral("learning")});
        } catch (const ArgumentError &) {
            // An id that cannot be one path segment reads nothing.
            auto *body = paiLine(paiCouldNotOpen, this, QStringLiteral("insights-error"));
            m_body = body;
            m_layout->addWidget(body, 1);
            return;
        }
        hub.view = QStringLiteral("insights");
        hub.manageMode = true;
        hub.embedded = true;
        hub.onPracticeRow = m_options.onPracticeRow;
        const QPointer<ParentArcadeInsights> self(this);
        // practiceGame() reads m_options when the hub calls, so a callback given later through
        // setInputs() is the one used.
        hub.onPracticeGame = [self](const QString &gameId) {
            if (self)
                self->practiceGame(gameId);
        };
        m_hub = new LearningHubScreen(std::move(hub), this);
        m_body = m_hub;
        m_layout->addWidget(m_hub, 1);
        return;
    }
    // m_body may be this same hub. Its QPointer is empty after the first delete, which makes the
    // second one harmless.
    delete m_hub;
    delete m_body;
    // The spinner appears only when there is nothing to show; a reload with a snapshot in hand
    // leaves the earlier results up.
    if (m_loading && !m_snapshot) {
        auto *spinner = new QProgressBar(this);
        spinner->setObjectName(QStringLiteral("insights-spinner"));
        // A range of 0 to 0 turns the bar into a busy indicator with no percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setMaximumWidth(160);
        m_body = spinner;
        m_layout->addWidget(spinner, 1, Qt::AlignCenter);
        return;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("insights-device"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(12);
    if (m_error) {
        column->addWidget(paiLine(*m_error, page, QStringLiteral("insights-error")));
        auto *retry = new QPushButton(QStringLiteral("Retry insights"), page);
        retry->setObjectName(QStringLiteral("insights-retry"));
        // load() does not itself turn away a second run, so the button is off while one is going.
        retry->setEnabled(!m_loading);
        connect(retry, &QPushButton::clicked, this, [this] { ErrorZone::launch(load(), this); });
        column->addWidget(retry, 0, Qt::AlignLeft);
    }
    if (m_snapshot && m_report) {
        column->addWidget(paiLine(QStringLiteral("Your original skill insights, check results and performance history."), page,
                                  QStringLiteral("insights-line")));
        QLabel *small = paiLine(QStringLiteral("Saved on this device. Use Synced activity for results received from other devices."), page,
                                QStringLiteral("insights-device-line"), true);
        QFont font = small->font();
        font.setPointSizeF(font.pointSizeF() * 0.9);
        small->setFont(font);
        column->addWidget(small);
        // The views below keep these callbacks, so each one checks that the widget still exists
        // and looks up its option at the time of the call.
        const QPointer<ParentArcadeInsights> self(this);
        ArcadeSkillInsights::Actions actions;
        actions.adultView = true;
        actions.onPlayGame = [self](const ArcadeGameDefinition &game) {
            if (self && self->m_options.onPlayGame)
                self->m_options.onPlayGame(game);
        };
        actions.onOpenCheck = [self](const ArcadeGameDefinition &) {
            if (self && self->m_options.onOpenChecks)
                self->m_options.onOpenChecks();
        };
        actions.onOpenPack = [self](const SkillPackDefinition &) {
            if (self && self->m_options.onOpenPacks)
                self->m_options.onOpenPacks();
        };
        column->addWidget(new ArcadeSkillInsights(*m_report, actions, page));
        auto *heading = paiLine(QStringLiteral("Check results"), page, QStringLiteral("insights-check-heading"));
        QFont bold = heading->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.2);
        heading->setFont(bold);
        column->addWidget(heading);
        const QString language = m_snapshot->profile().language();
        column->addWidget(new ArcadeAssessmentHistory(
            m_snapshot->assessmentResults(), m_snapshot->batteryResults(), language,
            [self](const ArcadeGameDefinition &) {
                if (self && self->m_options.onOpenChecks)
                    self->m_options.onOpenChecks();
            },
            nullptr, page));
        column->addWidget(new ArcadeDetailedStats(m_snapshot->performanceSessions(), language, page));
    }
    column->addStretch(1);
    setSeeThroughPage(scroll, page);
    m_body = scroll;
    m_layout->addWidget(scroll, 1);
}

#include "moc_parent_arcade_insights.cpp"
