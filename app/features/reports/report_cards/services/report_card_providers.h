#pragma once

#include "core/auto_dispose_family.h"
#include "features/rewards/ledger/student_game_summary.h"
#include "features/reports/report_cards/models/report_card_record.h"
#include "features/reports/report_cards/services/report_card_cache.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class ReportCardRepository;

using SharedReportCards = ReportCardSection<ReportCardListResult>;
using ReportCardResults = ReportCardSection<QList<QVariantMap>>;

// A learner-keyed family whose loads show stored data first: an entry is made on the first watch
// and goes with its last watcher; invalidating it starts a new stream. A stream's earlier
// emissions replace the entry's value as they come; its last is the value the load ends with.
template<typename T>
class ReportCardStreamFamily
{
public:
    using Family = AutoDisposeFamily<QString, T>;
    using Entry = typename Family::Entry;
    using Handle = typename Family::Handle;
    using Stream = std::function<QCoro::Task<T>(QString slug, ReportCardEmit<T> publish)>;

    explicit ReportCardStreamFamily(Stream stream)
        : m_links(std::make_shared<Links>()), m_family(loadOf(m_links, std::move(stream)), setupOf(m_links))
    {
    }

    Handle watch(const QString &slug) { return m_family.watch(slug); }
    void invalidate(const QString &slug) { m_family.invalidate(slug); }
    bool isWatched(const QString &slug) const { return m_family.isWatched(slug); }

private:
    struct Links
    {
        QHash<QString, QPointer<Entry>> entries;
        // Only the newest stream of a key may show its emissions.
        QHash<QString, quint64> runs;
    };

    static typename Family::Setup setupOf(std::shared_ptr<Links> links)
    {
        return [links](Entry &entry) { links->entries.insert(entry.key(), &entry); };
    }

    static typename Family::Load loadOf(std::shared_ptr<Links> links, Stream stream)
    {
        return [links, stream](QString slug) {
            const quint64 run = ++links->runs[slug];
            ReportCardEmit<T> publish = [links, slug, run](const T &value) {
                const QPointer<Entry> entry = links->entries.value(slug);
                if (!entry || entry->isDisposed() || links->runs.value(slug) != run)
                    return false;
                entry->setData(value);
                return true;
            };
            return stream(slug, std::move(publish));
        };
    }

    std::shared_ptr<Links> m_links;
    Family m_family;
};

// The learner's report cards: the stored list first ("reports", `canManage` false), then the node
// API's list, which is stored again.
QCoro::Task<SharedReportCards> loadSharedReportCards(QString slug, ReportCardEmit<SharedReportCards> publish,
                                                     std::shared_ptr<ReportCardRepository> repository,
                                                     std::chrono::milliseconds limit = kReportCardLoadLimit);
ReportCardStreamFamily<SharedReportCards> &sharedReportCardsProvider();

// Where a learner's result rows come from.
struct ReportCardResultSources
{
    using Load = std::function<QCoro::Task<QList<QVariantMap>>(QString slug)>;
    // This device's database.
    Load local;
    // The tenant's cloud documents; fails rather than answering from a copy.
    Load cloud;
    // Completed home (catch-up) lessons of the node API; fails rather than answering empty.
    Load home;
};

// The merged rows: first with the stored cloud and home rows (`fromCache`) through `publish`, then,
// returned, with both refreshed at once (each falling back to its stored rows and setting
// `refreshFailed`). Rows this load read from the device's database carry "_on_this_device".
QCoro::Task<ReportCardResults> loadReportCardResults(QString slug, ReportCardEmit<ReportCardResults> publish,
                                                     ReportCardResultSources sources,
                                                     std::chrono::milliseconds limit = kReportCardLoadLimit);

// This device's database, the cloud documents and the completed home lessons, each failing rather
// than answering empty.
ReportCardResultSources standardReportCardResultSources();
ReportCardStreamFamily<ReportCardResults> &reportCardResultsProvider();

// Local, cloud and home rows as one list, newest first, one row per result; rows of a session
// that a completed home lesson names take its assignment and fill their missing lesson values
// from it. A row that matches one of `local` by "id", "student_slug", "session_id" and "type" is
// marked "_on_this_device" (only such rows can be deleted here).
QList<QVariantMap> mergeReportCardResults(const QList<QVariantMap> &local, const QList<QVariantMap> &cloud,
                                          const QList<QVariantMap> &home, const QString &slug);

// The learner object: the stored one over {"slug"} with the device's learner row over it goes to
// `publish`; then, when cloud settings exist, the object with them applied is stored and returned.
// None when the settings fail, time out or are empty: the first object was the only one.
using ReportCardSettingsLoad = std::function<QCoro::Task<std::optional<QVariantMap>>(QString slug)>;
QCoro::Task<std::optional<QVariantMap>> loadReportCardStudent(QString slug, ReportCardEmit<QVariantMap> publish,
                                                              ReportCardSettingsLoad settings,
                                                              std::chrono::milliseconds limit = kReportCardLoadLimit);
// The learner object with the cloud settings applied (present keys only, null included).
QVariantMap applyStudentSettings(QVariantMap student, const QVariantMap &settings);
ReportCardStreamFamily<QVariantMap> &reportCardStudentProvider();

// The learner's XP and game summary: the student dashboard's family itself.
AutoDisposeFamily<QString, StudentGameSummary> &reportCardXpProvider();
