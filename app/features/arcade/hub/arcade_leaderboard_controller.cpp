/*
 * Fetches one scope's leaderboard from the cloud service and words it for the screen. Showing the
 * board, a new scope or settings, a reload, a timer tick and a return to the foreground all lead
 * to load(), which numbers the load and launches the coroutine runLoad(). A load whose number is
 * still the newest stores its outcome in m_result, and changed() tells listeners to read again.
 * Titles, rows and footer are worked out from m_result at each call, in the language of the copy
 * passed in.
 */
#include "features/arcade/hub/arcade_leaderboard_controller.h"

#include "core/error_zone.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_cloud_leaderboards.h"
#include "kit/shared/revez_text.h"

#include <QGuiApplication>

#include <cmath>

namespace {
const QString kLessonMetric = QStringLiteral("confirmed_lesson_xp");

// Text and numbers as they read; anything else is blank.
QString boardText(const QVariant &value)
{
    // A double gets up to 15 significant digits without trailing zeros: 12.0 reads "12", 12.5
    // reads "12.5". A missing key falls to the blank, which callers take as absent.
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return QString();
    }
}

// Stricter than boardText(): text is not parsed, so a rank sent as the string "2" can be shown but
// is no number here. Infinite and NaN doubles are refused too.
std::optional<double> boardNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return double(value.toLongLong());
    case QMetaType::Double:
        return std::isfinite(value.toDouble()) ? std::optional<double>(value.toDouble()) : std::nullopt;
    default:
        return std::nullopt;
    }
}

QString boardCount(const QVariantMap &entry, const QString &key)
{
    const QString text = boardText(entry.value(key));
    return text.isEmpty() ? QStringLiteral("0") : text;
}

// Keys are tried in the order given. A text of spaces counts as absent, yet a text that is found
// comes back untrimmed.
QString boardFirstPresent(const QVariantMap &entry, std::initializer_list<QString> keys, const QString &fallback)
{
    for (const QString &key : keys) {
        const QString text = boardText(entry.value(key));
        if (!text.trimmed().isEmpty())
            return text;
    }
    return fallback;
}
} // namespace

const QStringList ArcadeLeaderboardScreenController::kScopes{QStringLiteral("centre"), QStringLiteral("tenant"),
                                                            QStringLiteral("kestrova")};

QString ArcadeLeaderboardScreenController::scopeLabel(const QString &scope, const ArcadeCopy &copy)
{
    if (scope == QLatin1String("centre"))
        return copy.text(QStringLiteral("board.myCentre"));
    if (scope == QLatin1String("tenant"))
        return copy.text(QStringLiteral("board.allBranches"));
    return copy.text(QStringLiteral("board.overall"));
}

RevezWallet ArcadeLeaderboardRow::wallet() const
{
    RevezWallet wallet;
    const QVariantMap free{{QStringLiteral("price"), 0}};
    wallet.purchases.insert(avatarId, free);
    wallet.purchases.insert(frameId, free);
    wallet.equipped.insert(QStringLiteral("avatar"), avatarId);
    wallet.equipped.insert(QStringLiteral("frame"), frameId);
    return wallet;
}

