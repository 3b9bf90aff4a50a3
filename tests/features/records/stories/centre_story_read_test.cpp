/*
 * Tests how the centre story repository reads stories that may lie on the device, in the cloud, or
 * in both. Each test lays out files in a temporary folder, seeds a fake Firestore, calls the
 * repository and checks the answer, the log and often the files left behind. The cloud is off
 * until a test calls cloudOn(), and each repo() call builds a new repository, so state passes
 * between calls only through the disk and the cloud. The slug and metadata tests use neither.
 * Snapshots of the whole temporary folder show whether a read wrote anything.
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
#include "core/utils/ordered_json.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// The default centre of the path helpers. Tests of other centres have to pass theirs explicitly.
const QString kReadCentre = QStringLiteral("c1");

// A local time in March 2025. The tests vary mostly the day and the milliseconds, since the later
// "updated_at" decides between the device and the cloud copy.
QDateTime readTestTime(int day, int hour, int minute = 0, int ms = 0)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute, 0, ms));
}

// Writes no zone or offset, so the text is read back as local time. The three millisecond digits
// matter, because some tests set two copies just 1 ms apart.
QString readTestIso(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Creation time and language are the same for every story; slug, name, update time and level are
// what the tests tell copies apart by. "language" holds the full name "English", not the folder
// code "EN".
QVariantMap readTestMeta(const QString &slug, const QString &name, const QDateTime &updated, const QString &level = QStringLiteral("1"))
{
    return {{QStringLiteral("slug"), slug},
            {QStringLiteral("name"), name},
            {QStringLiteral("language"), QStringLiteral("English")},
            {QStringLiteral("level"), level},
            {QStringLiteral("created_at"), readTestIso(readTestTime(1, 8))},
            {QStringLiteral("updated_at"), readTestIso(updated)}};
}

// Makes the parent folders first, as QFile does not create them. A failed QVERIFY2 marks the test
// as failed but returns from this helper only. The file is closed, and so flushed, when `file`
// goes out of scope.
void readTestWrite(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// A missing file and an empty one both give an empty array. Where the difference matters, the test
// has to check that the file exists as well.
QByteArray readTestRead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under `root` with its size and modification time.
QStringList readTestSnapshot(const QString &root)
{
    QStringList entries;
    // Hidden files count too, so a leftover dot file would show. Only files are listed: a new
    // empty folder does not change the snapshot.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // The modification time makes a rewrite with the same bytes visible, which size or content
        // alone would miss.
        entries.append(QStringLiteral("%1 %2 %3")
                           .arg(it.filePath())
                           .arg(it.fileInfo().size())
                           .arg(it.fileInfo().lastModified().toMSecsSinceEpoch()));
    }
    // QDirIterator promises no order, so two snapshots can be compared only after sorting.
    entries.sort();
    return entries;
}

// Keeps the order of the list, so comparing the slugs also checks how the stories were sorted.
QStringList readTestSlugs(const QList<CentreStoryMeta> &metas)
{
    QStringList slugs;
    for (const CentreStoryMeta &meta : metas)
        slugs.append(meta.slug);
    return slugs;
}
} // namespace

// Holds the fake cloud for the whole run and a new device folder for each test. The helpers build
// paths and documents on their own, without asking the repository, so a wrong path in the
// repository cannot hide behind the same wrong path in the test.
class CentreStoryReadTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    // Both Firebase fakes are built on `m_backend`, so it must stay declared above them: members
    // are constructed in the order of declaration.
    FakeFirebase m_firebase{m_backend};
    FakeFirestore m_firestore{m_backend};
    // Replaced in init(). Destroying the old QTemporaryDir removes its folder with everything the
    // last test wrote.
    std::unique_ptr<QTemporaryDir> m_root;
    // The folder given to the repository, one level below `m_root`. The snapshots cover the root,
    // so a write that climbs just out of the base is still seen.
    QString m_base;

    // `lang` is the folder code, not the language name: "EN" and "1" give
    // <base>/CENTRE_STORIES/c1/EN/1.
    QString storyFolder(const QString &lang, const QString &level, const QString &centre = kReadCentre) const
    {
        return m_base + QStringLiteral("/CENTRE_STORIES/") + centre + u'/' + lang + u'/' + level;
    }

    // A device story written the way the files lie on disk; `spl` none leaves the ".SPL" out.
    void writeDeviceStory(const QString &folder, const QString &slug, const QVariantMap &meta, const QString &text,
                          const std::optional<QString> &spl = std::nullopt, bool withTxt = true)
    {
        // The extensions are written in capitals, the same as in the paths the repository is
        // expected to return.
        readTestWrite(folder + u'/' + slug + QStringLiteral(".JSON"), QJsonDocument(QJsonObject::fromVariantMap(meta)).toJson());
        if (withTxt)
            readTestWrite(folder + u'/' + slug + QStringLiteral(".TXT"), text.toUtf8());
        // The question file is written in every case. Leaving out the text, the spelling file or
        // both is what the parameters are for.
        readTestWrite(folder + u'/' + slug + QStringLiteral(".BGP"), QByteArray("1) Who?\na) Cat\nb) Dog\n@A"));
        // An empty string differs from none here: it writes an empty ".SPL", while none writes no
        // file.
        if (spl)
            readTestWrite(folder + u'/' + slug + QStringLiteral(".SPL"), spl->toUtf8());
    }

    // Firestore paths alternate collection and document, so these six parts name a document:
    // centre "c1", then the story under "centre_stories".
    static QStringList cloudPath(const QString &slug, const QString &centre = kReadCentre)
    {
        return {QStringLiteral("kestrova_app"), QStringLiteral("schema_v1"), QStringLiteral("franchises"), centre,
                QStringLiteral("centre_stories"), slug};
    }

    // `docId` is separate from the slug inside `data`, so a test can make the two disagree, as
    // with document "MOVED" whose slug is "moved".
    void seedCloud(const QString &docId, const QVariantMap &data)
    {
        m_firestore.seedDocument(cloudPath(docId), FirestoreCodec::encodeFields(data));
    }

    static QVariantMap cloudStory(const QString &slug, const QString &name, const QDateTime &updated,
                                  const QString &level = QStringLiteral("1"))
    {
        // Starts from the same metadata as a device story, so the two copies differ only in what
        // the test passes in and in the content added below.
        QVariantMap data = readTestMeta(slug, name, updated, level);
        data.insert(QStringLiteral("story_text"), QStringLiteral("Cloud text of ") + name);
        data.insert(QStringLiteral("bgp_content"), QStringLiteral("1) Q?\na) x\nb) y\n@B"));
        // Padded and blank on purpose: a loaded story must give "sun" and "moon", without the
        // spaces and without the empty word.
        data.insert(QStringLiteral("spelling_words"), QVariantList{QStringLiteral(" sun "), QStringLiteral(""), QStringLiteral("moon")});
        // One usable question and one entry that is no map. A load keeps the first and drops the
        // second instead of failing on it.
        data.insert(QStringLiteral("questions"),
                    QVariantList{QVariantMap{{QStringLiteral("prompt"), QStringLiteral("Q?")},
                                             {QStringLiteral("options"), QVariantList{QStringLiteral("x"), QStringLiteral("y")}},
                                             {QStringLiteral("correct_index"), 1}},
                                 QStringLiteral("not a question")});
        return data;
    }

    // Call it before the repository is used. The store is reset after the app is connected, so its
    // next use begins with this app in place.
    void cloudOn()
    {
        AppConfig::Values values = AppConfig::values();
        m_firestore.connectApp(values, m_backend);
        KestrovaFirestoreStore::resetForTesting();
    }

    // Drops the Firebase app but not the seeded documents. A test can switch the cloud off halfway
    // to see what the device alone gives.
    void cloudOff() { FirebaseApp::resetForTesting(); }

    // `deadline` limits the wait for the cloud. Two seconds leave the fake ample time to answer;
    // the timeout tests pass 100 ms instead.
    CentreStoryRepo repo(std::chrono::milliseconds deadline = 2s) const
    {
        return CentreStoryRepo(m_base, std::make_shared<const KestrovaFirestoreStore>(), deadline);
    }

    // The cloud's GET answers with `data` as document `docId`, but only after `delay`.
    void holdBackCloud(const QString &docId, const QVariantMap &data, std::chrono::milliseconds delay)
    {
        // The answer is a raw Firestore document, so it needs the full resource name, typed fields
        // and both server times, which seedCloud() leaves to the fake.
        const QJsonObject document{{QStringLiteral("name"), QStringLiteral("projects/%1/databases/(default)/documents/").arg(FakeFirestore::kProjectId)
                                                             + cloudPath(docId).join(u'/')},
                                   {QStringLiteral("fields"), FirestoreCodec::encodeFields(data)},
                                   {QStringLiteral("createTime"), QStringLiteral("2025-03-01T08:00:00Z")},
                                   {QStringLiteral("updateTime"), QStringLiteral("2025-03-01T08:00:00Z")}};
        // The pattern covers the GETs under the projects path, not just this document, so a list
        // read through GET is held back in the same way.
        m_backend.overrideRoute("GET", QStringLiteral("/v1/projects/*"), FakeReply::json(document).after(delay));
    }

private Q_SLOTS:
    // Qt Test runs this once, before the first test. The config has to exist before cloudOn() can
    // connect an app.
    void initTestCase()
    {
        QVERIFY(FakeFirestore::writeFirebaseConfig());
    }

    // The order of the tests must not matter, so the backend, the documents, the Firebase app and
    // the clock all start afresh here, whatever the last test did.
    void init()
    {
        m_backend.reset();
        m_firestore.clear();
        cloudOff();
        Clock::reset();
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_base = m_root->filePath(QStringLiteral("base"));
        QVERIFY(QDir().mkpath(m_base));
    }

    // Runs after a failed test as well, so a fixed clock, a connected app or an overridden route
    // does not reach the next one.
    void cleanup()
    {
        Clock::reset();
        cloudOff();
        m_backend.reset();
    }

    void slugs_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Letters go to capitals, each run of other characters becomes one underscore, and
        // underscores at the ends are cut: the space and bracket before the 2 give one, the marks
        // after it none.
        QTest::newRow("spaces and marks") << QStringLiteral("  Die Hond (2)!  ") << QStringLiteral("DIE_HOND_2");
        QTest::newRow("underscores collapse") << QStringLiteral("__a__b__") << QStringLiteral("A_B");
        // Accented letters count as other characters and are not turned into plain ones: the two é
        // and the space leave "T_K", and the ä splits "K_SE".
        QTest::newRow("non-latin letters") << QStringLiteral("\u00e9t\u00e9 k\u00e4se") << QStringLiteral("T_K_SE");
        // With no usable character left, the slug is "story_" and the current time in
        // milliseconds, in small letters unlike the others.
        QTest::newRow("nothing usable") << QStringLiteral("***") << QStringLiteral("story_1741600000123");
        // The no-break space counts as blank too.
        QTest::newRow("blank") << QStringLiteral(" \u00a0 ") << QStringLiteral("story_1741600000123");
    }

    void slugs()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // The fallback slug contains the current time, so the clock must be fixed before the call.
        Clock::setNow(QDateTime::fromMSecsSinceEpoch(1741600000123));
        QCOMPARE(CentreStoryRepo::sanitizeSlug(input), expected);
        // A generated slug is centre, "L" with the level, and title, cleaned by the same rules:
        // the hyphen in "centre-12" becomes an underscore.
        QCOMPARE(CentreStoryRepo::generateSlug(QStringLiteral("centre-12"), QStringLiteral("3"), QStringLiteral("The Big Dog")),
                 QStringLiteral("CENTRE_12_L3_THE_BIG_DOG"));
    }

    void languageFolders_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("folder");
        QTest::newRow("Afrikaans") << QStringLiteral("Afrikaans") << QStringLiteral("AF");
        // Spaces around the code are ignored.
        QTest::newRow("AFR padded") << QStringLiteral("  AFR ") << QStringLiteral("AF");
        // "af" and "AF" are not taken as Afrikaans, so a folder name passed back in as a language
        // leads to the English folder. Callers have to pass the language itself.
        QTest::newRow("af") << QStringLiteral("af") << QStringLiteral("EN");
        QTest::newRow("AF") << QStringLiteral("AF") << QStringLiteral("EN");
        QTest::newRow("English") << QStringLiteral("English") << QStringLiteral("EN");
    }

    void languageFolders()
    {
        QFETCH(QString, language);
        QFETCH(QString, folder);
        QCOMPARE(CentreStoryRepo::languageFolder(language), folder);
    }

    void metaFromJson_data()
    {
        QTest::addColumn<QVariantMap>("json");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("override");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QDateTime>("updated");

        // Must be the same moment as the clock set in metaFromJson(), since it is the expected
        // value wherever the time falls back to now. The 5 ms show that the fallback is not cut to
        // whole seconds.
        const QDateTime now = readTestTime(9, 12, 0, 5);
        // Records with "story_code" and "story_name" alone are still read, and a missing update
        // time becomes now.
        QTest::newRow("older keys and defaults")
            << QVariantMap{{QStringLiteral("story_code"), QStringLiteral("OLD_1")}, {QStringLiteral("story_name"), QStringLiteral("Old")}}
            << QStringLiteral("OLD_1") << QStringLiteral("Old") << false << QStringList() << now;
        // When both names of a field are present the newer one wins. The text "TRUE" counts as
        // true whatever its case.
        QTest::newRow("new keys win, TRUE text")
            << QVariantMap{{QStringLiteral("slug"), QStringLiteral("NEW")}, {QStringLiteral("story_code"), QStringLiteral("OLD")},
                           {QStringLiteral("name"), QStringLiteral("N")}, {QStringLiteral("is_built_in_override"), QStringLiteral("TRUE")},
                           {QStringLiteral("updated_at"), QStringLiteral("2025-03-02T10:00:00.250")}}
            << QStringLiteral("NEW") << QStringLiteral("N") << true << QStringList() << readTestTime(2, 10, 0, 250);
        // A null slug is treated as missing, so "story_code" is used, and its number 42 becomes
        // the text "42".
        QTest::newRow("yes is not true, null slug falls back")
            << QVariantMap{{QStringLiteral("slug"), QVariant::fromValue(nullptr)}, {QStringLiteral("story_code"), 42},
                           {QStringLiteral("is_built_in_override"), QStringLiteral("yes")}}
            << QStringLiteral("42") << QString() << false << QStringList() << now;
        // Blank words go, but a kept word is not trimmed here: " cat " keeps its spaces, and the
        // number 7 becomes "7". Trimming shows up only when a story is loaded.
        QTest::newRow("unreadable time is now, blank words dropped")
            << QVariantMap{{QStringLiteral("updated_at"), QStringLiteral("yesterday")}, {QStringLiteral("is_built_in_override"), true},
                           {QStringLiteral("spelling_words"), QVariantList{QStringLiteral(" cat "), QStringLiteral("  "), 7, QStringLiteral("")}}}
            << QString() << QString() << true << QStringList{QStringLiteral(" cat "), QStringLiteral("7")} << now;
        // The six digits are cut to milliseconds: .123456 is read as .123. The Z makes it UTC
        // instead of local time.
        QTest::newRow("UTC with microseconds")
            << QVariantMap{{QStringLiteral("updated_at"), QStringLiteral("2025-03-02T10:00:00.123456Z")}}
            << QString() << QString() << false << QStringList()
            << QDateTime(QDate(2025, 3, 2), QTime(10, 0, 0, 123), Qt::UTC);
        // 12:00 at +02:00 is the same moment as 10:00 UTC.
        QTest::newRow("offset")
            << QVariantMap{{QStringLiteral("updated_at"), QStringLiteral("2025-03-02T12:00:00+02:00")}}
            << QString() << QString() << false << QStringList() << QDateTime(QDate(2025, 3, 2), QTime(10, 0), Qt::UTC);
        // A value that is already a date-time is taken as it is, without going through text.
        QTest::newRow("date-time value")
            << QVariantMap{{QStringLiteral("updated_at"), readTestTime(4, 9)}}
            << QString() << QString() << false << QStringList() << readTestTime(4, 9);
    }

    void metaFromJson()
    {
        QFETCH(QVariantMap, json);
        QFETCH(QString, slug);
        QFETCH(QString, name);
        QFETCH(bool, override);
        QFETCH(QStringList, words);
        QFETCH(QDateTime, updated);
        // Set before fromJson(), which reads the clock when "updated_at" is missing or cannot be
        // read.
        Clock::setNow(readTestTime(9, 12, 0, 5));
        const CentreStoryMeta meta = CentreStoryMeta::fromJson(json);
        QCOMPARE(meta.slug, slug);
        QCOMPARE(meta.name, name);
        QCOMPARE(meta.isBuiltInOverride, override);
        QCOMPARE(meta.spellingWords, words);
        // Compared as moments, so it does not matter whether the parser keeps a time as local, UTC
        // or with an offset.
        QCOMPARE(meta.updatedAt.toMSecsSinceEpoch(), updated.toMSecsSinceEpoch());
        // No row gives a language, level, review status or source slug, so these are the defaults.
        // The source slug has to be absent, not an empty string.
        QCOMPARE(meta.language, QStringLiteral("EN"));
        QCOMPARE(meta.level, QStringLiteral("1"));
        QCOMPARE(meta.reviewStatus, QStringLiteral("local_only"));
        QVERIFY(!meta.sourceStorySlug);
    }

    // Text or a map in "spelling_words" throws instead of being read as no words, and the callers
    // rely on that to skip a broken record. Null is different: it counts as missing and gives an
    // empty list.
    void metaRefusesNonListWords()
    {
        QVERIFY_THROWS_EXCEPTION(TypeError, CentreStoryMeta::fromJson({{QStringLiteral("spelling_words"), QStringLiteral("cat")}}));
        QVERIFY_THROWS_EXCEPTION(TypeError, CentreStoryMeta::fromJson({{QStringLiteral("spelling_words"), QVariantMap()}}));
        QVERIFY(CentreStoryMeta::fromJson({{QStringLiteral("spelling_words"), QVariant::fromValue(nullptr)}}).spellingWords.isEmpty());
    }

    void metaToJsonText()
    {
        CentreStoryMeta meta;
        meta.slug = QStringLiteral("CAT_1");
        meta.name = QStringLiteral("Sam said \"hi\"");
        meta.level = QStringLiteral("2");
        meta.grade = QStringLiteral("3");
        meta.createdAt = readTestTime(1, 10);
        meta.updatedAt = readTestTime(2, 11, 30, 250);
        meta.spellingWords = {QStringLiteral("cat"), QStringLiteral("hat")};
        // A source slug of spaces counts as none: the expected text below has no
        // "source_story_slug" line.
        meta.sourceStorySlug = QStringLiteral("  ");
        // `correctIndex` is left alone, and its default is written out as 0.
        CentreStoryQuestion question;
        question.prompt = QStringLiteral("Who?");
        question.options = {QStringLiteral("A cat"), QStringLiteral("A dog")};
        // The exact text matters, not only the values: keys in a fixed order, two spaces of
        // indentation and no line feed at the end. Slug and name appear twice, the second time
        // under the older keys, which fromJson() also accepts.
        const QStringList expected{
            QStringLiteral("{"),
            QStringLiteral("  \"slug\": \"CAT_1\","),
            QStringLiteral("  \"story_code\": \"CAT_1\","),
            QStringLiteral("  \"name\": \"Sam said \\\"hi\\\"\","),
            QStringLiteral("  \"story_name\": \"Sam said \\\"hi\\\"\","),
            QStringLiteral("  \"language\": \"EN\","),
            QStringLiteral("  \"level\": \"2\","),
            QStringLiteral("  \"grade\": \"3\","),
            QStringLiteral("  \"created_at\": \"2025-03-01T10:00:00.000\","),
            QStringLiteral("  \"updated_at\": \"2025-03-02T11:30:00.250\","),
            QStringLiteral("  \"spelling_words\": ["),
            QStringLiteral("    \"cat\","),
            QStringLiteral("    \"hat\""),
            QStringLiteral("  ],"),
            QStringLiteral("  \"is_built_in_override\": false,"),
            QStringLiteral("  \"change_summary\": \"\","),
            QStringLiteral("  \"change_details\": \"\","),
            QStringLiteral("  \"last_edited_by\": \"\","),
            QStringLiteral("  \"last_edited_by_name\": \"\","),
            QStringLiteral("  \"last_edited_by_role\": \"\","),
            QStringLiteral("  \"review_status\": \"local_only\","),
            QStringLiteral("  \"questions\": ["),
            QStringLiteral("    {"),
            QStringLiteral("      \"prompt\": \"Who?\","),
            QStringLiteral("      \"options\": ["),
            QStringLiteral("        \"A cat\","),
            QStringLiteral("        \"A dog\""),
            QStringLiteral("      ],"),
            QStringLiteral("      \"correct_index\": 0"),
            QStringLiteral("    }"),
            QStringLiteral("  ]"),
            QStringLiteral("}"),
        };
        QCOMPARE(QString::fromUtf8(ordered_json::write(QVariant::fromValue(meta.toJson(QList<CentreStoryQuestion>{question})))),
                 expected.join(u'\n'));

        // With a real source slug its key appears after "spelling_words". Without the questions
        // argument there is no "questions" key at all, not an empty list.
        meta.sourceStorySlug = QStringLiteral("BUILT_IN");
        QStringList keys;
        const OrderedJsonObject written = meta.toJson();
        for (const auto &entry : written.entries())
            keys.append(entry.first);
        QCOMPARE(keys, (QStringList{QStringLiteral("slug"), QStringLiteral("story_code"), QStringLiteral("name"),
                                    QStringLiteral("story_name"), QStringLiteral("language"), QStringLiteral("level"),
                                    QStringLiteral("grade"), QStringLiteral("created_at"), QStringLiteral("updated_at"),
                                    QStringLiteral("spelling_words"), QStringLiteral("source_story_slug"),
                                    QStringLiteral("is_built_in_override"), QStringLiteral("change_summary"),
                                    QStringLiteral("change_details"), QStringLiteral("last_edited_by"),
                                    QStringLiteral("last_edited_by_name"), QStringLiteral("last_edited_by_role"),
                                    QStringLiteral("review_status")}));
        // Read back, the text gives the same record.
        const QJsonDocument back = QJsonDocument::fromJson(ordered_json::write(QVariant::fromValue(meta.toJson())));
        // This holds because times are written to the millisecond. A finer or coarser time format
        // on one side would break the equality.
        QCOMPARE(CentreStoryMeta::fromJson(back.object().toVariantMap()), meta);
        // Empty objects and lists are written on one line, without the line feed and indentation
        // that filled ones get.
        QCOMPARE(ordered_json::write(QVariant::fromValue(OrderedJsonObject())), QByteArray("{}"));
        QCOMPARE(ordered_json::write(QVariantList()), QByteArray("[]"));
        // A tab has its short escape; a control character without one, like U+0001, is written as
        // four hex digits.
        QCOMPARE(ordered_json::write(QStringLiteral("a\u0001\tb")), QByteArray("\"a\\u0001\\tb\""));
    }

    void copyWithChangesOnlyGivenFields()
    {
        CentreStoryMeta meta = CentreStoryMeta::fromJson(readTestMeta(QStringLiteral("A"), QStringLiteral("Name"), readTestTime(2, 9)));
        // Set so that the comparison at the end also covers the optional field: copyWith() must
        // carry it over although it is not named.
        meta.sourceStorySlug = QStringLiteral("SRC");
        const CentreStoryMeta changed =
            meta.copyWith({.level = QStringLiteral("4"), .updatedAt = readTestTime(5, 9), .reviewStatus = QStringLiteral("deleted")});
        QCOMPARE(changed.level, QStringLiteral("4"));
        QCOMPARE(changed.updatedAt, readTestTime(5, 9));
        QCOMPARE(changed.reviewStatus, QStringLiteral("deleted"));
        // Putting the three old values back must give the first record again, which proves that no
        // other field was touched.
        QCOMPARE(changed.copyWith({.level = meta.level, .updatedAt = meta.updatedAt, .reviewStatus = meta.reviewStatus}), meta);
    }

    void listMergesDeviceAndCloudBySlug_data()
    {
        QTest::addColumn<QDateTime>("cloudTime");
        QTest::addColumn<QString>("expectedName");
        // The device copy is from 3 March 10:00. A cloud copy wins only if it is strictly later,
        // and 1 ms is enough.
        QTest::newRow("cloud later") << readTestTime(3, 10, 0, 1) << QStringLiteral("cloud");
        QTest::newRow("equal times keep the device") << readTestTime(3, 10) << QStringLiteral("device");
        QTest::newRow("cloud earlier") << readTestTime(3, 9) << QStringLiteral("device");
    }

    void listMergesDeviceAndCloudBySlug()
    {
        QFETCH(QDateTime, cloudTime);
        QFETCH(QString, expectedName);
        cloudOn();
        // The device slug is "abc" and the cloud's is "ABC". The list treats them as one story, so
        // merging ignores case.
        writeDeviceStory(storyFolder(QStringLiteral("EN"), QStringLiteral("1")), QStringLiteral("abc"),
                         readTestMeta(QStringLiteral("abc"), QStringLiteral("device"), readTestTime(3, 10)), QStringLiteral("text"));
        writeDeviceStory(storyFolder(QStringLiteral("EN"), QStringLiteral("1")), QStringLiteral("OLDER"),
                         readTestMeta(QStringLiteral("OLDER"), QStringLiteral("older"), readTestTime(2, 10)), QStringLiteral("text"));
        // Unreadable metadata must cost one log line, not the whole list. The small ".json" shows
        // that the extension is matched in either case.
        readTestWrite(storyFolder(QStringLiteral("EN"), QStringLiteral("1")) + QStringLiteral("/BROKEN.json"), "{not json");
        seedCloud(QStringLiteral("ABC"), cloudStory(QStringLiteral("ABC"), QStringLiteral("cloud"), cloudTime));
        seedCloud(QStringLiteral("NEWEST"), cloudStory(QStringLiteral("NEWEST"), QStringLiteral("newest"), readTestTime(8, 10)));
        // In level 2, so it stays out of the level 1 list but does turn up among the labels.
        seedCloud(QStringLiteral("OTHER_LEVEL"), cloudStory(QStringLiteral("OTHER_LEVEL"), QStringLiteral("x"), readTestTime(8, 10), QStringLiteral("2")));

        // Has to exist before the calls whose messages are checked.
        LogCapture log;
        const QList<CentreStoryMeta> stories = awaitTask(repo().listStories(kReadCentre, QStringLiteral("English"), QStringLiteral("1")));
        // Five good records give three stories: "abc" and "ABC" merge and "OTHER_LEVEL" is
        // filtered out. The rest is sorted by update time, newest first: 8, 3 and 2 March.
        QCOMPARE(stories.size(), 3);
        QCOMPARE(stories.at(0).slug, QStringLiteral("NEWEST"));
        QCOMPARE(stories.at(1).name, expectedName);
        QCOMPARE(stories.at(2).slug, QStringLiteral("OLDER"));
        QVERIFY(log.contains(QStringLiteral("⚠️ Failed to read story meta ") + storyFolder(QStringLiteral("EN"), QStringLiteral("1"))
                             + QStringLiteral("/BROKEN.json: ")));
        QVERIFY(log.contains(QStringLiteral("Centre stories for c1 EN L1: 3")));

        // Labels cover all levels and, unlike the list, keep "abc" and "ABC" apart. That makes
        // five: those two, "OLDER", "NEWEST" and "OTHER_LEVEL".
        const QMap<QString, QString> labels = awaitTask(repo().listAllStoryLabels(kReadCentre));
        QCOMPARE(labels.value(QStringLiteral("abc")), QStringLiteral("device"));
        QCOMPARE(labels.value(QStringLiteral("ABC")), QStringLiteral("cloud"));
        QCOMPARE(labels.value(QStringLiteral("OTHER_LEVEL")), QStringLiteral("x"));
        QCOMPARE(labels.size(), 5);
        QVERIFY(log.contains(QStringLiteral("⚠️ Failed to parse ")));

        // 'AF' is not Afrikaans: the EN folder.
        cloudOff();
        QCOMPARE(readTestSlugs(awaitTask(repo().listStories(kReadCentre, QStringLiteral("AF"), QStringLiteral("1")))),
                 (QStringList{QStringLiteral("abc"), QStringLiteral("OLDER")}));
        QVERIFY(awaitTask(repo().listStories(kReadCentre, QStringLiteral("Afrikaans"), QStringLiteral("1"))).isEmpty());
    }

    void loadNeedsJsonAndText()
    {
        const QString folder = storyFolder(QStringLiteral("EN"), QStringLiteral("1"));
        // Everything but the ".TXT" is there. A story without its text is answered like one that
        // does not exist: with nothing, not with an error.
        writeDeviceStory(folder, QStringLiteral("NO_TEXT"), readTestMeta(QStringLiteral("NO_TEXT"), QStringLiteral("n"), readTestTime(2, 9)),
                         QString(), std::nullopt, false);
        QVERIFY(!awaitTask(repo().loadStory(kReadCentre, QStringLiteral("English"), QStringLiteral("1"), QStringLiteral("NO_TEXT"))));
        QVERIFY(!awaitTask(repo().loadStory(kReadCentre, QStringLiteral("English"), QStringLiteral("1"), QStringLiteral("NONE"))));

        QVariantMap bad = readTestMeta(QStringLiteral("BAD_Q"), QStringLiteral("b"), readTestTime(2, 9));
        // The metadata itself can be read; only the questions are wrong. The load catches the
        // TypeError, logs it and answers nothing.
        bad.insert(QStringLiteral("questions"), QStringLiteral("not a list"));
        writeDeviceStory(folder, QStringLiteral("BAD_Q"), bad, QStringLiteral("t"));
        LogCapture log;
        QVERIFY(!awaitTask(repo().loadStory(kReadCentre, QStringLiteral("English"), QStringLiteral("1"), QStringLiteral("BAD_Q"))));
        QVERIFY(log.contains(QStringLiteral("❌ Failed to load centre story BAD_Q: TypeError: ")));
        // The cloud is off, which is a normal state: a load then writes no message about it.
        QCOMPARE(log.count(QStringLiteral("Centre story cloud")), 0);
    }

    void loadReadsSpellingBothWays()
    {
        const QString folder = storyFolder(QStringLiteral("EN"), QStringLiteral("2"));
        // The words are in the ".JSON" only. Loading writes the missing ".SPL" from them, one word
        // per line with no line feed at the end, so a load can change the folder.
        QVariantMap withWords = readTestMeta(QStringLiteral("WORDS"), QStringLiteral("w"), readTestTime(2, 9), QStringLiteral("2"));
        withWords.insert(QStringLiteral("spelling_words"), QVariantList{QStringLiteral("cat"), QStringLiteral("hat")});
        writeDeviceStory(folder, QStringLiteral("WORDS"), withWords, QStringLiteral("Story"));
        std::optional<CentreStoryLoad> load =
            awaitTask(repo().loadStory(kReadCentre, QStringLiteral("English"), QStringLiteral("2"), QStringLiteral("WORDS")));
        QVERIFY(load);
        QCOMPARE(load->splPath, std::optional<QString>(folder + QStringLiteral("/WORDS.SPL")));
        QCOMPARE(readTestRead(folder + QStringLiteral("/WORDS.SPL")), QByteArray("cat\nhat"));
        QCOMPARE(load->storyText, QStringLiteral("Story"));
        QCOMPARE(load->bgpContent, QStringLiteral("1) Who?\na) Cat\nb) Dog\n@A"));
        QVERIFY(load->questions.isEmpty());

        // The other way round: words in the ".SPL" only. It is split at CR LF, CR or LF alike,
        // each word is trimmed and blank lines are dropped, which leaves three words.
        writeDeviceStory(folder, QStringLiteral("FILE_WORDS"),
                         readTestMeta(QStringLiteral("FILE_WORDS"), QStringLiteral("f"), readTestTime(2, 9), QStringLiteral("2")),
                         QStringLiteral("S"), QStringLiteral(" sun \r\n\r\nmoon\rstar\n"));
        load = awaitTask(repo().loadStory(kReadCentre, QStringLiteral("English"), QStringLiteral("2"), QStringLiteral("FILE_WORDS")));
        QVERIFY(load);
        QCOMPARE(load->spellingWords, (QStringList{QStringLiteral("sun"), QStringLiteral("moon"), QStringLiteral("star")}));

        // No words and no ".SPL": no path; the paths call then writes an empty file.
        writeDeviceStory(folder, QStringLiteral("EMPTY"),
                         readTestMeta(QStringLiteral("EMPTY"), QStringLiteral("e"), readTestTime(2, 9), QStringLiteral("2")), QStringLiteral("S"));
        load = awaitTask(repo().loadStory(kReadCentre, QStringLiteral("English"), QStringLiteral("2"), QStringLiteral("EMPTY")));
        QVERIFY(load);
        QVERIFY(!load->splPath);
        QVERIFY(load->spellingWords.isEmpty());
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/EMPTY.SPL")));
        // Loading left the ".SPL" out, but the paths call promises a file for every key it
        // returns, so it creates an empty one here.
        const QMap<QString, QString> paths = awaitTask(repo().getStoryPaths(kReadCentre, load->meta));
        QCOMPARE(paths.value(QStringLiteral("SPL")), folder + QStringLiteral("/EMPTY.SPL"));
        QCOMPARE(paths.value(QStringLiteral("TXT")), folder + QStringLiteral("/EMPTY.TXT"));
        QCOMPARE(paths.value(QStringLiteral("BGP")), folder + QStringLiteral("/EMPTY.BGP"));
        QCOMPARE(paths.value(QStringLiteral("JSON")), folder + QStringLiteral("/EMPTY.JSON"));
        // Checked apart from the content, because readTestRead() gives the same empty array for a
        // missing file.
        QVERIFY(QFileInfo(folder + QStringLiteral("/EMPTY.SPL")).isFile());
        QCOMPARE(readTestRead(folder + QStringLiteral("/EMPTY.SPL")), QByteArray());

        // A missing ".SPL" is restored from the stored ".JSON" when the metadata given has no words.
        QFile::remove(folder + QStringLiteral("/WORDS.SPL"));
        // Takes the words out of the record in memory but not out of the stored file, so they can
        // only come back from the disk.
        CentreStoryMeta bare = CentreStoryMeta::fromJson(withWords);
        bare.spellingWords.clear();
        awaitTask(repo().getStoryPaths(kReadCentre, bare));
        QCOMPARE(readTestRead(folder + QStringLiteral("/WORDS.SPL")), QByteArray("cat\nhat"));

        // Differs from a stored story in its slug alone, so the missing files are the reason for
        // the error.
        CentreStoryMeta missing = bare.copyWith({.slug = QStringLiteral("GONE")});
        // Caught by hand because the message is checked as well as the type. QFAIL is reached only
        // if the call does not throw.
        try {
            awaitTask(repo().getStoryPaths(kReadCentre, missing));
            QFAIL("missing files answered");
        } catch (const AppException &e) {
            QCOMPARE(e.message(), QStringLiteral("Missing files for GONE"));
        }
    }

    void laterCloudCopyIsMaterialisedElsewhere()
    {
        cloudOn();
        const QString folder1 = storyFolder(QStringLiteral("EN"), QStringLiteral("1"));
        const QString folder3 = storyFolder(QStringLiteral("AF"), QStringLiteral("3"));
        writeDeviceStory(folder1, QStringLiteral("MOVED"), readTestMeta(QStringLiteral("MOVED"), QStringLiteral("device"), readTestTime(3, 10)),
                         QStringLiteral("device text"));
        // Later than the device copy by 1 ms and with another language and level, so the story has
        // moved. Its slug is in small letters to check that the file names still use capitals.
        QVariantMap cloud = cloudStory(QStringLiteral("moved"), QStringLiteral("cloud"), readTestTime(3, 10, 0, 1), QStringLiteral("3"));
        cloud.insert(QStringLiteral("language"), QStringLiteral("Afrikaans"));
        seedCloud(QStringLiteral("MOVED"), cloud);

        // Asks for the old place, English level 1. The files are written where the cloud copy says
        // it belongs, AF/3, and the returned paths point there.
        const std::optional<CentreStoryLoad> load =
            awaitTask(repo().loadStory(kReadCentre, QStringLiteral("English"), QStringLiteral("1"), QStringLiteral("MOVED")));
        QVERIFY(load);
        QCOMPARE(load->meta.name, QStringLiteral("cloud"));
        QCOMPARE(load->txtPath, folder3 + QStringLiteral("/MOVED.TXT"));
        QCOMPARE(load->splPath, std::optional<QString>(folder3 + QStringLiteral("/MOVED.SPL")));
        QCOMPARE(load->spellingWords, (QStringList{QStringLiteral("sun"), QStringLiteral("moon")}));
        // cloudStory() stores two entries in "questions", and the one that is plain text has been
        // dropped.
        QCOMPARE(load->questions.size(), 1);
        QCOMPARE(load->questions.first().correctIndex, qint64(1));
        QCOMPARE(readTestRead(folder3 + QStringLiteral("/MOVED.TXT")), QByteArray("Cloud text of cloud"));
        QCOMPARE(readTestRead(folder3 + QStringLiteral("/MOVED.BGP")), QByteArray("1) Q?\na) x\nb) y\n@B"));
        QCOMPARE(readTestRead(folder3 + QStringLiteral("/MOVED.SPL")), QByteArray("sun\nmoon"));
        // The stored ".JSON" is byte for byte the ordered text, questions included, so a later
        // load without the cloud can restore them.
        QCOMPARE(readTestRead(folder3 + QStringLiteral("/MOVED.JSON")),
                 ordered_json::write(QVariant::fromValue(load->meta.toJson(load->questions))));
        // The copy in the old folder is left as it was; a move does not clean up behind itself.
        QCOMPARE(readTestRead(folder1 + QStringLiteral("/MOVED.TXT")), QByteArray("device text"));

        // A fresh repository over the same folder with the cloud off finds the same story.
        cloudOff();
        // The written files alone must be enough: listing and loading again without the cloud have
        // to give an equal record, text, questions and words.
        const CentreStoryRepo fresh = repo();
        const QList<CentreStoryMeta> listed = awaitTask(fresh.listStories(kReadCentre, QStringLiteral("Afrikaans"), QStringLiteral("3")));
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first(), load->meta);
        const std::optional<CentreStoryLoad> again =
            awaitTask(fresh.loadStory(kReadCentre, QStringLiteral("Afrikaans"), QStringLiteral("3"), QStringLiteral("MOVED")));
        QVERIFY(again);
        QCOMPARE(again->meta, load->meta);
        QCOMPARE(again->storyText, load->storyText);
        QCOMPARE(again->bgpContent, load->bgpContent);
        QCOMPARE(again->questions, load->questions);
        QCOMPARE(again->spellingWords, load->spellingWords);
    }

    void failedMaterialisingWriteReachesCaller()
    {
        cloudOn();
        seedCloud(QStringLiteral("BLOCKED"), cloudStory(QStringLiteral("BLOCKED"), QStringLiteral("cloud"), readTestTime(6, 10), QStringLiteral("2")));
        QVERIFY(QDir().mkpath(m_base + QStringLiteral("/CENTRE_STORIES/c1/EN")));
        // A plain file named "2" stands where the level folder should be, so the folder cannot be
        // made and writing the cloud copy fails. This error reaches the caller, while an
        // unreadable record only gives an empty answer.
        readTestWrite(storyFolder(QStringLiteral("EN"), QStringLiteral("2")), "a file where the level folder belongs");
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(repo().loadStory(kReadCentre, QStringLiteral("English"), QStringLiteral("2"),
                                                                          QStringLiteral("BLOCKED"))));
        // This record says level 1, where the device has nothing. The paths call has no files to
        // name and also ends in an AppException.
        CentreStoryMeta meta = CentreStoryMeta::fromJson(readTestMeta(QStringLiteral("BLOCKED"), QStringLiteral("n"), readTestTime(2, 9)));
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(repo().getStoryPaths(kReadCentre, meta)));
    }

    void equalCloudCopyLeavesDeviceFiles()
    {
        cloudOn();
        const QString folder = storyFolder(QStringLiteral("EN"), QStringLiteral("1"));
        writeDeviceStory(folder, QStringLiteral("SAME"), readTestMeta(QStringLiteral("SAME"), QStringLiteral("device"), readTestTime(3, 10)),
                         QStringLiteral("device text"), QStringLiteral("a"));
        // The cloud copy has another name, so the loaded name tells which one won.
        QVariantMap cloud = cloudStory(QStringLiteral("SAME"), QStringLiteral("cloud"), readTestTime(3, 10));
        // The same moment written in UTC.
        cloud.insert(QStringLiteral("updated_at"), readTestTime(3, 10).toUTC().toString(Qt::ISODateWithMs));
        seedCloud(QStringLiteral("SAME"), cloud);
        // Taken after the setup and just before the load. Size and time of every file must stay
        // the same, so even writing the same text again would fail the test.
        const QStringList before = readTestSnapshot(m_root->path());
        const std::optional<CentreStoryLoad> load =
            awaitTask(repo().loadStory(kReadCentre, QStringLiteral("English"), QStringLiteral("1"), QStringLiteral("SAME")));
        QVERIFY(load);
        QCOMPARE(load->meta.name, QStringLiteral("device"));
        QCOMPARE(readTestSnapshot(m_root->path()), before);
    }

    void malformedCloudCopyIsSkipped()
    {
        cloudOn();
        const QString folder = storyFolder(QStringLiteral("EN"), QStringLiteral("1"));
        writeDeviceStory(folder, QStringLiteral("KEEP"), readTestMeta(QStringLiteral("KEEP"), QStringLiteral("device"), readTestTime(3, 10)),
                         QStringLiteral("device text"));
        // Dated two days after the device copy, so it would win if it could be read. Its word list
        // is plain text, which makes fromJson() throw.
        QVariantMap bad = cloudStory(QStringLiteral("KEEP"), QStringLiteral("bad"), readTestTime(5, 10));
        bad.insert(QStringLiteral("spelling_words"), QStringLiteral("cat"));
        seedCloud(QStringLiteral("KEEP"), bad);
        // The metadata is fine and only the options of a question are wrong. A list does not read
        // the questions, so "OPTS" is listed, but loading it gives nothing.
        QVariantMap badOptions = cloudStory(QStringLiteral("OPTS"), QStringLiteral("bad options"), readTestTime(5, 10));
        badOptions.insert(QStringLiteral("questions"), QVariantList{QVariantMap{{QStringLiteral("options"), QStringLiteral("x")}}});
        seedCloud(QStringLiteral("OPTS"), badOptions);
        seedCloud(QStringLiteral("FINE"), cloudStory(QStringLiteral("FINE"), QStringLiteral("fine"), readTestTime(4, 10)));

        LogCapture log;
        const QList<CentreStoryMeta> stories = awaitTask(repo().listStories(kReadCentre, QStringLiteral("English"), QStringLiteral("1")));
        // Newest first: "OPTS" from the 5th, "FINE" from the 4th, then "KEEP" with its device time
        // of the 3rd. The skipped document does not take "KEEP" out of the list.
        QCOMPARE(readTestSlugs(stories), (QStringList{QStringLiteral("OPTS"), QStringLiteral("FINE"), QStringLiteral("KEEP")}));
        QCOMPARE(stories.last().name, QStringLiteral("device"));
        QVERIFY(log.contains(QStringLiteral("⚠️ Skipped centre story cloud document KEEP: TypeError: ")));
        QCOMPARE(awaitTask(repo().listAllStoryLabels(kReadCentre)).value(QStringLiteral("KEEP")), QStringLiteral("device"));

        // Taken after the listing, so it covers the two loads: neither the fallback to the device
        // copy nor the refused "OPTS" may write a file.
        const QStringList before = readTestSnapshot(m_root->path());
        const std::optional<CentreStoryLoad> load =
            awaitTask(repo().loadStory(kReadCentre, QStringLiteral("English"), QStringLiteral("1"), QStringLiteral("KEEP")));
        QVERIFY(load);
        QCOMPARE(load->storyText, QStringLiteral("device text"));
        QVERIFY(!awaitTask(repo().loadStory(kReadCentre, QStringLiteral("English"), QStringLiteral("1"), QStringLiteral("OPTS"))));
        QCOMPARE(readTestSnapshot(m_root->path()), before);
    }

    void heldBackCloudAnswerChangesNothing()
    {
        cloudOn();
        const QString folder = storyFolder(QStringLiteral("EN"), QStringLiteral("1"));
        writeDeviceStory(folder, QStringLiteral("SLOW"), readTestMeta(QStringLiteral("SLOW"), QStringLiteral("device"), readTestTime(3, 10)),
                         QStringLiteral("device text"));
        // Would win by date and would create files under level 4 if it were accepted, so a late
        // write would show in the snapshot. It comes after 400 ms, while the repository waits 100
        // ms.
        holdBackCloud(QStringLiteral("SLOW"), cloudStory(QStringLiteral("SLOW"), QStringLiteral("cloud"), readTestTime(6, 10), QStringLiteral("4")),
                      400ms);
        const QStringList before = readTestSnapshot(m_root->path());

        LogCapture log;
        QElapsedTimer timer;
        timer.start();
        const std::optional<CentreStoryLoad> load =
            awaitTask(repo(100ms).loadStory(kReadCentre, QStringLiteral("English"), QStringLiteral("1"), QStringLiteral("SLOW")));
        // Below the 400 ms delay, so the load cannot have waited for the cloud's answer.
        QVERIFY(timer.elapsed() < 390);
        QVERIFY(load);
        QCOMPARE(load->meta.name, QStringLiteral("device"));
        QVERIFY(log.contains(QStringLiteral("⏱️ Centre story cloud load timed out; using the local story.")));

        // The list has the same deadline but its own message, and it too falls back to the device
        // story.
        const QList<CentreStoryMeta> listed = awaitTask(repo(100ms).listStories(kReadCentre, QStringLiteral("English"), QStringLiteral("1")));
        QCOMPARE(readTestSlugs(listed), QStringList{QStringLiteral("SLOW")});
        QVERIFY(log.contains(QStringLiteral("⏱️ Centre story cloud list timed out; using local/built-in stories.")));

        // The late answers arrive and change nothing.
        QTRY_VERIFY_WITH_TIMEOUT(m_backend.requests().size() >= 2, 2000);
        // Both requests have reached the backend by now. 500 ms is longer than the 400 ms delay,
        // so the late answers are in before the last snapshot; comparing sooner would prove
        // nothing.
        QTest::qWait(500);
        QCOMPARE(readTestSnapshot(m_root->path()), before);
    }

    void defaultDeadlineIsThreeSeconds()
    {
        cloudOn();
        writeDeviceStory(storyFolder(QStringLiteral("EN"), QStringLiteral("1")), QStringLiteral("WAIT"),
                         readTestMeta(QStringLiteral("WAIT"), QStringLiteral("device"), readTestTime(3, 10)), QStringLiteral("t"));
        // This reply never comes, so the deadline is the one thing that can end the wait for the
        // cloud.
        m_backend.overrideRoute("GET", QStringLiteral("/v1/projects/*"), FakeReply::hang());
        // Built without a deadline, unlike repo(), which always passes one and would hide the
        // default.
        const CentreStoryRepo standard(m_base, std::make_shared<const KestrovaFirestoreStore>());
        QElapsedTimer timer;
        timer.start();
        const std::optional<CentreStoryLoad> load =
            awaitTask(standard.loadStory(kReadCentre, QStringLiteral("English"), QStringLiteral("1"), QStringLiteral("WAIT")), 6000);
        const qint64 elapsed = timer.elapsed();
        QVERIFY(load);
        // The lower bound shows that the load really waited about three seconds, with 100 ms of
        // slack for the timer. The upper one leaves room for a slow machine but stays under the 6
        // seconds awaitTask() allows.
        QVERIFY2(elapsed >= 2900 && elapsed < 4500, qPrintable(QString::number(elapsed)));
    }

    void pathPartsAreChecked_data()
    {
        QTest::addColumn<QString>("centre");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("slug");
        // An empty `cloudLevel` means no cloud document, and an empty `cloudSlug` means that the
        // document uses the slug of the call.
        QTest::addColumn<QString>("cloudLevel");
        QTest::addColumn<QString>("cloudSlug");
        // The call itself is well formed here and the bad part comes from the cloud. Joined
        // unchecked, EN/../x would land in c1/x, beside the language folders.
        QTest::newRow("cloud level ../x") << kReadCentre << QStringLiteral("1") << QStringLiteral("SAFE") << QStringLiteral("../x") << QString();
        // Four steps up from EN pass c1, CENTRE_STORIES and the base and end in the temporary
        // root, at <root>/x. The snapshot covers that place too.
        QTest::newRow("cloud level escaping the base")
            << kReadCentre << QStringLiteral("1") << QStringLiteral("SAFE") << QStringLiteral("../../../../x") << QString();
        // Bad in the call and in the cloud document alike: EN/1/../../X would lead to c1/X.
        QTest::newRow("cloud slug ../../X") << kReadCentre << QStringLiteral("1") << QStringLiteral("../../X") << QStringLiteral("1")
                                           << QStringLiteral("../../X");
        QTest::newRow("centre a/b") << QStringLiteral("a/b") << QStringLiteral("1") << QStringLiteral("SAFE") << QString() << QString();
        // Joined unchecked, this would leave CENTRE_STORIES and read <base>/EN/1.
        QTest::newRow("centre ..") << QStringLiteral("..") << QStringLiteral("1") << QStringLiteral("SAFE") << QString() << QString();
        QTest::newRow("level 1/..") << kReadCentre << QStringLiteral("1/..") << QStringLiteral("SAFE") << QString() << QString();
        // In a regular expression `$` also matches before a last line feed, so a check that ends
        // with it would let this level through.
        QTest::newRow("level with line feed") << kReadCentre << QStringLiteral("1\n") << QStringLiteral("SAFE") << QString() << QString();
        // No separator and no step up: a dot alone is enough for a slug to be refused.
        QTest::newRow("slug with dot") << kReadCentre << QStringLiteral("1") << QStringLiteral("A.B") << QString() << QString();
    }

    void pathPartsAreChecked()
    {
        QFETCH(QString, centre);
        QFETCH(QString, level);
        QFETCH(QString, slug);
        QFETCH(QString, cloudLevel);
        QFETCH(QString, cloudSlug);
        cloudOn();
        // A story where the unchecked path of the call would lead, so that a read there would be seen.
        if (cloudLevel.isEmpty() || !cloudSlug.isEmpty()) {
            // For centre ".." this is <base>/EN/1/SAFE. The two rows with only a bad cloud level
            // get no decoy: their call is well formed, so a story there would rightly be loaded
            // and hide the refusal.
            const QFileInfo naive(QDir::cleanPath(m_base + QStringLiteral("/CENTRE_STORIES/") + centre + QStringLiteral("/EN/") + level
                                                  + u'/' + slug));
            writeDeviceStory(naive.absolutePath(), naive.fileName(),
                             readTestMeta(naive.fileName(), QStringLiteral("decoy"), readTestTime(3, 10)), QStringLiteral("decoy"));
        }
        if (!cloudLevel.isEmpty()) {
            QVariantMap cloud = cloudStory(cloudSlug.isEmpty() ? slug : cloudSlug, QStringLiteral("cloud"), readTestTime(6, 10), cloudLevel);
            // The document is always "SAFE", whatever slug its data has, so the bad slug arrives
            // as content and not as a document path.
            seedCloud(QStringLiteral("SAFE"), cloud);
        }
        // Taken after the decoys are written, so they are part of the expected state.
        const QStringList before = readTestSnapshot(m_root->path());

        LogCapture log;
        const QList<CentreStoryMeta> listed = awaitTask(repo().listStories(centre, QStringLiteral("English"), level));
        // Whatever is listed, no slug may carry a separator, as it would become part of a file
        // path in a later load.
        for (const CentreStoryMeta &meta : listed)
            QVERIFY2(!meta.slug.contains(u'/'), qPrintable(meta.slug));
        // A refused centre or level gives an empty list, not an error. Rows with a good centre and
        // level may list stories, so only their slugs are checked.
        if (centre != kReadCentre || level != QStringLiteral("1"))
            QVERIFY(listed.isEmpty());
        if (!cloudLevel.isEmpty() && cloudSlug.isEmpty()) {
            // The document would win, as the device has no such story, but its level is refused,
            // so the load gives nothing instead of writing outside the centre's folders.
            const std::optional<CentreStoryLoad> load = awaitTask(repo().loadStory(centre, QStringLiteral("English"), level, QStringLiteral("SAFE")));
            QVERIFY(!load);
        }
        QVERIFY(!awaitTask(repo().loadStory(centre, QStringLiteral("English"), level, slug)));
        CentreStoryMeta meta = CentreStoryMeta::fromJson(readTestMeta(slug, QStringLiteral("x"), readTestTime(3, 10), level));
        // A refused path gives the same message as a story that is not there, so callers have one
        // case to handle.
        try {
            awaitTask(repo().getStoryPaths(centre, meta));
            QFAIL("paths answered");
        } catch (const AppException &e) {
            QCOMPARE(e.message(), QStringLiteral("Missing files for ") + slug);
        }
        // Covers the list, the loads and the paths call together: none of them may create or
        // change a file anywhere under the temporary root.
        QCOMPARE(readTestSnapshot(m_root->path()), before);
        if (!cloudLevel.isEmpty() && cloudSlug.isEmpty())
            QVERIFY(log.contains(QStringLiteral("Invalid centre story location.")));
    }
};

// The moc output below is needed because the Q_OBJECT class is declared in this .cpp; it has to
// follow the class.
KESTROVA_GUILESS_TEST_MAIN(CentreStoryReadTest)

#include "centre_story_read_test.moc"
