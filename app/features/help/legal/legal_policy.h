#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// One of the maker's published policies: the page on its website that a legal link opens.
struct LegalPolicy
{
    QString id;
    QString title;
    QString url;

    // The five policies, in the order the legal page lists them, on the build's policy site.
    static QList<LegalPolicy> all();
    // The https host of the policy site as built (KESTROVA_POLICY_SITE_HOST).
    static QString siteHost();
    // Tests: another host; an empty optional goes back to the built one.
    static void setSiteHostForTesting(std::optional<QString> host);
};

// Opens a web address; completes with whether it was handed to a browser.
using LegalLinkLauncher = std::function<QCoro::Task<bool>(QUrl)>;

// Hands `address` to the platform's link opener (the system's browser).
QCoro::Task<bool> launchLegalPolicy(QUrl address);

// The platform's link opener behind launchLegalPolicy; by default QDesktopServices::openUrl.
// Tests: a recording opener; an empty function restores the platform's.
void setLegalLinkOpenerForTesting(LegalLinkLauncher opener);
