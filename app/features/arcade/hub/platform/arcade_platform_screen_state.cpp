/*
 * Holds the hub's state for one player: it reads the profile, progress and wallet from the stores
 * asynchronously and announces each new state through changed(). The constructor picks the page,
 * and start() then subscribes to session and progress signals and launches the first load.
 * Asynchronous work carries the generation number it began with, and its result is dropped if that
 * number has moved on by the time it finishes. A session change clears and locks the state until
 * updateInputs() restarts it with inputs that differ in a way that matters. Reward refreshes run
 * beside loads with a counter of their own, so they never cancel a load.
 */
#include "features/arcade/hub/platform/arcade_platform_screen_state.h"

#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "features/arcade/hub/platform/services/developmental_progress_store.h"
#include "features/players/revez/revez_store.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/rewards/word_reward_journal.h"
#include "platform/package_info.h"
#include "backend/session/child_session_policy.h"
#include "backend/session/session_scope_changes.h"

#include <QTimer>

QString arcadePlatformPageName(ArcadePlatformPage page)
{
    switch (page) {
    case ArcadePlatformPage::home:
        return QStringLiteral("home");
    case ArcadePlatformPage::play:
        return QStringLiteral("play");
    case ArcadePlatformPage::skillPacks:
        return QStringLiteral("skillPacks");
    case ArcadePlatformPage::readyForSchool:
        return QStringLiteral("readyForSchool");
    case ArcadePlatformPage::adventures:
        return QStringLiteral("adventures");
    case ArcadePlatformPage::assess:
        return QStringLiteral("assess");
    case ArcadePlatformPage::store:
        return QStringLiteral("store");
    case ArcadePlatformPage::stats:
        return QStringLiteral("stats");
    case ArcadePlatformPage::skills:
        return QStringLiteral("skills");
    case ArcadePlatformPage::achievements:
        return QStringLiteral("achievements");
    case ArcadePlatformPage::revez:
        return QStringLiteral("revez");
    case ArcadePlatformPage::support:
        return QStringLiteral("support");
    }
    // Reached by a value outside the listed enumerators; the caller gets a null string.
    return {};
}

namespace {

// Zero stands for a missing account, one marked as needing a refresh and one without a snapshot,
// so callers cannot tell "no points" from "not known yet".
qint64 hubArcadeXp(const std::optional<RewardAccountState> &state)
{
    return state && !state->needsRefresh && state->snapshot ? state->snapshot->arcadeXp() : 0;
}

// Builds a new profile that differs in language alone; age band, grade and preferred difficulty
// carry over, so saving it does not reset them.
ArcadeProfile hubProfileWithLanguage(const ArcadeProfile &profile, const QString &language)
{
    return ArcadeProfile(profile.ageBand(), profile.grade(), language, profile.preferredDifficulty());
}

} // namespace

// What one load read, applied in one redraw.
struct ArcadePlatformScreenState::Loaded
{
    bool childDevice = true;
    std::shared_ptr<ArcadePlatformStore> store;
    std::optional<ArcadePlatformSnapshot> snapshot;
    std::shared_ptr<DevelopmentalProgressStore> developmentalStore;
    QList<DevelopmentalProgress> progress;
    // Stays "unknown" when the build reports an empty version or reading it throws.
    QString appVersion = QStringLiteral("unknown");
    RevezWallet wallet;
    // Stays 0 when a walletLoader supplies the wallet, because the reward account is not read
    // then.
    qint64 arcadeXp = 0;
};

