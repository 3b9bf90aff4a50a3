#include "test_environment.h"

#include "features/family/learning/school_progress_screen.h"
#include "features/family/presentation/family_card_targets.h"
#include "session/session_scope_changes.h"

#include <QTest>

namespace {
FamilySummary linkingFamily(const QString &id)
{
    return FamilySummary::fromJson(QJsonObject{{"id", id}, {"name", "Family"}, {"capabilities", QJsonObject{{"linkPlayers", true}}}});
}

QJsonObject childSource(int child)
{
    return QJsonObject{{"kind", "student"}, {"slug", QStringLiteral("child-%1").arg(child)}};
}
} // namespace

class FamilyCardActionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        SessionScopeChanges::resetForTesting();
        FamilyCardTargets::resetForTesting();
    }

    void cleanup() { SessionScopeChanges::resetForTesting(); }

    void theThirtyFirstChildPushesOutTheFirst()
    {
        for (int child = 1; child <= 30; ++child)
            FamilyCardTargets::remember(FamilyCardTarget(linkingFamily("f1"), QStringLiteral("p%1").arg(child), childSource(child)));
        QCOMPARE(FamilyCardTargets::size(), 30);
        // Remembering a known child again keeps its place.
        FamilyCardTargets::remember(FamilyCardTarget(linkingFamily("f2"), QStringLiteral("p1b"), childSource(1)));
        QCOMPARE(FamilyCardTargets::get(childSource(1))->playerId(), QStringLiteral("p1b"));
        FamilyCardTargets::remember(FamilyCardTarget(linkingFamily("f1"), QStringLiteral("p31"), childSource(31)));
        QCOMPARE(FamilyCardTargets::size(), 30);
        QVERIFY(!FamilyCardTargets::get(childSource(1)));
        QVERIFY(FamilyCardTargets::get(childSource(2)));
        QCOMPARE(FamilyCardTargets::get(childSource(31))->playerId(), QStringLiteral("p31"));
    }

    void aTargetBelongsToItsSession()
    {
        const FamilyCardTarget target(linkingFamily("f1"), "p1", childSource(1));
        FamilyCardTargets::remember(target);
        QVERIFY(target.matches(childSource(1)));
        QVERIFY(target.matches(QJsonObject{{"slug", "child-1"}, {"kind", "student"}}));
        QVERIFY(!target.matches(childSource(2)));
        QVERIFY(!target.matches(QJsonObject{{"kind", "student"}, {"slug", "child-1"}, {"extra", 1}}));

        // Not steady: nothing matches and nothing is remembered.
        SessionScopeChanges::beginCredentialChange();
        QVERIFY(!target.matches(childSource(1)));
        FamilyCardTargets::remember(FamilyCardTarget(linkingFamily("f1"), "p2", childSource(2)));
        QVERIFY(!FamilyCardTargets::get(childSource(2)));
        SessionScopeChanges::endCredentialChange(CredentialChangeEnd{true, true, false});

        // A new session revision: the old target neither matches nor stays remembered.
        FamilyCardTargets::remember(FamilyCardTarget(linkingFamily("f1"), "p3", childSource(3)));
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(!target.matches(childSource(1)));
        QVERIFY(!FamilyCardTargets::get(childSource(3)));
        QCOMPARE(FamilyCardTargets::size(), 0);
    }

    void schoolParentPathEncodesEachId()
    {
        QCOMPARE(schoolParentPath("f1", "p1"), QStringLiteral("/f1/players/p1/school-records-v1"));
        QCOMPARE(schoolParentPath("f/1", "p?#1"), QStringLiteral("/f%2F1/players/p%3F%231/school-records-v1"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(FamilyCardActionsTest)
#include "family_card_actions_test.moc"
