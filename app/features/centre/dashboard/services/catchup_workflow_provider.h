#pragma once

#include "features/centre/dashboard/services/centre_assignment_reader.h"
#include "features/reports/report_cards/services/report_card_cache.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

using CatchupSection = ReportCardSection<QList<QVariantMap>>;

// A counter per centre id whose changes ask the centre's catch-up workflow for a merge.
class CatchupRefreshCounter : public QObject
{
    Q_OBJECT
public:
    int value(const QString &centreId) const { return m_values.value(centreId); }
    void bump(const QString &centreId);

Q_SIGNALS:
    void changed(const QString &centreId);

private:
    QHash<QString, int> m_values;
};

// Asks for a shown merge.
CatchupRefreshCounter &institutionCatchupRefreshProvider();
// Asks for a quiet merge (only its final value is emitted).
CatchupRefreshCounter &institutionCatchupBackgroundRefreshProvider();

// The merged catch-up list of one centre: the saved list, the device's rows and the node API's
// assignments and home-lesson results, written back to the device and saved again on every
// merge. Emits each stage as `updated`. Works only while current: not closed, session work not
// paused, and scope and revision those of its making.
class CatchupWorkflow : public QObject
{
    Q_OBJECT
public:
    static const QString kCacheSection;

    struct Options
    {
        std::chrono::milliseconds linger{1800000};
        std::chrono::milliseconds sourceLimit = kCentreSourceLimit;
    };

    CatchupWorkflow(QString centreId, Options options, QObject *parent = nullptr);
    ~CatchupWorkflow() override;

    const QString &centreId() const { return m_centreId; }
    // The newest value; none before the first emission.
    const std::optional<CatchupSection> &latest() const { return m_latest; }
    bool isCurrent() const;
    bool isClosed() const { return m_closed; }
    bool isRunning() const { return m_running; }
    // Merges started so far.
    int mergeCount() const { return m_mergeCount; }

    void refresh(bool quiet = false);
    void close();

Q_SIGNALS:
    void updated();

private:
    friend class CatchupWorkflowFamily;

    static QCoro::Task<> merge(QPointer<CatchupWorkflow> self, bool quiet);
    void emitSection(CatchupSection section);
    void startLinger();
    void cancelLinger();

    QString m_centreId;
    Options m_options;
    std::optional<QString> m_scope;
    int m_revision = 0;
    std::shared_ptr<CentreAssignmentReader> m_reader;
    std::shared_ptr<CentreRowsRead> m_homeResults;
    std::optional<ReportCardCache> m_cache;
    bool m_closed = false;
    bool m_running = false;
    bool m_pending = false;
    bool m_pendingQuiet = true;
    int m_mergeCount = 0;
    int m_watchers = 0;
    std::optional<CatchupSection> m_latest;
    QTimer m_linger;
};

// One catch-up workflow per centre id: made on the first watch; when its last watcher leaves it
// lingers `Options::linger`, and a watcher coming back meanwhile gets it, with its last value,
// without a new merge. A revision change lets it go at once.
class CatchupWorkflowFamily
{
public:
    using Handle = std::shared_ptr<CatchupWorkflow>;

    Handle watch(const QString &centreId);
    // The instance ends now; the next watcher gets a new one.
    void invalidate(const QString &centreId);
    // The live instance, watched or lingering; null when none.
    CatchupWorkflow *peek(const QString &centreId) const;

    void setOptionsForTesting(CatchupWorkflow::Options options) { m_options = options; }
    void resetForTesting();

private:
    void release(CatchupWorkflow *workflow);
    void drop(const QString &centreId);

    CatchupWorkflow::Options m_options;
    QHash<QString, QPointer<CatchupWorkflow>> m_entries;
};

CatchupWorkflowFamily &institutionCatchupWorkflowProvider();