// The revision notifier gets no parent, because it has to outlive this object by one event loop
// turn; dispose() arranges its deletion.
ArcadePlatformScreenState::ArcadePlatformScreenState(ArcadePlatformInputs inputs, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_identityRevision(new IntNotifier)
{
    m_page = initialPage(m_inputs.initialTab, m_inputs.childHome);
}

ArcadePlatformScreenState::~ArcadePlatformScreenState()
{
    dispose();
}

// An absent or unrecognised tab gives home. "games" depends on the setting: play when childHome is
// true, home otherwise.
ArcadePlatformPage ArcadePlatformScreenState::initialPage(const std::optional<QString> &initialTab, bool childHome)
{
    const QString tab = initialTab.value_or(QString());
    if (tab == QLatin1String("games"))
        return childHome ? ArcadePlatformPage::play : ArcadePlatformPage::home;
    if (tab == QLatin1String("packs"))
        return ArcadePlatformPage::skillPacks;
    if (tab == QLatin1String("checks"))
        return ArcadePlatformPage::assess;
    if (tab == QLatin1String("stats"))
        return ArcadePlatformPage::stats;
    if (tab == QLatin1String("store"))
        return ArcadePlatformPage::store;
    return ArcadePlatformPage::home;
}

void ArcadePlatformScreenState::start()
{
    // A second call does nothing, which keeps the signals from being connected twice.
    if (m_started || m_disposed)
        return;
    m_started = true;
    // Worked out again because updateInputs() may have replaced the inputs since construction.
    m_page = initialPage(m_inputs.initialTab, m_inputs.childHome);
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            [this](int) { scopeChanged(); });
    // The key is compared when the signal arrives, so after a change of player this follows the
    // new one and ignores the old.
    connect(&ProgressChanges::instance(), &ProgressChanges::changed, this, [this](const QString &learner) {
        if (learner == m_inputs.playerKey)
            ErrorZone::launch(refreshRewardDisplay(), this);
    });
    ErrorZone::launch(load(), this);
}

void ArcadePlatformScreenState::updateInputs(ArcadePlatformInputs inputs)
{
    // Decides whether the loaded data still fits. Wallet loaders are compared by presence, so
    // swapping one for another does not reload; neither does a change to other inputs such as
    // student or pageLanguage, which are stored and announced.
    const bool restart = inputs.playerKey != m_inputs.playerKey || inputs.localPractice != m_inputs.localPractice ||
                         bool(inputs.walletLoader) != bool(m_inputs.walletLoader) ||
                         inputs.initialPractice != m_inputs.initialPractice || inputs.missionChoice != m_inputs.missionChoice;
    m_inputs = std::move(inputs);
    if (!restart || m_disposed) {
        emit changed();
        return;
    }
    // Raised before anything is cleared, so a load still running for the previous inputs cannot
    // write its result into the new state.
    ++m_generation;
    invalidateIdentity();
    clearForScope();
    // The lock left by a session change has to go before load() is called, since load() returns at
    // once while it is set.
    m_locked = false;
    // Must follow clearForScope(), which sets this flag to false.
    m_loading = true;
    m_childDevice = true;
    // Lets the initial pack, check or practice open again for the new inputs.
    m_initialOpeningDone = false;
    m_message.reset();
    emit changed();
    ErrorZone::launch(load(), this);
}

// Safe to call before destruction as well as from the destructor, since the second call returns
// early. Raising the generation makes results still on their way count as stale.
void ArcadePlatformScreenState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    ++m_generation;
    disconnect(&SessionScopeChanges::instance(), nullptr, this, nullptr);
    disconnect(&ProgressChanges::instance(), nullptr, this, nullptr);
    // Pages still open on this hub's player learn of its end after the last frame.
    IntNotifier *revision = m_identityRevision;
    // The timer hangs on the notifier and captures its pointer, not this object, which may be gone
    // when it fires. Listeners get one last change before the notifier is deleted.
    QTimer::singleShot(0, revision, [revision] {
        revision->setValue(revision->value() + 1);
        revision->deleteLater();
    });
}

void ArcadePlatformScreenState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit changed();
}

// Null until a snapshot has loaded.
QString ArcadePlatformScreenState::language() const
{
    return m_snapshot ? m_snapshot->profile().language() : QString();
}

ArcadeCopy ArcadePlatformScreenState::copy(const QWidget *context) const
{
    return m_snapshot ? ArcadeCopy::forLanguage(m_snapshot->profile().language()) : ArcadeCopy::of(context);
}

