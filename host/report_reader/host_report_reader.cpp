/*
 * Loads the reader library once, on demand, and forwards reports under the fixed time budget.
 */
#include "host_report_reader.h"

#include "platform/libraries/app_library.h"

ReportReadResult HostReportReader::read(const QByteArray &data, const QString &mime)
{
    // Marked before the load, so a failed one is not retried and later reads go straight to
    // "unavailable".
    if (!m_loadTried) {
        m_loadTried = true;
        m_backend = static_cast<ReportReaderBackend *>(
            app_library::loadOrWarn(QString::fromLatin1(report_reader::kLibraryName), report_reader::kEntry,
                                    "school reports cannot be read"));
    }
    if (!m_backend) {
        ReportReadResult result;
        result.failure = QStringLiteral("unavailable");
        return result;
    }
    return m_backend->read(data, mime, report_reader::kReadBudget);
}
