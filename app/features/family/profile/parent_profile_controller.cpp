/*
 * Loads and changes the parent's profile and family through the family service, and derives the
 * avatar names and the parent ID. Each operation calls begin(), awaits the service, stores the
 * result or an error, clears the loading flag and announces the change. The loading flag also
 * works as a lock: while it is set, a further load, avatar or createFamily call returns at once.
 * The controller may be destroyed during a wait, so each operation checks a QPointer before it
 * touches members again.
 */
#include "features/family/profile/parent_profile_controller.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <exception>

namespace {
const QString kYarla = QStringLiteral("assets/images/zoralune/yarla.png");
} // namespace

const QStringList &parentAvatarIds()
{
    static const QStringList ids{QStringLiteral("zori"), QStringLiteral("orbit"), QStringLiteral("luna"),
                                 QStringLiteral("comet"), QStringLiteral("cosmo"), QStringLiteral("pixel")};
    return ids;
}

// For example "luna" gives assets/avatar/parent_luna.png, while an id outside the list never
// reaches the file name.
QString parentAvatarAsset(const QString &id)
{
    const QString trimmed = id.trimmed();
    if (trimmed == QLatin1String("zori") || !parentAvatarIds().contains(trimmed))
        return kYarla;
    return QStringLiteral("assets/avatar/parent_%1.png").arg(trimmed);
}

QString parentAvatarLabel(const QString &id)
{
    if (id == QLatin1String("zori") || !parentAvatarIds().contains(id))
        return QStringLiteral("Yarla");
    return id.left(1).toUpper() + id.mid(1);
}

QString stableParentId(const QString &userId)
{
    // These bytes must not change: another tag, order or spacing would give every user a different
    // ID. JSON quoting keeps the tag and the user ID apart.
    const QByteArray text =
        QJsonDocument(QJsonArray{QStringLiteral("parent-profile-v1"), userId}).toJson(QJsonDocument::Compact);
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
    // Sixteen hexadecimal digits carry 64 of the digest's 256 bits.
    return QStringLiteral("P-") + QString::fromLatin1(digest.left(16)).toUpper();
}

const QString ParentProfileController::kLoadFailed = QStringLiteral("Connect to refresh your profile and Zori wallet.");
const QString ParentProfileController::kAvatarFailed = QStringLiteral("Your avatar could not be saved. Please try again.");
const QString ParentProfileController::kCreateFailed = QStringLiteral("Your family could not be created. Please try again.");

ParentProfileController::ParentProfileController(std::optional<FamilySummary> family, QObject *parent)
    : QObject(parent)
    , m_client(QStringLiteral("/families"))
    , m_family(std::move(family))
{
}

ParentProfileController::~ParentProfileController()
{
    // Marks the controller as disposed, so no changed() goes out during destruction.
    dispose();
}

// Must run before the first await of an operation, so that a second call already finds loading
// set.
void ParentProfileController::begin()
{
    m_loading = true;
    m_error.reset();
    notify();
}

void ParentProfileController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

QCoro::Task<> ParentProfileController::load()
{
    if (m_loading || m_disposed)
        co_return;
    begin();
    const QPointer<ParentProfileController> self(this);
    // The coroutine works with its own copy, since the member goes away with the controller.
    const FamilyRepository client = m_client;
    bool failed = false;
    try
    {
        if (!m_family)
        {
            const FamilyPage<FamilySummary> page = co_await client.families();
            if (!self)
                co_return;
            // An empty page leaves the family unset. The profile request is then skipped and no
            // error is set, which is how "no family yet" differs from a failure.
            if (!page.items.isEmpty())
                m_family = page.items.first();
        }
        if (m_family)
        {
            const QJsonObject profile =
                co_await client.request(FamilyRepository::path({m_family->id, QStringLiteral("parent-profile")}));
            if (!self)
                co_return;
            m_profile = profile;
        }
    }
    catch (const std::exception &)
    {
        // Only noted here: the controller may already be gone, so m_error waits until self has
        // been checked.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        m_error = kLoadFailed;
    m_loading = false;
    notify();
}

QCoro::Task<bool> ParentProfileController::avatar(QString id)
{
    // The id is compared as given, without trimming.
    if (m_loading || m_disposed || !m_family || !parentAvatarIds().contains(id))
        co_return false;
    begin();
    const QPointer<ParentProfileController> self(this);
    const FamilyRepository client = m_client;
    bool saved = false;
    QJsonObject answer;
    try
    {
        answer = co_await client.request(FamilyRepository::path({m_family->id, QStringLiteral("parent-profile")}),
                                         std::nullopt, QJsonObject{{QStringLiteral("avatar"), id}});
        saved = true;
    }
    catch (const std::exception &)
    {
    }
    if (!self)
        co_return false;
    if (saved)
    {
        // The answer is laid over the old profile, so fields it does not mention survive: {avatar:
        // "luna", parentId: "P-1"} with an answer of {avatar: "orbit"} becomes {avatar: "orbit",
        // parentId: "P-1"}.
        QJsonObject merged = m_profile.value_or(QJsonObject());
        for (auto it = answer.begin(); it != answer.end(); ++it)
            merged.insert(it.key(), it.value());
        m_profile = merged;
    }
    else
    {
        m_error = kAvatarFailed;
    }
    m_loading = false;
    notify();
    co_return saved;
}

QCoro::Task<> ParentProfileController::createFamily()
{
    if (m_loading || m_disposed)
        co_return;
    begin();
    const QPointer<ParentProfileController> self(this);
    const FamilyRepository client = m_client;
    std::optional<FamilySummary> created;
    try
    {
        created = co_await client.create();
    }
    catch (const std::exception &)
    {
    }
    if (!self)
        co_return;
    if (created)
        m_family = created;
    else
        m_error = kCreateFailed;
    // Has to be cleared before load() is called below, which would otherwise return at once.
    m_loading = false;
    notify();
    if (m_family)
        co_await load();
}

// May be called repeatedly: the profile screen calls it, then the destructor does. The flag is set
// before the client closes, so nothing that closing sets off can send changed().
void ParentProfileController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_client.close();
}