// Lets code outside this class hand over a snapshot it saved. The caller passes the generation it
// noted before starting; false means the state has moved on and nothing was applied.
bool ArcadePlatformScreenState::applySnapshot(int generation, const ArcadePlatformSnapshot &snapshot)
{
    if (!current(generation))
        return false;
    m_snapshot = snapshot;
    emit changed();
    return true;
}

void ArcadePlatformScreenState::setSection(std::optional<DevelopmentalSection> section)
{
    if (m_section == section)
        return;
    m_section = section;
    emit changed();
}

// Compares the normalised text, so going from "maths" to " Maths " causes no redraw.
void ArcadePlatformScreenState::setQuery(const QString &typed)
{
    const QString query = typed.trimmed().toLower();
    if (m_query == query)
        return;
    m_query = query;
    emit changed();
}

// Emits even when the page is unchanged, unlike the section and query setters.
void ArcadePlatformScreenState::go(ArcadePlatformPage page)
{
    m_page = page;
    emit changed();
}

// Tells pages opened for this player that the identity behind them has changed. During a build the
// change waits for the next event loop turn, so listeners do not react halfway through it.
void ArcadePlatformScreenState::invalidateIdentity()
{
    if (!m_building) {
        m_identityRevision->setValue(m_identityRevision->value() + 1);
        return;
    }
    QPointer<ArcadePlatformScreenState> self(this);
    QTimer::singleShot(0, m_identityRevision, [self] {
        if (self && !self->m_disposed)
            self->m_identityRevision->setValue(self->m_identityRevision->value() + 1);
    });
}

// Drops what belongs to the player or session. Page, section, query, message and lock are left
// alone, so callers set those themselves.
void ArcadePlatformScreenState::clearForScope()
{
    m_snapshot.reset();
    m_store.reset();
    m_developmentalStore.reset();
    m_progress.clear();
    m_arcadeXp = 0;
    m_wallet = RevezWallet();
    m_loading = false;
    m_busy = false;
    m_rewardsPending = false;
}

// After this, load() and refreshRewardDisplay() return without work until updateInputs() restarts
// the state and lifts the lock.
void ArcadePlatformScreenState::scopeChanged()
{
    if (m_disposed)
        return;
    invalidateIdentity();
    ++m_generation;
    clearForScope();
    m_locked = true;
    m_childDevice = true;
    m_message = kScopeChanged;
    emit changed();
}

// Matches by prefix after trimming and lowercasing: "Afrikaans" gives "af", "en-ZA" gives "en",
// "fr" gives nothing. The "language" entry is consulted when "learning_language" is missing or
// null, not when it holds an unsupported language.
std::optional<QString> ArcadePlatformScreenState::seededLanguage(const std::optional<QVariantMap> &student)
{
    if (!student)
        return std::nullopt;
    QVariant value = student->value(QStringLiteral("learning_language"));
    if (!value.isValid() || value.isNull())
        value = student->value(QStringLiteral("language"));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QString text = value.toString().trimmed().toLower();
    if (text.startsWith(QLatin1String("af")))
        return QStringLiteral("af");
    if (text.startsWith(QLatin1String("en")))
        return QStringLiteral("en");
    return std::nullopt;
}

QCoro::Task<> ArcadePlatformScreenState::load()
{
    if (m_locked || m_disposed)
        co_return;
    // Each load takes a new number, so when two overlap the later one wins whatever order they
    // finish in.
    const int generation = ++m_generation;
    co_await runLoad(QPointer<ArcadePlatformScreenState>(this), generation, m_inputs);
}

