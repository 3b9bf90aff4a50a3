/*
 * Holds the values of the player form, checks them, and writes them to the cloud service or the
 * local database. The setters change one value and emit changed(), from which a page redraws.
 * save() and remove() are coroutines that exclude each other through isBusy(): they raise a flag,
 * do the work, drop the flag, then emit either failed() or finished(true). The page may be
 * destroyed while they wait, so they guard themselves with a QPointer and work from copies of the
 * fields.
 */
#include "screens/arcade_player_create_controller.h"
#include "features/rewards/ledger/rewards/arcade_player_keys.h"

#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "features/arcade/hub/platform/arcade_profile.h"
#include "features/players/revez/revez_store.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "data/database/local_database.h"
#include "data/database/db_write_lock.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_player_sync.h"
#include "features/players/identity/player_portrait.h"

#include <QPointer>
#include <QUuid>

const QString ArcadePlayerCreateScreenController::kBuiltInAvatar = QStringLiteral("assets/images/zoralune/yarla.png");
const QString ArcadePlayerCreateScreenController::kNameRequiredText = QStringLiteral("Choose a name for your explorer.");
const QString ArcadePlayerCreateScreenController::kGradeRequiredText = QStringLiteral("Choose your school grade.");

namespace {

// Turns a caught exception into text for the parent by throwing it again and letting the handlers
// sort it by type. Handlers are tried in order, so a session change gets its own text even if it
// is also an AppException.
QString playerCreateFailureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SessionChangedError &) {
        return QStringLiteral("Your account changed. Reopen your players.");
    } catch (const AppException &appError) {
        return appError.message();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// Item ids that loadOwnedAvatars() leaves out of the choices even when the player owns them.
bool isRetiredAvatar(const QString &id)
{
    return id == QLatin1String("avatar_captain") || id == QLatin1String("avatar_fox") || id == QLatin1String("avatar_dragon");
}

} // namespace

// Starts with the values for a new player: the built-in picture, English, no name and no grade.
// For an edited player the row then replaces them, but an empty avatar or language leaves the
// default in place.
ArcadePlayerCreateScreenController::ArcadePlayerCreateScreenController(qint64 parentId, std::optional<QVariantMap> player,
                                                                       QObject *parent)
    : QObject(parent)
    , m_parentId(parentId)
    , m_player(std::move(player))
    , m_localId(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_avatarChoices{kBuiltInAvatar}
    , m_chosenAvatar(kBuiltInAvatar)
{
    if (!m_player)
        return;
    const QString avatar = m_player->value(QStringLiteral("avatar")).toString();
    const QString language = m_player->value(QStringLiteral("language")).toString();
    if (!avatar.isEmpty())
        m_chosenAvatar = resolveStudentAvatarAsset(avatar);
    if (!language.isEmpty())
        m_language = language;
    m_grade = ArcadeProfile::schoolGrade(*m_player);
    m_name = m_player->value(QStringLiteral("screen_name")).toString();
}

// Accepts integer variants only. A row whose id is the text "12" gives no value, although QVariant
// could convert it.
std::optional<qint64> ArcadePlayerCreateScreenController::playerId() const
{
    if (!m_player)
        return std::nullopt;
    const QVariant id = m_player->value(QStringLiteral("id"));
    if (id.typeId() == QMetaType::LongLong || id.typeId() == QMetaType::Int || id.typeId() == QMetaType::ULongLong
        || id.typeId() == QMetaType::UInt)
        return id.toLongLong();
    return std::nullopt;
}

// The prefix followed by the row id. Callers use the key only after playerId() gave a value, so
// the 0 merely fills the gap for a player without one.
QString ArcadePlayerCreateScreenController::playerKey() const
{
    return arcade_player_keys::personalPrefix() + QString::number(playerId().value_or(0));
}

// Choosing the current picture again still emits changed(): the click has already toggled the
// checkable button, and the redraw sets its check mark back.
void ArcadePlayerCreateScreenController::chooseAvatar(const QString &path)
{
    if (isBusy() || !m_avatarChoices.contains(path))
        return;
    m_chosenAvatar = path;
    m_avatarChanged = true;
    Q_EMIT changed();
}

// An unchanged name emits nothing. The error text goes away once the name holds more than spaces,
// without waiting for the next save.
void ArcadePlayerCreateScreenController::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    if (!m_nameError.isEmpty() && !m_name.trimmed().isEmpty())
        m_nameError.clear();
    Q_EMIT changed();
}

