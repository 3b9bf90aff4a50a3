#pragma once

// The family's road: one loopback fake answering the gateway, Firebase's sign-in, Firestore, the
// rewards service and the family service; the family's seed on it; and what the family walks share
// in the program's process.
#include "road_walks.h"

#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "local/fake_report_cards.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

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

// The linked learner's centre documents on the node API: two invoices (one approved with a new
// notice, one paid), two shared report cards (one new) and the inbox's "invoice" and "report" items
// naming the new ones. A viewed receipt clears the document's NEW and its inbox item.
struct CentreDocuments
{
    static inline const QString kNewInvoice = QStringLiteral("inv-7");
    static inline const QString kPaidInvoice = QStringLiteral("inv-6");
    static inline const QString kShareVersion = QStringLiteral("4");
    static inline const QString kNewReport = QStringLiteral("term-2");
    static inline const QString kOldReport = QStringLiteral("term-1");
    static QString invoicePath(const QString &invoice, const char *verb);
    static QString reportPath(const QString &report, const char *verb);

    explicit CentreDocuments(FamilyBackends &backends);
    ~CentreDocuments();
    // Whether every request for a learner's documents named Sipho.
    bool onlySiphosScope() const;

    bool invoiceUnread = true;
    // Whether the new report is still unread on the fake.
    bool reportUnread() const;
    // How many of the next invoice receipts fail (500).
    int failReceipts = 0;
    // How many of the next invoice receipts refuse the credential (401), as for a session the
    // gateway has ended; each sets credentialRefused.
    int refuseReceipts = 0;
    bool credentialRefused = false;

private:
    FamilyBackends &m_backends;
    std::unique_ptr<FakeReportCards> m_reports;
};

// The linked learner's booked centre lessons on the node API, answered for the window each read
// asks for: one later in the program's week (its Thursday, or today once Thursday has gone by) at
// "09:00 – 10:00" in "Blue room", one on the next week's Tuesday; answers from the service
// ("requestsAvailable"). An answer is kept and read back on the lesson. Thandi has her own lesson
// that week in the family calendar's learning section, which Kid Mode reads.
struct CentreSchedule
{
    static QString schedulePath();
    static QString requestsPath();
    // The day of the week starting `monday` whose lesson a parent can still answer, given the
    // centre's today.
    static QDate answerableDay(const QDate &monday, const QDate &today);

    explicit CentreSchedule(FamilyBackends &backends);
    // The attendance answers received, in order.
    QList<QJsonObject> answers() const;
    int reads() const;

    // When set, every attendance answer is refused with 409 and this error.
    QString refusal;
    // How many of the next reads answer 500.
    int failReads = 0;

private:
    FamilyBackends &m_backends;
    QHash<QString, QString> m_answered;
};

// ---- help and support (road_family_help.cpp) ----
// The key of the device's support chat credential in the keychain.
QString supportGuestKey(FamilyBackends &backends);
// Signed out: the sign-in screen's support chat, opened and closed.
void chatBeforeSignIn(FamilyBackends &backends);
// On the family home: the Vuvivovo Dereds guide, and a bug report lost with the connection, the
// program killed and the report retried after the restart.
void guideAndBugReportAcrossARestart(FamilyBackends &backends);

// ---- in the program's process ----
// The sign-in form of a fresh start: the family account chosen, e-mail and password typed, "Log in"
// pressed, and the family home with the linked learner's card shown.
void signInTheFamily();
// Whatever shows on a start: the family home, signed in through the form when the form shows.
void ensureFamilySignedIn();
// The family's players on the home: its "Players" tab, or, where a learner with a centre puts the
// "Calendar" tab in that place, the "Home" tab's "Your players".
void showTheFamilysPlayers();
// Signed in (through the form when it shows), the family's players shown, and Thandi's overview
// opened.
void openThePlayersOverview();
// From the family home: Thandi's overview → "Play as kid" → into Kid Mode without a PIN → her kid
// hub.
void enterKidMode();

// ---- the hub and its cards, for the failure walks and the sign-out ----
// The family home (signed in through the form when it shows) → "My Team" → "Player connections &
// devices" → "Family missions" → the hub on Thandi; false when a step failed.
bool openFamilyHub();
// The hub → its budget banner (0) → the Reduz page → "Receive Reduz" → `afterReceive` (when
// given) → the parent wallet reads 50 and the offer is gone; the window closed.
void fundFamilyHub(const std::function<void()> &afterReceive);
// Whether a shown card whose header is named `header` reads `line` (in its status under its name).
bool cardShowsLine(const QString &header, const QString &line);
// The family home's inbox button ("All updates") → the inbox → its item titled `title`.
void openInboxItem(const QString &title);
// The keys of a JSON object's top level, in the order the bytes hold them.
QStringList keysInOrder(const QByteArray &json);

} // namespace FamilyRoad