// Static, with a guarded pointer and its own copy of the inputs, because the state can be
// destroyed or given another player while this is suspended. Everything is gathered in loaded
// first, so a failure partway leaves the shown data untouched.
QCoro::Task<> ArcadePlatformScreenState::runLoad(QPointer<ArcadePlatformScreenState> self, int generation,
                                                 ArcadePlatformInputs inputs)
{
    Loaded loaded;
    try {
        loaded.childDevice = co_await ChildSessionPolicy::isChildDevice();
        loaded.store = std::make_shared<ArcadePlatformStore>(co_await ArcadePlatformStore::forPlayer(inputs.playerKey));
        ArcadePlatformSnapshot snapshot = co_await loaded.store->load();
        // Without a saved profile, the language comes from the student record, then from the page.
        // A default profile in "en" with a student on "Afrikaans" is saved as "af"; if the
        // languages already match, nothing is written. A practice opening skips this.
        if (!inputs.initialPractice && !(co_await loaded.store->hasSavedProfile())) {
            std::optional<QString> seeded = seededLanguage(inputs.student);
            if (!seeded)
                seeded = inputs.pageLanguage;
            if (seeded && *seeded != snapshot.profile().language())
                snapshot = co_await loaded.store->saveProfile(hubProfileWithLanguage(snapshot.profile(), *seeded));
        }
        loaded.developmentalStore = std::make_shared<DevelopmentalProgressStore>(
            loaded.store->checkOwner(), loaded.store->scope(), inputs.playerKey);
        // Imported before the progress is read, so that the read can include these rounds; it also
        // needs the snapshot before it is moved away below.
        co_await loaded.developmentalStore->importJournalRounds(snapshot.sessions());
        loaded.progress = co_await loaded.developmentalStore->load();
        loaded.snapshot = std::move(snapshot);
        // Has its own try block so that a missing version does not fail the whole load.
        try {
            const PackageInfo package = PackageInfo::fromBuild();
            if (!package.version.isEmpty())
                loaded.appVersion = package.version + QLatin1Char('+') + package.buildNumber;
        } catch (...) {
        }
        if (inputs.walletLoader) {
            loaded.wallet = co_await inputs.walletLoader();
        } else {
            RevezStore revez(inputs.playerKey);
            loaded.wallet = co_await revez.read();
            loaded.arcadeXp = hubArcadeXp(co_await RewardAccountStore::instance().read(inputs.playerKey));
        }
    } catch (...) {
        // A stale load fails silently; otherwise its error would replace the message of the load
        // that superseded it.
        if (self && self->current(generation)) {
            self->m_loading = false;
            self->m_busy = false;
            self->m_message = kLoadFailed;
            emit self->changed();
        }
        co_return;
    }
    // Nothing is awaited from here to the signal, so the fields change together and listeners
    // never see half a load.
    if (!self || !self->current(generation))
        co_return;
    self->m_store = loaded.store;
    self->m_childDevice = loaded.childDevice;
    self->m_developmentalStore = loaded.developmentalStore;
    self->m_progress = loaded.progress;
    self->m_snapshot = loaded.snapshot;
    self->m_wallet = loaded.wallet;
    self->m_arcadeXp = loaded.arcadeXp;
    self->m_appVersion = loaded.appVersion;
    self->m_loading = false;
    self->m_busy = false;
    self->m_message.reset();
    emit self->changed();
    // Slots run during the signal may delete this object or start another load, so both are
    // checked again.
    if (!self || !self->current(generation))
        co_return;
    ErrorZone::launch(self->refreshRewardDisplay(), self);
    self->scheduleInitialOpenings(generation);
}

// Runs after each load but schedules an opening once per set of inputs. A pack or check takes
// precedence over practice.
void ArcadePlatformScreenState::scheduleInitialOpenings(int generation)
{
    if (m_initialOpeningDone)
        return;
    QPointer<ArcadePlatformScreenState> self(this);
    if (m_inputs.initialPackId || m_inputs.initialCheckId) {
        m_initialOpeningDone = true;
        emit initialContentScheduled();
        // Deferred to the next event loop turn, then checked again, because the state may have
        // been locked, reloaded or destroyed in between.
        QTimer::singleShot(0, this, [self, generation] {
            if (self && self->current(generation) && !self->m_locked && self->openInitialContent)
                self->openInitialContent();
        });
        return;
    }
    if (m_inputs.initialPractice) {
        m_initialOpeningDone = true;
        emit initialPracticeScheduled();
        QTimer::singleShot(0, this, [self, generation] {
            if (self && self->current(generation) && !self->m_locked && self->openInitialPractice)
                self->openInitialPractice();
        });
    }
}

