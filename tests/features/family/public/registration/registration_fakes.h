/*
 * Stands in for the location platform and the franchise lookup, so that registration tests decide
 * every answer and its moment. The platform answers from plain fields and counts requests; the
 * repository records each call and suspends it until the test completes or fails the matching
 * entry in pending.
 */
#pragma once

#include "core/async.h"
#include "features/family/public/registration/registration_lookup.h"

#include <QList>

// A location platform scripted per test: what it reports and what it was asked.
class ScriptedLocationPlatform : public RegistrationLocationPlatform
{
public:
    bool enabled = true;
    // The answer of permission(). A request does not change it, so a script can say denied first
    // and granted after asking.
    Permission status = Permission::granted;
    Permission afterRequest = Permission::granted;
    // Never answers the position request.
    bool hang = false;
    RegistrationCoordinates position{-26.2041, 28.0473};
    int permissionRequests = 0;
    int positionRequests = 0;

    QCoro::Task<bool> servicesEnabled() override { co_return enabled; }
    QCoro::Task<Permission> permission() override { co_return status; }
    QCoro::Task<Permission> requestPermission() override
    {
        ++permissionRequests;
        co_return afterRequest;
    }
    // The time limit is ignored: with hang set, the caller has to do its own timing out.
    QCoro::Task<RegistrationCoordinates> currentPosition(std::chrono::milliseconds) override
    {
        ++positionRequests;
        if (hang) {
            const SharedResult<RegistrationCoordinates> never;
            co_return co_await never;
        }
        co_return position;
    }
};

// A repository whose lookups wait until the test settles them, in order.
class ScriptedRegistrationRepository : public ZentaroRegistrationRepository
{
public:
    // Entries are copies that share their outcome with the suspended lookup. None is removed, so
    // the size counts all lookups so far and last() is the newest.
    QList<SharedResult<FranchiseLookupResult>> pending;
    QStringList phones;
    // The chosen places of lookupFranchiseNear, in order.
    QList<RegistrationCoordinates> places;

    QCoro::Task<FranchiseLookupResult> lookupNearestFranchise(QString phone) override
    {
        // Tasks start running when called, so phone and entry are recorded before the caller gets
        // its task back.
        phones.append(phone);
        SharedResult<FranchiseLookupResult> result;
        pending.append(result);
        co_return co_await result;
    }
    QCoro::Task<FranchiseLookupResult> lookupFranchiseNear(QString phone, RegistrationCoordinates place) override
    {
        places.append(place);
        // Forwards the task, so a lookup by place also adds to phones and pending.
        return lookupNearestFranchise(std::move(phone));
    }

    static FranchiseLookupResult franchise(const QString &name = QStringLiteral("Centurion"))
    {
        return FranchiseLookupResult{name, QUrl(QStringLiteral("https://apply.example.test/form")), -25.8, 28.2,
                                     QStringLiteral("+27 82 000 0000")};
    }
};
