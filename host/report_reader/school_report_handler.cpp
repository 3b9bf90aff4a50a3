/*
 * Answers a channel's "read" call by checking its arguments, running the reader on a worker thread
 * and resuming with the rows or a PlatformException. A flag on HostChannels, held for the length
 * of the read, turns further calls away as busy. The precise failure goes to the log, while the
 * caller gets one general message.
 */
#include "school_report_handler.h"

#include "host_channels.h"
#include "host_report_reader.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <memory>

Q_LOGGING_CATEGORY(lcSchoolReport, "kestrova.host.report")

namespace {

// The worker thread and the reader of one channel. The waiting call keeps them alive until its
// read has ended, so the pool never waits on itself.
struct ReportService
{
    ReportService() { pool.setMaxThreadCount(1); }
    QThreadPool pool;
    HostReportReader reader;
};

// Parameters are taken by value because the coroutine outlives the call that starts it; references
// could dangle after the co_await.
QCoro::Task<QVariant> answerReportCall(QString channel, MethodCall call, QPointer<HostChannels> channels,
                                       std::shared_ptr<ReportService> service)
{
    if (call.method != QLatin1String("read"))
        MethodChannel::notImplemented(channel, call.method);
    // Also the answer when the channels object is gone. Nothing suspends between this check and
    // setting the flag, so two calls on one thread cannot both pass.
    if (!channels || channels->readingReport())
        throw PlatformException(QStringLiteral("busy"), QStringLiteral("A report is already being read."));
    const QVariantMap arguments = call.arguments.typeId() == QMetaType::QVariantMap ? call.arguments.toMap() : QVariantMap();
    const QVariant bytes = arguments.value(QStringLiteral("bytes"));
    const QVariant mime = arguments.value(QStringLiteral("mime"));
    if (bytes.typeId() != QMetaType::QByteArray || mime.typeId() != QMetaType::QString)
        throw PlatformException(QStringLiteral("invalid"), QStringLiteral("Choose a PDF or photo."));

    // Set only after the argument checks, so a rejected call leaves no flag behind.
    channels->setReadingReport(true);
    QElapsedTimer elapsed;
    elapsed.start();
    HostReportReader *reader = &service->reader;
    const ReportReadResult result = co_await QtConcurrent::run(
        &service->pool, [reader, data = bytes.toByteArray(), type = mime.toString()] { return reader->read(data, type); });
    // The object may have been destroyed during the read, hence the second check. Clearing comes
    // before the failure is thrown, so a failed read does not block the next.
    if (channels)
        channels->setReadingReport(false);

    // The "unavailable" result carries no kind.
    const QString kind = result.kind.isEmpty() ? QStringLiteral("unknown") : result.kind;
    if (!result.ok()) {
        qCInfo(lcSchoolReport).noquote() << "school report: read" << kind << "failed" << result.failure;
        throw PlatformException(QStringLiteral("read_failed"),
                                QStringLiteral("Could not read this report. Use an unlocked PDF of up to 12 pages or a "
                                               "clear photo, up to 10 MB."));
    }
    qCInfo(lcSchoolReport).noquote() << "school report: read" << kind << result.pages << "pages" << result.rows.size()
                                     << "rows" << elapsed.elapsed() << "ms";
    co_return QVariantMap{{QStringLiteral("version"), 1}, {QStringLiteral("rows"), result.rows}};
}

} // namespace

MethodChannelBus::Handler schoolReportHandler(QString channel, QPointer<HostChannels> channels)
{
    auto service = std::make_shared<ReportService>();
    // The lambda is no coroutine itself: it copies its captures into the coroutine's parameters.
    return [channel = std::move(channel), channels, service](MethodCall call) {
        return answerReportCall(channel, std::move(call), channels, service);
    };
}