void ArcadePlayerCreateScreenController::setGrade(std::optional<int> grade)
{
    // 0 to 12 are valid, 0 being Grade R; a value such as 13 becomes "no grade", which check()
    // then refuses.
    if (grade && (*grade < 0 || *grade > 12))
        grade.reset();
    m_grade = grade;
    if (m_grade)
        m_gradeError.clear();
    Q_EMIT changed();
}

void ArcadePlayerCreateScreenController::setLanguage(const QString &language)
{
    m_language = language;
    Q_EMIT changed();
}

// Reads the player's wallet, appends the owned avatar pictures to the choices and preselects the
// equipped one. A new player has no id and so no wallet to read.
QCoro::Task<> ArcadePlayerCreateScreenController::loadOwnedAvatars()
{
    if (!playerId())
        co_return;
    QPointer<ArcadePlayerCreateScreenController> self(this);
    RevezWallet wallet;
    try {
        wallet = co_await RevezStore(playerKey()).readAppearance();
    } catch (...) {
        co_return;
    }
    // The page may have closed during the read; from here on members are touched, so the
    // controller must still exist.
    if (!self)
        co_return;
    for (const ArcadeCosmetic &item : wallet.catalogue()) {
        const QString asset = item.assetPath.value_or(QString());
        // The built-in picture stays the row's own avatar, never a store choice.
        if (item.kind != CosmeticKind::avatar || isRetiredAvatar(item.id) || asset.isEmpty() || asset == kBuiltInAvatar
            || !wallet.owns(item))
            continue;
        // The map lets save() get from a picture back to its item. If two items share a picture,
        // the later id wins and the picture is listed once.
        m_ownedAvatars.insert(asset, item.id);
        if (!m_avatarChoices.contains(asset))
            m_avatarChoices.append(asset);
    }
    // A picture the parent clicked while the wallet was loading must not be replaced by the
    // equipped one.
    if (!m_avatarChanged) {
        const QString equipped = wallet.selected(CosmeticKind::avatar).assetPath.value_or(QString());
        if (!equipped.isEmpty())
            m_chosenAvatar = equipped;
    }
    Q_EMIT changed();
}

bool ArcadePlayerCreateScreenController::check()
{
    // Both texts are set before the result is formed, so a form without name and grade shows both
    // errors at once.
    m_nameError = m_name.trimmed().isEmpty() ? kNameRequiredText : QString();
    m_gradeError = m_grade ? QString() : kGradeRequiredText;
    return m_nameError.isEmpty() && m_gradeError.isEmpty();
}