ArcadeLeaderboardScreenController::ArcadeLeaderboardScreenController(ArcadeLeaderboardSettings settings,
                                                                     std::chrono::milliseconds period, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
{
    m_timer.setInterval(std::max(period, std::chrono::milliseconds(0)));
    connect(&m_timer, &QTimer::timeout, this, &ArcadeLeaderboardScreenController::tick);
}

ArcadeLeaderboardScreenController::~ArcadeLeaderboardScreenController()
{
    stop();
}

// Equal settings cause no load. Otherwise m_result is cleared first, so the former learner's board
// is gone before the new load begins, and the number load() takes makes an answer still on its way
// outdated.
void ArcadeLeaderboardScreenController::setSettings(const ArcadeLeaderboardSettings &settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    m_scope = QStringLiteral("centre");
    m_result.reset();
    load();
}

void ArcadeLeaderboardScreenController::setScope(const QString &scope)
{
    // With the scope unchanged m_result stays, which makes reloadingSameScope() true during the
    // load; a new scope drops it, and the screen falls back to its spinner.
    if (scope != m_scope) {
        m_scope = scope;
        m_result.reset();
    }
    load();
}

void ArcadeLeaderboardScreenController::start()
{
    // Without this guard a second call would connect the lifecycle signal twice, and m_lifecycle
    // would remember only the later connection, leaving stop() unable to undo the first.
    if (m_shown)
        return;
    m_shown = true;
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        m_lifecycle = connect(gui, &QGuiApplication::applicationStateChanged, this,
                              &ArcadeLeaderboardScreenController::didChangeAppLifecycleState);
    load();
    m_timer.start();
}

// A load already under way is not cancelled: it still ends, stores its result if it is the newest
// and emits its signals.
void ArcadeLeaderboardScreenController::stop()
{
    m_shown = false;
    m_timer.stop();
    disconnect(m_lifecycle);
}

void ArcadeLeaderboardScreenController::reload()
{
    load();
}

void ArcadeLeaderboardScreenController::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    m_foreground = state == Qt::ApplicationActive;
    // Coming back loads at once instead of waiting out the rest of the period. In the background
    // the timer keeps running, but tick() does nothing.
    if (m_foreground && !m_loading)
        load();
}

void ArcadeLeaderboardScreenController::tick()
{
    // A slow load swallows ticks rather than piling up loads: with a period of 30 seconds and a
    // load of 40, the tick at 30 is skipped and the one at 60 loads.
    if (m_foreground && !m_loading && m_shown)
        load();
}

// Does not check for a running load, so two may overlap and the number settles which one counts.
// If load 5 starts while 4 runs, 4 later finds m_counter at 5 and its answer is dropped. changed()
// goes out first so that listeners can show the waiting state.
void ArcadeLeaderboardScreenController::load()
{
    m_loading = true;
    m_waiting = true;
    const int number = ++m_counter;
    Q_EMIT changed();
    ErrorZone::launch(runLoad(number, m_settings, m_scope), this);
}

// Settings and scope are taken by value because the coroutine outlives the call in load(), and the
// members may have changed before the answer comes.
QCoro::Task<> ArcadeLeaderboardScreenController::runLoad(int number, ArcadeLeaderboardSettings settings, QString scope)
{
    QPointer<ArcadeLeaderboardScreenController> self(this);
    Result result;
    try {
        ArcadeCloudService &service = settings.service ? *settings.service : ArcadeCloudService::instance();
        if (settings.centreMode)
            result.answer = co_await service.leaderboards().rewardsLeaderboard(scope);
        else
            result.answer = co_await service.leaderboards().leaderboard(scope, settings.learnerKey);
    } catch (...) {
        result.failure = failureTextOf(std::current_exception());
    }
    // The controller may have been destroyed during the co_await, so no member may be touched
    // before this test.
    if (!self)
        co_return;
    // An outdated load must leave the flags alone too, since they belong to the newer one. The
    // newest load replaces m_result even when it failed, so a failed refresh puts its message in
    // place of the board shown until then.
    if (number == m_counter) {
        m_loading = false;
        m_waiting = false;
        m_result = std::move(result);
    }
    // Sent before changed(), so a listener that tracks load numbers is up to date when it redraws.
    Q_EMIT loadEnded(number);
    Q_EMIT changed();
}

// Rethrows to sort the failure by type, so the pointer must not be null. The board's own two texts
// are written with the default copy, whatever language is shown; failureIn() recognises them by
// that wording.
QString ArcadeLeaderboardScreenController::failureTextOf(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SessionChangedError &) {
        return ArcadeCopy().text(QStringLiteral("board.sessionChanged"));
    } catch (const ArcadeCloudException &error) {
        return error.message();
    } catch (...) {
        return ArcadeCopy().text(QStringLiteral("board.loadFailed"));
    }
}

// Must look up the same keys in a default copy as failureTextOf() does; a text it does not
// recognise is returned unchanged.
QString ArcadeLeaderboardScreenController::failureIn(const QString &failure, const ArcadeCopy &copy)
{
    for (const QString &key : {QStringLiteral("board.sessionChanged"), QStringLiteral("board.loadFailed")}) {
        if (failure == ArcadeCopy().text(key))
            return copy.text(key);
    }
    return failure;
}

