/*
 * Checks which reading stories and word lists the dashboard offers a learner, and which copied
 * story folders may be deleted. Each test builds its subject with catalogues(), over a temporary
 * documents folder, a bundle kept in Qt resources and a fake cloud. The subject asks for m_model
 * through a callback, so a test changes language, level or learner by writing to that member, even
 * after the subject was made. Catalogues are compared as one line of text made by shown, so the
 * order of stories and fields counts as much as their content. The refresh tests follow the
 * background merge through the log and the catalogueChanged signal.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "local/fake_firebase.h"
#include "local/fake_firestore.h"
#include "log_capture.h"
#include "test_environment.h"

#include "backend/app_contract/kestrova_firestore_store.h"
#include "core/app_config.h"
#include "platform/assets/asset_manifest_cache.h"
#include "features/records/stories/centre_story_repo.h"
#include "features/student/dashboard/state/student_dashboard_catalogues.h"
#include "platform/firebase/firebase_app.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

const QString kDscFranchise = QStringLiteral("c1");

// Creates missing parent folders and replaces a file that is already there. A failed open marks
// the test as failed but returns from this helper only.
void dscWrite(const QString &path, const QByteArray &bytes = "cat\n")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

} // namespace

class DashboardStoryCataloguesTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    // Both fakes are built on m_backend, so it must be declared before them: members are made in
    // this order and destroyed in the reverse one.
    FakeFirebase m_firebase{m_backend};
    FakeFirestore m_firestore{m_backend};
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_documents;
    std::unique_ptr<CentreStoryRepo> m_repo;
    StudentDashboardCatalogues::Model m_model;

    // `opened` is the record the dashboard was opened with, next to the learner row in m_model.
    // The subject gets m_repo as a plain pointer, so it must be gone before cleanup releases the
    // repository; the tests hold it in a local variable for that reason.
    std::unique_ptr<StudentDashboardCatalogues> catalogues(const QVariantMap &opened = {},
                                                           std::chrono::milliseconds limit = 6s)
    {
        StudentDashboardCatalogues::Options options;
        options.centreStories = m_repo.get();
        options.documentsFolder = m_documents;
        options.centreStoryLimit = limit;
        return std::make_unique<StudentDashboardCatalogues>([this] { return m_model; }, opened, options);
    }

    // A centre story of the franchise, English level 3, as the story editor leaves it on disk.
    void writeCentreStory(const QString &slug, const QString &name, int day, bool withFiles = true)
    {
        const QString folder = m_documents + QStringLiteral("/CENTRE_STORIES/c1/EN/3/");
        // `day` sets only updated_at, padded to two digits: 2 gives "2025-03-02T08:00:00.000". It
        // is what places the stories from newest to oldest.
        const QJsonObject meta{{QStringLiteral("slug"), slug},
                               {QStringLiteral("name"), name},
                               {QStringLiteral("language"), QStringLiteral("English")},
                               {QStringLiteral("level"), QStringLiteral("3")},
                               {QStringLiteral("created_at"), QStringLiteral("2025-03-01T08:00:00.000")},
                               {QStringLiteral("updated_at"), QStringLiteral("2025-03-%1T08:00:00.000").arg(day, 2, 10, QLatin1Char('0'))}};
        dscWrite(folder + slug + QStringLiteral(".JSON"), QJsonDocument(meta).toJson());
        // Leaves a story that is described by its .JSON but has no text, questions or word list.
        if (!withFiles)
            return;
        dscWrite(folder + slug + QStringLiteral(".TXT"), "A tale.");
        dscWrite(folder + slug + QStringLiteral(".BGP"), "1) Who?\na) Cat\nb) Dog\n@A");
        dscWrite(folder + slug + QStringLiteral(".SPL"), "cat\n");
    }

    // "key{NAME=value,…}" per entry, joined by "; "; the documents folder shows as "<docs>".
    QString shown(const StoryCatalogue &catalogue) const
    {
        QStringList entries;
        for (const auto &[key, entry] : catalogue.entries()) {
            QStringList fields;
            // The temporary folder has a new path in each run, so it is replaced by a fixed mark
            // that the expected texts can contain.
            for (const auto &[name, value] : entry.entries())
                fields.append(name + QLatin1Char('=') + value.toString().replace(m_documents, QStringLiteral("<docs>")));
            entries.append(key + QLatin1Char('{') + fields.join(QLatin1Char(',')) + QLatin1Char('}'));
        }
        return entries.join(QStringLiteral("; "));
    }

    // Needs a catalogue already asked for with ensureStoryFilesFuture, since the optional is read
    // without a check. awaitTask takes a task, so the shared result is wrapped in a small
    // coroutine; it is passed as a parameter and not captured, so the coroutine frame owns it.
    QString shownCurrent(const StudentDashboardCatalogues &catalogues) const
    {
        return shown(awaitTask([](SharedResult<StoryCatalogue> result) -> QCoro::Task<StoryCatalogue> {
            co_return co_await result;
        }(*catalogues.currentCatalogue())));
    }

    // Connects the fake Firestore for the test that calls it. The store is reset after the
    // connection is set up, so that nothing it held from before is used.
    void cloudOn()
    {
        AppConfig::Values values = AppConfig::values();
        m_firestore.connectApp(values, m_backend);
        KestrovaFirestoreStore::resetForTesting();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(FakeFirestore::writeFirebaseConfig()); }

    void init()
    {
        m_backend.reset();
        m_firestore.clear();
        FirebaseApp::resetForTesting();
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_documents = m_root->filePath(QStringLiteral("Documents"));
        QVERIFY(QDir().mkpath(m_documents));
        // Made after the documents folder exists, because the repository reads the centre stories
        // from there.
        m_repo = std::make_unique<CentreStoryRepo>(m_documents, std::make_shared<const KestrovaFirestoreStore>(), 2s);
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/story_catalogues_fixture"));
        // English, level 3, nothing selected and an empty learner row; each test changes just the
        // parts it is about.
        m_model = {QStringLiteral("English"), QStringLiteral("3"), QString(), QString(), QVariantMap()};
        // Updated on the 2nd, 3rd and 4th of March. Lost is the newest but has no story files, so
        // a list that puts the newest first and skips unusable stories begins with Zed.
        writeCentreStory(QStringLiteral("Abc"), QStringLiteral("Abc Tale"), 2);
        writeCentreStory(QStringLiteral("Zed"), QStringLiteral("Zed Tale"), 3);
        writeCentreStory(QStringLiteral("Lost"), QStringLiteral("Lost Tale"), 4, false);
    }

    void cleanup()
    {
        AssetManifestCache::setBundleRootForTesting(QString());
        FirebaseApp::resetForTesting();
        m_backend.reset();
        // The repository goes before the temporary folder it works in, which is deleted from the
        // disk with m_root.
        m_repo.reset();
        m_root.reset();
    }

    // `merged` chooses between the built-in catalogue and the one that also takes in centre
    // stories. Labels appear in the merged form only.
    void catalogueTable_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("merged");
        QTest::addColumn<QString>("franchise");
        QTest::addColumn<QString>("expected");
        // The questions file is abc.bgp while the key is Abc, so files are brought together
        // without regard to case and keep their own spelling in the path.
        const QString abc = QStringLiteral("Abc{SPL=assets/LEVEL3/Abc.SPL,TXT=assets/LEVEL3/Abc.TXT,BGP=assets/LEVEL3/abc.bgp");
        const QString bee = QStringLiteral("Bee{SPL=assets/LEVEL3/Bee.SPL");
        QTest::newRow("Afrikaans reads VLAK") << QStringLiteral("Afrikaans") << false << kDscFranchise
                                              << QStringLiteral("Kat{SPL=assets/VLAK3/Kat.SPL}");
        QTest::newRow("English reads LEVEL") << QStringLiteral("English") << false << kDscFranchise
                                             << abc + QStringLiteral("}; ") + bee + QLatin1Char('}');
        QTest::newRow("no franchise: built-in by key") << QStringLiteral("English") << true << QString()
                                                       << abc + QStringLiteral(",LABEL=Abc}; ") + bee + QStringLiteral(",LABEL=Bee}");
        // A single arg call fills every %1 in the text, so the story name lands in the three
        // paths, the label and the display text.
        const QString centre = QStringLiteral("<docs>/CENTRE_STORIES/c1/EN/3/%1.TXT,BGP=<docs>/CENTRE_STORIES/c1/EN/3/%1.BGP,"
                                              "SPL=<docs>/CENTRE_STORIES/c1/EN/3/%1.SPL,LABEL=%1 Tale,DISPLAY=%1 Tale (Centre)}");
        // Zed (3 March) comes before Abc (2 March), and Lost is left out for want of files. The
        // centre's Abc takes the place of the built-in Abc, so that key appears once, and the
        // built-in Bee follows at the end.
        QTest::newRow("centre stories first, newest first, missing one skipped")
            << QStringLiteral("English") << true << kDscFranchise
            << QStringLiteral("Zed{TXT=") + centre.arg(QStringLiteral("Zed")) + QStringLiteral("; Abc{TXT=")
                   + centre.arg(QStringLiteral("Abc")) + QStringLiteral("; ") + bee + QStringLiteral(",LABEL=Bee}");
    }

    void catalogueTable()
    {
        QFETCH(QString, language);
        QFETCH(bool, merged);
        QFETCH(QString, franchise);
        QFETCH(QString, expected);
        // The blank id in the learner row must be passed over in favour of the opened record,
        // where " c1 " is trimmed to "c1". In the row without a franchise the record holds only
        // spaces, and the result is an empty id.
        m_model.student.insert(QStringLiteral("franchise_id"), QStringLiteral("  "));
        const auto subject = catalogues({{QStringLiteral("franchise_id"), QStringLiteral(" %1 ").arg(franchise)}});
        QCOMPARE(subject->studentFranchiseId(), franchise);
        const StoryCatalogue catalogue = awaitTask(merged ? subject->getAllStoryFilesMerged(language, QStringLiteral("3"))
                                                          : subject->getAllStoryFiles(language, QStringLiteral("3")));
        QCOMPARE(shown(catalogue), expected);
    }

    // Covers the plain lists first, then the shared results that the dashboard keeps for each
    // language.
    void nameLists()
    {
        const auto subject = catalogues();
        QCOMPARE(awaitTask(subject->getPerceptReadingStories()), QStringList{QStringLiteral("ML51")});
        QCOMPARE(awaitTask(subject->getPerceptSpellingStories()),
                 (QStringList{QStringLiteral("DE5"), QStringLiteral("L1A"), QStringLiteral("N1C")}));
        QCOMPARE(awaitTask(subject->getPerceptSpellingAdvStories()), QStringList{QStringLiteral("DE5")});
        // A language without such stories gives an empty list, not an error.
        QCOMPARE(awaitTask(subject->getPerceptSpellingAdvStoriesForLanguage(QStringLiteral("AFRIKAANS"))), QStringList());

        subject->ensurePerceptFutures();
        const SharedResult<QStringList> english = *subject->sightWordsStories();
        subject->ensurePerceptFutures();
        // The second call must hand out the same shared result and not start another load.
        QVERIFY(*subject->sightWordsStories() == english);
        subject->selectedLanguageChanged(QStringLiteral("Afrikaans"));
        QCOMPARE(awaitTask([](SharedResult<QStringList> list) -> QCoro::Task<QStringList> {
                     co_return co_await list;
                 }(*subject->sightWordsStories())),
                 QStringList());
        subject->selectedLanguageChanged(QStringLiteral("English"));
        // Going back to English finds the result from before the switch, so each language keeps
        // its own.
        QVERIFY(*subject->sightWordsStories() == english);
    }

    // The number is kept while the prefix changes between DE and DA, whatever the case: "da12"
    // becomes "DE12". A name that does not fit this pattern, or none at all, falls back to number
    // 1 of the language.
    void sightWordsFileForLanguage_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("mapped");
        QTest::newRow("DE5 to Afrikaans") << QStringLiteral("DE5") << QStringLiteral("Afrikaans") << QStringLiteral("DA5");
        QTest::newRow("da12 to English") << QStringLiteral("da12") << QStringLiteral("English") << QStringLiteral("DE12");
        QTest::newRow("X to Afrikaans") << QStringLiteral("X") << QStringLiteral("afrikaans") << QStringLiteral("DA1");
        QTest::newRow("none to Afrikaans") << QString() << QStringLiteral("Afrikaans") << QStringLiteral("DA1");
        QTest::newRow("none to English") << QString() << QStringLiteral("English") << QStringLiteral("DE1");
    }

    void sightWordsFileForLanguage()
    {
        QFETCH(QString, current);
        QFETCH(QString, language);
        QFETCH(QString, mapped);
        // The test table holds plain strings, so a null QString stands for "no file given" and is
        // turned into nullopt here.
        const std::optional<QString> given = current.isNull() ? std::nullopt : std::optional<QString>(current);
        QCOMPARE(StudentDashboardCatalogues::mapSightWordsFileForLanguage(given, language), mapped);
    }

    // The cases go from the selected story through the selected label to the fields of the learner
    // row. The result is always a key as the catalogue spells it: " abc " gives "Abc" and
    // "ant.spl" gives "ANT".
    void effectiveReadingStory_data()
    {
        QTest::addColumn<QString>("selectedStory");
        QTest::addColumn<QString>("selectedLabel");
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("expected");
        QTest::newRow("selected story trimmed and any case") << QStringLiteral(" abc ") << QString() << QVariantMap() << QStringLiteral("Abc");
        QTest::newRow("slug with extension") << QString() << QString()
                                             << QVariantMap{{QStringLiteral("story_slug"), QStringLiteral("ant.spl")}} << QStringLiteral("ANT");
        QTest::newRow("slug with a remark") << QString() << QString()
                                            << QVariantMap{{QStringLiteral("online_story"), QStringLiteral("Ant (x)")}} << QStringLiteral("ANT");
        QTest::newRow("slug with a level") << QString() << QString()
                                           << QVariantMap{{QStringLiteral("last_story_slug"), QStringLiteral("Ant - level 3")}}
                                           << QStringLiteral("ANT");
        // The selected label may be the DISPLAY text of an entry and not only its LABEL; spaces
        // around it are ignored.
        QTest::newRow("centre DISPLAY text") << QString() << QStringLiteral(" Zed Tale (Centre) ") << QVariantMap() << QStringLiteral("Zed");
        QTest::newRow("row label") << QString() << QString()
                                   << QVariantMap{{QStringLiteral("story_name"), QStringLiteral("Zed Tale")}} << QStringLiteral("Zed");
        // When neither the selection nor the row matches, the first entry of the catalogue is
        // taken.
        QTest::newRow("nothing matching") << QStringLiteral("Nope") << QStringLiteral("Nope")
                                          << QVariantMap{{QStringLiteral("online_story"), QStringLiteral("nope")}} << QStringLiteral("Bee");
    }

    void effectiveReadingStory()
    {
        QFETCH(QString, selectedStory);
        QFETCH(QString, selectedLabel);
        QFETCH(QVariantMap, row);
        QFETCH(QString, expected);
        m_model.selectedStory = selectedStory;
        m_model.selectedStoryLabel = selectedLabel;
        m_model.student = row;
        StoryCatalogue catalogue;
        const auto entry = [](const QString &label, const QString &display = QString()) {
            OrderedJsonObject fields;
            fields.insert(QStringLiteral("LABEL"), label);
            if (!display.isEmpty())
                fields.insert(QStringLiteral("DISPLAY"), display);
            return fields;
        };
        // Bee goes in first although Abc sorts before it. The fallback case can thus tell the
        // first entry inserted from the first in alphabetical order.
        catalogue.insert(QStringLiteral("Bee"), entry(QStringLiteral("Bee")));
        catalogue.insert(QStringLiteral("Zed"), entry(QStringLiteral("Zed Tale"), QStringLiteral("Zed Tale (Centre)")));
        catalogue.insert(QStringLiteral("Abc"), entry(QStringLiteral("Abc")));
        catalogue.insert(QStringLiteral("ANT"), entry(QStringLiteral("ANT")));
        const auto subject = catalogues();
        QCOMPARE(subject->resolveEffectiveReadingStory(catalogue), std::optional<QString>(expected));
        // An empty catalogue has no first entry to fall back on, so the answer is nullopt.
        QCOMPARE(subject->resolveEffectiveReadingStory(StoryCatalogue()), std::nullopt);
    }

    // The cloud never answers, so the merge overruns its limit. The built-in catalogue must stay
    // in place and no change may be signalled.
    void refreshSlowerThanTheLimitKeepsTheBuiltInCatalogue()
    {
        cloudOn();
        m_backend.overrideRoute("GET", QStringLiteral("/v1/projects/*"), FakeReply::hang());
        // A franchise is needed here, since without one there would be no centre stories to merge.
        m_model.student.insert(QStringLiteral("franchise_id"), kDscFranchise);
        LogCapture log;
        const auto subject = catalogues({}, 200ms);
        QSignalSpy changed(subject.get(), &StudentDashboardCatalogues::catalogueChanged);
        subject->ensureStoryFilesFuture();
        // The wait of 1500 ms is longer than the limit of 200 ms but shorter than the 2 s given to
        // the repository, so the message can only come from the limit.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Centre stories of English|3 not merged")), 1500);
        QCOMPARE(changed.count(), 0);
        QVERIFY(shownCurrent(*subject).startsWith(QStringLiteral("Abc{SPL=assets/LEVEL3/Abc.SPL")));
        // The abandoned merge still waits on the cloud; let it end before the repository goes.
        QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("Reading stories merged")) == 1, 4000);
    }

    // A merge that ends after the learner has moved to another level must update the catalogue of
    // its own level without announcing it as a change of the current one.
    void lateRefreshFillsItsEntryOnly()
    {
        m_model.student.insert(QStringLiteral("franchise_id"), kDscFranchise);
        LogCapture log;
        const auto subject = catalogues();
        QSignalSpy changed(subject.get(), &StudentDashboardCatalogues::catalogueChanged);
        subject->ensureStoryFilesFuture();
        const SharedResult<StoryCatalogue> builtIn = *subject->currentCatalogue();
        subject->ensureStoryFilesFuture();
        // Asking again for the same language and level hands out the pending result and starts no
        // second merge.
        QVERIFY(*subject->currentCatalogue() == builtIn);

        // The level changes before the event loop has run again, so the level 3 merge ends while
        // level 2 is the current one.
        m_model.selectedLevel = QStringLiteral("2");
        subject->ensureStoryFilesFuture();
        QTRY_COMPARE(log.count(QStringLiteral("Reading stories merged")), 2);
        QCOMPARE(changed.count(), 1); // the level 2 refresh only
        // Level 2 has neither built-in nor centre stories, so its catalogue is empty; the level 3
        // stories have not leaked into it.
        QCOMPARE(shownCurrent(*subject), QString());

        m_model.selectedLevel = QStringLiteral("3");
        subject->ensureStoryFilesFuture();
        // Zed in first place shows that the late merge did fill the level 3 entry. The log count
        // below stays at 2, so coming back to the level used that entry and merged nothing again.
        QVERIFY(shownCurrent(*subject).startsWith(QStringLiteral("Zed{TXT=")));
        QCOMPARE(log.count(QStringLiteral("Reading stories merged")), 2);
    }

    // A level folder may be deleted only when it holds story files and nothing else, and when the
    // level is a plain short number.
    void purge_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QStringList>("files");      // below the documents folder
        QTest::addColumn<bool>("removed");
        // The extensions .SPL, .txt and .Bgp are accepted in any case.
        QTest::newRow("story files only") << QStringLiteral("3")
                                          << QStringList{"LEVEL3/A.SPL", "LEVEL3/a.txt", "LEVEL3/A.Bgp"} << true;
        QTest::newRow("a document") << QStringLiteral("3") << QStringList{"LEVEL3/A.SPL", "LEVEL3/notes.docx"} << false;
        QTest::newRow("a subfolder") << QStringLiteral("3") << QStringList{"LEVEL3/A.SPL", "LEVEL3/sub/B.SPL"} << false;
        QTest::newRow("../x") << QStringLiteral("../x") << QStringList{"LEVEL../x/A.SPL"} << false;
        // Joined to "LEVEL" below the documents folder, this level would lead to the folder y
        // beside Documents, where the file is written. It must survive.
        QTest::newRow("3/../../y") << QStringLiteral("3/../../y") << QStringList{"../y/A.SPL"} << false;
        // The folder holds nothing but a story file, so the level itself is what rules out the
        // delete.
        QTest::newRow("123") << QStringLiteral("123") << QStringList{"LEVEL123/A.SPL"} << false;
    }

    void purge()
    {
        QFETCH(QString, level);
        QFETCH(QStringList, files);
        QFETCH(bool, removed);
        for (const QString &file : files)
            dscWrite(m_documents + QLatin1Char('/') + file);
        const auto subject = catalogues();
        awaitTask(subject->purgeDocumentsLevelIfExists(QStringLiteral("LEVEL"), level));
        // All or nothing: next to notes.docx or a subfolder, A.SPL must stay as well.
        for (const QString &file : files)
            QCOMPARE(QFileInfo::exists(m_documents + QLatin1Char('/') + file), !removed);
        // The other levels never create a LEVEL3 folder, so there is nothing to check for them.
        if (files.first().startsWith(QLatin1String("LEVEL3/")))
            QCOMPARE(QFileInfo::exists(m_documents + QStringLiteral("/LEVEL3")), !removed);
    }

    // The linked folder holds only a story file, so a real folder with this content would be
    // deleted. Because LEVEL3 is a link, both the link and the file behind it must remain.
    void purgeNeverFollowsALink()
    {
        const QString outside = m_root->filePath(QStringLiteral("outside"));
        dscWrite(outside + QStringLiteral("/A.SPL"));
        QVERIFY(QFile::link(outside, m_documents + QStringLiteral("/LEVEL3")));
        const auto subject = catalogues();
        awaitTask(subject->getAllStoryFiles(QStringLiteral("English"), QStringLiteral("3")));
        QVERIFY(QFileInfo::exists(outside + QStringLiteral("/A.SPL")));
        QVERIFY(QFileInfo(m_documents + QStringLiteral("/LEVEL3")).isSymLink());
    }

    // Building the built-in catalogue clears the copied level folder without being asked to. The
    // lower-case "afrikaans" must still lead to VLAK3.
    void catalogueBuildPurgesTheLevelCopy()
    {
        dscWrite(m_documents + QStringLiteral("/VLAK3/Kat.SPL"));
        const auto subject = catalogues();
        awaitTask(subject->getAllStoryFiles(QStringLiteral("afrikaans"), QStringLiteral("3")));
        QVERIFY(!QFileInfo::exists(m_documents + QStringLiteral("/VLAK3")));
    }
};

KESTROVA_GUILESS_TEST_MAIN(DashboardStoryCataloguesTest)
#include "dashboard_story_catalogues_test.moc"
