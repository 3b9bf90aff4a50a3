/*
 * Feeds literal maps to AttendanceResponse and checks the parsed fields, the slot and alias rules,
 * the choice of one reply for a booking, and the roster text. The booking test joins these parts:
 * parsed replies are compared by normalized slot and by the learner's aliases, and the newest
 * known answer is chosen. The tests share no state, so they can run in any order.
 */
#include "test_environment.h"

#include "features/records/schedule/attendance_response.h"

#include <QTest>

namespace {
// Day, room and session are fixed, so a test varies only the learner, the answer, its time and the
// slot.
QVariantMap answer(const QString &student, const QString &type, const QString &updatedAt, const QString &slot = "08:00")
{
    return QVariantMap{{"studentSlug", student}, {"day", "2025-03-10"},    {"slot", slot},
                       {"teachingSpaceSlug", "room-1"}, {"classSessionSlug", "s1"}, {"requestType", type},
                       {"updatedAt", updatedAt}};
}
} // namespace

// A guardian's attendance reply: reading it, matching it to a booking, and its badge text.
class AttendanceResponseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTolerantly()
    {
        // A present null falls through to the alternative key; a present empty text does not.
        const AttendanceResponse fromNull = AttendanceResponse::fromMap(
            {{"studentSlug", QVariant::fromValue(nullptr)}, {"student_slug", " kid-1 "}, {"request_type", "attending"}});
        QCOMPARE(fromNull.studentSlug, QStringLiteral("kid-1"));
        QCOMPARE(fromNull.requestType, QStringLiteral("attending"));
        const AttendanceResponse fromEmpty = AttendanceResponse::fromMap({{"studentSlug", ""}, {"student_slug", "kid-1"}});
        QCOMPARE(fromEmpty.studentSlug, QString());

        const AttendanceResponse blank = AttendanceResponse::fromMap({});
        QVERIFY(blank.studentSlug.isEmpty() && blank.slot.isEmpty() && blank.status.isEmpty());
        // A reply without any time gets the start of 1970, so it counts as older than normally
        // dated replies when the latest is chosen. If only created_at is present, that is used
        // instead.
        QCOMPARE(blank.updatedAt, QDateTime(QDate(1970, 1, 1), QTime(0, 0)));
        const AttendanceResponse created = AttendanceResponse::fromMap({{"created_at", "2025-03-10T10:00:00Z"}});
        QCOMPARE(created.updatedAt, QDateTime(QDate(2025, 3, 10), QTime(10, 0), Qt::UTC));
    }

    // Slots have to be equal as text to match, so the hour is padded and seconds of 00 are
    // dropped. Other seconds are kept, which leaves 09:30:15 different from 09:30, and text that
    // is no time is only trimmed.
    void normalizesSlots_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short hour") << "9:30" << "09:30";
        QTest::newRow("seconds") << "09:30:00" << "09:30";
        QTest::newRow("other seconds kept") << "09:30:15" << "09:30:15";
        QTest::newRow("trimmed") << " noon " << "noon";
    }
    void normalizesSlots()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QCOMPARE(AttendanceResponse::normalizeSlot(given), expected);
    }

    // An id made of digits is listed as written and again without leading zeros, so 0042 also
    // gives 42. All zeros shrink to a single 0 and never to empty text, blank values add nothing,
    // and 0a stays as it is because it is not a number.
    void aliasesDropLeadingZeros()
    {
        QCOMPARE(AttendanceResponse::aliases({{"studentNumber", "000"}}), (QSet<QString>{"000", "0"}));
        QCOMPARE(AttendanceResponse::aliases({{"slug", " kid "}, {"externalId", "0042"}, {"student_slug", "  "}}),
                 (QSet<QString>{"kid", "0042", "42"}));
        QCOMPARE(AttendanceResponse::aliases({{"slug", "0a"}}), (QSet<QString>{"0a"}));
    }

    void matchesTheLatestAnswerOfABooking()
    {
        QList<AttendanceResponse> responses;
        responses.append(AttendanceResponse::fromMap(answer("0042", "attending", "2025-03-10T10:00:00Z")));
        // Written as 8:00 while the booking below asks for 08:00:00; both normalize to 08:00, so
        // this reply takes part.
        responses.append(AttendanceResponse::fromMap(answer("0042", "not_attending", "2025-03-10T10:05:00Z", "8:00")));
        responses.append(AttendanceResponse::fromMap(answer("0042", "do_at_home", "2025-03-10T10:05:00Z")));
        responses.append(AttendanceResponse::fromMap(answer("0042", "reschedule", "2025-03-10T11:00:00Z")));
        // The number 42 has to match replies stored for 0042, which works because leading zeros
        // are ignored in the comparison.
        const QSet<QString> learner = AttendanceResponse::aliases({{"studentNumber", 42}});

        std::optional<AttendanceResponse> found =
            AttendanceResponse::forBooking(responses, "2025-03-10", "room-1", "s1", "08:00:00", learner);
        QVERIFY(found);
        // The 10:05 answers tie: the earlier in the list stays; the unknown type never counts.
        QCOMPARE(found->requestType, QStringLiteral("not_attending"));

        // Each of these calls changes one part of the booking that matched: session, room, day,
        // then learner. An empty session does not act as a wildcard.
        QVERIFY(!AttendanceResponse::forBooking(responses, "2025-03-10", "room-1", "", "08:00", learner));
        QVERIFY(!AttendanceResponse::forBooking(responses, "2025-03-10", "room-2", "s1", "08:00", learner));
        QVERIFY(!AttendanceResponse::forBooking(responses, "2025-03-11", "room-1", "s1", "08:00", learner));
        QVERIFY(!AttendanceResponse::forBooking(responses, "2025-03-10", "room-1", "s1", "08:00", {"43"}));
    }

    // Approved and pending add no status to the text, though an approved home request has wording
    // of its own; declined, canceled and rejected are added at the end. The comparison is
    // case-sensitive, so Declined adds nothing, and an empty type reads as a home request.
    void labels_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::newRow("attending approved") << "attending" << "approved" << "Parent: Attending";
        QTest::newRow("home approved") << "do_at_home" << "approved" << "Home requested · Approved";
        QTest::newRow("home pending") << "do_at_home" << "pending" << "Parent: Home requested";
        QTest::newRow("declined") << "not_attending" << "declined" << "Parent: Can’t make it · declined";
        QTest::newRow("canceled") << "attending" << "canceled" << "Parent: Attending · canceled";
        QTest::newRow("case as written") << "not_attending" << "Declined" << "Parent: Can’t make it";
        QTest::newRow("other type") << "" << "rejected" << "Parent: Home requested · rejected";
    }
    void labels()
    {
        QFETCH(QString, type);
        QFETCH(QString, status);
        QFETCH(QString, label);
        QCOMPARE(AttendanceResponse::fromMap({{"requestType", type}, {"status", status}}).rosterLabel(), label);
    }
};

KESTROVA_GUILESS_TEST_MAIN(AttendanceResponseTest)

#include "attendance_response_test.moc"
