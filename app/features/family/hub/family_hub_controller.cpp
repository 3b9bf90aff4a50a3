/*
 * Loads the parent's families and the members of the selected one, and carries out choosing,
 * paging, creating and linking. Public operations hand a step to run(), which gives it a
 * generation number, keeps the busy flag and turns exceptions into an error text. After a wait,
 * the steps check that the controller still exists and that their number is still the latest
 * before they write to the shared lists, selection and cursors. An account change or close() makes
 * that check fail for whatever is under way.
 */
#include "features/family/hub/family_hub_controller.h"

#include "core/async.h"
#include "core/error_zone.h"
#include "backend/session/session_scope_changes.h"

#include <QPointer>

const QString FamilyHubController::kFailed = QStringLiteral("My Team could not refresh. Please try again.");
const QString FamilyHubController::kAccountChanged = QStringLiteral("Your account changed. Reopen My Team.");

FamilyHubController::FamilyHubController(bool devices, std::optional<FamilySummary> initialFamily,
                                         QList<FamilyPlayer> initialPlayers, std::function<void()> onChanged, QObject *parent)
    : QObject(parent)
    , m_devices(devices)
    , m_initialFamily(std::move(initialFamily))
    , m_initialPlayers(std::move(initialPlayers))
    , m_onChanged(std::move(onChanged))
{
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            &FamilyHubController::scopeChanged);
}

FamilyHubController::~FamilyHubController()
{
    close();
}

// Made on first use and then kept, also once closed: m_client is never reset, so a closed client
// is not replaced by a fresh one.
const FamilyRepository &FamilyHubController::client()
{
    if (!m_client)
        m_client.emplace(QStringLiteral("/families"));
    return *m_client;
}

// Reads members, so a coroutine must test its QPointer first and call this second.
bool FamilyHubController::isCurrent(int generation) const
{
    return !m_ended && !m_closed && generation == m_generation;
}

bool FamilyHubController::canLink() const
{
    return !m_devices && m_selected && m_selected->linkPlayers;
}

void FamilyHubController::notifyChanged()
{
    if (m_onChanged)
        m_onChanged();
}

