/*
 * Runs the progress store against a simulated device and checks the JSON document it keeps in the
 * preferences, together with the activity catalogue and the step selector. Each case starts with a
 * new signed-in device and an open journal, which supplies the owner check and scope for the
 * store. Cases import rounds or select a step, then read the rows back with load or compare the
 * raw stored text, where equal text before and after shows that a call changed nothing. Loaded
 * rows are also handed to DevelopmentalSelector, which turns them into a step or recommendations.
 * Store calls are coroutines: awaitTask runs them to the end, and failureOf gives their error
 * message.
 */
#include "../arcade_journal_support.h"
#include "../arcade_practice_rounds.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "features/arcade/hub/platform/services/developmental_progress_store.h"
#include "features/arcade/hub/platform/services/developmental_selector.h"

#include <QTest>

// The data columns of Qt Test carry their values as QVariant, so both enums are declared to the
// meta-type system before the table uses them.
Q_DECLARE_METATYPE(DevelopmentalSection)
Q_DECLARE_METATYPE(ActivityAvailability)

using arcade_journal::Device;
using arcade_journal::failureOf;
using practice_rounds::Round;

namespace {

// Ids are the prefix and a counter, and the rounds finish one minute apart from 08:00, so the last
// is the newest. Equal arguments give equal rounds, which the repeated imports rely on; a
// different prefix gives ids that are new to the store.
QList<ArcadeGameSession> roundsOf(const QString &game, int count, const char *prefix = "r",
                                  const QString &language = QStringLiteral("en"))
{
    QList<ArcadeGameSession> rounds;
    for (int i = 0; i < count; ++i) {
        rounds.append(Round()
                          .id(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i))
                          .game(game)
                          .in(language)
                          .at(practice_rounds::moment("2024-03-01T08:00:00Z") + std::chrono::minutes(i)));
    }
    return rounds;
}

// Keeps the order of the recommendations, so comparing the result checks the ranking as well as
// the choice.
QStringList gamesOf(const QList<ArcadeRecommendation> &recommendations)
{
    QStringList games;
    for (const ArcadeRecommendation &recommendation : recommendations)
        games.append(recommendation.game.id);
    return games;
}

} // namespace

class DevelopmentalProgressTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Device> m_device;
    // Optional, so that cleanup can close the journal while the device still exists.
    std::optional<ArcadePlatformStore> m_journal;

    // Needs an open journal, which init provides. Stores made here for the same player share one
    // storage key and so one document.
    DevelopmentalProgressStore progressStore(const QString &player = arcade_journal::kPlayer) const
    {
        return DevelopmentalProgressStore(m_journal->checkOwner(), m_journal->scope(), player);
    }

    // Meant for cases that expect a single row. Another count is only logged: with no row, an
    // empty progress stands in, so the comparisons of the caller fail on empty values instead of
    // reading past the list.
    static QVariantMap onlyRow(const DevelopmentalProgressStore &store)
    {
        const QList<DevelopmentalProgress> rows = awaitTask(store.load());
        if (rows.size() != 1)
            qWarning() << "rows:" << rows.size();
        return rows.value(0, DevelopmentalProgress(OrderedJsonObject())).row().toVariantMap();
    }