// Borrows the current generation without raising it. The counter orders overlapping refreshes: if
// number 4 finishes after number 5 has started, 4 no longer matches and is discarded.
QCoro::Task<> ArcadePlatformScreenState::refreshRewardDisplay()
{
    if (m_disposed || m_locked || m_inputs.walletLoader)
        co_return;
    const int count = ++m_rewardRefreshCount;
    co_await runRefresh(QPointer<ArcadePlatformScreenState>(this), m_generation, count, m_inputs.playerKey);
}

QCoro::Task<> ArcadePlatformScreenState::runRefresh(QPointer<ArcadePlatformScreenState> self, int generation, int count,
                                                    QString playerKey)
{
    try {
        // The scope is read before and after the other reads. If the two differ, the session
        // changed in between and the values may belong to different accounts, so none are applied.
        const std::optional<QString> scope = co_await RewardAccountStore::currentScopeKey();
        if (!scope)
            co_return;
        WordRewardJournal journal(WordRewardJournalKind{false, true});
        const QList<QVariantMap> pending = co_await journal.pending(*scope, playerKey);
        RevezStore revez(playerKey);
        const RevezWallet wallet = co_await revez.read();
        const std::optional<RewardAccountState> account = co_await RewardAccountStore::instance().read(playerKey);
        const std::optional<QString> scopeAfter = co_await RewardAccountStore::currentScopeKey();
        if (!self || !self->current(generation) || self->m_locked || scopeAfter != scope ||
            self->m_rewardRefreshCount != count)
            co_return;
        self->m_rewardsPending = !pending.isEmpty();
        self->m_wallet = wallet;
        self->m_arcadeXp = hubArcadeXp(account);
        emit self->changed();
    } catch (...) {
        // The display keeps what it showed.
    }
}

// Throws SessionChangedError when nothing is loaded, the state is locked or disposed, or the code
// is neither "en" nor "af".
QCoro::Task<> ArcadePlatformScreenState::changeArcadeLanguage(QString code)
{
    if (!m_store || !m_snapshot || m_locked || m_disposed ||
        (code != QLatin1String("en") && code != QLatin1String("af")))
        throw SessionChangedError();
    const int generation = m_generation;
    // This shared pointer keeps the store alive during the save even if clearForScope() releases
    // the member.
    const std::shared_ptr<ArcadePlatformStore> store = m_store;
    QPointer<ArcadePlatformScreenState> self(this);
    const ArcadePlatformSnapshot saved = co_await store->saveProfile(hubProfileWithLanguage(m_snapshot->profile(), code));
    if (!self || !self->current(generation) || self->m_store != store)
        throw SessionChangedError();
    self->m_snapshot = saved;
    emit self->changed();
}

void ArcadePlatformScreenState::selectArcadeLanguage(const QString &code)
{
    // Chosen before the change starts, so a failure is reported in the language shown at the time
    // of the choice; with no snapshot loaded that is English.
    const QString message = language() == QLatin1String("af")
                                ? QStringLiteral("Jou taal kon nie gestoor word nie. Probeer weer.")
                                : QStringLiteral("Could not save your language. Try again.");
    ErrorZone::launch(runLanguageSelection(QPointer<ArcadePlatformScreenState>(this), code, message));
}

QCoro::Task<> ArcadePlatformScreenState::runLanguageSelection(QPointer<ArcadePlatformScreenState> self, QString code,
                                                              QString message)
{
    bool failed = false;
    try {
        co_await self->changeArcadeLanguage(code);
    } catch (...) {
        failed = true;
    }
    // The failure ends here as a message, whether the code was refused or the save failed; a state
    // already destroyed or disposed shows nothing.
    if (failed && self && !self->m_disposed && self->showMessage)
        self->showMessage(message);
}