QString ArcadeLeaderboardScreenController::label() const
{
    return m_result && m_result->answer ? boardText(m_result->answer->value(QStringLiteral("label"))).trimmed() : QString();
}

// False until an answer is there, and so are branchView() and namesView(), which build on it.
bool ArcadeLeaderboardScreenController::isLesson() const
{
    return m_result && m_result->answer
        && m_result->answer->value(QStringLiteral("metric")).typeId() == QMetaType::QString
        && m_result->answer->value(QStringLiteral("metric")).toString() == kLessonMetric;
}

bool ArcadeLeaderboardScreenController::branchView() const
{
    return m_settings.centreMode && m_scope == QLatin1String("tenant") && isLesson();
}

bool ArcadeLeaderboardScreenController::namesView() const
{
    return m_settings.centreMode && m_scope == QLatin1String("centre") && isLesson();
}

QString ArcadeLeaderboardScreenController::tenantTitle(const ArcadeCopy &copy) const
{
    const QString text = label();
    return text.isEmpty() ? copy.text(QStringLiteral("board.allBranchesTitle"))
                          : copy.text(QStringLiteral("board.namedTitle"), {{QStringLiteral("name"), text}});
}

QString ArcadeLeaderboardScreenController::title(const ArcadeCopy &copy) const
{
    if (!m_settings.centreMode)
        return copy.text(QStringLiteral("board.title"));
    if (m_scope == QLatin1String("tenant"))
        return tenantTitle(copy);
    if (m_scope == QLatin1String("centre"))
        return copy.text(QStringLiteral("board.centreTitle"));
    return copy.text(QStringLiteral("board.overallTitle"));
}

QString ArcadeLeaderboardScreenController::heroTitle(const ArcadeCopy &copy) const
{
    if (branchView())
        return tenantTitle(copy);
    const QString text = label();
    return text.isEmpty() ? copy.text(QStringLiteral("board.crew")) : text;
}

QString ArcadeLeaderboardScreenController::eyebrow(const ArcadeCopy &copy) const
{
    return copy.text(isLesson() ? QStringLiteral("board.eyebrowLesson") : QStringLiteral("board.eyebrowArcade"));
}

QString ArcadeLeaderboardScreenController::explanation(const ArcadeCopy &copy) const
{
    return copy.text(isLesson() ? QStringLiteral("board.explainLesson") : QStringLiteral("board.explainArcade"));
}

bool ArcadeLeaderboardScreenController::hasEntries() const
{
    // Counts built rows, not raw entries, so a list holding only unreadable items is empty here
    // just as it is on screen.
    return !rows().isEmpty();
}

QString ArcadeLeaderboardScreenController::heading(const ArcadeCopy &copy) const
{
    return copy.text(hasEntries() ? QStringLiteral("board.meet") : QStringLiteral("board.startsHere"));
}

QString ArcadeLeaderboardScreenController::emptySentence(const ArcadeCopy &copy) const
{
    if (hasEntries())
        return QString();
    return copy.text(isLesson() ? QStringLiteral("board.emptyLesson") : QStringLiteral("board.emptyArcade"));
}

QString ArcadeLeaderboardScreenController::footer(const ArcadeCopy &copy) const
{
    // The branch view adds a sentence to the one about aliases; the names view replaces it, since
    // its rows show display names where the entries have them.
    QString privacy = copy.text(QStringLiteral("board.aliases"));
    if (branchView())
        privacy += QLatin1Char(' ') + copy.text(QStringLiteral("board.branchesVerified"));
    else if (namesView())
        privacy = copy.text(QStringLiteral("board.namesVerified"));
    return copy.text(isLesson() ? QStringLiteral("board.footerLesson") : QStringLiteral("board.footerArcade"),
                     {{QStringLiteral("privacy"), privacy}});
}

