/*
 * Builds the enrolment chat link from the configured number and hands it to a replaceable opener,
 * falling back to a snack bar when opening fails. The opener lives in one process-wide slot, so a
 * replacement stays in force for later links until it is replaced again.
 */
#include "features/family/public/parent_dashboard/yarla_halvery_enrolment.h"

#include "core/app_config.h"
#include "platform/routing/navigator.h"
#include "kit/ui/kestrova_copy.h"

#include <QDesktopServices>
#include <QUrlQuery>

namespace {
std::function<bool(const QUrl &)> &linkOpener()
{
    static std::function<bool(const QUrl &)> s_opener;
    return s_opener;
}
} // namespace

QUrl yarlaHalveryEnrolmentUri()
{
    // Punctuation and spaces are dropped, so "+12 (34) 5" becomes "12345" and the path "/12345".
    QString digits;
    for (const QChar character : AppConfig::enrolmentContactNumber()) {
        if (character >= QLatin1Char('0') && character <= QLatin1Char('9'))
            digits.append(character);
    }
    if (digits.isEmpty())
        return {};
    QUrl link;
    link.setScheme(QStringLiteral("https"));
    link.setHost(QStringLiteral("wa.me"));
    link.setPath(QLatin1Char('/') + digits);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("text"), QStringLiteral("Help"));
    link.setQuery(query);
    return link;
}

bool openYarlaHalveryLink(const QUrl &link)
{
    if (link.isEmpty() || !link.isValid())
        return false;
    try {
        // Works on a copy, so an opener that replaces the slot while it runs does not destroy
        // itself.
        const std::function<bool(const QUrl &)> opener = linkOpener();
        return opener ? opener(link) : QDesktopServices::openUrl(link);
    } catch (const std::exception &) {
        return false;
    }
}

void setYarlaHalveryLinkOpener(std::function<bool(const QUrl &)> opener)
{
    linkOpener() = std::move(opener);
}

void openYarlaHalveryEnrolment(QWidget *context)
{
    if (openYarlaHalveryLink(yarlaHalveryEnrolmentUri()))
        return;
    if (!context || !Navigator::isMounted(context))
        return;
    if (Navigator *navigator = Navigator::of(context))
        navigator->showSnackBar(KestrovaCopy::of(context).text(QStringLiteral("worlds.enrolFailed")));
}
