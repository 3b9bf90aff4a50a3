// The report card state's view changes that come from lesson details and from a change of learner.
#include "features/reports/report_cards/report_card_screen_state.h"

#include "features/reports/report_cards/services/report_card_providers.h"

QCoro::Task<QList<QVariantMap>> loadMergedReportCardResults(QString slug)
{
    // The call takes its sources from the standard set and is awaited to its end, so no watched
    // entry of the screen state is read or altered by this load.
    const ReportCardResults last = co_await loadReportCardResults(
        slug, [](const ReportCardResults &) { return true; }, standardReportCardResultSources());
    co_return last.value;
}

void ReportCardScreenState::showResults(const QString &filterKey)
{
    // Segment and filter are both stored before the one signal, so a listener never sees the new
    // segment with the old filter.
    m_segmentLabel = QStringLiteral("All Results");
    m_filterKey = filterKey;
    Q_EMIT changed();
}

void ReportCardScreenState::changeStudent(const QString &slug)
{
    // The old entries are disconnected before the slug changes, so a late value for the previous
    // learner cannot reach this state. The casts give four differently typed handles one common
    // type for the loop.
    for (AutoDisposeEntryBase *entry : {static_cast<AutoDisposeEntryBase *>(m_results.get()),
                                        static_cast<AutoDisposeEntryBase *>(m_student.get()),
                                        static_cast<AutoDisposeEntryBase *>(m_xp.get()),
                                        static_cast<AutoDisposeEntryBase *>(m_shared.get())}) {
        if (entry)
            disconnect(entry, nullptr, this, nullptr);
    }
    m_slug = slug;
    m_studentRow.reset();
    m_centreRow.reset();
    m_selectedPlaySessions.clear();
    m_selectedSharedReports.clear();
    m_sharedSelectionMode = false;
    m_filterKey.reset();
    m_segmentLabel = QStringLiteral("Both");
    watchValues();
    Q_EMIT changed();
}
