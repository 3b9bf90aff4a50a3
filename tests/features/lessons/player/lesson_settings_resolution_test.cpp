/*
 * Checks how LessonSettingsResolver turns a student record, route arguments, saved file choices
 * and lesson overrides into the effective settings of a LessonPlayerState. The main table runs the
 * whole sequence through resolve() and compares only the fields that a row names, in the state or
 * in the student record. The other tests call single steps to check logging, repeated overrides,
 * empty overrides and which file paths are accepted. One database fixture, seeded with choices for
 * the student "kid", serves the whole class, so the test that damages its table has to run last.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "data/database/selected_file_rows.h"
#include "features/lessons/player/lesson_player_state.h"
#include "features/lessons/player/lesson_settings_resolver.h"
#include "features/records/stories/centre_story_repo.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <limits>
#include <memory>
#include <optional>

namespace {
// The effective settings by field name, as the table below names them.
QVariantMap settingsOf(const LessonPlayerState &state)
{
    // An unset optional becomes an invalid QVariant, which keeps "no value" apart from an empty
    // text when the two are compared.
    auto optionalText = [](const std::optional<QString> &value) { return value ? QVariant(*value) : QVariant(); };
    return {
        {"language", state.language},
        {"level", state.level},
        {"story", optionalText(state.story)},
        {"storyLabel", optionalText(state.storyLabel)},
        {"readingMode", state.readingMode},
        {"readingWpm", state.readingWpm},
        {"perceptReadingWpm", state.perceptReadingWpm},
        {"spellingMs", state.spellingMs},
        {"practiceSpellingMs", state.practiceSpellingMs},
        {"perceptSpellingMs", state.perceptSpellingMs},
        {"perceptSpellingAdvMs", state.perceptSpellingAdvMs},
        {"perceptReadingStory", optionalText(state.perceptReadingStory)},
        {"perceptSpellingFile", optionalText(state.perceptSpellingFile)},
        {"perceptSpellingAdvFile", optionalText(state.perceptSpellingAdvFile)},
        {"ticketGroup", state.ticketGroup},
        {"ticketSpeedMs", state.ticketSpeedMs},
        {"ticketMode", state.ticketMode},
        {"ticketSelected", state.ticketSelected},
        {"txtPath", optionalText(state.txtPath)},
    };
}

// What a record without any lesson fields resolves to, online or local. txtPath is not listed, so
// the rows that use this map do not check it.
const QVariantMap kDefaults{
    {"language", "English"},        {"level", "1"},
    {"story", "N/A"},               {"storyLabel", "N/A"},
    {"readingMode", "full"},        {"readingWpm", 200},
    {"perceptReadingWpm", 200},     {"spellingMs", 500},
    {"practiceSpellingMs", 500},    {"perceptSpellingMs", 500},
    {"perceptSpellingAdvMs", 500},  {"perceptReadingStory", "ML51"},
    {"perceptSpellingFile", "DA1"}, {"perceptSpellingAdvFile", "DA1"},
    {"ticketGroup", "1"},           {"ticketSpeedMs", 2000},
    {"ticketMode", "words"},        {"ticketSelected", false},
};

// The smallest record that takes the online path. Rows add their own fields to it by means of
// with().
const QVariantMap kOnline{{"online_access", true}};

// The base is a copy, so the shared maps stay unchanged. On a key that both maps have, the value
// from the second one wins.
QVariantMap with(QVariantMap base, const QVariantMap &more)
{
    base.insert(more);
    return base;
}

} // namespace

// Runs the resolver on plain state objects without any widgets. The tests share the database but
// build their own state, so only changes to the database can carry over from one test to the next.
class LessonSettingsResolutionTest : public QObject
{
    Q_OBJECT

private:
    // Created once for the class and not for each test, because the tests before the last one only
    // read the saved choices.
    std::unique_ptr<DatabaseFixture> m_fixture;

    // Base resolution, saved choices and overrides, in the launch's order.
    // Only "kid" has saved choices.
    LessonPlayerState resolve(const QVariantMap &record, const QVariant &route, const QVariant &overrides,
                              const QString &homeTask = {}, const QString &studentId = QStringLiteral("new-kid"))
    {
        LessonPlayerState state;
        state.student = record;
        state.studentId = studentId;
        // The home task is set only when the row gives one. Its presence matters beyond the id: it
        // turns off the saved choices and brings the settings snapshot into play.
        if (!homeTask.isEmpty())
            state.homeTaskId = homeTask;
        // An invalid QVariant means that no overrides were passed at all, which differs from an
        // empty map that was passed.
        const std::optional<QVariantMap> given =
            overrides.isValid() ? std::optional<QVariantMap>(overrides.toMap()) : std::nullopt;
        LessonSettingsResolver resolver(state);
        // The base step learns only whether overrides will follow. Their contents are applied at
        // the end, so that they win over the record and over the saved choices.
        resolver.resolveBaseSettings(route, given.has_value());
        resolver.applySavedFileChoices(awaitTask(resolver.readSavedFileChoices()));
        resolver.applyLessonOverrides(given);
        return state;
    }

private slots:
    // Stores two choices for "kid": ticket group "7", and sight word file "DE3" with 650 ms. Rows
    // tagged "saved:" depend on these exact values.
    void initTestCase()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(SelectedFileRows::upsertSelectedFile(QStringLiteral("ticket_settings"), QStringLiteral("7"),
                                                          QString(), QStringLiteral("kid"), 0));
        awaitTask(SelectedFileRows::upsertSelectedFile(QStringLiteral("percept_spelling_adv"), QStringLiteral("DE3"),
                                                          QString(), QStringLiteral("kid"), 650));
    }

    void cleanupTestCase() { m_fixture.reset(); }

    // Each row names only the fields it is about. A key that starts with "record." is looked up in
    // the student record after resolution, and any other key must be a name returned by
    // settingsOf().
    void resolution_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QVariant>("route");
        QTest::addColumn<QVariant>("overrides");
        QTest::addColumn<QString>("homeTask");
        QTest::addColumn<QVariantMap>("expected");

        const QVariant none;
        // The speed is a decimal on purpose, since the two paths read it differently: online
        // rounds 600.5 to 601, while local takes whole numbers only and keeps the default of 500.
        const QVariantMap bear{{"online_story", "The Bear (Level 2)"}, {"online_spelling_speed", "600.5"}};

        QTest::newRow("online defaults") << kOnline << none << none << "" << kDefaults;
        QTest::newRow("local defaults") << QVariantMap() << none << none << "" << kDefaults;
        // The story slug is made from the label by dropping "(Level 2)" and the spaces and using
        // capitals, so "The Bear (Level 2)" gives "THEBEAR". The label itself stays as it was.
        QTest::newRow("online access true: online, decimal text rounded")
            << with(bear, {{"online_access", true}}) << none << none << ""
            << QVariantMap{{"spellingMs", 601}, {"practiceSpellingMs", 601}, {"perceptSpellingMs", 601},
                           {"story", "THEBEAR"}, {"storyLabel", "The Bear (Level 2)"}};
        QTest::newRow("online access 0: local, integers only")
            << with(bear, {{"online_access", 0}}) << none << none << ""
            << QVariantMap{{"spellingMs", 500}, {"perceptSpellingMs", 500}, {"story", "THEBEAR"},
                           {"storyLabel", "The Bear (Level 2)"}};
        // The record says nothing about online access here, so the route decides. The 601 shows
        // that the online rules were used.
        QTest::newRow("route flag chooses online")
            << bear << QVariant(QVariantMap{{"isOnline", true}}) << none << "" << QVariantMap{{"spellingMs", 601}};
        // The text "true" is not accepted as the flag. The lesson stays local, and the decimal
        // speed is passed over in favour of 500.
        QTest::newRow("route flag must be boolean true")
            << bear << QVariant(QVariantMap{{"online", "true"}}) << none << "" << QVariantMap{{"spellingMs", 500}};
        QTest::newRow("online: slug from the label")
            << with(kOnline, {{"online_story", ""}, {"online_story_label", "The Bear (Level 2)"}}) << none << none << ""
            << QVariantMap{{"story", "THEBEAR"}, {"storyLabel", "The Bear (Level 2)"}};
        // Values that are not text must not be turned into a story name, so a null and a map both
        // end at "N/A".
        QTest::newRow("online: null and map story fields")
            << with(kOnline, {{"online_story", sqlNull()}, {"online_story_label", QVariantMap{{"x", 1}}}}) << none << none
            << "" << QVariantMap{{"story", "N/A"}, {"storyLabel", "N/A"}};
        // A blank language counts as not given, and the next field is used.
        QTest::newRow("online: language order")
            << with(kOnline, {{"online_language", " "}, {"learning_language", "Afrikaans"}}) << none << none << ""
            << QVariantMap{{"language", "Afrikaans"}};
        // Both fields hold a language here, and on the local path learning_language comes before
        // online_language.
        QTest::newRow("local: language order")
            << QVariantMap{{"online_language", "English"}, {"learning_language", "Afrikaans"}} << none << none << ""
            << QVariantMap{{"language", "Afrikaans"}};

        // Pairs of a method as written in a record and the mode it must give. Case does not
        // matter, and an unknown word falls back to "full".
        const QList<std::pair<const char *, const char *>> methods{
            {"Word for word", "word"}, {"PAGE", "full"}, {"fp", "full"}, {"lines", "line"}, {"zzz", "full"}};
        // Each pair makes two rows, since the online and local paths must read a method in the
        // same way.
        for (const auto &[method, mode] : methods) {
            QTest::addRow("online method %s", method)
                << with(kOnline, {{"online_reading_method", method}}) << none << none << ""
                << QVariantMap{{"readingMode", mode}};
            QTest::addRow("local method %s", method) << QVariantMap{{"online_reading_method", method}} << none
                                                     << none << "" << QVariantMap{{"readingMode", mode}};
        }
        QTest::newRow("local: route mode wins")
            << QVariantMap{{"online_reading_method", "word"}} << QVariant(QVariantMap{{"mode", "line"}}) << none << ""
            << QVariantMap{{"readingMode", "line"}};
        // "full" from the route does not override the record, whereas "line" in the row before
        // does. The route's default mode thus cannot hide a method chosen for the student.
        QTest::newRow("local: route full gives way")
            << QVariantMap{{"online_reading_method", "word"}} << QVariant(QVariantMap{{"mode", "full"}}) << none << ""
            << QVariantMap{{"readingMode", "word"}};

        QTest::newRow("perceptual file ml52") << with(kOnline, {{"online_percep_reading", "ml52"}}) << none << none
                                              << "" << QVariantMap{{"perceptReadingStory", "ML52"}};
        // An unsupported file name falls back to ML51, while "ml52" in the row before is accepted
        // and put in capitals.
        QTest::newRow("perceptual file ML54") << with(kOnline, {{"online_percep_reading", "ML54"}}) << none << none
                                              << "" << QVariantMap{{"perceptReadingStory", "ML51"}};
        // One value can fill several settings. Spelling speed 700 also sets the practice time, the
        // perceptual 650 also sets the advanced time, and DA4 serves both perceptual files. The
        // reading speed " 99.5 " is trimmed and rounded to 100.
        QTest::newRow("flash times follow")
            << with(kOnline, {{"online_spelling_speed", 700}, {"online_percep_spelling_speed", "650"},
                              {"online_reading_speed", " 99.5 "}, {"online_percep_spelling", "DA4"}})
            << none << none << ""
            << QVariantMap{{"spellingMs", 700},         {"practiceSpellingMs", 700},     {"perceptSpellingMs", 650},
                           {"perceptSpellingAdvMs", 650}, {"readingWpm", 100},          {"perceptReadingWpm", 100},
                           {"perceptSpellingFile", "DA4"}, {"perceptSpellingAdvFile", "DA4"}};
        // The advanced time "x" is no number, so it follows the perceptual time of 420 and not the
        // spelling time of 450.
        QTest::newRow("local extra flash keys")
            << QVariantMap{{"spellingFlashMs", "450"}, {"online_percep_spelling_ms", 420},
                           {"online_percep_spelling_adv_ms", "x"}}
            << none << none << ""
            << QVariantMap{{"spellingMs", 450}, {"perceptSpellingMs", 420}, {"perceptSpellingAdvMs", 420}};

        // Saved choices: "ticket_settings" row "7", "percept_spelling_adv" row "DE3" at 650 ms.
        QTest::newRow("saved: ticket group for group 0")
            << with(kOnline, {{"online_ticket_group", "0"}}) << none << none << ""
            << QVariantMap{{"ticketGroup", "7"}, {"perceptSpellingAdvFile", "DE3"}, {"perceptSpellingAdvMs", 650}};
        QTest::newRow("saved: ticket group for empty group")
            << QVariantMap{{"online_ticket_group", ""}} << none << none << "" << QVariantMap{{"ticketGroup", "7"}};
        // The base has already resolved group "1", so the saved "7" is not used. Only group "0" or
        // an empty group leaves room for the saved one.
        QTest::newRow("saved: resolved group kept") << kOnline << none << none << "" << QVariantMap{{"ticketGroup", "1"}};
        // The record names both a file and a time, so neither DE3 nor its 650 ms may replace them.
        QTest::newRow("saved: record's sight words win")
            << with(kOnline, {{"online_percep_spelling_adv", "DE1"}, {"online_percep_spelling_adv_speed", 300}})
            << none << none << "" << QVariantMap{{"perceptSpellingAdvFile", "DE1"}, {"perceptSpellingAdvMs", 300}};
        // The student does have saved choices, but a home task ignores them: the group stays "0"
        // and the file stays at its default.
        QTest::newRow("saved: none in a home task")
            << with(kOnline, {{"online_ticket_group", "0"}}) << none << none << "T1"
            << QVariantMap{{"ticketGroup", "0"}, {"perceptSpellingAdvFile", "DA1"}};

        QTest::newRow("ticket overrides")
            << kOnline << none << QVariant(QVariantMap{{"ticketMode", "Pictures"}, {"ticketSelected", "yes"}}) << ""
            << QVariantMap{{"ticketMode", "pictures"}, {"ticketSelected", true}};
        // An override of 0 has to count as a real "no" and switch off the record's true, not pass
        // for a value that was not given. The time 1500.4 rounds to 1500.
        QTest::newRow("ticket selected 0")
            << with(kOnline, {{"online_ticket_selected", true}}) << none
            << QVariant(QVariantMap{{"ticket_selected", 0}, {"ticketMs", "1500.4"}}) << ""
            << QVariantMap{{"ticketSelected", false}, {"ticketSpeedMs", 1500}};
        // The two levels are merged field by field: 180 at the top beats the nested 150, while the
        // nested level "4" still counts because the top has none.
        QTest::newRow("top level wins over nested")
            << kOnline << none
            << QVariant(QVariantMap{{"readingWpm", 180}, {"lessonOverrides", QVariantMap{{"readingWpm", 150}, {"level", "4"}}}})
            << "" << QVariantMap{{"readingWpm", 180}, {"level", "4"}};
        // The snapshot uses the names of record fields, and the result is written back to the
        // record. There the speed is 1200, the winning value, and not the snapshot's 1500.
        QTest::newRow("home task: top level wins over snapshot")
            << kOnline << none
            << QVariant(QVariantMap{{"ticketSpeedMs", 1200},
                                    {"lessonSettingsSnapshot", QVariantMap{{"online_ticket_speed", 1500}, {"online_level", "3"}}}})
            << "T7"
            << QVariantMap{{"ticketSpeedMs", 1200}, {"level", "3"}, {"record.online_ticket_speed", 1200},
                           {"record.online_level", "3"}};
        // The expected QVariant() matches a key that is not in the record, so this row also proves
        // that the snapshot was not copied into it.
        QTest::newRow("no home task: snapshot unused")
            << kOnline << none
            << QVariant(QVariantMap{{"lessonSettingsSnapshot", QVariantMap{{"online_ticket_speed", 1500}}}}) << ""
            << QVariantMap{{"ticketSpeedMs", 2000}, {"record.online_ticket_speed", QVariant()}};
        QTest::newRow("perceptual spelling time")
            << kOnline << none << QVariant(QVariantMap{{"perceptSpellingMs", "650.4"}, {"percep_spelling_speed", 900}})
            << "" << QVariantMap{{"perceptSpellingMs", 650}};
        // An unreadable value does not block the other spelling of the same setting: "x" is
        // skipped and 700 is used. When both can be read, as in the row before, the camel-case one
        // wins.
        QTest::newRow("snake-case time when camel gives nothing")
            << kOnline << none << QVariant(QVariantMap{{"perceptSpellingMs", "x"}, {"percep_spelling_speed", 700}})
            << "" << QVariantMap{{"perceptSpellingMs", 700}};
        // A NaN, a map, a null and a list each count as not given, so all four settings keep what
        // the base step resolved.
        QTest::newRow("unreadable numbers and nulls fall through")
            << kOnline << none
            << QVariant(QVariantMap{{"readingWpm", std::numeric_limits<double>::quiet_NaN()},
                                    {"spellingMs", QVariantMap()},
                                    {"level", sqlNull()},
                                    {"story", QVariantList{"x"}}})
            << "" << QVariantMap{{"readingWpm", 200}, {"spellingMs", 500}, {"level", "1"}, {"story", "N/A"}};
        // Nulls are treated in two ways: a null narrationEnabled is stored as null, but a null
        // onlinePercepColumns writes nothing. The preferred speed 130.6 is rounded and stored as
        // the text "131".
        QTest::newRow("record writes")
            << kOnline << none
            << QVariant(QVariantMap{{"narrationEnabled", sqlNull()},
                                    {"narrationLanguage", "af-ZA"},
                                    {"preferredWpm", 130.6},
                                    {"readingMethod", "wfw"},
                                    {"percep_reading_method", "line"},
                                    {"onlineColumns", 3},
                                    {"onlinePercepColumns", sqlNull()}})
            << ""
            << QVariantMap{{"readingMode", "word"},
                           {"record.narration_enabled", sqlNull()},
                           {"record.narration_language", "af-ZA"},
                           {"record.preferred_wpm", "131"},
                           {"record.online_reading_method", "word"},
                           {"record.online_percep_reading_method", "line"},
                           {"record.online_columns", 3},
                           {"record.online_percep_columns", QVariant()}};
        // The row expects no reading method in the record, since writing the unknown word or the
        // fallback there would outlast this lesson's overrides.
        QTest::newRow("unrecognised method leaves the record")
            << kOnline << none << QVariant(QVariantMap{{"mode", "zzz"}}) << ""
            << QVariantMap{{"readingMode", "full"}, {"record.online_reading_method", QVariant()}};
        // The selection is cleaned before it is stored: the unknown "bogus" is dropped, and the
        // rest is put in the order of the lesson, with eye_kinetics before reading.
        QTest::newRow("selection written into the record")
            << kOnline << none << QVariant(QVariantMap{{"lessonSections", QVariantList{"reading", "eye_kinetics", "bogus"}}})
            << "" << QVariantMap{{"record.online_lesson_sections", QStringList{"eye_kinetics", "reading"}}};
        // The reverse of the rule for the other fields: in a home task the snapshot's selection
        // beats the one at the top level. It may also arrive as JSON text and not as a list.
        QTest::newRow("home task: snapshot selection wins")
            << kOnline << none
            << QVariant(QVariantMap{{"lessonSections", QVariantList{"reading"}},
                                    {"lessonSettingsSnapshot", QVariantMap{{"online_lesson_sections", "[\"ticket\"]"}}}})
            << "T1" << QVariantMap{{"record.online_lesson_sections", QStringList{"ticket"}}};
    }

    void resolution()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QVariant, route);
        QFETCH(QVariant, overrides);
        QFETCH(QString, homeTask);
        QFETCH(QVariantMap, expected);

        // The row's tag chooses the student. Only tags that start with "saved:" run as "kid", so a
        // new row about saved choices needs that prefix to see them.
        const bool saved = QByteArray(QTest::currentDataTag()).startsWith("saved:");
        const LessonPlayerState state =
            resolve(record, route, overrides, homeTask, saved ? QStringLiteral("kid") : QStringLiteral("new-kid"));
        const QVariantMap actual = settingsOf(state);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            if (it.key().startsWith(QLatin1String("record."))) {
                // mid(7) removes the seven characters of "record." to get the field name.
                const QVariant value = state.student.value(it.key().mid(7));
                // Lists are compared as string lists, whatever list type the record holds. An
                // expected null needs the key to be present with a null value, while an expected
                // QVariant() takes the plain comparison and fits an absent key.
                if (it.value().typeId() == QMetaType::QStringList)
                    QCOMPARE(value.toStringList(), it.value().toStringList());
                else if (it.value().typeId() == QMetaType::Nullptr)
                    QVERIFY2(state.student.contains(it.key().mid(7)) && value.isNull(), qPrintable(it.key()));
                else
                    QVERIFY2(value == it.value(), qPrintable(it.key() + QStringLiteral(": ") + value.toString()));
            } else {
                // Checked first so that a mistyped field name in a row fails by name and is not
                // mistaken for an unset value.
                QVERIFY2(actual.contains(it.key()), qPrintable(it.key()));
                QVERIFY2(actual.value(it.key()) == it.value(),
                         qPrintable(it.key() + QStringLiteral(": ") + actual.value(it.key()).toString()));
            }
        }
    }

    void baseResolutionLogsOnlinePlay()
    {
        LogCapture log;
        // Only a label is given, so the logged story also shows that the slug was worked out
        // before the line was written.
        resolve(with(kOnline, {{"online_story_label", "The Bear (Level 2)"}, {"online_level", "2"}}), {}, {});
        QVERIFY(log.contains(QStringLiteral("🎮 ONLINE PLAY: lang=English level=2 story=THEBEAR label=The Bear (Level 2)")));
        // The mode is not among the overrides, yet the line reports "words": it shows the
        // effective settings and not just the ones passed in.
        resolve(kOnline, {}, QVariantMap{{"ticketGroup", "3"}, {"ticketSpeedMs", 900}, {"ticketSelected", true}});
        QVERIFY(log.contains(QStringLiteral("🎟️ Play overrides ticket group=3 speed=900 mode=words selected=true")));
    }

    void overridesAreIdempotent()
    {
        // Mixes nested, snapshot and top-level values, a decimal text, a null and a file path, so
        // that each way of applying an override is repeated.
        const QVariantMap overrides{
            {"lessonOverrides", QVariantMap{{"readingWpm", 150}, {"ticketGroup", "5"}}},
            {"lessonSettingsSnapshot",
             QVariantMap{{"online_ticket_speed", 1500}, {"online_percep_spelling", "DA2"}, {"learning_language", "Afrikaans"},
                         {"online_lesson_sections", QVariantList{"spelling", "reading"}}}},
            {"readingWpm", 180},
            {"mode", "line"},
            {"perceptSpellingMs", "650.4"},
            {"narrationEnabled", sqlNull()},
            {"preferredWpm", 125},
            {"txtPath", "assets/LEVEL1/CAT.TXT"},
        };
        // Both rounds are needed because the snapshot counts only with a home task.
        for (const QString &homeTask : {QString(), QStringLiteral("T9")}) {
            LessonPlayerState once;
            once.student = kOnline;
            once.homeTaskId = homeTask;
            LessonSettingsResolver(once).applyOnlineLessonSettings();
            // Copied after the base step, so both states start out equal and can differ only
            // through the number of times the overrides are applied.
            LessonPlayerState thrice = once;

            // The resolver is a temporary, but it works on the state it was given, so its changes
            // remain in "once" after it has gone.
            LessonSettingsResolver(once).applyLessonOverrides(overrides);
            LessonSettingsResolver resolver(thrice);
            for (int i = 0; i < 3; ++i)
                resolver.applyLessonOverrides(overrides);
            // Goes from narrow to broad: the named settings, the student record, then the whole
            // state. The earlier checks show where a difference lies, and the last one covers
            // fields that neither of them names.
            QCOMPARE(settingsOf(thrice), settingsOf(once));
            QCOMPARE(thrice.student, once.student);
            QVERIFY(thrice == once);
        }
    }

    void noOverridesChangeNothing()
    {
        LessonPlayerState state;
        state.student = kOnline;
        LessonSettingsResolver resolver(state);
        resolver.applyOnlineLessonSettings();
        const LessonPlayerState before = state;
        LogCapture log;
        // No overrides and an empty map must both leave the state as it was, and neither may write
        // the "Play overrides" line.
        resolver.applyLessonOverrides(std::nullopt);
        resolver.applyLessonOverrides(QVariantMap());
        QVERIFY(state == before);
        QVERIFY(!log.contains(QStringLiteral("Play overrides")));
    }

    // A path is kept if it is a well-formed key below "assets/" or an existing file inside the
    // centre story folder. Each refused row breaks one part of this rule.
    void filePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("kept");

        const QString root = CentreStoryRepo::instance().centreStoriesRoot();
        QTest::newRow("built-in key") << "assets/LEVEL1/CAT.TXT" << true;
        QTest::newRow("centre story file") << root + "/F1/EN/1/CAT.TXT" << true;
        // Dots are allowed as long as the resolved path stays inside the folder: "EN/../EN/1"
        // leads back to "EN/1".
        QTest::newRow("centre folder through dots") << root + "/F1/EN/../EN/1/CAT.TXT" << true;
        QTest::newRow("system file") << "/etc/passwd" << false;
        QTest::newRow("climbing key") << "assets/../x" << false;
        QTest::newRow("relative climb") << "../stories/x" << false;
        QTest::newRow("backslash key") << "assets\\LEVEL1\\CAT.TXT" << false;
        QTest::newRow("empty component") << "assets//CAT.TXT" << false;
        QTest::newRow("bare assets prefix") << "assets/" << false;
        QTest::newRow("beside the centre folder") << root + "/../SECRET.TXT" << false;
        QTest::newRow("centre folder itself") << root << false;
        QTest::newRow("missing centre file") << root + "/F1/EN/1/NONE.TXT" << false;
        QTest::newRow("link out of the centre folder") << root + "/F1/EN/1/LINK.TXT" << false;
        // The folder's path is the beginning of this one as text, so a plain prefix comparison
        // would accept it. The match has to end at a path separator.
        QTest::newRow("look-alike folder") << root + "_OLD/F1/CAT.TXT" << false;
    }

    void filePaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, kept);

        const QString root = CentreStoryRepo::instance().centreStoriesRoot();
        const QString level = root + QStringLiteral("/F1/EN/1");
        QVERIFY(QDir().mkpath(level));
        QVERIFY(QDir().mkpath(root + QStringLiteral("_OLD/F1")));
        // The files beside the folder and in the look-alike folder really exist, so those rows are
        // refused for where they lie and not because nothing is there.
        for (const QString &file : {level + "/CAT.TXT", root + "/../SECRET.TXT", root + "_OLD/F1/CAT.TXT"}) {
            QFile story(file);
            QVERIFY(story.open(QIODevice::WriteOnly));
            story.write("The cat.");
        }
        // The link itself lies inside the story folder and only its target is outside. On later
        // rows it already exists, and the call then returns false without changing it.
        QFile::link(QStringLiteral("/etc/passwd"), level + QStringLiteral("/LINK.TXT"));

        LessonPlayerState state;
        state.student = kOnline;
        LessonSettingsResolver resolver(state);
        resolver.applyOnlineLessonSettings();
        LogCapture log;
        // One path is given under three keys, since each of the three file settings must apply the
        // same rule.
        resolver.applyLessonOverrides(QVariantMap{{"txtPath", path}, {"bgpPath", path}, {"splPath", path}});
        const std::optional<QString> expected = kept ? std::optional<QString>(path) : std::nullopt;
        QCOMPARE(state.txtPath, expected);
        QCOMPARE(state.bgpPath, expected);
        QCOMPARE(state.splPath, expected);
        const QString warning = QStringLiteral("⚠️ Ignoring lesson file path outside the story folders: ");
        // A refused path gives one warning for each key, hence three, and a kept path gives none.
        QCOMPARE(log.count(warning), kept ? 0 : 3);
        if (!kept) {
            QVERIFY(log.contains(warning + QStringLiteral("txtPath")));
            QVERIFY(log.contains(warning + QStringLiteral("splPath")));
            // The warning names the setting but must not repeat the path itself, so each matching
            // line is searched for it.
            for (const QString &line : log.messages()) {
                if (line.startsWith(warning))
                    QVERIFY2(!line.contains(path), qPrintable(line));
            }
        }
    }

    // Last: it breaks the shared database.
    void failingSavedChoiceReadChangesNothing()
    {
        LessonPlayerState state;
        // Group "0" would normally be replaced by the saved "7" for this student. An unchanged
        // state therefore shows that the failed read was passed over, and not that there was
        // nothing to apply.
        state.student = with(kOnline, {{"online_ticket_group", "0"}});
        state.studentId = QStringLiteral("kid");
        LessonSettingsResolver resolver(state);
        resolver.applyOnlineLessonSettings();
        const LessonPlayerState before = state;
        // A choices table without its columns makes every read fail.
        awaitTask(SelectedFileRows::getSelectedFile(QStringLiteral("ticket_settings"), QStringLiteral("kid")));
        {
            // The inner block closes the side connection as soon as the table has been replaced,
            // before the resolver reads through the application's own connection.
            SideConnection side(m_fixture->databasePath());
            QVERIFY(side.exec(QStringLiteral("DROP TABLE selected_files")));
            QVERIFY(side.exec(QStringLiteral("CREATE TABLE selected_files (other TEXT)")));
        }
        LogCapture log;
        // A failed read must not throw out of either step. It is logged, and the settings from the
        // base step stay in force.
        resolver.applySavedFileChoices(awaitTask(resolver.readSavedFileChoices()));
        QVERIFY(state == before);
        QVERIFY(log.contains(QStringLiteral("Saved lesson file choices unavailable")));
    }
};

KESTROVA_GUILESS_TEST_MAIN(LessonSettingsResolutionTest)

#include "lesson_settings_resolution_test.moc"
