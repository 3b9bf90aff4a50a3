#pragma once

// The family's road: one loopback fake answering the gateway, Firebase's sign-in, Firestore, the
// rewards service and the family service; the family's seed on it; and what the family walks share
// in the program's process.
#include "road_walks.h"

#include "fake_family_service.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace FamilyRoad {

inline const QString kParentEmail = QStringLiteral("nandi@family.test");
inline const QString kParentPassword = QStringLiteral("family-pass-1");
inline const QString kFamilyAccount = QStringLiteral("Kestrova family");
// The linked centre learner the gateway names, and the player the parent makes on this account.
inline const QString kLinkedLearner = QStringLiteral("Sipho Dube");
inline const QString kLinkedSlug = QStringLiteral("sipho");
inline const QString kPlayer = QStringLiteral("Thandi");
inline const QString kPlayerId = QStringLiteral("linked");
// Thandi's arcade learner: the reward account her games are paid into and her missions read.
inline const QString kArcadeLearner = QStringLiteral("thandi");

// The road's backends with the family service behind their routes: the gateway's, Firebase's,
// Firestore's and the rewards service's paths win over its "/v1" routes.
struct FamilyBackends : Road::Backends
{
    FakeFamilyService family;

    FamilyBackends()
    {
        family.serveOn(backend);
        // The family service reads the children's progress and mission evidence from the rewards service.
        family.zori().readRewardsFrom(&rewards);
    }
};

// The family account: its Firebase sign-in, the gateway's session and bootstrap for a guardian of
// centre "c1", the linked learner, and the family service with the family hub on.
void seedFamily(FamilyBackends &backends);

// ---- in the program's process ----
// The sign-in form of a fresh start: the family account chosen, e-mail and password typed, "Log in"
// pressed, and the family home with the linked learner's card shown.
void signInTheFamily();
// Whatever shows on a start: the family home, signed in through the form when the form shows.
void ensureFamilySignedIn();
// The family's players on the home: its "Players" tab, or, where a learner with a centre puts the
// "Calendar" tab in that place, the "Home" tab's "Your players".
void showTheFamilysPlayers();

// ---- the hub and its cards, for the failure walks and the sign-out ----
// The family home (signed in through the form when it shows) → "My Team" → "Player connections &
// devices" → "Family missions" → the hub on Thandi; false when a step failed.
bool openFamilyHub();
// The hub → its budget banner (0) → the Reduz page → "Receive Reduz" → `afterReceive` (when
// given) → the parent wallet reads 50 and the offer is gone; the window closed.
void fundFamilyHub(const std::function<void()> &afterReceive);
// Whether a shown card whose header is named `header` reads `line` (in its status under its name).
bool cardShowsLine(const QString &header, const QString &line);
// The keys of a JSON object's top level, in the order the bytes hold them.
QStringList keysInOrder(const QByteArray &json);

} // namespace FamilyRoad
