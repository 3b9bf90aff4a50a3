/*
 * Checks how ZoriMissionPresentation reads loosely typed mission maps: the group a status falls
 * into, the Reduz awarded, the completion time, and the merging of two mission lists. The first
 * three run from data tables in which -1 stands for an empty optional. Many rows hold odd input,
 * such as fractions, NaN, text or an unknown status, which must give a defined result.
 */
#include "test_environment.h"

#include "features/family/zori/hub/zori_mission_presentation.h"

#include <QTest>

#include <limits>

class ZoriMissionCopyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void groupsAndReduz_data()
    {
        QTest::addColumn<QVariantMap>("mission");
        QTest::addColumn<QString>("group");
        QTest::addColumn<qint64>("awarded"); // -1: none
        QTest::newRow("running") << QVariantMap{{"status", "ACTIVE"}, {"stars", 5}} << "ZoriMissionGroup.running" << qint64(-1);
        QTest::newRow("approved") << QVariantMap{{"status", "APPROVED"}, {"stars", 5}} << "ZoriMissionGroup.completed" << qint64(5);
        // An award of 0 is still an award: the optional holds 0 and is not empty, unlike in the
        // row after it.
        QTest::newRow("approved practice") << QVariantMap{{"status", "APPROVED"}, {"stars", 0}} << "ZoriMissionGroup.completed"
                                           << qint64(0);
        // 2.5 is neither rounded nor cut to 2. The mission counts as completed, but without an
        // amount.
        QTest::newRow("approved, fractional stars") << QVariantMap{{"status", "APPROVED"}, {"stars", 2.5}}
                                                    << "ZoriMissionGroup.completed" << qint64(-1);
        QTest::newRow("pending") << QVariantMap{{"status", "PENDING"}, {"stars", 5}} << "ZoriMissionGroup.incomplete" << qint64(-1);
        // An unknown status falls into the incomplete group, so such a mission still has a place.
        QTest::newRow("unknown status") << QVariantMap{{"status", "SOMETHING"}} << "ZoriMissionGroup.incomplete" << qint64(-1);
    }

    void groupsAndReduz()
    {
        QFETCH(QVariantMap, mission);
        QFETCH(QString, group);
        QFETCH(qint64, awarded);
        const ZoriMissionPresentation presentation(mission);
        QCOMPARE(toString(presentation.group()), group);
        QCOMPARE(presentation.awardedReduz().value_or(-1), awarded);
    }

    void completedAt_data()
    {
        QTest::addColumn<QVariantMap>("mission");
        QTest::addColumn<qint64>("ms"); // -1: none
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("whole") << QVariantMap{{"completedAtMs", 1700000000000LL}} << qint64(1700000000000);
        // Cut, not rounded: .9 would otherwise give 124 at the end.
        QTest::newRow("fraction dropped") << QVariantMap{{"completedAtMs", 1700000000123.9}} << qint64(1700000000123);
        QTest::newRow("approved when completed is absent") << QVariantMap{{"approvedAtMs", 5000}} << qint64(5000);
        // approvedAtMs steps in only when completedAtMs is absent. A value that is present but
        // invalid gives no date, not 5000.
        QTest::newRow("negative completed hides approved") << QVariantMap{{"completedAtMs", -1}, {"approvedAtMs", 5000}}
                                                           << qint64(-1);
        QTest::newRow("NaN") << QVariantMap{{"completedAtMs", nan}} << qint64(-1);
        QTest::newRow("infinity") << QVariantMap{{"completedAtMs", inf}} << qint64(-1);
        // The limit itself is accepted and one millisecond more is not. Both numbers lie below
        // 2^53, so a double holds them exactly and the two rows really differ.
        QTest::newRow("largest date") << QVariantMap{{"completedAtMs", 8640000000000000.0}} << qint64(8640000000000000);
        QTest::newRow("beyond the largest date") << QVariantMap{{"completedAtMs", 8640000000000001.0}} << qint64(-1);
        // Text is not converted, even when it looks like a number.
        QTest::newRow("text") << QVariantMap{{"completedAtMs", "5000"}} << qint64(-1);
    }

    void completedAt()
    {
        QFETCH(QVariantMap, mission);
        QFETCH(qint64, ms);
        const std::optional<QDateTime> at = ZoriMissionPresentation(mission).completedAt();
        QCOMPARE(at.has_value(), ms >= 0);
        if (at) {
            QCOMPARE(at->toMSecsSinceEpoch(), ms);
            QCOMPARE(at->timeSpec(), Qt::LocalTime);
        }
    }

    // Missions are the same when id and occurrence match, and a missing occurrence counts as 0. So
    // second is dropped in favour of first, and zero in favour of noOccurrence.
    void mergeKeepsTheFirstSeen()
    {
        // The "from" value takes no part in the matching; it shows which of two equal missions was
        // kept.
        const QVariantMap first{{"id", "m1"}, {"occurrence", 2}, {"from", "first"}};
        const QVariantMap second{{"id", "m1"}, {"occurrence", 2}, {"from", "second"}};
        const QVariantMap noOccurrence{{"id", "m2"}, {"from", "first"}};
        const QVariantMap zero{{"id", "m2"}, {"occurrence", 0}, {"from", "second"}};
        const QVariantMap other{{"id", "m3"}};
        const QList<QVariantMap> merged =
            ZoriMissionPresentation::merge({first, noOccurrence}, {other, second, zero});
        // The order counts too: the first list as it was, then what only the second list has, here
        // m3.
        QCOMPARE(merged, (QList<QVariantMap>{first, noOccurrence, other}));
    }
};

KESTROVA_GUILESS_TEST_MAIN(ZoriMissionCopyTest)
#include "zori_mission_copy_test.moc"