QList<ArcadeLeaderboardRow> ArcadeLeaderboardScreenController::rows(const ArcadeCopy &copy) const
{
    QList<ArcadeLeaderboardRow> rows;
    if (!m_result || !m_result->answer)
        return rows;
    const QVariant entries = m_result->answer->value(QStringLiteral("entries"));
    if (entries.typeId() != QMetaType::QVariantList)
        return rows;
    // Items that are not maps are skipped; the rest keep the answer's order, with no sorting by
    // rank.
    for (const QVariant &entry : entries.toList()) {
        if (entry.typeId() == QMetaType::QVariantMap)
            rows.append(rowOf(entry.toMap(), false, copy));
    }
    return rows;
}

std::optional<ArcadeLeaderboardRow> ArcadeLeaderboardScreenController::ownRow(const ArcadeCopy &copy) const
{
    if (m_settings.centreMode || !m_result || !m_result->answer)
        return std::nullopt;
    const QVariant me = m_result->answer->value(QStringLiteral("me"));
    if (me.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return rowOf(me.toMap(), true, copy);
}

ArcadeLeaderboardRow ArcadeLeaderboardScreenController::rowOf(const QVariantMap &entry, bool own, const ArcadeCopy &copy) const
{
    const bool lesson = isLesson();
    ArcadeLeaderboardRow row;
    // Display names are read in the names view only. A blank one falls through to the alias, then
    // the nickname, then the general word for a player.
    if (namesView())
        row.name = boardText(entry.value(QStringLiteral("displayName"))).trimmed();
    if (row.name.isEmpty())
        row.name = boardFirstPresent(entry, {QStringLiteral("alias"), QStringLiteral("nickname")}, copy.text(QStringLiteral("board.explorer")));

    const QString rank = boardText(entry.value(QStringLiteral("rank")));
    row.firstLine = (rank.isEmpty() ? QStringLiteral("–") : rank) + QStringLiteral(". ") + row.name;
    if (branchView()) {
        const QString branch = boardText(entry.value(QStringLiteral("branchName"))).trimmed();
        row.branchLine = branch.isEmpty() ? copy.text(QStringLiteral("board.noBranch"))
                                          : copy.text(QStringLiteral("board.branch"), {{QStringLiteral("branch"), branch}});
    }
    if (lesson) {
        const std::optional<double> units = boardNumber(entry.value(QStringLiteral("earnedRevezUnits")));
        row.nextLine = copy.text(QStringLiteral("board.totals"), {{QStringLiteral("xp"), boardCount(entry, QStringLiteral("totalXp"))},
                                                                 {QStringLiteral("revez"), revezText(units ? qint64(*units) : 0)}});
        row.xpLine = copy.text(QStringLiteral("board.lessonXp"), {{QStringLiteral("xp"), boardCount(entry, QStringLiteral("lessonXp"))}});
    } else {
        row.nextLine = own ? copy.text(QStringLiteral("board.yourExplorer"))
                           : copy.text(QStringLiteral("board.games"), {{QStringLiteral("count"), boardCount(entry, QStringLiteral("games"))}});
        row.xpLine = boardCount(entry, QStringLiteral("gameXp")) + QStringLiteral(" XP");
    }

    // The fraction is cut before the test for ranks 1 to 3: 3.9 counts as 3 and earns the trophy,
    // 0.5 counts as 0 and does not. Own comes before gold, so the learner's own row at rank 2 has
    // the trophy with the own emphasis.
    const std::optional<double> rankNumber = boardNumber(entry.value(QStringLiteral("rank")));
    const qint64 whole = rankNumber ? qint64(std::trunc(*rankNumber)) : 0;
    row.trophy = whole >= 1 && whole <= 3;
    row.emphasis = own ? ArcadeLeaderboardRow::Emphasis::own
                       : (row.trophy ? ArcadeLeaderboardRow::Emphasis::gold : ArcadeLeaderboardRow::Emphasis::plain);

    const QString avatar = boardText(entry.value(QStringLiteral("avatar")));
    if (!avatar.isEmpty())
        row.avatar = avatar;
    // The fallbacks give wallet() an id to wear when the entry names none.
    row.avatarId = boardFirstPresent(entry, {QStringLiteral("avatarId")}, QStringLiteral("avatar_profile"));
    row.frameId = boardFirstPresent(entry, {QStringLiteral("frameId")}, QStringLiteral("frame_classic"));
    return row;
}

#include "moc_arcade_leaderboard_controller.cpp"
