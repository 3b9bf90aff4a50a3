#pragma once

#include "local/fake_backend.h"
#include "local/fake_family_service.h"
#include "local/fake_firebase.h"
#include "local/fake_firestore.h"
#include "local/fake_report_cards.h"
#include "local/fake_rewards_service.h"
#include "local/fake_support_service.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

// Every service the program speaks to, on one origin of 127.0.0.1, with one seed: a reading centre
// with its staff and learners, a family with a learner of that centre and a home player, a child
// device that can be paired, and the support chat.
class LocalWorld
{
public:
    // The accounts a person signs in with.
    static inline const QString kStaffEmail = QStringLiteral("thandeka@pretoria-east.test");
    static inline const QString kStaffPassword = QStringLiteral("reading-centre-1");
    static inline const QString kParentEmail = QStringLiteral("nandi@family.test");
    static inline const QString kParentPassword = QStringLiteral("family-pass-1");
    static inline const QString kCentreName = QStringLiteral("Pretoria East Reading Centre");
    static inline const QString kParentName = QStringLiteral("Nandi Dube");
    static inline const QString kHomePlayer = QStringLiteral("Thandi");
    static inline const QString kLinkedLearner = QStringLiteral("Sipho Dube");
    // The digits a child types on "Login as student" to pair the device (issued by the parent's
    // "Create a new login code" too).
    static inline const QString kPairingCode = QStringLiteral("0123456789");

    // Listens on `port` of 127.0.0.1; `salt` keys the password digests kept in the state.
    LocalWorld(quint16 port, QByteArray salt);

    bool isListening() const { return m_backend.isListening(); }
    QString listenError() const { return m_backend.listenError(); }
    FakeBackend &backend() { return m_backend; }
    QString origin() const { return m_backend.baseUrl().toString(); }

    // The environment that points the program at these services (NAME=value lines).
    QStringList programEnvironment(const QString &firebaseConfigPath) const;

    // A request as it is handled and kept: passwords in the body replaced by their salted digest.
    void conceal(FakeRequest &request) const;

private:
    void seedCentre();
    void seedFamily();
    void seedRewards();
    void seedSchedule();
    QJsonArray rosterRows(const QDate &day) const;
    QJsonObject rosterDay(const QDate &day) const;
    QJsonArray catchups() const;
    QString passwordDigest(const QString &password) const;
    static QJsonObject claimsOf(const FakeRequest &request);
    FakeReply staffLogin(const FakeRequest &request) const;
    FakeReply bootstrap(const FakeRequest &request) const;
    FakeReply learners(const FakeRequest &request) const;
    QJsonObject learnerRow(const QJsonObject &learner) const;

    QByteArray m_salt;
    FakeRewardsService m_rewards;
    FakeBackend &m_backend;
    FakeFirebase m_firebase;
    FakeFirestore m_firestore;
    FakeFamilyService m_family;
    FakeSupportService m_support;
    std::unique_ptr<FakeReportCards> m_reports;
    // The centre's learners as the tenant API lists them; settings the centre saves change them.
    QList<QJsonObject> m_learners;
    QString m_parentUid;
    // Roster days the centre saved (ISO day -> rows); other weekdays follow the weekly pattern.
    QHash<QString, QJsonArray> m_savedDays;
    QList<QJsonObject> m_catchups;
    // Saved assessments by learner, as the school-management service lists them.
    QHash<QString, QJsonArray> m_evaluations;
    int m_nextCatchup = 1;
    // The parent's attendance answers by day.
    QHash<QString, QString> m_scheduleAnswers;
};
