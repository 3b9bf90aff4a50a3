/*
 * Checks how a player's arcade preferences are read from and written to JSON, which games a
 * language opens, and how a page is covered once the revision it was opened under is no longer
 * current. The table-driven checks come in pairs: Qt Test calls the slot ending in _data to fill
 * the rows, then runs the slot of the plain name once per row. The guard checks instead move an
 * IntNotifier by hand and look at the widgets after each step. Nothing is shared between the
 * slots, so each one builds its own data.
 */
#include "arcade_json_fixture.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/arcade_content_access.h"
#include "features/arcade/hub/platform/arcade_profile.h"
#include "features/arcade/hub/platform/arcade_scope_guard.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/presentation/arcade_interface_language.h"
#include "core/kestrova_application.h"
#include "backend/sync/node_sync_service.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

// Test table columns store and fetch their values through Qt's metatype system, and the
// availability column holds this enum.
Q_DECLARE_METATYPE(ArcadeContentAvailability)

class ArcadeProfileScopeGuardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsProfiles_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        // A missing key and a key set to null count the same: both rows must give the default
        // profile.
        QTest::newRow("empty object") << QByteArray("{}") << true;
        QTest::newRow("all null") << QByteArray(R"({"ageBand":null,"grade":null,"language":null,"preferredDifficulty":null})") << true;
        // 0 and 6 lie just outside the range; 1 and 5 are accepted in the round trip further down.
        // 2.0 is refused although it equals a whole number, so the way the number is written
        // matters.
        QTest::newRow("difficulty 0") << QByteArray(R"({"preferredDifficulty":0})") << false;
        QTest::newRow("difficulty 6") << QByteArray(R"({"preferredDifficulty":6})") << false;
        QTest::newRow("difficulty 2.0") << QByteArray(R"({"preferredDifficulty":2.0})") << false;
        // 13 and -1 are the first values outside 0 to 12, and both ends of that range survive the
        // round trip below.
        QTest::newRow("grade 13") << QByteArray(R"({"grade":13})") << false;
        QTest::newRow("grade -1") << QByteArray(R"({"grade":-1})") << false;
        QTest::newRow("grade as text") << QByteArray(R"({"grade":"3"})") << false;
        // Codes are matched with their exact case: "af" is accepted elsewhere in this class, "AF"
        // is not.
        QTest::newRow("language de") << QByteArray(R"({"language":"de"})") << false;
        QTest::newRow("language AF") << QByteArray(R"({"language":"AF"})") << false;
        QTest::newRow("unknown band") << QByteArray(R"({"ageBand":"twelveToFourteen"})") << false;
        // The stored form of a band is its name, such as tenToTwelve. The label shown to players
        // and a plain number are both refused.
        QTest::newRow("band by label") << QByteArray(R"({"ageBand":"10–12"})") << false;
        QTest::newRow("band as number") << QByteArray(R"({"ageBand":3})") << false;
    }

    void readsProfiles()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        // The first parse only collects the error text, which is empty on success. Valid rows are
        // then parsed a second time for the value itself.
        const QString error = arcade_json::formatErrorOf([&] { ArcadeProfile::fromJson(arcade_json::exactMap(json)); });
        if (valid) {
            QCOMPARE(error, QString());
            const ArcadeProfile profile = ArcadeProfile::fromJson(arcade_json::exactMap(json));
            // These expectations are fixed, so they fit only rows that carry no real preference. A
            // valid row with, say, grade 3 would fail here and needs a check of its own.
            QCOMPARE(profile, ArcadeProfile());
            QCOMPARE(profile.ageBand(), std::nullopt);
            QCOMPARE(profile.grade(), std::nullopt);
            QCOMPARE(profile.language(), QStringLiteral("en"));
            QCOMPARE(profile.preferredDifficulty(), 1);
        } else {
            // Every bad row gives the same message, whichever field was wrong.
            QCOMPARE(error, QStringLiteral("Invalid Arcade preferences."));
        }
    }

    void writesProfilesInKeyOrderAndReadsThemBack()
    {
        // Grade 0 is a real grade and must be written as 0, not as null, which stands for no
        // grade.
        const ArcadeProfile profile(ArcadeAgeBand::tenToTwelve, 0, QStringLiteral("en"), 1);
        // The comparison is byte for byte, so a change in key order or spacing fails it even when
        // the values are right.
        QCOMPARE(ExactJson::write(QVariant::fromValue(profile.toJson())),
                 QByteArray(R"({"ageBand":"tenToTwelve","grade":0,"language":"en","preferredDifficulty":1})"));
        QCOMPARE(ArcadeProfile::fromJson(arcade_json::storedForm(profile.toJson())), profile);
        // An unset band or grade is written as null, while language and difficulty are written
        // with their defaults, en and 1.
        QCOMPARE(ExactJson::write(QVariant::fromValue(ArcadeProfile().toJson())),
                 QByteArray(R"({"ageBand":null,"grade":null,"language":"en","preferredDifficulty":1})"));
        const ArcadeProfile older(ArcadeAgeBand::thirteenPlus, 12, QStringLiteral("af"), 5);
        QCOMPARE(ArcadeProfile::fromJson(arcade_json::storedForm(older.toJson())), older);
    }

    void ageBands()
    {
        QStringList labels;
        QList<int> ages;
        QStringList names;
        // The three lists are filled in one pass, so index 3 means the same band in each: "10–12",
        // 10 and tenToTwelve.
        for (ArcadeAgeBand band : arcadeAgeBands()) {
            labels.append(arcadeAgeBandLabel(band));
            ages.append(arcadeAgeBandMinimumAge(band));
            names.append(arcadeAgeBandName(band));
        }
        QCOMPARE(labels, (QStringList{"4–5", "6–7", "8–9", "10–12", "13+"}));
        // Character 2 of "10–12" must be the en dash, which is easily mistaken for a hyphen in the
        // list above.
        QCOMPARE(labels.at(3).at(2), QChar(0x2013));
        QCOMPARE(ages, (QList<int>{4, 6, 8, 10, 13}));
        QCOMPARE(names, (QStringList{"fourToFive", "sixToSeven", "eightToNine", "tenToTwelve", "thirteenPlus"}));
    }

    void schoolGrades_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<int>("grade"); // -1: none
        // A null school_grade does not block the search: the grade key is tried next, and the
        // spaces around its text are ignored.
        QTest::newRow("null school_grade, grade text with spaces")
            << QVariantMap{{"school_grade", QVariant::fromValue(nullptr)}, {"grade", " Graad 7 "}} << 7;
        QTest::newRow("Grade R") << QVariantMap{{"school_grade", "Grade R"}} << 0;
        QTest::newRow("Grade 13") << QVariantMap{{"school_grade", "Grade 13"}} << -1;
        // The word and the number need a space between them; "Gr 12" passes and "Grade3" gives no
        // grade.
        QTest::newRow("Grade3") << QVariantMap{{"school_grade", "Grade3"}} << -1;
        QTest::newRow("Gr 12") << QVariantMap{{"school_grade", "Gr 12"}} << 12;
        QTest::newRow("the number 3") << QVariantMap{{"grade", 3}} << 3;
        QTest::newRow("school_grade wins") << QVariantMap{{"school_grade", "4"}, {"grade", "5"}} << 4;
        QTest::newRow("no record") << QVariantMap() << -1;
    }

    void schoolGrades()
    {
        QFETCH(QVariantMap, record);
        QFETCH(int, grade);
        // A negative number in the table becomes nullopt, while 0 stays a grade, so "Grade R" is
        // told apart from no grade.
        QCOMPARE(ArcadeProfile::schoolGrade(record), grade < 0 ? std::nullopt : std::optional<int>(grade));
    }

    void availability_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("language");
        QTest::addColumn<ArcadeContentAvailability>("availability");
        QTest::newRow("planned, en") << "echo_mission" << "en" << ArcadeContentAvailability::planned;
        // The planned state is decided before the language, so even an unsupported language
        // reports planned.
        QTest::newRow("planned, de") << "echo_mission" << "de" << ArcadeContentAvailability::planned;
        QTest::newRow("implemented, af") << "word_rocket" << "af" << ArcadeContentAvailability::available;
        QTest::newRow("implemented, en") << "word_rocket" << "en" << ArcadeContentAvailability::available;
        QTest::newRow("implemented, de") << "word_rocket" << "de" << ArcadeContentAvailability::wrongLanguage;
        // The code is compared whole: a region suffix is not cut off to reach "af".
        QTest::newRow("implemented, af-ZA") << "word_rocket" << "af-ZA" << ArcadeContentAvailability::wrongLanguage;
        QTest::newRow("a check, af") << "quick_reading_check" << "af" << ArcadeContentAvailability::available;
    }

    void availability()
    {
        QFETCH(QString, game);
        QFETCH(QString, language);
        // The lookup result is dereferenced without a check, so every id in the table must exist
        // in the repository.
        QTEST(ArcadeContentAccess(language).game(*ArcadeGameRepository::byId(game)), "availability");
    }

    void availabilityFollowsTheEntryState()
    {
        // The definition is a copy, so changing its flags leaves the repository entry alone.
        // Either flag is enough: planned set to true wins over an implemented game, and
        // implemented set to false also reads as planned.
        ArcadeGameDefinition definition = *ArcadeGameRepository::byId(QStringLiteral("word_rocket"));
        definition.planned = true;
        QCOMPARE(ArcadeContentAccess(QStringLiteral("en")).game(definition), ArcadeContentAvailability::planned);
        definition.planned = false;
        definition.implemented = false;
        QCOMPARE(ArcadeContentAccess(QStringLiteral("en")).game(definition), ArcadeContentAvailability::planned);
    }

    void guardReplacesThePageForGoodOnceTheRevisionMoves()
    {
        IntNotifier revision;
        revision.setValue(4);
        auto *child = new QLineEdit(QStringLiteral("Sipho's results"));
        QPointer<QLineEdit> watched(child);
        // The guard opens under revision 4, which is current, so the page shows. The notifier is
        // declared first and therefore outlives the guard that watches it.
        ArcadeScopeGuard guard(&revision, 4, child);
        guard.resize(400, 300);
        guard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&guard));
        QVERIFY(child->isVisible());
        QVERIFY(!guard.replaced());
        QVERIFY(!guard.findChild<QLabel *>(QStringLiteral("arcadeScopeChangedTitle")));

        // The checks follow with no wait in between, so the guard has to react within setValue
        // itself.
        revision.setValue(5);
        QVERIFY(guard.replaced());
        // The QPointer would turn null if the old page were deleted. The page is kept, but hidden
        // and disabled.
        QVERIFY(watched);
        QVERIFY(!child->isVisible());
        QVERIFY(!child->isEnabled());
        auto *title = guard.findChild<QLabel *>(QStringLiteral("arcadeScopeChangedTitle"));
        auto *body = guard.findChild<QLabel *>(QStringLiteral("arcadeScopeChangedBody"));
        QVERIFY(title && body && title->isVisible() && body->isVisible());
        QCOMPARE(title->text(), QStringLiteral("Your player changed"));
        QCOMPARE(body->text(), QStringLiteral("Reopen Arcade to view your current player\u2019s results."));

        // Typing reaches nothing of the old player.
        QTest::keyClicks(&guard, QStringLiteral("x"));
        QCOMPARE(child->text(), QStringLiteral("Sipho's results"));

        // The same account coming back does not bring the old page back.
        revision.setValue(4);
        QVERIFY(!child->isVisible());
        QVERIFY(title->isVisible());
        QVERIFY(guard.isVisible());
    }

    void guardOpenedAfterAChangeShowsTheChangedPageInAfrikaans()
    {
        IntNotifier revision;
        revision.setValue(7);
        // The guard is given 6 while the notifier already holds 7, so the constructor must compare
        // the two itself; no later change signals it.
        auto *guard = new ArcadeScopeGuard(&revision, 6, new QLabel(QStringLiteral("old")));
        ArcadeInterfaceLanguage scope(QStringLiteral("af"), guard);
        QVERIFY(guard->replaced());
        QCOMPARE(guard->findChild<QLabel *>(QStringLiteral("arcadeScopeChangedTitle"))->text(),
                 QStringLiteral("Jou speler het verander"));
        // The changed page follows a language switch while it is open. The label is looked up
        // again, so the check holds whether its text is rewritten or the label is rebuilt.
        scope.setCode(QStringLiteral("en"));
        QCOMPARE(guard->findChild<QLabel *>(QStringLiteral("arcadeScopeChangedTitle"))->text(),
                 QStringLiteral("Your player changed"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ArcadeProfileScopeGuardTest)
#include "arcade_profile_scope_guard_test.moc"
