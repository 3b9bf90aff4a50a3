#pragma once

#include "core/async.h"
#include "core/auto_dispose_family.h"
#include "features/assessments/evaluation/models/evaluation_session.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The key of one cached load of saved assessments.
struct EvaluationReportListArgs
{
    std::optional<QString> studentKey;
    std::optional<QString> franchiseId;
    bool canonicalOnly = false;

    bool operator==(const EvaluationReportListArgs &) const = default;
};

size_t qHash(const EvaluationReportListArgs &args, size_t seed = 0);

// The saved assessments of one key: of one learner (canonical records only when asked), or of
// the whole device filtered by centre.
QCoro::Task<QList<EvaluationSession>> loadEvaluationReportList(EvaluationReportListArgs args);

// The loads of every key, kept while the application runs (a failed load too); a key is read
// again only when it is invalidated.
class EvaluationReportListCache
{
public:
    using Family = AutoDisposeFamily<EvaluationReportListArgs, QList<EvaluationSession>>;
    using Handle = Family::Handle;

    static EvaluationReportListCache &instance();
    // Forgets every entry (tests).
    static void resetForTesting();

    // The key's entry, made and loaded on first use.
    Handle watch(const EvaluationReportListArgs &args);
    bool contains(const EvaluationReportListArgs &args) const { return m_kept.contains(args); }
    // Reads the key again; its rows stay readable meanwhile.
    void invalidate(const EvaluationReportListArgs &args);

private:
    EvaluationReportListCache();

    std::unique_ptr<Family> m_family;
    QHash<EvaluationReportListArgs, Handle> m_kept;
};

// The labels and colours a saved assessment is shown with.
namespace evaluation_report_labels {
QString pathLabel(const EvaluationSession &session);
// By the exact sync state ("Synced" is not "synced").
QString whereSavedLabel(const EvaluationSession &session);
// By the trimmed, lower-cased sync state.
QColor statusColour(const EvaluationSession &session);
// "2024-03-05 09:07".
QString dateText(const QDateTime &when);
QColor toneFromKey(const QString &key);
// The assessment exists only on this device: deleting it deletes it for good.
bool deletesRemoteEvaluation(const EvaluationSession &session);
// The four domains' final points added up (out of 16).
int finalPoints(const EvaluationSession &session);

inline const QStringList &pathFilters()
{
    static const QStringList values{QStringLiteral("All"), QStringLiteral("Scientific"), QStringLiteral("Basic Skills")};
    return values;
}
const QStringList &whereSavedFilters();
inline const QStringList &dateOrders()
{
    static const QStringList values{QStringLiteral("Newest"), QStringLiteral("Oldest")};
    return values;
}
} // namespace evaluation_report_labels

// The state of the "Report Card Records" section: its configuration and cached load, the
// filters, the selection and the learner record of each row.
class EvaluationReportListController : public QObject
{
    Q_OBJECT
public:
    struct Configuration
    {
        std::optional<QString> studentKey;
        std::optional<QString> franchiseId;
        bool showStudentNames = false;
        bool canonicalOnly = false;
        bool useDashboardPalette = false;

        EvaluationReportListArgs args() const { return {studentKey, franchiseId, canonicalOnly}; }
        bool forOneStudent() const { return studentKey && !studentKey->isEmpty(); }
    };

    explicit EvaluationReportListController(Configuration configuration, QObject *parent = nullptr);

    const Configuration &configuration() const { return m_configuration; }
    // A new key reads its list afresh and forgets the learner records; a new look only redraws.
    void setConfiguration(Configuration configuration);
    // Forgets the learner records and reads the list again.
    void refresh();

    // Nothing loaded yet and no failure.
    bool isFirstLoad() const;
    bool isReloading() const;
    bool hasError() const;
    // Empty until a list arrived.
    QList<EvaluationSession> loaded() const;
    // The loaded list through the filters, the search and the order.
    QList<EvaluationSession> filtered() const;
    QString displayName(const EvaluationSession &session) const;

    const QString &query() const { return m_query; }
    const QString &pathFilter() const { return m_pathFilter; }
    const QString &whereSavedFilter() const { return m_whereSavedFilter; }
    const QString &dateOrder() const { return m_dateOrder; }
    void setQuery(const QString &query);
    void setPathFilter(const QString &value);
    void setWhereSavedFilter(const QString &value);
    void setDateOrder(const QString &value);

    const QSet<QString> &selectedIds() const { return m_selected; }
    bool isSelected(const QString &id) const { return m_selected.contains(id); }
    void toggleSelected(const QString &id);
    // The ids of the rows shown now replace the selection.
    void selectAllShown();
    void clearSelection();
    void deselect(const QStringList &ids);

    // The learner record of a row, once its lookup finished; an empty record when it failed.
    std::optional<QVariantMap> studentRecord(const QString &sessionId) const;
    // Starts the row's lookup unless one ran since the last refresh.
    void requestStudentRecord(const EvaluationSession &session);

    // Deletes the rows one after another; the journey pages stay.
    static QCoro::Task<> deleteSessions(QStringList ids);

Q_SIGNALS:
    // The list, a filter or the selection changed: rebuild.
    void changed();
    // Only the look changed: redraw.
    void lookChanged();
    void studentRecordReady(const QString &sessionId);

private:
    void watchCurrent(bool invalidateKept);
    // Rows left "syncing" by a send that no longer runs are looked up in the service once after
    // each refresh; the list is read again when one of them settled.
    void settleInterrupted();
    static QCoro::Task<> settle(QList<EvaluationSession> sessions, EvaluationReportListArgs args);
    void pruneSelection();
    void forgetRecords();
    static QCoro::Task<> lookUp(QPointer<EvaluationReportListController> self, quint64 generation,
                                EvaluationSession session, QString displayName,
                                std::shared_ptr<SharedResult<std::optional<QVariantMap>>> shared, bool first);

    Configuration m_configuration;
    EvaluationReportListCache::Handle m_entry;
    QMetaObject::Connection m_entryConnection;
    QString m_query;
    QString m_pathFilter = QStringLiteral("All");
    QString m_whereSavedFilter = QStringLiteral("All");
    QString m_dateOrder = QStringLiteral("Newest");
    QSet<QString> m_selected;
    QHash<QString, QVariantMap> m_records;
    QSet<QString> m_pendingRecords;
    // Interrupted sends already looked up since the last refresh.
    QSet<QString> m_settleAsked;
    // One read of the learner tables per learner id until the next refresh.
    QHash<QString, std::shared_ptr<SharedResult<std::optional<QVariantMap>>>> m_byStudent;
    quint64 m_recordGeneration = 0;
};
