#pragma once

#include "database_fixture.h"
#include "local/fake_backend.h"
#include "local/fake_firebase.h"
#include "local/fake_firestore.h"

#include "core/app_config.h"
#include "platform/secure_storage.h"
#include "screens/institution_dashboard/institution_dashboard_options.h"

#include <QVariant>

#include <memory>

class AcceptedInstitutionDashboard;
class InstitutionDashboardState;
class Navigator;
class SessionManager;

// One centre dashboard test case: a fresh database, a fake backend serving the node API, the app
// API, the gateway and Firestore, the centre session of user "u1" (tenant "t1", centre "c1") with
// its node token in the test's keychain, and an offscreen navigator over the app's routes whose
// "/institutionDashboard" page builds its dashboard with short durations. Make one per test case.
class InstitutionDashboardFixture
{
public:
    explicit InstitutionDashboardFixture(InstitutionDashboardOptions options = shortOptions());
    ~InstitutionDashboardFixture();
    InstitutionDashboardFixture(const InstitutionDashboardFixture &) = delete;
    InstitutionDashboardFixture &operator=(const InstitutionDashboardFixture &) = delete;

    static InstitutionDashboardOptions shortOptions();

    FakeBackend &backend() { return m_backend; }
    FakeFirestore &firestore() { return m_firestore; }
    SecureStorage &secure() { return m_secure; }
    SideConnection &side() { return *m_side; }
    Navigator &navigator() { return *m_navigator; }
    // What the next open() builds its dashboard with.
    InstitutionDashboardOptions &options() { return m_options; }

    // Pushes "/institutionDashboard" with `arguments` (an invalid QVariant: no argument map) and
    // returns its dashboard once it has been shown and has read its route; null when none was built.
    AcceptedInstitutionDashboard *open(const QVariant &arguments = QVariant());
    // Pushes the page and returns at once, before the first frame.
    void push(const QVariant &arguments = QVariant());
    // The dashboard of the top page, or null.
    AcceptedInstitutionDashboard *dashboard() const;
    InstitutionDashboardState *state() const;

    // Writes a row of the local `franchises` table.
    bool addFranchise(const QString &slug, const QString &name);

private:
    InstitutionDashboardOptions m_options;
    AppConfig::Values m_savedConfig;
    FakeBackend m_backend;
    FakeFirebase m_firebase{m_backend};
    FakeFirestore m_firestore{m_backend};
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_database;
    std::unique_ptr<SideConnection> m_side;
    std::unique_ptr<SessionManager> m_session;
    std::unique_ptr<Navigator> m_navigator;
};
