/*
 * Supplies the list of legal policies with their full addresses, and the default launcher that
 * opens one. Both the site host and the link opener can be replaced through function-local
 * statics, which hold for the whole process.
 */
#include "features/help/legal/legal_policy.h"

#include "core/app_config_defaults.h"

#include <QDesktopServices>

#include <optional>

namespace {
std::optional<QString> &legalSiteHostOverride()
{
    static std::optional<QString> s_host;
    return s_host;
}

LegalLinkLauncher &legalLinkOpener()
{
    static LegalLinkLauncher s_opener;
    return s_opener;
}

struct LegalPolicyRow
{
    const char *id;
    const char *title;
    const char *path;
};

constexpr LegalPolicyRow kLegalPolicyRows[] = {
    {"terms", "Terms & Conditions", "/kestrova-terms/"},
    {"privacy", "Privacy Policy", "/kestrova-privacy-policy/"},
    {"refund", "Refund Policy", "/kestrova-refund-policy/"},
    {"cancellation", "Cancellation Policy", "/kestrova-cancelation-policy/"},
    {"software", "Centre\u2013Parent\u2013Student Software Policy", "/kestrova-tenant-parent-student-policy/"},
};
} // namespace

// The first source that is set wins: the test override, then the environment variable, then the
// built value. Being set is what counts, so a variable holding only spaces still wins and trims to
// an empty host. The override is returned untrimmed.
QString LegalPolicy::siteHost()
{
    if (legalSiteHostOverride())
        return *legalSiteHostOverride();
    // The run-time setting of that name takes the place of the built one, as AppConfig's do.
    if (qEnvironmentVariableIsSet("KESTROVA_POLICY_SITE_HOST"))
        return qEnvironmentVariable("KESTROVA_POLICY_SITE_HOST").trimmed();
    return QStringLiteral(KESTROVA_POLICY_SITE_HOST).trimmed();
}

void LegalPolicy::setSiteHostForTesting(std::optional<QString> host)
{
    legalSiteHostOverride() = std::move(host);
}

QList<LegalPolicy> LegalPolicy::all()
{
    // The origin ends without a slash, so every path in the table must begin with one. The host is
    // read on each call; lists made earlier keep their old addresses.
    const QString origin = QStringLiteral("https://") + siteHost();
    QList<LegalPolicy> policies;
    // Titles are read as UTF-8 because the software row contains en dashes, which Latin-1 would
    // split into several wrong characters.
    for (const LegalPolicyRow &row : kLegalPolicyRows)
        policies.append({QString::fromLatin1(row.id), QString::fromUtf8(row.title), origin + QLatin1String(row.path)});
    return policies;
}

QCoro::Task<bool> launchLegalPolicy(QUrl address)
{
    // The opener is copied into a local, so replacing the static one while this coroutine is
    // suspended does not destroy the function being run.
    if (const LegalLinkLauncher opener = legalLinkOpener())
        co_return co_await opener(std::move(address));
    co_return QDesktopServices::openUrl(address);
}

void setLegalLinkOpenerForTesting(LegalLinkLauncher opener)
{
    legalLinkOpener() = std::move(opener);
}
