/*
 * Drives the centre story repository through saves and deletes, then checks what is left on disk,
 * in the fake Firestore and in the log. A save is expected to write the device files first, then
 * the cloud document, and to add a history file and review event when the content changed. Time
 * comes from a clock the tests set by hand, so file names, event ids and timestamps that contain
 * it can be predicted exactly. Before each test the fixture empties the fake backend and makes a
 * new temporary folder; the cloud is connected just in the tests that ask for it. Helpers rebuild
 * the expected folder and document paths, so a change of layout in the repository has to be
 * matched there.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "local/fake_firebase.h"
#include "local/fake_firestore.h"
#include "log_capture.h"
#include "test_environment.h"

#include "backend/app_contract/kestrova_firestore_store.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "features/records/stories/centre_story_repo.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/firebase/firebase_firestore_codec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Used both as a folder name and as the franchise id in Firestore paths. deleteWithFilesGone
// spells it out as "/franchises/c1/", so a new value has to be changed there too.
const QString kSaveCentre = QStringLiteral("c1");

// Builds a local time in April 2025. For example (3, 10, 5) gives 2025-04-03T10:00:00.005, the
// very text savingTwiceUnchangedRecordsOnce expects in the cloud document, which has no zone
// suffix.
QDateTime saveTestTime(int day, int hour, int ms = 0)
{
    return QDateTime(QDate(2025, 4, day), QTime(hour, 0, 0, ms));
}

// The result depends on count alone, so two saves with the same count carry equal questions and
// look unchanged. The correct index alternates between 0 and 1 and so stays within the two
// options.
QList<CentreStoryQuestion> saveTestQuestions(int count)
{
    QList<CentreStoryQuestion> questions;
    for (int i = 0; i < count; ++i) {
        CentreStoryQuestion question;
        question.prompt = QStringLiteral("Question %1?").arg(i + 1);
        question.options = {QStringLiteral("yes"), QStringLiteral("no")};
        question.correctIndex = i % 2;
        questions.append(question);
    }
    return questions;
}

// Both times lie a day before the clock that init() sets. A save that stamps updatedAt from the
// clock but keeps createdAt can therefore be told from one that copies or overwrites both.
CentreStoryMeta saveTestMeta(const QString &slug, const QString &name, const QString &level = QStringLiteral("1"))
{
    CentreStoryMeta meta;
    meta.slug = slug;
    meta.name = name;
    meta.language = QStringLiteral("English");
    meta.level = level;
    meta.createdAt = saveTestTime(1, 8);
    meta.updatedAt = saveTestTime(1, 8);
    return meta;
}

// A file that cannot be opened reads as empty, the same as an empty file, so callers compare with
// content they expect to be there.
QByteArray saveTestRead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lists paths below root, each with its leading slash. Only names are compared, not contents, and
// a new empty folder does not show up.
QStringList saveTestFiles(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(it.next().mid(root.size()));
    // QDirIterator promises no order, so two listings can be compared only after sorting.
    entries.sort();
    return entries;
}
} // namespace

// Each test starts from an empty backend, an empty base folder and a clock at 2 April 2025, 09:00.
// The fakes live as long as the test object and are emptied by init() instead of being rebuilt.
class CentreStorySaveTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    // Members are initialised in declaration order, so m_backend has to stay above the two fakes
    // that are given a reference to it.
    FakeFirebase m_firebase{m_backend};
    FakeFirestore m_firestore{m_backend};
    // Replaced by init() for each test, which also deletes the folder of the test before.
    std::unique_ptr<QTemporaryDir> m_root;
    // A subfolder of m_root, not m_root itself. A path that climbs out of the base with ".." still
    // lands inside the temporary folder, where saveTestFiles can see it.
    QString m_base;

    // Returns a new repository with a new store on every call. Tests that call it twice, such as
    // deleteWithFilesGone, keep no repository object between the two steps.
    CentreStoryRepo repo() const { return CentreStoryRepo(m_base, std::make_shared<const KestrovaFirestoreStore>()); }

    // History files lie in "_history" directly below this folder, beside the language folders.
    QString centreFolder() const { return m_base + QStringLiteral("/CENTRE_STORIES/") + kSaveCentre; }
    // "EN" is the folder for the language "English" that saveTestMeta sets; another language there
    // would make this path miss the files.
    QString storyFolder(const QString &level = QStringLiteral("1")) const { return centreFolder() + QStringLiteral("/EN/") + level; }

    // Builds six segments, with the collection at index 4 and the document id at index 5.
    // documentsUnder relies on these positions.
    static QStringList franchisePath(const QString &collection, const QString &id)
    {
        return {QStringLiteral("kestrova_app"), QStringLiteral("schema_v1"), QStringLiteral("franchises"), kSaveCentre, collection, id};
    }

    // A missing document gives an empty map, so an expected value that is not empty also proves
    // that the document exists.
    QVariantMap stored(const QStringList &path) const
    {
        const std::optional<QJsonObject> fields = m_firestore.fieldsOf(path);
        return fields ? FirestoreCodec::decodeFields(*fields) : QVariantMap();
    }

    // Returns ids of documents exactly six segments deep. The story_review_queue entries have four
    // segments and are therefore left out, even though they share their ids with the review
    // events.
    QStringList documentsUnder(const QString &collection) const
    {
        QStringList ids;
        for (const QStringList &path : m_firestore.documentPaths()) {
            if (path.size() == 6 && path.at(4) == collection)
                ids.append(path.at(5));
        }
        return ids;
    }

    // The method is compared exactly, so it has to be given in capitals, as in "PATCH".
    int requestsOf(const QByteArray &method) const
    {
        int count = 0;
        for (const FakeRequest &request : m_backend.requests())
            count += request.method == method ? 1 : 0;
        return count;
    }

    // Sorted by name. The list is empty when the folder is missing, so a test can expect no
    // history without creating the folder first.
    QStringList historyFiles() const { return QDir(centreFolder() + QStringLiteral("/_history")).entryList(QDir::Files, QDir::Name); }

    // Reads the metadata back from the device file, so it shows what was really written and not
    // what the test passed in. The slug has to be in its stored form: a story saved as "story one"
    // is found as "STORY_ONE".
    CentreStoryMeta savedMeta(const QString &slug, const QString &level = QStringLiteral("1")) const
    {
        return CentreStoryMeta::fromJson(QJsonDocument::fromJson(saveTestRead(storyFolder(level) + u'/' + slug + QStringLiteral(".JSON")))
                                             .object()
                                             .toVariantMap());
    }

    // Connects the app settings to the fake Firestore. Tests that skip this, such as changeTexts
    // and historyFileText, still get device files and history, which shows that neither depends on
    // the connection.
    void cloudOn()
    {
        AppConfig::Values values = AppConfig::values();
        m_firestore.connectApp(values, m_backend);
        KestrovaFirestoreStore::resetForTesting();
    }

private Q_SLOTS:
    // Qt Test runs this once, before the first init().
    void initTestCase()
    {
        QVERIFY(FakeFirestore::writeFirebaseConfig());
    }

    // Qt Test runs this before each test function and again for each data row, so rows cannot see
    // one another's stories, requests or history files.
    void init()
    {
        m_backend.reset();
        m_firestore.clear();
        FirebaseApp::resetForTesting();
        // The clock stands still until a test moves it, which is why Clock::now() can be compared
        // with a stored time after the save has finished.
        Clock::setNow(saveTestTime(2, 9));
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_base = m_root->filePath(QStringLiteral("base"));
        QVERIFY(QDir().mkpath(m_base));
    }

    // Qt Test also runs this after a failed test, so a clock set by one test does not reach the
    // next.
    void cleanup()
    {
        Clock::reset();
        FirebaseApp::resetForTesting();
        m_backend.reset();
    }

    // The "first" columns describe an optional earlier save, which always has three questions; the
    // later columns describe the save under test. "details" is the full change text and "summary"
    // its one-line form. "unchanged" says that the content counts as the same, so no history file
    // is expected.
    void changeTexts_data()
    {
        QTest::addColumn<bool>("hasFirst");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("firstText");
        QTest::addColumn<QStringList>("firstWords");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("override");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("unchanged");

        const QString n = QStringLiteral("Name");
        const QString t = QStringLiteral("Text");
        const QString local = QStringLiteral("local_only");
        const QString review = QStringLiteral("needs_super_review");
        const QString first = QStringLiteral("Created a new centre story from scratch with 3 questions and 1 spelling word.");
        // The sentence uses the singular for one word ("1 spelling word") and the plural for three
        // questions. With no earlier save, the "first" texts in this row are not used.
        QTest::newRow("first save") << false << n << t << QStringList() << n << t << QStringList{QStringLiteral("cat")} << 3 << QString()
                                    << false << first << first << local << false;
        // Words are compared with their case, so Cat and cat count as one word removed and one
        // added while the total stays 1.
        const QString caseChange = QStringLiteral("Spelling words updated (1 -> 1). Added: cat. Removed: Cat.");
        QTest::newRow("Cat to cat") << true << n << t << QStringList{QStringLiteral("Cat")} << n << t << QStringList{QStringLiteral("cat")}
                                    << 3 << QString() << false << caseChange << caseChange << local << false;
        // Trimmed, both lists hold just "cat", so nothing is listed as added or removed. The raw
        // entries still differ, so the save counts as a change and gets a history file.
        const QString format = QStringLiteral("Spelling words reordered or formatting adjusted.");
        QTest::newRow("space before cat") << true << n << t << QStringList{QStringLiteral(" cat")} << n << t
                                          << QStringList{QStringLiteral("cat")} << 3 << QString() << false << format << format << local << false;
        // A different order alone is no content change for a save. The details then fall back to
        // this neutral sentence, and no history file is added.
        const QString none = QStringLiteral("Metadata note updated without content changes.");
        QTest::newRow("reordered words") << true << n << t << QStringList{QStringLiteral("a"), QStringLiteral("b")} << n << t
                                         << QStringList{QStringLiteral("b"), QStringLiteral("a")} << 3 << QString() << false << none << none
                                         << local << true;
        // Going from a to a–h adds seven words, b to h. Five are named and the other two become
        // "+2 more". The words are passed in reverse, so the expected b, c, d, e, f also shows
        // that they are sorted before the cut.
        const QString seven = QStringLiteral("Spelling words updated (1 -> 8). Added: b, c, d, e, f +2 more.");
        QTest::newRow("seven added") << true << n << t << QStringList{QStringLiteral("a")} << n << t
                                     << QStringList{QStringLiteral("h"), QStringLiteral("g"), QStringLiteral("f"), QStringLiteral("e"),
                                                    QStringLiteral("d"), QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}
                                     << 3 << QString() << false << seven << seven << local << false;
        // The note is trimmed and added to the summary but not to the details. It moves the story
        // to review, yet the content is the same, so history is still skipped.
        QTest::newRow("editor note") << true << n << t << QStringList() << n << t << QStringList() << 3 << QStringLiteral(" Check it ")
                                     << false << none << none + QStringLiteral(" | Editor note: Check it") << review << true;
        // An override goes to review without a note or a request. The sentence names the source
        // story, which changeTexts passes with spaces around it, so the slug has to be trimmed.
        const QString override = QStringLiteral("Created a new override for built-in story CAT_STORY with 3 questions and 1 spelling word.");
        QTest::newRow("built-in override") << false << n << t << QStringList() << n << t << QStringList{QStringLiteral("cat")} << 3
                                           << QString() << true << override << override << review << false;
        // Two changes in one save: the details put each sentence on its own line, the summary
        // joins them with " | ". The text lengths 3 and 6 are those of "abc" and "abcdef".
        QTest::newRow("renamed with new text")
            << true << QStringLiteral("Old") << QStringLiteral("abc") << QStringList() << QStringLiteral("New") << QStringLiteral("abcdef")
            << QStringList() << 3 << QString() << false
            << QStringLiteral("Story name changed from 'Old' to 'New'.\nStory text updated (3 -> 6 characters).")
            << QStringLiteral("Story name changed from 'Old' to 'New'. | Story text updated (3 -> 6 characters).") << local << false;
        // The earlier save has three questions and this one two. The first two questions are
        // equal, so only the count is reported.
        QTest::newRow("one question less")
            << true << n << t << QStringList() << n << t << QStringList() << 2 << QString() << false
            << QStringLiteral("Question count changed (3 -> 2).") << QStringLiteral("Question count changed (3 -> 2).") << local << false;
    }

    // Saves once or twice under one slug and checks the metadata, log and history left by the last
    // save.
    void changeTexts()
    {
        QFETCH(bool, hasFirst);
        QFETCH(QString, firstName);
        QFETCH(QString, firstText);
        QFETCH(QStringList, firstWords);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QFETCH(int, questions);
        QFETCH(QString, note);
        QFETCH(bool, override);
        QFETCH(QString, details);
        QFETCH(QString, summary);
        QFETCH(QString, status);
        QFETCH(bool, unchanged);

        const CentreStoryRepo store = repo();
        // The earlier save uses an empty audit, so the editor checked below can only come from the
        // second one.
        if (hasFirst)
            awaitTask(store.saveStory({}, QStringLiteral("bgp"), kSaveCentre, saveTestMeta(QStringLiteral("story one"), firstName),
                                      saveTestQuestions(3), firstWords, firstText));
        // History file names end in the time in milliseconds, so the second save needs a later
        // time to get a file of its own.
        Clock::advance(1000);
        CentreStorySaveAudit audit;
        // The spaces have to be gone in lastEditedBy, which is compared with "u7".
        audit.editorId = QStringLiteral(" u7 ");
        audit.editorNote = note;
        audit.isBuiltInOverride = override;
        if (override)
            audit.sourceStorySlug = QStringLiteral(" CAT_STORY ");
        // Created after the earlier save, so the messages checked below belong to the save under
        // test.
        LogCapture log;
        awaitTask(store.saveStory(audit, QStringLiteral("bgp"), kSaveCentre, saveTestMeta(QStringLiteral("story one"), name),
                                  saveTestQuestions(questions), words, text));

        const CentreStoryMeta saved = savedMeta(QStringLiteral("STORY_ONE"));
        QCOMPARE(saved.changeDetails, details);
        QCOMPARE(saved.changeSummary, summary);
        QCOMPARE(saved.reviewStatus, status);
        QCOMPARE(saved.lastEditedBy, QStringLiteral("u7"));
        QCOMPARE(saved.updatedAt, Clock::now());
        // The creation time passed in with the metadata is kept, while updatedAt above is replaced
        // by the clock.
        QCOMPARE(saved.createdAt, saveTestTime(1, 8));
        // Checks both directions: the message has to be there for unchanged content and absent
        // otherwise.
        QCOMPARE(log.contains(QStringLiteral("Skipped history/review log for unchanged story STORY_ONE")), unchanged);
        // One file for the earlier save and one for a real change. "Cat to cat" gives 1 + 1 = 2,
        // "reordered words" 1 + 0 = 1 and "first save" 0 + 1 = 1.
        QCOMPARE(historyFiles().size(), (hasFirst ? 1 : 0) + (unchanged ? 0 : 1));
        if (!unchanged)
            QVERIFY(log.contains(QStringLiteral("Saved centre story STORY_ONE at ") + storyFolder()));
    }

    // Covers cases of the spelling sentence that need no saved story, so the lists go straight to
    // the function that builds it.
    void spellingSentence_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("sentence");
        // With nothing added, the "Added" part is left out altogether. The removed words are
        // sorted: b, a becomes a, b.
        QTest::newRow("removed only") << QStringList{QStringLiteral("b"), QStringLiteral("a")} << QStringList{}
                                      << QStringLiteral("Spelling words updated (2 -> 0). Removed: a, b.");
        // The blank entry counts in the totals 1 and 6 but is not named. That leaves exactly five
        // names, the most that are listed, so no "+N more" follows.
        QTest::newRow("blank dropped, exact five")
            << QStringList{QStringLiteral(" ")}
            << QStringList{QStringLiteral("e"), QStringLiteral("d"), QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral(" ")}
            << QStringLiteral("Spelling words updated (1 -> 6). Added: a, b, c, d, e.");
        // The totals differ, 1 against 2, but after trimming both lists hold only the word a. The
        // sentence therefore speaks of formatting and gives no counts.
        QTest::newRow("duplicates only") << QStringList{QStringLiteral("a")} << QStringList{QStringLiteral("a"), QStringLiteral("a ")}
                                         << QStringLiteral("Spelling words reordered or formatting adjusted.");
    }

    void spellingSentence()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, sentence);
        QCOMPARE(CentreStoryRepo::buildSpellingWordChangeDetails(before, after), sentence);
    }

    // Saves the same story on two days. The second save has to refresh the story itself, on disk
    // and in the cloud, without adding a history file or a review event.
    void savingTwiceUnchangedRecordsOnce()
    {
        cloudOn();
        const CentreStoryRepo store = repo();
        CentreStorySaveAudit audit;
        audit.editorId = QStringLiteral("u1");
        audit.editorName = QStringLiteral("Una");
        audit.editorRole = QStringLiteral("staff");
        audit.requestSuperUserReview = true;
        const QStringList words{QStringLiteral("sun"), QStringLiteral("moon")};
        awaitTask(store.saveStory(audit, QStringLiteral("1) Q?\na) x\n@A"), kSaveCentre, saveTestMeta(QStringLiteral("Sky"), QStringLiteral("Sky")),
                                  saveTestQuestions(1), words, QStringLiteral("The sky.")));
        // The clock has not moved since the save, so this is the same number the repository used
        // in its file name and event id.
        const QString firstMs = QString::number(Clock::nowMs());
        QCOMPARE(historyFiles(), QStringList{QStringLiteral("SKY_") + firstMs + QStringLiteral(".json")});

        const QVariantMap document = stored(franchisePath(QStringLiteral("centre_stories"), QStringLiteral("SKY")));
        QCOMPARE(document.value(QStringLiteral("story_text")).toString(), QStringLiteral("The sky."));
        QCOMPARE(document.value(QStringLiteral("bgp_content")).toString(), QStringLiteral("1) Q?\na) x\n@A"));
        QCOMPARE(document.value(QStringLiteral("spelling_words")).toStringList(), words);
        QCOMPARE(document.value(QStringLiteral("updated_at")).toString(), QStringLiteral("2025-04-02T09:00:00.000"));
        QCOMPARE(document.value(QStringLiteral("review_status")).toString(), QStringLiteral("needs_super_review"));
        QCOMPARE(document.value(QStringLiteral("questions")).toList().size(), 1);

        // Event ids use the slug in small letters, while the history file above and the document
        // id use capitals.
        const QString eventId = QStringLiteral("sky_") + firstMs;
        QCOMPARE(documentsUnder(QStringLiteral("story_review_events")), QStringList{eventId});
        // The review queue lies outside the franchise, directly under the schema, and repeats the
        // event under the same id.
        QVERIFY(m_firestore.hasDocument({QStringLiteral("kestrova_app"), QStringLiteral("schema_v1"), QStringLiteral("story_review_queue"), eventId}));
        const QVariantMap event = stored(franchisePath(QStringLiteral("story_review_events"), eventId));
        QCOMPARE(event.value(QStringLiteral("story_slug")).toString(), QStringLiteral("SKY"));
        // The audit names no source story, so the event falls back to the story's own slug.
        QCOMPARE(event.value(QStringLiteral("source_story_slug")).toString(), QStringLiteral("SKY"));
        QCOMPARE(event.value(QStringLiteral("requested_super_user_review")).toBool(), true);
        QCOMPARE(event.value(QStringLiteral("question_count")).toInt(), 1);
        QCOMPARE(event.value(QStringLiteral("spelling_word_count")).toInt(), 2);
        QCOMPARE(event.value(QStringLiteral("change_summary")).toString(),
                 QStringLiteral("Created a new centre story from scratch with 1 question and 2 spelling words."));
        QCOMPARE(event.value(QStringLiteral("last_edited_by_name")).toString(), QStringLiteral("Una"));

        // The second save has the same content with the words in another order. It still asks for
        // a review, which is not enough to record an unchanged story again. The 5 ms show that
        // milliseconds survive in both stored times.
        Clock::setNow(saveTestTime(3, 10, 5));
        LogCapture log;
        awaitTask(store.saveStory(audit, QStringLiteral("1) Q?\na) x\n@A"), kSaveCentre, saveTestMeta(QStringLiteral("SKY"), QStringLiteral("Sky")),
                                  saveTestQuestions(1), {QStringLiteral("moon"), QStringLiteral("sun")}, QStringLiteral("The sky.")));
        QVERIFY(log.contains(QStringLiteral("Skipped history/review log for unchanged story SKY")));
        QCOMPARE(stored(franchisePath(QStringLiteral("centre_stories"), QStringLiteral("SKY"))).value(QStringLiteral("updated_at")).toString(),
                 QStringLiteral("2025-04-03T10:00:00.005"));
        QCOMPARE(savedMeta(QStringLiteral("SKY")).updatedAt, saveTestTime(3, 10, 5));
        // The file follows the new word order although the order did not count as a change. Words
        // are joined by line feeds with none at the end.
        QCOMPARE(saveTestRead(storyFolder() + QStringLiteral("/SKY.SPL")), QByteArray("moon\nsun"));
        QCOMPARE(historyFiles().size(), 1);
        QCOMPARE(documentsUnder(QStringLiteral("story_review_events")).size(), 1);
    }

    // Pins the exact text of a history file, then shows that failing to write one does not stop a
    // save.
    void historyFileText()
    {
        const CentreStoryRepo store = repo();
        awaitTask(store.saveStory({}, QStringLiteral("bgp"), kSaveCentre, saveTestMeta(QStringLiteral("H"), QStringLiteral("History")),
                                  saveTestQuestions(1), {QStringLiteral("a")}, QStringLiteral("Text")));
        const QStringList files = historyFiles();
        QCOMPARE(files.size(), 1);
        const QString text = QString::fromUtf8(saveTestRead(centreFolder() + QStringLiteral("/_history/") + files.first()));
        // Compared as text because key order and the two-space indent are part of the format.
        // Parsing would lose the order, since QJsonObject keeps its keys sorted.
        QVERIFY(text.startsWith(QStringLiteral("{\n  \"meta\": {\n    \"slug\": \"H\",\n    \"story_code\": \"H\",")));
        // The line feed and two spaces in front restrict these searches to top-level keys. indexOf
        // gives -1 for a missing key, so the rising chain below also proves that all four were
        // found.
        const qsizetype meta = text.indexOf(QStringLiteral("\n  \"meta\": "));
        const qsizetype story = text.indexOf(QStringLiteral("\n  \"story_text\": \"Text\","));
        const qsizetype bgp = text.indexOf(QStringLiteral("\n  \"bgp_content\": \"bgp\","));
        const qsizetype words = text.indexOf(QStringLiteral("\n  \"spelling_words\": [\n    \"a\"\n  ]\n}"));
        QVERIFY(meta >= 0 && meta < story && story < bgp && bgp < words);
        QVERIFY(text.contains(QStringLiteral("\n    \"questions\": [\n      {\n        \"prompt\": \"Question 1?\",")));
        QVERIFY(text.endsWith(u'}'));

        // A history folder that cannot be made is logged and the save goes on.
        QVERIFY(QDir(centreFolder() + QStringLiteral("/_history")).removeRecursively());
        // An ordinary file with the folder's name makes it impossible to create the folder,
        // without relying on file permissions.
        QFile blocker(centreFolder() + QStringLiteral("/_history"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        LogCapture log;
        // The word changes from a to b on purpose. An unchanged story would skip history and not
        // reach the blocked folder.
        awaitTask(store.saveStory({}, QStringLiteral("bgp"), kSaveCentre, saveTestMeta(QStringLiteral("H"), QStringLiteral("History")),
                                  saveTestQuestions(1), {QStringLiteral("b")}, QStringLiteral("Text")));
        QVERIFY(log.contains(QStringLiteral("Failed to write centre story history for H: ")));
        QVERIFY(log.contains(QStringLiteral("Saved centre story H at ")));
    }

    // The device files have to be written before anything goes to the cloud. If the order were
    // reversed, a failed save would leave a cloud document that this device does not have.
    void failingDeviceWriteSendsNothing()
    {
        cloudOn();
        QVERIFY(QDir().mkpath(centreFolder() + QStringLiteral("/EN")));
        // Only "EN" exists as a folder; a plain file takes the place of the level folder, so the
        // story files cannot be created.
        QFile blocker(storyFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        try {
            awaitTask(repo().saveStory({}, QStringLiteral("bgp"), kSaveCentre, saveTestMeta(QStringLiteral("X"), QStringLiteral("X")),
                                       saveTestQuestions(1), {}, QStringLiteral("t")));
            // QFAIL records the failure and returns; it does not throw here, so the catch below
            // cannot hide it.
            QFAIL("the save succeeded");
        } catch (const AppException &e) {
            QVERIFY2(e.message().contains(storyFolder()), qPrintable(e.message()));
        }
        // The cloud is connected, so a count of zero means that the save stopped before sending
        // and not that it had nowhere to send to.
        QCOMPARE(requestsOf("PATCH"), 0);
        QVERIFY(m_firestore.documentPaths().isEmpty());
        QVERIFY(historyFiles().isEmpty());
    }

    // Deletes a story that has neither device files nor a cloud document. The metadata passed in
    // is then the only source for the event and the history record.
    void deleteWithFilesGone()
    {
        cloudOn();
        // A second story in the same collection, so the path check below has a wrong document to
        // tell apart.
        m_firestore.seedDocument(franchisePath(QStringLiteral("centre_stories"), QStringLiteral("OTHER")), {});
        CentreStoryMeta meta = saveTestMeta(QStringLiteral("GONE"), QStringLiteral("Gone"));
        meta.changeSummary = QStringLiteral("Renamed the story");
        meta.lastEditedBy = QStringLiteral("u9");
        LogCapture log;
        awaitTask(repo().deleteStory(kSaveCentre, meta));
        QCOMPARE(requestsOf("DELETE"), 1);
        for (const FakeRequest &request : m_backend.requests()) {
            if (request.method == "DELETE")
                QVERIFY2(request.path.endsWith(QStringLiteral("/franchises/c1/centre_stories/GONE")), qPrintable(request.path));
        }
        // Delete events add "_deleted" to the usual slug and time, so they cannot share an id with
        // a save made in the same millisecond.
        const QString eventId = QStringLiteral("gone_%1_deleted").arg(Clock::nowMs());
        const QVariantMap event = stored(franchisePath(QStringLiteral("story_review_events"), eventId));
        // The summary is carried over from the last saved metadata, while the details are written
        // anew for the delete. With no copy to count, they report 0 questions and 0 words.
        QCOMPARE(event.value(QStringLiteral("change_summary")).toString(), QStringLiteral("Renamed the story"));
        QCOMPARE(event.value(QStringLiteral("change_details")).toString(),
                 QStringLiteral("Deleted story override. Last saved version had 0 questions and 0 spelling words."));
        QCOMPARE(event.value(QStringLiteral("review_status")).toString(), QStringLiteral("deleted"));
        QCOMPARE(event.value(QStringLiteral("last_edited_by")).toString(), QStringLiteral("u9"));
        QVERIFY(!event.contains(QStringLiteral("requested_super_user_review")));
        QVERIFY(log.contains(QStringLiteral("🗑️ Deleted centre story GONE")));
        const QStringList history = historyFiles();
        QCOMPARE(history, QStringList{QStringLiteral("GONE_%1.json").arg(Clock::nowMs())});
        const QJsonObject record = QJsonDocument::fromJson(saveTestRead(centreFolder() + QStringLiteral("/_history/") + history.first())).object();
        QCOMPARE(record.value(QStringLiteral("meta")).toObject().value(QStringLiteral("review_status")).toString(), QStringLiteral("deleted"));
        QCOMPARE(record.value(QStringLiteral("story_text")).toString(), QString());

        // A summary of only spaces counts as missing, so the standard sentence takes its place.
        meta.changeSummary = QStringLiteral("  ");
        // Without the step in time the second event would get the id of the first. Deleting the
        // same story again is not an error and is recorded once more.
        Clock::advance(5);
        awaitTask(repo().deleteStory(kSaveCentre, meta));
        QCOMPARE(stored(franchisePath(QStringLiteral("story_review_events"), QStringLiteral("gone_%1_deleted").arg(Clock::nowMs())))
                     .value(QStringLiteral("change_summary"))
                     .toString(),
                 QStringLiteral("Deleted story override"));
    }

    // The caller's metadata can be older than the cloud copy. The delete then has to clear the
    // level the story moved to as well, and describe the newer copy in its event.
    void deleteRemovesNewerCloudCopyElsewhere()
    {
        cloudOn();
        const CentreStoryRepo store = repo();
        awaitTask(store.saveStory({}, QStringLiteral("bgp"), kSaveCentre, saveTestMeta(QStringLiteral("MOVE"), QStringLiteral("Move")),
                                  saveTestQuestions(2), {QStringLiteral("w")}, QStringLiteral("t")));
        // Still says level 1, as a story list loaded before the move would.
        const CentreStoryMeta listed = savedMeta(QStringLiteral("MOVE"));
        // Another device moved the story to level 2 later on.
        QVariantMap moved = stored(franchisePath(QStringLiteral("centre_stories"), QStringLiteral("MOVE")));
        moved.insert(QStringLiteral("level"), QStringLiteral("2"));
        moved.insert(QStringLiteral("updated_at"), QStringLiteral("2025-04-05T09:00:00.000"));
        moved.insert(QStringLiteral("spelling_words"), QVariantList{QStringLiteral("w"), QStringLiteral("x"), QStringLiteral("y")});
        // Puts the changed copy straight into the fake, so this device has had no chance to pick
        // up the move.
        m_firestore.seedDocument(franchisePath(QStringLiteral("centre_stories"), QStringLiteral("MOVE")), FirestoreCodec::encodeFields(moved));

        Clock::setNow(saveTestTime(6, 9));
        awaitTask(store.deleteStory(kSaveCentre, listed));
        QCOMPARE(QDir(storyFolder(QStringLiteral("1"))).entryList(QDir::Files), QStringList());
        // An absent folder also lists as empty, so this holds whether or not the delete wrote the
        // level 2 files at some point.
        QCOMPARE(QDir(storyFolder(QStringLiteral("2"))).entryList(QDir::Files), QStringList());
        QVERIFY(!m_firestore.hasDocument(franchisePath(QStringLiteral("centre_stories"), QStringLiteral("MOVE"))));
        const QVariantMap event =
            stored(franchisePath(QStringLiteral("story_review_events"), QStringLiteral("move_%1_deleted").arg(Clock::nowMs())));
        // The device copy has one word, so the three words can only come from the cloud copy. The
        // two questions are the same in both.
        QCOMPARE(event.value(QStringLiteral("change_details")).toString(),
                 QStringLiteral("Deleted story override. Last saved version had 2 questions and 3 spelling words."));
        // Loading has to find nothing at the new level either, or the deleted story would come
        // back.
        QVERIFY(!awaitTask(store.loadStory(kSaveCentre, QStringLiteral("English"), QStringLiteral("2"), QStringLiteral("MOVE"))));
    }

    // Each row has one part of the location that would leave its folder or add a path segment. For
    // instance, centre ".." would turn CENTRE_STORIES/../EN/1 into EN/1 right below the base.
    void badLocationsTouchNothing_data()
    {
        QTest::addColumn<QString>("centre");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<bool>("save");
        QTest::newRow("delete slug ../X") << kSaveCentre << QStringLiteral("1") << QStringLiteral("../X") << false;
        QTest::newRow("delete level 1/..") << kSaveCentre << QStringLiteral("1/..") << QStringLiteral("SAFE") << false;
        QTest::newRow("delete centre ..") << QStringLiteral("..") << QStringLiteral("1") << QStringLiteral("SAFE") << false;
        QTest::newRow("save level 1/..") << kSaveCentre << QStringLiteral("1/..") << QStringLiteral("SAFE") << true;
        QTest::newRow("save centre a/b") << QStringLiteral("a/b") << QStringLiteral("1") << QStringLiteral("SAFE") << true;
    }

    // A bad location has to be refused before any file or cloud access, for saves and deletes
    // alike.
    void badLocationsTouchNothing()
    {
        QFETCH(QString, centre);
        QFETCH(QString, level);
        QFETCH(QString, slug);
        QFETCH(bool, save);
        cloudOn();
        // Files where the unchecked paths would point.
        for (const QString &path : {m_base + QStringLiteral("/CENTRE_STORIES/X.TXT"), storyFolder() + QStringLiteral("/SAFE.TXT"),
                                    centreFolder() + QStringLiteral("/EN/SAFE.JSON"), m_base + QStringLiteral("/EN/1/SAFE.TXT")}) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keep");
        }
        // Taken from the temporary root and not from the base, so a file written or removed
        // outside the base is noticed too.
        const QStringList before = saveTestFiles(m_root->path());
        const CentreStoryMeta meta = saveTestMeta(slug, QStringLiteral("n"), level);
        try {
            if (save)
                awaitTask(repo().saveStory({}, QStringLiteral("b"), centre, meta, {}, {}, QStringLiteral("t")));
            else
                awaitTask(repo().deleteStory(centre, meta));
            QFAIL("the call succeeded");
        } catch (const ArgumentError &e) {
            QCOMPARE(e.message(), QStringLiteral("Invalid centre story location."));
        }
        QCOMPARE(saveTestFiles(m_root->path()), before);
        // The cloud is connected in this test, so an empty list shows that the check comes before
        // the first request.
        QVERIFY(m_backend.requests().isEmpty());
    }
};

KESTROVA_GUILESS_TEST_MAIN(CentreStorySaveTest)

#include "centre_story_save_test.moc"