QCoro::Task<bool> ArcadePlayerCreateScreenController::save()
{
    if (isBusy())
        co_return false;
    if (!check()) {
        Q_EMIT changed();
        co_return false;
    }
    QPointer<ArcadePlayerCreateScreenController> self(this);
    m_saving = true;
    Q_EMIT changed();

    // Copies taken before the first wait, because the controller may be gone when the coroutine
    // resumes.
    const QString name = m_name.trimmed();
    const QString chosen = m_chosenAvatar;
    const QString language = m_language;
    const int grade = *m_grade;
    const qint64 parentId = m_parentId;
    const std::optional<qint64> id = playerId();
    const bool avatarChanged = m_avatarChanged;
    const QHash<QString, QString> owned = m_ownedAvatars;
    const QString key = playerKey();
    std::optional<QString> failure;
    try {
        if (!m_player) {
            co_await ArcadeCloudService::instance().players().createPersonalPlayer(
                m_localId, parentId,
                {{QStringLiteral("nickname"), name},
                 {QStringLiteral("avatar"), chosen},
                 {QStringLiteral("language"), language},
                 {QStringLiteral("schoolGrade"), grade}});
        } else if (id) {
            // An owned store picture is not written to the row: the row keeps its previous avatar
            // and the item is equipped below. Any other picture goes into the row, and
            // "avatar_profile" is equipped in place of a store item. The grade is stored as text,
            // so 7 becomes "7".
            const QVariant previousAvatar = m_player->value(QStringLiteral("avatar"));
            const QVariantMap values{
                {QStringLiteral("screen_name"), name},
                {QStringLiteral("avatar"), owned.contains(chosen) ? previousAvatar : QVariant(chosen)},
                {QStringLiteral("language"), language},
                {QStringLiteral("school_grade"), QString::number(grade)},
                {QStringLiteral("updated_at"), Clock::localTimestamp()},
            };
            co_await withDbWriteLock([id, parentId, values](DbWriteScope) -> QCoro::Task<> {
                co_await ArcadeCloudDatabase::updateArcadePlayerProfile(*id, parentId, values);
            });
            // Equipping may wait on the network, so it runs after the write lock is released.
            if (avatarChanged)
                co_await RevezStore(key).equip(owned.value(chosen, QStringLiteral("avatar_profile")));
        }
    } catch (...) {
        failure = playerCreateFailureText(std::current_exception());
    }
    // With the page gone nobody is left to signal, but the awaiting caller still learns whether
    // the work succeeded.
    if (!self)
        co_return !failure;
    // The flag drops and changed() goes out first, so the page has lifted its block on going back
    // before finished() makes it pop.
    m_saving = false;
    Q_EMIT changed();
    if (failure) {
        Q_EMIT failed(QStringLiteral("Failed to save: ") + *failure);
        co_return false;
    }
    Q_EMIT finished(true);
    co_return true;
}

// Deletes in the cloud first and locally second. If the cloud step throws, the local rows remain
// and the parent can try again.
QCoro::Task<bool> ArcadePlayerCreateScreenController::remove()
{
    const std::optional<qint64> id = playerId();
    if (isBusy() || !id)
        co_return false;
    QPointer<ArcadePlayerCreateScreenController> self(this);
    m_deleting = true;
    Q_EMIT changed();

    const QString key = playerKey();
    const qint64 parentId = m_parentId;
    std::optional<QString> failure;
    try {
        ArcadeCloudService &cloud = ArcadeCloudService::instance();
        // Cloud deletion runs when the player has a binding or a session exists; the session is
        // not asked for when a binding was found.
        const bool bound = (co_await ArcadeCloudDatabase::arcadeCloudBinding(key)).has_value();
        if (bound || (co_await cloud.session()).has_value())
            co_await cloud.players().deletePlayer(key);
        co_await withDbWriteLock([id, parentId](DbWriteScope) -> QCoro::Task<> {
            SqliteDatabase db = co_await LocalDatabase::instance().database();
            // One transaction for both tables, so the statistics do not vanish while the player
            // stays, or the reverse. The player row must also match the parent id.
            co_await db.transaction([id, parentId](SqliteTransaction txn) -> QCoro::Task<> {
                co_await txn.remove(QStringLiteral("arcade_stats"), QStringLiteral("arcade_player_id = ?"), {*id});
                co_await txn.remove(QStringLiteral("arcade_players"), QStringLiteral("id = ? AND parent_id = ?"),
                                    {*id, parentId});
            });
        });
    } catch (...) {
        failure = playerCreateFailureText(std::current_exception());
    }
    if (!self)
        co_return !failure;
    m_deleting = false;
    Q_EMIT changed();
    if (failure) {
        Q_EMIT failed(QStringLiteral("Failed to delete: ") + *failure);
        co_return false;
    }
    Q_EMIT finished(true);
    co_return true;
}

#include "moc_arcade_player_create_controller.cpp"
