// Centre staff read a learner's shared learning guidance: from the learner's dashboard, "Kestrova
// learning guidance" opens the guidance page, which says nothing is shared yet for a learner whose
// family has not shared, and back returns to the dashboard.
#include "road_screen.h"
#include "road_walks.h"

#include "local/fake_family_service.h"
#include "family_sign_in.h"

#include <QJsonArray>
#include <QTest>

namespace {

using namespace Road;

constexpr const char *kGuidancePhase = "centreGuidance";

void walkCentreGuidance()
{
    ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    openLearnerDashboard(QStringLiteral("pieter"), kLearners.at(1));
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("⚙ Lesson settings"));
    ROAD_CLICK(QStringLiteral("Teacher mission control settings"));
    ROAD_CLICK(QStringLiteral("Kestrova learning guidance"));
    ROAD_TEXT_SHOWN(QStringLiteral("Learning guidance"));
    ROAD_TEXT_SHOWN(QStringLiteral("No shared guidance yet"));
    pressBack();
    ROAD_TEXT_SHOWN(QStringLiteral("Join Play Journey"));
    QVERIFY2(!textShown(QStringLiteral("No shared guidance yet")), qPrintable(screenText()));
    closeTheWindow();
}

const WalkRegistration centreGuidanceWalk(kGuidancePhase, &walkCentreGuidance);

} // namespace

namespace Road {

void readLearningGuidance(Backends &backends, FakeFamilyService &family)
{
    family.serveRoutesOn(backends.backend, QStringLiteral("/v1/app/arcade/students/*"));
    family.learningDocuments[QStringLiteral("/app/arcade/students/pieter/learning/results")] =
        QJsonObject{{"items", QJsonArray{}}, {"learnerId", "pieter"}, {"shared", false}};
    runProgramPhase(backends, kGuidancePhase);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(family.requestCount(QStringLiteral("/app/arcade/students/pieter/learning/results"), "GET"), 1);
}

} // namespace Road
