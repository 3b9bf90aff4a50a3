#include "test_environment.h"

#include "screens/parent_schedule/parent_fridge_roster.h"

#include <QTest>

namespace {

const QDate kMonday(2025, 3, 3);

// "day offset|slot|space|session|status" → a lesson of one child.
ParentCentreLesson lessonFrom(const QString &spec)
{
    const QStringList parts = spec.split(QLatin1Char('|'));
    ParentCentreLesson lesson;
    lesson.studentSlug = QStringLiteral("s-1");
    lesson.centreId = QStringLiteral("c-1");
    lesson.day = kMonday.addDays(parts.at(0).toInt());
    lesson.slot = parts.at(1);
    lesson.teachingSpaceSlug = parts.at(2);
    lesson.classSessionSlug = parts.at(3);
    lesson.status = parts.value(4);
    lesson.teachingSpaceName = spec;
    return lesson;
}

} // namespace

class ParentFridgeRosterTest : public QObject
{
    Q_OBJECT

private slots:
    void weekLessons_data()
    {
        QTest::addColumn<QStringList>("lessons");
        QTest::addColumn<QStringList>("printed");
        QTest::newRow("padded time order") << QStringList{"0|10:00|a|x", "0|9:00|a|x"} << QStringList{"0|9:00|a|x", "0|10:00|a|x"};
        QTest::newRow("weekday before time") << QStringList{"4|08:00|a|x", "1|16:00|a|x"} << QStringList{"1|16:00|a|x", "4|08:00|a|x"};
        QTest::newRow("one booking twice") << QStringList{"2|15:00|a|x|", "2|15:00|a|x|booked"} << QStringList{"2|15:00|a|x|"};
        QTest::newRow("other room kept") << QStringList{"2|15:00|a|x", "2|15:00|b|x"} << QStringList{"2|15:00|a|x", "2|15:00|b|x"};
        QTest::newRow("cancelled, canceled, removed") << QStringList{"0|9:00|a|x|Cancelled", "1|9:00|a|x|canceled", "2|9:00|a|x|REMOVED", "3|9:00|a|x|done"}
                                                      << QStringList{"3|9:00|a|x|done"};
        QTest::newRow("outside the week") << QStringList{"-1|9:00|a|x", "7|9:00|a|x", "6|9:00|a|x"} << QStringList{"6|9:00|a|x"};
        QTest::newRow("a cancelled copy does not hide the booking") << QStringList{"2|15:00|a|x|cancelled", "2|15:00|a|x"} << QStringList{"2|15:00|a|x"};
        QTest::newRow("none") << QStringList{} << QStringList{};
    }
    void weekLessons()
    {
        QFETCH(QStringList, lessons);
        QFETCH(QStringList, printed);
        QList<ParentCentreLesson> input;
        for (const QString &spec : lessons)
            input << lessonFrom(spec);
        QStringList result;
        for (const ParentCentreLesson &lesson : fridgeLessonsForWeek(input, kMonday))
            result << lesson.teachingSpaceName;
        QCOMPARE(result, printed);
    }
};

KESTROVA_GUILESS_TEST_MAIN(ParentFridgeRosterTest)
#include "parent_fridge_roster_test.moc"