private Q_SLOTS:
    // Runs before each case and each data row, so no stored document survives from one to the
    // next. The sign-in comes before the journal is opened.
    void init()
    {
        m_device = std::make_unique<Device>();
        m_device->signIn();
        m_journal = Device::open();
    }

    // Releases in reverse order: first the journal, then the device it was opened on.
    void cleanup()
    {
        m_journal.reset();
        m_device.reset();
    }

    // One row per game with the values the catalogue must hold. Facet, task family and language
    // become part of the key of a stored row, so changing one of them here would separate players
    // from the progress they already have.
    void activityTable_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<DevelopmentalSection>("section");
        QTest::addColumn<QString>("facet");
        QTest::addColumn<QString>("taskFamily");
        QTest::addColumn<QString>("contentVersion");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<ActivityAvailability>("availability");
        using S = DevelopmentalSection;
        using A = ActivityAvailability;
        const QList<int> five{1, 2, 3, 4, 5};
        QList<int> thirteen;
        QList<int> twenty;
        // One loop fills both lists: twenty gets 1 to 20, thirteen stops after 13.
        for (int i = 1; i <= 20; ++i) {
            twenty.append(i);
            if (i <= 13)
                thirteen.append(i);
        }
        QTest::newRow("word_rocket") << "word_rocket" << S::language << "vocabulary.context" << "sentence_gap" << "word-rocket-v2" << five << A::limited;
        QTest::newRow("hangman") << "hangman" << S::language << "language.word_recall" << "letter_guess" << "arcade-diraziru-v1" << five << A::playable;
        QTest::newRow("spelling_bee") << "spelling_bee" << S::language << "language.spelling" << "listen_spell" << "bee-v1" << thirteen << A::playable;
        QTest::newRow("memory_match") << "memory_match" << S::memory << "memory.visual_pairs" << "pair_match" << "memory-match-v1" << twenty << A::playable;
        QTest::newRow("cargo_recall") << "cargo_recall" << S::memory << "memory.position" << "visual_position_recall" << "cargo_recall-v1" << five << A::limited;
        QTest::newRow("space_radar") << "space_radar" << S::attention << "attention.inhibition" << "target_withhold" << "space_radar-v1" << five << A::limited;
        QTest::newRow("meteor_maths") << "meteor_maths" << S::maths << "maths.arithmetic" << "number_operation" << "meteor_maths-v1" << five << A::limited;
        QTest::newRow("alien_riddles") << "alien_riddles" << S::reasoning << "reasoning.patterns" << "pattern_continuation" << "alien_riddles-v1" << five << A::limited;
        QTest::newRow("colour_clash") << "colour_clash" << S::attention << "attention.switching" << "colour_word_rule" << "colour_clash-v1" << QList<int>{1} << A::limited;
        QTest::newRow("quick_reading_check") << "quick_reading_check" << S::language << "reading.quick_reading_check" << "quick_reading_check" << "session-passage-id" << five << A::playable;
        QTest::newRow("mission_supplies") << "mission_supplies" << S::maths << "maths.applied" << "written_problem" << "mission_supplies-v1" << five << A::limited;
        QTest::newRow("space_scan") << "space_scan" << S::visual << "visual.matching" << "shape_match" << "space_scan-v1" << QList<int>{1} << A::limited;
        // The steps have gaps, which makes this game the example for rounding a step and for tier
        // labels in the cases below.
        QTest::newRow("story_detective") << "story_detective" << S::language << "comprehension.text" << "passage_choice" << "story-detective-v1" << QList<int>{1, 3, 5} << A::limited;
        // From here on the task family is the game id itself, and the facet is a prefix followed
        // by that id.
        QTest::newRow("attention_profile") << "attention_profile" << S::attention << "focus.attention_profile" << "attention_profile" << "attention_profile-v1" << five << A::playable;
        QTest::newRow("maths_profile") << "maths_profile" << S::maths << "maths.maths_profile" << "maths_profile" << "maths_profile-v1" << five << A::playable;
        QTest::newRow("memory_check") << "memory_check" << S::memory << "memory.memory_check" << "memory_check" << "memory_check-v1" << five << A::playable;
        // A planned game has a section and steps like the others, but its rounds are not imported
        // and no step can be selected for it.
        QTest::newRow("a planned game") << "echo_mission" << S::auditory << "auditory.echo_mission" << "echo_mission" << "unpublished" << five << A::planned;
    }

    void activityTable()
    {
        QFETCH(QString, game);
        const DevelopmentalActivity &activity = DevelopmentalCatalogue::byId(game);
        QTEST(activity.section, "section");
        QTEST(activity.facet, "facet");
        QTEST(activity.taskFamily, "taskFamily");
        QTEST(activity.contentVersion, "contentVersion");
        QTEST(activity.steps, "steps");
        QTEST(activity.availability(), "availability");
        // The protocol version is derived from the task family and not from the game: word_rocket
        // with sentence_gap gives sentence_gap-practice-v1.
        QCOMPARE(activity.protocolVersion, activity.taskFamily + QStringLiteral("-practice-v1"));
        // Two truth values are compared: of the games in this table, spelling_bee alone has
        // secondary sections.
        QCOMPARE(activity.secondarySections.isEmpty(), game != QLatin1String("spelling_bee"));
    }

    void catalogue()
    {
        const QList<DevelopmentalActivity> &all = DevelopmentalCatalogue::activities();
        QCOMPARE(all.size(), 37);
        // Compares addresses: both calls return the same list, so references to its entries can be
        // kept between calls.
        QCOMPARE(&DevelopmentalCatalogue::activities(), &all);
        // Activities stand at the same index as their games in the repository.
        for (qsizetype i = 0; i < all.size(); ++i)
            QCOMPARE(all.at(i).game, ArcadeGameRepository::all().at(i));
        QCOMPARE(DevelopmentalCatalogue::byId(QStringLiteral("word_rocket")).protocolVersion,
                 QStringLiteral("sentence_gap-practice-v1"));
        // An unknown id throws instead of giving an empty activity, so callers can use the
        // returned reference without a check.
        QVERIFY_THROWS_EXCEPTION(StateError, DevelopmentalCatalogue::byId(QStringLiteral("pinball")));
        const DevelopmentalActivity &bee = DevelopmentalCatalogue::byId(QStringLiteral("spelling_bee"));
        // Language is the primary section and auditory a secondary one; inSection accepts both.
        QVERIFY(bee.inSection(DevelopmentalSection::language) && bee.inSection(DevelopmentalSection::auditory));
        QVERIFY(!bee.inSection(DevelopmentalSection::memory));
        QCOMPARE(DevelopmentalCatalogue::byId(QStringLiteral("alien_riddles")).titleOverride, QStringLiteral("Alien Patterns"));
        QCOMPARE(DevelopmentalCatalogue::byId(QStringLiteral("cargo_recall")).summaryOverride,
                 QStringLiteral("Remember which shape was in a particular position."));
        QVERIFY(!DevelopmentalCatalogue::byId(QStringLiteral("hangman")).summaryOverride);

        const DevelopmentalActivity &story = DevelopmentalCatalogue::byId(QStringLiteral("story_detective"));
        // The steps are 1, 3 and 5. A 4 goes down to 3, a 0 is below them all and becomes the
        // lowest, and a 9 becomes the highest.
        QCOMPARE(story.compatibleStep(4), 3);
        QCOMPARE(story.compatibleStep(0), 1);
        QCOMPARE(story.compatibleStep(9), 5);
        // For this game the label counts positions: 4 is first brought to step 3, the second in
        // the list, hence tier 2. Step 5 is the third, hence tier 3.
        QCOMPARE(story.stepLabel(4), QStringLiteral("Content tier 2"));
        QCOMPARE(story.stepLabel(5), QStringLiteral("Content tier 3"));
        QCOMPARE(bee.stepLabel(7), QStringLiteral("Practice step 7"));

        QStringList labels;
        for (DevelopmentalSection section : developmentalSections())
            labels.append(developmentalSectionLabel(section));
        // The outer parentheses keep the preprocessor from splitting the braced list at its
        // commas.
        QCOMPARE(labels, (QStringList{"Reading & Language", "Numbers & Maths", "Visual Skills", "Listening & Auditory",
                                      "Memory & Sequencing", "Attention & Self-Regulation", "Patterns & Reasoning"}));
        QCOMPARE(activityAvailabilityLabel(ActivityAvailability::planned), QStringLiteral("COMING SOON / PLANNED"));
        QCOMPARE(developmentalStatusLabel(DevelopmentalStatus::ready), QStringLiteral("READY TO TRY NEXT"));
    }

    void refusesAnEmptyOwner()
    {
        // The constructor throws at once, but failureOf expects a task. The co_return makes the
        // lambda a coroutine, so the exception is kept in its task and comes out when that is
        // awaited.
        QCOMPARE(failureOf([&]() -> QCoro::Task<> {
                     DevelopmentalProgressStore(m_journal->checkOwner(), QString(), arcade_journal::kPlayer);
                     co_return;
                 }()),
                 QStringLiteral("Invalid progress owner"));
        QCOMPARE(failureOf([&]() -> QCoro::Task<> {
                     DevelopmentalProgressStore(m_journal->checkOwner(), m_journal->scope(), QString());
                     co_return;
                 }()),
                 QStringLiteral("Invalid progress owner"));
        const DevelopmentalProgressStore store = progressStore();
        // The key is a fixed prefix and the SHA-256 of the JSON list of scope and player, in hex.
        // Each pair thus has its own document, and the list form keeps pairs apart that would read
        // the same when simply joined.
        QCOMPARE(store.storageKey(),
                 QStringLiteral("arcade_development_v1_")
                     + QString::fromLatin1(QCryptographicHash::hash(ExactJson::write(QVariantList{m_journal->scope(), arcade_journal::kPlayer}),
                                                                    QCryptographicHash::Sha256).toHex()));
        // With nothing stored yet, load gives an empty list and no error.
        QVERIFY(awaitTask(store.load()).isEmpty());
    }

    // Follows one document through several imports, so the later counts build on the earlier
    // steps.
    void importsEvidence()
    {
        const DevelopmentalProgressStore store = progressStore();
        awaitTask(store.importSessions(roundsOf(QStringLiteral("meteor_maths"), 11)));
        QVariantMap row = onlyRow(store);
        QCOMPARE(row.value("evidenceCount").toLongLong(), 11);
        QCOMPARE(row.value("status").toString(), QStringLiteral("practising"));
        QCOMPARE(row.value("summary").toMap().value("completedRounds").toLongLong(), 11);
        // The count goes on to 11, but only the last ten references are kept: r0 is dropped and r1
        // to r10 remain.
        QCOMPARE(row.value("evidenceReferences").toList().size(), 10);
        QCOMPARE(row.value("evidenceReferences").toList().constFirst().toString(), QStringLiteral("r1"));
        QCOMPARE(row.value("evidenceReferences").toList().constLast().toString(), QStringLiteral("r10"));
        // The last round, r10, finishes ten minutes after 08:00.
        QCOMPARE(row.value("lastPractisedAt").toString(), QStringLiteral("2024-03-01T08:10:00.000Z"));
        // Compares the order of the keys too, because a row is an ordered JSON object.
        QCOMPARE(arcade_json::keysOf(awaitTask(store.load()).constFirst().row()),
                 (QStringList{"gameId", "facet", "taskFamily", "language", "protocolVersion", "contentVersion",
                              "modelVersion", "selectedStep", "recommendedStep", "status", "evidenceCount",
                              "distinctItemCount", "supportMode", "lastPractisedAt", "evidenceReferences", "summary"}));

        // The same rounds again: counted once, nothing written.
        const QString text = Device::stored(store.storageKey());
        awaitTask(store.importSessions(roundsOf(QStringLiteral("meteor_maths"), 11)));
        QCOMPARE(Device::stored(store.storageKey()), text);
        // An altered round under a known id.
        QCOMPARE(failureOf(store.importSessions({Round().id(QStringLiteral("r3")).game(QStringLiteral("meteor_maths")).score(1, 8)})),
                 QStringLiteral("Changed developmental evidence"));
        // An older round counts but moves neither the time nor the content version.
        awaitTask(store.importSessions({Round().id(QStringLiteral("older")).content(QStringLiteral("old-content")).at("2024-02-01T08:00:00Z")}));
        row = onlyRow(store);
        // Eleven rounds and the older one make 12.
        QCOMPARE(row.value("evidenceCount").toLongLong(), 12);
        QCOMPARE(row.value("lastPractisedAt").toString(), QStringLiteral("2024-03-01T08:10:00.000Z"));
        // The rounds of the first import were built without a content version, so this is the
        // default of Round and not the old-content of the older round.
        QCOMPARE(row.value("contentVersion").toString(), QStringLiteral("content-v1"));
        // A round later than the last practice brings its content version with it.
        awaitTask(store.importSessions({Round().id(QStringLiteral("newer")).content(QStringLiteral("new-content")).at("2024-03-02T08:00:00Z")}));
        QCOMPARE(onlyRow(store).value("contentVersion").toString(), QStringLiteral("new-content"));

        // History keeps the newest 50; a planned game is skipped.
        awaitTask(store.importSessions(roundsOf(QStringLiteral("meteor_maths"), 40, "h")));
        awaitTask(store.importSessions(roundsOf(QStringLiteral("echo_mission"), 2, "planned")));
        const QVariantList history =
            arcade_json::exactMap(Device::stored(store.storageKey()).toUtf8()).value("history").toList();
        // 11, 1, 1 and 40 rounds make 53, of which three fall out.
        QCOMPARE(history.size(), 50);
        // The round "newer" was completed a day after h39, yet h39 stands last, so the history
        // follows the order of import and not the time of completion.
        QCOMPARE(history.constLast().toMap().value("id").toString(), QStringLiteral("h39"));
        // Searches the whole text, so the skipped rounds must not appear among the seen ids
        // either.
        QVERIFY(!Device::stored(store.storageKey()).contains(QStringLiteral("planned0")));
    }

    // The hub's import of the journal: only ids not imported before are read, and a journal of
    // known rounds writes nothing.
    void importsOnlyNewJournalRounds()
    {
        const DevelopmentalProgressStore store = progressStore();
        awaitTask(store.importJournalRounds(roundsOf(QStringLiteral("meteor_maths"), 3)));
        const QString text = Device::stored(store.storageKey());
        QList<ArcadeGameSession> journal = roundsOf(QStringLiteral("meteor_maths"), 3);
        // A known id is passed over unread, even when its round differs.
        journal[1] = Round().id(QStringLiteral("r1")).game(QStringLiteral("meteor_maths")).score(1, 8);
        // The same altered round given to importSessions would fail with "Changed developmental
        // evidence".
        awaitTask(store.importJournalRounds(journal));
        QCOMPARE(Device::stored(store.storageKey()), text);
        awaitTask(store.importJournalRounds(journal + roundsOf(QStringLiteral("meteor_maths"), 2, "new")));
        // Three known rounds and two new ones.
        QCOMPARE(onlyRow(store).value("evidenceCount").toLongLong(), 5);
        // The same as a game's import for rounds it has not seen.
        QCOMPARE(failureOf(store.importJournalRounds({Round().id(QStringLiteral("theirs")).player(QStringLiteral("arcade_player:8"))})),
                 QStringLiteral("Wrong progress player"));
    }

    void refusesAnotherPlayersRound()
    {
        const DevelopmentalProgressStore store = progressStore();
        // Stores one round first, so there is a document that could be seen to change.
        awaitTask(store.importSessions(roundsOf(QStringLiteral("hangman"), 1)));
        const QString text = Device::stored(store.storageKey());
        QList<ArcadeGameSession> rounds = roundsOf(QStringLiteral("hangman"), 3, "valid");
        // Two valid rounds stand before the foreign one. The unchanged text below shows that they
        // are not stored either: an import takes the whole list or nothing.
        rounds.insert(2, Round().id(QStringLiteral("theirs")).player(QStringLiteral("arcade_player:8")));
        QCOMPARE(failureOf(store.importSessions(rounds)), QStringLiteral("Wrong progress player"));
        QCOMPARE(Device::stored(store.storageKey()), text);
    }

    // English and Afrikaans rounds of one game get a row each, while two rounds in the same
    // language share one.
    void rowsPerLanguageAndSections()
    {
        const DevelopmentalProgressStore store = progressStore();
        awaitTask(store.importSessions(roundsOf(QStringLiteral("word_rocket"), 1, "en")
                                       + roundsOf(QStringLiteral("word_rocket"), 1, "af", QStringLiteral("af"))
                                       + roundsOf(QStringLiteral("spelling_bee"), 2, "bee")));
        const QList<DevelopmentalProgress> rows = awaitTask(store.load());
        QCOMPARE(rows.size(), 3);
        // Rows come back in the order in which they first appeared; sorted by language, af would
        // be ahead of en.
        QCOMPARE(rows.at(0).language(), QStringLiteral("en"));
        QCOMPARE(rows.at(1).language(), QStringLiteral("af"));
        QCOMPARE(rows.at(2).gameId(), QStringLiteral("spelling_bee"));
        QCOMPARE(rows.at(2).evidenceCount(), 2);
        // The game belongs to two sections but has a single row, which serves both.
        QVERIFY(DevelopmentalCatalogue::byId(rows.at(2).gameId()).inSection(DevelopmentalSection::auditory));
    }

    void capacityOfSeenRounds()
    {
        const DevelopmentalProgressStore store = progressStore();
        // Imports one real round first, so the document has the form the store itself writes and
        // holds one known id.
        awaitTask(store.importSessions(roundsOf(QStringLiteral("hangman"), 1, "known")));
        QVariantMap document = arcade_json::exactMap(Device::stored(store.storageKey()).toUtf8());
        QVariantMap seen = document.value("seen").toMap();
        // The size and not the counter ends the loop: the known id is already in the map, so 9999
        // ids are added to reach 10000.
        for (int i = 0; seen.size() < 10000; ++i)
            seen.insert(QStringLiteral("old-%1").arg(i), QStringLiteral("0"));
        document.insert("seen", seen);
        Preferences::instance().setString(store.storageKey(), QString::fromUtf8(ExactJson::write(document)));
        // A full list of seen ids still accepts a round it knows, as that adds nothing. A new id
        // would be number 10001 and is refused.
        awaitTask(store.importSessions(roundsOf(QStringLiteral("hangman"), 1, "known")));
        QCOMPARE(failureOf(store.importSessions(roundsOf(QStringLiteral("hangman"), 1, "new"))),
                 QStringLiteral("Developmental history capacity reached"));
    }

    void selectsSteps()
    {
        const DevelopmentalProgressStore store = progressStore();
        // A choice must be one of the steps 1, 3 and 5. Unlike compatibleStep, select does not
        // round the 4 down.
        QCOMPARE(failureOf(store.select(QStringLiteral("story_detective"), QStringLiteral("en"), 4)),
                 QStringLiteral("Unavailable presentation step"));
        QCOMPARE(failureOf(store.select(QStringLiteral("echo_mission"), QStringLiteral("en"), 1)),
                 QStringLiteral("Unavailable activity"));
        // The game exists, but not in this language, which gives the same message as a planned
        // game.
        QCOMPARE(failureOf(store.select(QStringLiteral("hangman"), QStringLiteral("de"), 1)),
                 QStringLiteral("Unavailable activity"));
        // None of the refused calls has created a document.
        QVERIFY(Device::stored(store.storageKey()).isEmpty());

        awaitTask(store.select(QStringLiteral("hangman"), QStringLiteral("en"), 3));
        QCOMPARE(onlyRow(store).value("selectedStep").toLongLong(), 3);
        // Choosing a step also moves the recommended step to it.
        QCOMPARE(onlyRow(store).value("recommendedStep").toLongLong(), 3);
        // The same choice again does not write: a write would be refused here.
        Device::setPreferencesWritable(false);
        // An empty message means that the call succeeded although saving is switched off.
        QCOMPARE(failureOf(store.select(QStringLiteral("hangman"), QStringLiteral("en"), 3)), QString());
        Device::setPreferencesWritable(true);

        // A stored 4 of the tiered story presents step 3, tier 2.
        awaitTask(store.select(QStringLiteral("story_detective"), QStringLiteral("en"), 5));
        // Since select refuses a 4, the stored document is edited directly.
        QVariantMap document = arcade_json::exactMap(Device::stored(store.storageKey()).toUtf8());
        QVariantMap rows = document.value("rows").toMap();
        // The key of a row joins facet, task family, language and protocol version with colons.
        const QString key = QStringLiteral("comprehension.text:passage_choice:en:passage_choice-practice-v1");
        QVariantMap row = rows.value(key).toMap();
        row.insert("selectedStep", 4);
        // The nested maps are copies, so each has to be put back into the one around it before the
        // document is written.
        rows.insert(key, row);
        document.insert("rows", rows);
        Preferences::instance().setString(store.storageKey(), QString::fromUtf8(ExactJson::write(document)));
        const DevelopmentalActivity &story = DevelopmentalCatalogue::byId(QStringLiteral("story_detective"));
        // The selector brings the stored 4 to a step that the game offers, without changing the
        // document.
        const int step = DevelopmentalSelector::step(story, ArcadeProfile(), awaitTask(store.load()));
        QCOMPARE(step, 3);
        QCOMPARE(story.stepLabel(step), QStringLiteral("Content tier 2"));
    }

    void selectorSteps()
    {
        const ArcadeProfile english;
        // A planned game has no step to give, whatever the profile or the rows say.
        QVERIFY_THROWS_EXCEPTION(StateError, DevelopmentalSelector::step(DevelopmentalCatalogue::byId(QStringLiteral("echo_mission")), english, {}));
        const DevelopmentalActivity &rocket = DevelopmentalCatalogue::byId(QStringLiteral("word_rocket"));
        // A requested step must be one the game offers; word_rocket ends at 5, so 6 is refused and
        // not lowered.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, DevelopmentalSelector::step(rocket, english, {}, 6));
        QCOMPARE(DevelopmentalSelector::step(rocket, english, {}, 5), 5);
        // With neither a requested step nor a stored row, this profile starts at 1.
        QCOMPARE(DevelopmentalSelector::step(rocket, english, {}), 1);
        const DevelopmentalProgressStore store = progressStore();
        awaitTask(store.select(QStringLiteral("word_rocket"), QStringLiteral("af"), 4));
        // The step was chosen for Afrikaans, so the English profile does not see it and stays at
        // 1.
        QCOMPARE(DevelopmentalSelector::step(rocket, english, awaitTask(store.load())), 1);
        QCOMPARE(DevelopmentalSelector::step(rocket, ArcadeProfile(std::nullopt, std::nullopt, QStringLiteral("af"), 1),
                                             awaitTask(store.load())),
                 4);
    }

    void recommendations()
    {
        const ArcadeProfile english;
        // Without a limit, four games are returned. With no progress to rank them by, they stand
        // in the order of their ids.
        QCOMPARE(gamesOf(DevelopmentalSelector::recommend(english, {})),
                 (QStringList{"alien_riddles", "cargo_recall", "colour_clash", "hangman"}));
        const DevelopmentalProgressStore store = progressStore();
        awaitTask(store.importSessions(roundsOf(QStringLiteral("alien_riddles"), 1)));
        const QList<ArcadeRecommendation> next = DevelopmentalSelector::recommend(english, awaitTask(store.load()));
        // After one round alien_riddles gives way to the others, and memory_match moves up into
        // the fourth place.
        QCOMPARE(gamesOf(next), (QStringList{"cargo_recall", "colour_clash", "hangman", "memory_match"}));
        QCOMPARE(next.constFirst().reason, QStringLiteral("Explore this skill at your own step"));
        QCOMPARE(next.constFirst().step, 1);
        // The Afrikaans player has not played it.
        QCOMPARE(gamesOf(DevelopmentalSelector::recommend(ArcadeProfile(std::nullopt, std::nullopt, QStringLiteral("af"), 1),
                                                          awaitTask(store.load()), 1)),
                 QStringList{"alien_riddles"});
        const ArcadeProfile french(std::nullopt, std::nullopt, QStringLiteral("fr"), 1);
        // A language without a fitting game gives an empty list and no error.
        QVERIFY(DevelopmentalSelector::recommend(french, {}).isEmpty());
    }

    void stopsOnceTheAccountChanged()
    {
        // The account changes after the document was read and changed, before it is written.
        auto checks = std::make_shared<int>(0);
        // Taken before the account changes, so it stands for the session in which the store was
        // made.
        const auto journalCheck = m_journal->checkOwner();
        const DevelopmentalProgressStore store(
            [checks, journalCheck]() {
                // The counter is shared, so copies of this function count together. The second
                // import uses check 4 after reading; check 5 comes before the write, and the
                // change is signalled just ahead of the real check, which then fails.
                if (++*checks == 5)
                    SessionScopeChanges::sessionChanged(true);
                return journalCheck();
            },
            m_journal->scope(), arcade_journal::kPlayer);
        // Checks 1-3: the first import (read, changed, written).
        awaitTask(store.importSessions(roundsOf(QStringLiteral("hangman"), 1)));
        // Reads the preferences directly, so this does not use up one of the counted checks.
        const QString text = Device::stored(store.storageKey());
        QCOMPARE(failureOf(store.importSessions(roundsOf(QStringLiteral("hangman"), 2, "late"))),
                 kSessionChangedOutcome);
        // Exactly five: the import stopped at the failing check and did not go on to write.
        QCOMPARE(*checks, 5);
        QCOMPARE(Device::stored(store.storageKey()), text);
        // The change is signalled only once, but the real check goes on failing, so even reading
        // is refused from then on.
        QCOMPARE(failureOf(store.load()), kSessionChangedOutcome);
    }

    // In both parts the store reports a failure instead of losing or replacing what is stored.
    void refusedWriteAndOtherModels()
    {
        const DevelopmentalProgressStore store = progressStore();
        awaitTask(store.importSessions(roundsOf(QStringLiteral("hangman"), 1)));
        const QString text = Device::stored(store.storageKey());
        Device::setPreferencesWritable(false);
        QCOMPARE(failureOf(store.importSessions(roundsOf(QStringLiteral("hangman"), 1, "refused"))),
                 QStringLiteral("Could not save developmental progress"));
        // Saving has to work again before the document of the other model can be put in place
        // below.
        Device::setPreferencesWritable(true);
        QCOMPARE(Device::stored(store.storageKey()), text);
        Preferences::instance().setString(store.storageKey(), QStringLiteral("{\"modelVersion\":\"developmental-progress-v2\",\"rows\":{}}"));
        // A document with another model version is refused and not overwritten, even though its
        // rows are empty.
        QCOMPARE(failureOf(store.select(QStringLiteral("hangman"), QStringLiteral("en"), 2)),
                 QStringLiteral("Unknown developmental model"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(DevelopmentalProgressTest)
#include "developmental_progress_test.moc"
