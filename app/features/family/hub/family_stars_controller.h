#pragma once

#include "features/family/client/family_records.h"
#include "features/family/client/family_repository.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// The family of the signed-in parent and its players in the family service, for the parent's home.
// It belongs to the session revision it was made in: a change of revision empties it for good and
// the owner makes a new one. An answer that arrives after a newer load started, after a session
// change or after dispose() is dropped.
class FamilyStarsController : public QObject
{
    Q_OBJECT

public:
    explicit FamilyStarsController(std::chrono::milliseconds staleAfter = std::chrono::seconds(30),
                                   QObject *parent = nullptr);
    ~FamilyStarsController() override;

    // Reads the families (the selected one kept while listed, else the first) and the selected
    // family's players. Nothing while loading, once loaded unless `force`, or when the session
    // would not accept the answer. `force` also forgets the players cached per family.
    QCoro::Task<> load(bool force = false);
    // A forced load when the last one finished at least `staleAfter` ago.
    QCoro::Task<> refreshIfStale();
    // Hides centre learners of `centreId` that are not among `learners` (maps whose "slug",
    // "studentSlug", "student_slug", "studentNumber", "student_number", "externalSlug" and
    // "externalId", also under "rawPayload", name the learner). Ignored for a blank centre id.
    void setLinkedStudents(const QString &centreId, const QList<QVariantMap> &learners);

    const QList<FamilySummary> &families() const { return m_families; }
    const std::optional<FamilySummary> &selectedFamily() const { return m_selected; }
    // The selected family's players without the hidden centre learners.
    QList<FamilyPlayer> players() const;
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    bool failed() const { return m_failed; }
    bool invalidated() const { return m_invalidated; }
    bool disposed() const { return m_disposed; }
    std::optional<QDateTime> lastLoad() const { return m_lastLoad; }

    // Final: no more loads or notices; closes the client and forgets the cache.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    bool owns(int generation) const;
    bool isCurrent(int generation) const;
    void invalidate();
    static void collectAliases(const QVariantMap &learner, QSet<QString> &aliases);

    const std::chrono::milliseconds m_staleAfter;
    const int m_revision;
    FamilyRepository m_client;
    QList<FamilySummary> m_families;
    std::optional<FamilySummary> m_selected;
    QList<FamilyPlayer> m_players;
    QHash<QString, QList<FamilyPlayer>> m_cache;
    std::optional<QString> m_linkedCentreId;
    std::optional<QSet<QString>> m_linkedAliases;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_failed = false;
    bool m_invalidated = false;
    bool m_disposed = false;
    std::optional<QDateTime> m_lastLoad;
    int m_generation = 0;
    QMetaObject::Connection m_revisionConnection;
};
