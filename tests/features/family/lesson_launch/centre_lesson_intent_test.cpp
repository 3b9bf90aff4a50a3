/*
 * Checks the rules that decide whether a child may start a lesson: picking the assignment from a
 * centre's lessons, matching a home lesson to a learner, and accepting the answer to a lesson
 * start. Qt Test runs a slot once per row of the function with the same name plus "_data". Rows
 * hold JSON as text, which the helpers parse into the maps and objects that the code under test
 * takes. Refusals are compared by their message, with an empty string standing for success, so one
 * column covers both outcomes.
 */
#include "test_environment.h"

#include "core/app_exception.h"
#include "features/family/lesson_launch/centre_lesson_intent.h"
#include "features/family/lesson_launch/child_lesson_launch.h"
#include "features/family/lesson_launch/home_lesson_match.h"

#include <QJsonDocument>
#include <QTest>

namespace centre_lesson_cases {
const QString kLessonGone = QStringLiteral("This lesson is no longer available. Refresh your lessons and try again.");
const QString kLessonNoAssignment = QStringLiteral("This lesson is missing a valid assignment. Refresh your lessons and try again.");

// Text that doesn't parse, or whose top level isn't an object, gives an empty map and no error, so
// a typo in a row looks like a lesson with no fields.
QVariantMap mapOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

// The failure message of `run`, empty when it succeeds.
template<typename Fn>
QString refusalOf(Fn run)
{
    // Other exception types are not caught here and go on to the test itself.
    try {
        run();
        return QString();
    } catch (const AppException &error) {
        return error.message();
    }
}

// Accepted as it stands for the learner "ama". A row changes a single key of it, so a refusal can
// be traced to that key.
const QByteArray kAnswer = R"({"activity":{"kind":"lesson","studentId":"ama","assignmentId":"a1","centreId":"c1",
                              "payload":{"student":{"slug":"ama"}}}})";

// kAnswer with `key` of the activity (or of the answer when it starts with "/") set to `json`.
QJsonObject answerWith(const QString &key, const QByteArray &json)
{
    QJsonObject answer = QJsonDocument::fromJson(kAnswer).object();
    // The brackets let a bare string, number or null parse, as a JSON document here needs an array
    // or object at the top. Empty `json` gives "[]", whose item 0 is an undefined value.
    const QJsonValue value = QJsonDocument::fromJson("[" + json + "]").array().at(0);
    // For example "/rewardAccount" sets rewardAccount beside the activity and leaves the activity
    // as it was.
    if (key.startsWith(QLatin1Char('/'))) {
        answer.insert(key.mid(1), value);
        return answer;
    }
    QJsonObject activity = answer.value(QStringLiteral("activity")).toObject();
    if (json.isEmpty())
        activity.remove(key);
    else
        activity.insert(key, value);
    // toObject() returned a copy, so the changed activity has to be put back into the answer.
    answer.insert(QStringLiteral("activity"), activity);
    return answer;
}
} // namespace centre_lesson_cases

using namespace centre_lesson_cases;

class CentreLessonIntentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void intent_data()
    {
        QTest::addColumn<QByteArray>("lesson");
        QTest::addColumn<QString>("assignment");
        QTest::addColumn<QString>("refusal");
        // Having no lesson at all is not an error: there is no intent and no refusal.
        QTest::newRow("none") << QByteArray() << QString() << QString();
        QTest::newRow("status in capitals with blanks") << QByteArray(R"({"status":" IN_PROGRESS ","id":"a1"})") << "a1" << QString();
        // A status that is present must be one the code accepts. Numbers, maps, lists and null are
        // refused like a finished status, while the rows below with no status get past this check.
        QTest::newRow("numeric status") << QByteArray(R"({"status":3,"id":"a1"})") << QString() << kLessonGone;
        QTest::newRow("finished status") << QByteArray(R"({"status":"completed","id":"a1"})") << QString() << kLessonGone;
        QTest::newRow("status a map") << QByteArray(R"({"status":{},"id":"a1"})") << QString() << kLessonGone;
        QTest::newRow("status a list") << QByteArray(R"({"status":[],"id":"a1"})") << QString() << kLessonGone;
        QTest::newRow("status null") << QByteArray(R"({"status":null,"id":"a1"})") << QString() << kLessonGone;
        // A number is taken as an id in its text form, so 42 becomes "42".
        QTest::newRow("numeric id") << QByteArray(R"({"id":42})") << "42" << QString();
        // A null id falls through to assignmentId. The last row shows that an id of the wrong
        // shape does not: a map is refused although "as-9" is there.
        QTest::newRow("null id, assignment id") << QByteArray(R"({"id":null,"assignmentId":"as-9"})") << "as-9" << QString();
        // The raw string is cut in two so that 101 letters can be put between the quotes of the
        // id.
        QTest::newRow("101 characters") << QByteArray(R"({"id":")" + QByteArray(101, 'a') + R"("})") << QString() << kLessonNoAssignment;
        QTest::newRow("a space") << QByteArray(R"({"id":"a 1"})") << QString() << kLessonNoAssignment;
        QTest::newRow("a dot") << QByteArray(R"({"id":"a.1"})") << QString() << kLessonNoAssignment;
        QTest::newRow("id a map") << QByteArray(R"({"id":{},"assignmentId":"as-9"})") << QString() << kLessonNoAssignment;
    }

    void intent()
    {
        QFETCH(QByteArray, lesson);
        QFETCH(QString, assignment);
        QFETCH(QString, refusal);
        // Empty bytes mean an empty list, not a list holding one empty lesson.
        const QList<QVariantMap> lessons = lesson.isEmpty() ? QList<QVariantMap>() : QList<QVariantMap>{mapOf(lesson)};
        std::optional<ChildLearningIntent> intent;
        QCOMPARE(refusalOf([&] { intent = centreLessonIntent(lessons); }), refusal);
        // No intent and an intent without an assignment both read as an empty string here. It is
        // the refusal compared above that tells a refused lesson from an absent one.
        QCOMPARE(intent ? intent->assignmentId.value_or(QString()) : QString(), assignment);
    }

    void aliases_data()
    {
        QTest::addColumn<QByteArray>("lesson");
        QTest::addColumn<QByteArray>("learner");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("matches");
        QTest::newRow("capitals with blanks") << QByteArray(R"({"studentSlug":"  AMA-1 "})") << QByteArray(R"({"slug":"ama-1"})")
                                              << QString() << true;
        // The same number on both sides is no match, so a student number counts as an alias here
        // only as text.
        QTest::newRow("numeric student number") << QByteArray(R"({"studentNumber":17})") << QByteArray(R"({"studentNumber":17})")
                                                << QString() << false;
        // " Ama " and the extra " AMA " both come down to "ama". The number beside it in the list
        // must not stop that match.
        QTest::newRow("numeric alias item") << QByteArray(R"({"studentAliases":[17," Ama "]})")
                                            << QByteArray(R"({"studentAliases":[17]})") << QString(" AMA ") << true;
        // Blank aliases must drop out after trimming, or two learners without a slug would match
        // each other on the empty string.
        QTest::newRow("blank aliases") << QByteArray(R"({"slug":"  ","studentAliases":[" "]})") << QByteArray(R"({"slug":"  "})")
                                       << QString() << false;
        // The learner's own map is empty, so the match rests on the extra alias alone.
        QTest::newRow("extra alias only") << QByteArray(R"({"externalId":"Ext-7"})") << QByteArray("{}") << QString(" ext-7") << true;
        QTest::newRow("two empty sets") << QByteArray("{}") << QByteArray("{}") << QString() << false;
    }

    void aliases()
    {
        QFETCH(QByteArray, lesson);
        QFETCH(QByteArray, learner);
        QFETCH(QString, extra);
        QFETCH(bool, matches);
        QCOMPARE(homeLessonMatchesStudent(mapOf(lesson), mapOf(learner), extra), matches);
    }

    void lessonStartAnswer_data()
    {
        QTest::addColumn<QString>("learner");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("refusal");
        const QString notForThisChild = ChildLessonLaunch::kNotForThisChild;
        QTest::newRow("as given") << "ama" << "kind" << QByteArray(R"("lesson")") << QString();
        // Unlike the lesson status, the kind is compared with its case.
        QTest::newRow("kind Lesson") << "ama" << "kind" << QByteArray(R"("Lesson")") << notForThisChild;
        QTest::newRow("other child") << "ama" << "studentId" << QByteArray(R"("ben")") << notForThisChild;
        // Both ids are empty and therefore equal, which must not be enough to pass.
        QTest::newRow("empty learner") << "" << "studentId" << QByteArray(R"("")") << notForThisChild;
        // An assignment id may be null or missing, but one that is there has to be text: 7 is
        // refused and not turned into "7".
        QTest::newRow("assignment id 7") << "ama" << "assignmentId" << QByteArray("7") << notForThisChild;
        QTest::newRow("assignment id null") << "ama" << "assignmentId" << QByteArray("null") << QString();
        QTest::newRow("assignment id missing") << "ama" << "assignmentId" << QByteArray() << QString();
        QTest::newRow("centre missing") << "ama" << "centreId" << QByteArray() << notForThisChild;
        // The activity still says "ama" here, so the slug inside the payload has to be checked as
        // well.
        QTest::newRow("payload of another child") << "ama" << "payload" << QByteArray(R"({"student":{"slug":"ben"}})")
                                                  << notForThisChild;
        // A malformed reward account has its own message, since the lesson does belong to this
        // child. Null counts as no account.
        QTest::newRow("reward account a list") << "ama" << "/rewardAccount" << QByteArray("[]")
                                               << ChildLessonLaunch::kRewardStateUnavailable;
        QTest::newRow("reward account null") << "ama" << "/rewardAccount" << QByteArray("null") << QString();
        QTest::newRow("reward account a map") << "ama" << "/rewardAccount" << QByteArray(R"({"status":"active"})") << QString();
    }

    void lessonStartAnswer()
    {
        QFETCH(QString, learner);
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, refusal);
        std::optional<ChildLessonActivity> activity;
        QCOMPARE(refusalOf([&] { activity = ChildLessonLaunch::check(learner, answerWith(key, value)); }), refusal);
        // Refused rows end here, as the exception left `activity` empty.
        if (!activity)
            return;
        // The accepted rows that change assignmentId are the null and the missing one, so the id
        // must be absent exactly there.
        QCOMPARE(activity->assignmentId.has_value(), key != QLatin1String("assignmentId"));
        // True just for the row with a map. The null row has the same key, but its value doesn't
        // start with a brace.
        QCOMPARE(activity->rewardAccount.has_value(), value.startsWith('{') && key == QLatin1String("/rewardAccount"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(CentreLessonIntentTest)
#include "centre_lesson_intent_test.moc"
