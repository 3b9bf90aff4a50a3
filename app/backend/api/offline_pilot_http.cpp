#include "backend/api/offline_pilot_http.h"

const QString OfflinePilotHttp::kMessage = QStringLiteral("Local pilot acceptance forbids network access.");

namespace {
QCoro::Task<HttpResponse> refuseNetwork(HttpRequestOptions)
{
    OfflinePilotHttp::createHttpClient();
    co_return HttpResponse{};
}
} // namespace

OfflinePilotHttp::OfflinePilotHttp() : m_override(&refuseNetwork) {}

void OfflinePilotHttp::createHttpClient()
{
    throw StateError(OfflinePilotHttp::kMessage);
}
