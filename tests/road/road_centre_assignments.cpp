// The centre assigns arcade practice: from a learner's dashboard, "Assign Arcade practice" opens the
// learner's assignments; "Assign practice", a title, "Preview" and "Assign practice" in the form
// send one create command, the new assignment shows, and back returns to the dashboard.
#include "road_screen.h"
#include "road_walks.h"

#include "local/fake_family_service.h"
#include "family_sign_in.h"

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QTest>

namespace {

using namespace Road;

constexpr const char *kAssignPhase = "centreAssignments";
const QString kAssignmentTitle = QStringLiteral("Road comets");

// The form's own "Assign practice": the one shown in a dialog window.
QAbstractButton *formButton(const QString &name)
{
    // The learner's assignments page has a button of the same name, so the name alone is
    // ambiguous; the window the button sits in decides. A disabled button is passed over, and
    // nullptr means "not there yet" to the caller that polls.
    for (QAbstractButton *button : allShown<QAbstractButton>(name)) {
        if (qobject_cast<QDialog *>(button->window()) && button->isEnabled())
            return button;
    }
    return nullptr;
}

void walkCentreAssignments()
{
    ensureSignedIn();
    // A failed check inside a helper returns from that helper alone, so the walk has to stop
    // itself here or it would click on through the wrong screen.
    if (QTest::currentTestFailed())
        return;
    openLearnerDashboard(QStringLiteral("pieter"), kLearners.at(1));
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("⚙ Lesson settings"));
    ROAD_CLICK(QStringLiteral("Teacher mission control settings"));
    ROAD_CLICK(QStringLiteral("Assign Arcade practice"));
    ROAD_TEXT_SHOWN(QStringLiteral("Pieter Botha · Assigned practice"));
    ROAD_TEXT_SHOWN(QStringLiteral("No assigned Arcade practice yet. You can still explore games."));
    ROAD_CLICK(QStringLiteral("Assign practice"));
    ROAD_SHOWN(QLineEdit, QStringLiteral("Assignment title"), title);
    QTest::keyClicks(title, kAssignmentTitle);
    ROAD_CLICK(QStringLiteral("Preview"));
    ROAD_TEXT_SHOWN(QStringLiteral("Preview assignment"));
    QAbstractButton *confirm = nullptr;
    // Each poll looks the button up afresh and keeps it in `confirm`, since the form may enable it
    // only after a while. reportMissing runs only once the wait has run out, because of the ||.
    QVERIFY2(QTest::qWaitFor([&] { return (confirm = formButton(QStringLiteral("Assign practice"))) != nullptr; }, kScreenLimitMs)
                 || reportMissing(QStringLiteral("no 'Assign practice' in the form")),
             "Assign practice");
    QTest::mouseClick(confirm, Qt::LeftButton);
    ROAD_TEXT_SHOWN(kAssignmentTitle);
    // The 1 is the round target the form sends when the walk leaves it alone; assignArcadePractice
    // checks the same value as targetRounds.
    ROAD_TEXT_SHOWN(QStringLiteral("0/1 rounds · assigned"));
    pressBack();
    ROAD_TEXT_SHOWN(QStringLiteral("Join Play Journey"));
    // "Join Play Journey" shows the dashboard is there; this shows the assignments page is no
    // longer on screen with it.
    QVERIFY2(!textShown(kAssignmentTitle), qPrintable(screenText()));
    closeTheWindow();
}

// Constructed during static initialisation, which ties the walk to the phase name that
// assignArcadePractice later passes to runProgramPhase.
const WalkRegistration centreAssignmentsWalk(kAssignPhase, &walkCentreAssignments);

} // namespace

namespace Road {

void assignArcadePractice(Backends &backends, FakeFamilyService &family)
{
    family.serveRoutesOn(backends.backend, QStringLiteral("/v1/app/arcade/students/*"));
    // This has to be in place before the phase runs. The empty "items" goes with the "No assigned
    // Arcade practice yet" text the walk expects first, and the single activity makes meteor_maths
    // the one game on offer.
    family.assignmentDocuments[QStringLiteral("app/arcade/students/pieter")] = QJsonObject{
        {"version", "learning-assignments-v1"},
        {"items", QJsonArray{}},
        {"canAssign", true},
        {"shared", true},
        {"activities", QJsonArray{QJsonObject{{"gameId", "meteor_maths"}, {"levels", QJsonArray{1, 2, 3}}}}}};
    runProgramPhase(backends, kAssignPhase);
    if (QTest::currentTestFailed())
        return;
    // Exactly one command also proves that "Preview" sent none. The count comes first because
    // constFirst() needs a list that isn't empty.
    QCOMPARE(family.assignmentCommands.size(), 1);
    const QJsonObject sent = family.assignmentCommands.constFirst();
    QCOMPARE(sent.value("kind"), QJsonValue("create"));
    QCOMPARE(sent.value("title"), QJsonValue(kAssignmentTitle));
    QCOMPARE(sent.value("gameId"), QJsonValue("meteor_maths"));
    // The walk types only a title, so game, difficulty and rounds are the form's own starting
    // values; 1 is the first of the levels 1, 2, 3 offered above.
    QCOMPARE(sent.value("difficulty"), QJsonValue(1));
    QCOMPARE(sent.value("targetRounds"), QJsonValue(1));
    QCOMPARE(sent.value("requestId").toString().size(), 36);
}

} // namespace Road
