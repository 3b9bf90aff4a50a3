#pragma once

#include "features/family/client/family_records.h"
#include "features/family/client/family_repository.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// The six captain avatars in display order.
const QStringList &parentAvatarIds();
// The built-in picture of an avatar id (trimmed); "zori", unknown or none: Yarla.
QString parentAvatarAsset(const QString &id);
// "Yarla" for "zori" and any id not among the six, else the id with a capital first letter.
QString parentAvatarLabel(const QString &id);
// "P-" and the first 16 hexadecimal digits, upper-cased, of the SHA-256 of the compact JSON text
// of ["parent-profile-v1", userId]: the same for a user on every visit.
QString stableParentId(const QString &userId);

// The parent's profile record in the family service for the parent's family. Every change of
// family, profile, error or loading is followed by changed(), never after dispose().
class ParentProfileController : public QObject
{
    Q_OBJECT
public:
    static const QString kLoadFailed;
    static const QString kAvatarFailed;
    static const QString kCreateFailed;

    explicit ParentProfileController(std::optional<FamilySummary> family, QObject *parent = nullptr);
    ~ParentProfileController() override;

    const std::optional<FamilySummary> &family() const { return m_family; }
    const std::optional<QJsonObject> &profile() const { return m_profile; }
    const std::optional<QString> &error() const { return m_error; }
    bool loading() const { return m_loading; }
    bool disposed() const { return m_disposed; }

    // Finds the first family when none is known, then reads its profile. A failure keeps the
    // old profile and sets kLoadFailed; without a family there is no error.
    QCoro::Task<> load();
    // Saves one of the six avatar ids; false at once while loading, without a family or for any
    // other id.
    QCoro::Task<bool> avatar(QString id);
    // Creates the family, then loads its profile.
    QCoro::Task<> createFamily();

    void dispose();

Q_SIGNALS:
    void changed();

private:
    // Sets loading and clears the error, with a notice.
    void begin();
    void notify();

    FamilyRepository m_client;
    std::optional<FamilySummary> m_family;
    std::optional<QJsonObject> m_profile;
    std::optional<QString> m_error;
    bool m_loading = false;
    bool m_disposed = false;
};
