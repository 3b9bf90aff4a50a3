#pragma once

#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"

#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "data/database/local_database.h"
#include "features/reports/report_cards/evaluations/evaluation_report_list_controller.h"
#include "platform/secure_storage.h"
#include "kit/ui/reduced_motion.h"

#include <memory>

// What the centre's assessment views' tests share: a signed-in centre session whose backend is the
// fake, quiet session reports, an empty report list cache and a fresh database for every test.
struct CentreEvaluationTestCase
{
    FakeBackend cloud;
    SecureStorage secure;
    std::unique_ptr<AppConfigOverride> config;
    std::unique_ptr<SessionManager> manager;
    std::unique_ptr<DatabaseFixture> fixture;

    void signIn()
    {
        ReducedMotion::setForTesting(true);
        config = std::make_unique<AppConfigOverride>(cloud.baseUrl().toString());
        cloud.reset();
        manager = signInCentreTestSession(secure);
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        EvaluationReportListCache::resetForTesting();
    }

    void openDatabase()
    {
        fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
    }

    // After the test's screens and tasks have ended.
    void signOut()
    {
        EvaluationReportListCache::resetForTesting();
        fixture.reset();
        SessionRuntime::resetForTesting();
        manager.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        config.reset();
        ReducedMotion::setForTesting(std::nullopt);
    }
};