// Takes the next generation before anything else, which makes earlier runs stale. If a load holds
// 4 and choose() then takes 5, isCurrent(4) is false and the answer to the load is dropped. After
// close() or an account change it does nothing.
QCoro::Task<> FamilyHubController::run(std::function<QCoro::Task<>(int)> task)
{
    if (m_closed || m_ended)
        co_return;
    const int generation = ++m_generation;
    m_busy = true;
    m_error.reset();
    Q_EMIT changed();
    const QPointer<FamilyHubController> self(this);
    std::optional<QString> failure;
    bool emptyPlayers = false;
    try {
        co_await task(generation);
    } catch (const SessionChangedError &) {
        failure = kAccountChanged;
    } catch (const FamilyRequestException &error) {
        failure = error.message();
        const int status = error.status().value_or(0);
        // A 403 empties the member list besides showing the message. A 500, or a failure without a
        // status, which counts as 0 here, leaves the last known members on the page.
        emptyPlayers = status == 401 || status == 403 || status == 404;
    } catch (...) {
        failure = kFailed;
    }
    // An overtaken run leaves busy and error alone, because they now belong to the newer run or to
    // scopeChanged().
    if (!self || !isCurrent(generation))
        co_return;
    if (failure) {
        m_error = failure;
        if (emptyPlayers)
            m_players.clear();
    }
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<> FamilyHubController::start()
{
    // With enabled set here, the page can show the given family and players before the service
    // answers. The load that follows finds this family as the previous selection and keeps the
    // players if its page holds the same id.
    if (SessionScopeChanges::steady() && m_initialFamily) {
        m_families = {*m_initialFamily};
        m_selected = m_initialFamily;
        m_players = m_initialPlayers;
        m_enabled = true;
        Q_EMIT changed();
    }
    return load();
}

QCoro::Task<> FamilyHubController::load()
{
    return run([this](int generation) { return loadStep(generation); });
}

QCoro::Task<> FamilyHubController::loadStep(int generation)
{
    const QPointer<FamilyHubController> self(this);
    // The copy lives in the coroutine's frame, so the calls do not reach through the controller
    // while they wait.
    const FamilyRepository api = client();
    SharedResult<bool> enabled;
    SharedResult<FamilyPage<FamilySummary>> families;
    // Both requests are launched before either is awaited, so they run side by side. The families
    // are applied only if the first answer says the service is enabled.
    ErrorZone::launch(feedSharedResult(api.enabled(), enabled));
    ErrorZone::launch(feedSharedResult(api.families(), families));
    const bool offered = co_await enabled;
    const FamilyPage<FamilySummary> page = co_await families;
    if (!self || !isCurrent(generation))
        co_return;
    m_enabled = offered;
    if (!m_enabled)
        co_return;
    m_families = page.items;
    m_familiesCursor = page.nextCursor;
    // Keeps the selection by id but takes the fresh record. With "b" selected, a page of a, b
    // keeps b and its players on view; a page of a, c moves to a and clears them; an empty page
    // leaves nothing selected.
    const std::optional<QString> previous = m_selected ? std::optional<QString>(m_selected->id) : std::nullopt;
    std::optional<FamilySummary> next;
    for (const FamilySummary &family : std::as_const(m_families)) {
        if (previous && family.id == *previous) {
            next = family;
            break;
        }
    }
    if (!next && !m_families.isEmpty())
        next = m_families.first();
    const std::optional<QString> nextId = next ? std::optional<QString>(next->id) : std::nullopt;
    if (nextId != previous) {
        m_players.clear();
        m_playersCursor.reset();
    }
    m_selected = next;
    // Shows the families now, without waiting for the players.
    Q_EMIT changed();
    if (m_selected)
        co_await loadPlayers(generation, false);
}

// Runs inside the caller's generation. The family id is copied before the wait and compared after
// it, so a page never lands under another family. The old list is cleared only once the new page
// is there. With more set, a cursor must be present, or the first page would be fetched and
// appended again.
QCoro::Task<> FamilyHubController::loadPlayers(int generation, bool more)
{
    if (!m_selected)
        co_return;
    const QPointer<FamilyHubController> self(this);
    const QString familyId = m_selected->id;
    const FamilyRepository api = client();
    const FamilyPage<FamilyPlayer> page = co_await api.players(familyId, more ? m_playersCursor : std::nullopt);
    if (!self || !isCurrent(generation) || !m_selected || m_selected->id != familyId)
        co_return;
    if (!more)
        m_players.clear();
    m_players.append(page.items);
    m_playersCursor = page.nextCursor;
}

QCoro::Task<> FamilyHubController::choose(FamilySummary family)
{
    return run([this, family](int generation) { return chooseStep(generation, family); });
}

// Selects at once, before the request, so the choice stands even if loading its members fails.
QCoro::Task<> FamilyHubController::chooseStep(int generation, FamilySummary family)
{
    m_selected = family;
    m_players.clear();
    m_playersCursor.reset();
    Q_EMIT changed();
    co_await loadPlayers(generation, false);
}

QCoro::Task<> FamilyHubController::moreFamilies()
{
    return run([this](int generation) { return moreFamiliesStep(generation); });
}

QCoro::Task<> FamilyHubController::moreFamiliesStep(int generation)
{
    const QPointer<FamilyHubController> self(this);
    const FamilyRepository api = client();
    const FamilyPage<FamilySummary> page = co_await api.families(m_familiesCursor);
    if (!self || !isCurrent(generation))
        co_return;
    m_families.append(page.items);
    m_familiesCursor = page.nextCursor;
}

QCoro::Task<> FamilyHubController::moreMembers()
{
    return run([this](int generation) { return loadPlayers(generation, true); });
}

QCoro::Task<> FamilyHubController::create()
{
    return run([this](int generation) { return createStep(generation); });
}

QCoro::Task<> FamilyHubController::createStep(int generation)
{
    const QPointer<FamilyHubController> self(this);
    const FamilyRepository api = client();
    const FamilySummary family = co_await api.create();
    if (!self || !isCurrent(generation))
        co_return;
    // The callback is outside code and may destroy this controller or start another operation,
    // hence the second check right after it.
    notifyChanged();
    if (!self || !isCurrent(generation))
        co_return;
    // The list is replaced, not extended: after creating, only the new family is shown until the
    // next load.
    m_families = {family};
    m_familiesCursor.reset();
    m_selected = family;
    m_players.clear();
    m_playersCursor.reset();
    Q_EMIT changed();
    co_await loadPlayers(generation, false);
}

// Without a selection, the right to link or a chooser it returns a finished task and never enters
// run(), so an operation under way is not overtaken.
QCoro::Task<> FamilyHubController::link()
{
    if (!m_selected || !m_selected->linkPlayers || !m_chooser)
        return []() -> QCoro::Task<> { co_return; }();
    return run([this](int generation) { return linkStep(generation); });
}

QCoro::Task<> FamilyHubController::linkStep(int generation)
{
    const QPointer<FamilyHubController> self(this);
    const FamilyRepository api = client();
    const QString familyId = m_selected->id;
    const FamilyPage<FamilyLinkCandidate> first = co_await api.candidates();
    if (!self || !isCurrent(generation))
        co_return;
    LinkChoice choice;
    choice.candidates = first.items;
    choice.nextCursor = first.nextCursor;
    choice.more = [api](QString after) { return api.candidates(after); };
    choice.current = [self, generation] { return self && self->isCurrent(generation); };
    // Busy is lifted while the chooser waits for the user and set again for the link request. If
    // another operation starts meanwhile, choice.current() turns false and the answer is ignored.
    m_busy = false;
    Q_EMIT changed();
    const std::optional<FamilyLinkCandidate> chosen = co_await m_chooser(std::move(choice));
    if (!chosen || !self || !isCurrent(generation))
        co_return;
    m_busy = true;
    Q_EMIT changed();
    co_await api.link(familyId, *chosen);
    if (!self || !isCurrent(generation))
        co_return;
    notifyChanged();
    if (!self || !isCurrent(generation))
        co_return;
    co_await loadPlayers(generation, false);
}

// Clears busy itself, since the overtaken run no longer will. The state is emptied before
// changed() is emitted, so nothing of the former account is drawn again.
void FamilyHubController::scopeChanged()
{
    ++m_generation;
    if (m_client)
        m_client->close();
    if (m_ended)
        return;
    m_closed = true;
    m_busy = false;
    m_families.clear();
    m_players.clear();
    m_selected.reset();
    m_familiesCursor.reset();
    m_playersCursor.reset();
    m_error = kAccountChanged;
    Q_EMIT changed();
}

// The ended flag makes a second call harmless, such as the one from the destructor. No changed()
// is emitted.
void FamilyHubController::close()
{
    if (m_ended)
        return;
    m_ended = true;
    disconnect(&SessionScopeChanges::instance(), nullptr, this, nullptr);
    if (m_client)
        m_client->close();
}

#include "moc_family_hub_controller.cpp"
