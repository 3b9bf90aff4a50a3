/*
 * Opens the story builder page in a real navigator window and checks its filters, cards, reloads,
 * deletion and help guide. Stories are first stored through a repo on a temporary folder, then the
 * page is pushed and lists them, so a story saved after the push stays unseen until a reload.
 * Tests tell a reload from none by the state's generation counter, which goes up by one per load.
 * For slow answers the fake cloud is connected and its first reply held back. The repo,
 * preferences and folder have to outlive the navigator, because the pages keep plain pointers to
 * the first two.
 */
#include "await_task.h"
#include "copy_table_english.h"
#include "local/fake_backend.h"
#include "local/fake_firebase.h"
#include "local/fake_firestore.h"
#include "shown_texts.h"
#include "test_environment.h"

#include "backend/app_contract/kestrova_firestore_store.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "features/records/stories/centre_story_repo.h"
#include "features/help/support/coachmark_overlay.h"
#include "features/help/onboarding/yarla_assistant_widget.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/preferences.h"
#include "screens/story_builder/story_builder_screen.h"
#include "screens/story_builder/story_editor_screen.h"
#include "kit/ui/overlay_sheet.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Names the folder below CENTRE_STORIES too, so deleteStory builds its file path from it.
const QString kBuilderCentre = QStringLiteral("centre_21");

// Answers "Delete story?" from a script and records the names it was shown.
class FakeStoryBuilderDialogs : public StoryBuilderDialogs
{
public:
    // Three answers are possible: true deletes, false is Cancel, and an empty optional is a dialog
    // closed without a choice. It starts out empty.
    std::optional<bool> answer;
    // A test waits on this list to know that the question has been asked before it looks at the
    // outcome.
    QStringList shown;

    // Answers at once and opens no dialog. The answer is read at the time of the call, so a test
    // may set it after the page is open.
    QCoro::Task<std::optional<bool>> confirmDeleteStory(QString storyName) override
    {
        shown.append(storyName);
        co_return answer;
    }
};

// Texts of the labels with this object name at any depth below root. An empty list means that none
// is showing, which is how tests check that a panel is gone.
QStringList builderLabels(const QWidget *root, const char *name)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>(QString::fromLatin1(name))) {
        // isVisibleTo asks whether the label would show if root did. A label that exists but is
        // hidden, such as an unused error line, is left out.
        if (label->isVisibleTo(root))
            texts.append(label->text());
    }
    return texts;
}

// The cards showing below root, in the order findChildren gives them. The pointers belong to the
// page, so callers ask again after a reload instead of keeping them.
QList<QWidget *> builderCards(const QWidget *root)
{
    QList<QWidget *> cards;
    for (QWidget *card : root->findChildren<QWidget *>(QStringLiteral("storyCard"))) {
        if (card->isVisibleTo(root))
            cards.append(card);
    }
    return cards;
}

} // namespace

// One object serves all tests and data rows, so init() rebuilds the fields a test may change and
// cleanup() takes them down again.
class StoryBuilderTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    // Built from m_backend, as is the Firestore fake below, so m_backend has to stay declared
    // above both: members are initialised in the order of declaration.
    FakeFirebase m_firebase{m_backend};
    FakeFirestore m_firestore{m_backend};
    // Holds the story files and prefs.ini. Resetting it removes the folder, so it goes last.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<CentreStoryRepo> m_repo;
    std::unique_ptr<Preferences> m_prefs;
    // Shared with the page's options, so the test can still change the answer and read the names
    // while the page is open.
    std::shared_ptr<FakeStoryBuilderDialogs> m_dialogs;
    std::unique_ptr<Navigator> m_navigator;

    // Stores a small story through the repo and returns the meta as it was passed in, not as the
    // repo lists it. The slug is given in lower case but stored in upper case: "c21_1_old" in
    // English at level 1 becomes EN/1/C21_1_OLD.TXT.
    CentreStoryMeta saveStory(const QString &slug, const QString &name, const QString &language, const QString &level,
                              const QString &grade = QString(), bool isOverride = false)
    {
        CentreStoryMeta meta;
        meta.slug = slug;
        meta.name = name;
        meta.language = language;
        meta.level = level;
        meta.grade = grade;
        meta.createdAt = QDateTime(QDate(2025, 5, 6), QTime(9, 30));
        meta.updatedAt = meta.createdAt;
        meta.isBuiltInOverride = isOverride;
        CentreStorySaveAudit audit;
        // The override mark goes into both the audit and the meta, so the two agree.
        audit.isBuiltInOverride = isOverride;
        // Waits until the story is stored, so a page pushed next will list it. The question text
        // and the question list are both empty; the story has one spelling word and one sentence.
        awaitTask(m_repo->saveStory(audit, QString(), kBuilderCentre, meta, {}, {QStringLiteral("sun")},
                                    QStringLiteral("The sun is up.")));
        return meta;
    }

    // Opens the page on the shared repo and fake dialogs, and returns when its first listing is
    // done. Save the stories and set the locale before calling it.
    StoryBuilderScreen *pushPage()
    {
        StoryBuilderScreen::Options options;
        options.services.repo = m_repo.get();
        options.dialogs = m_dialogs;
        // The editor opened from the Create Story tile gets the same repo and preferences, so it
        // works on the temporary folder as well.
        options.editor.services.repo = m_repo.get();
        options.editor.services.preferences = m_prefs.get();
        auto *page = new StoryBuilderScreen(kBuilderCentre, options);
        // The push task is handed on instead of awaited, since this method must return while the
        // page is still open.
        feedSharedResult<QVariant>(m_navigator->push(page), SharedResult<QVariant>());
        m_navigator->show();
        // QVERIFY and QTRY_VERIFY leave with a bare return, which does not compile in a function
        // that returns a pointer. The lambda gives them a void function to leave.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(m_navigator.get())); }();
        // Without this wait the callers would look for cards while the page is still loading.
        [&] { QTRY_VERIFY(!page->state()->isLoading()); }();
        return page;
    }

    // Goes through the visible cards first, so a name label inside a hidden card does not count.
    static QStringList cardNames(const QWidget *page)
    {
        QStringList names;
        for (const QWidget *card : builderCards(page))
            names += builderLabels(card, "storyCardName");
        return names;
    }

    // Connects the app to the fake Firestore and resets the store so that it starts afresh. Both
    // callers save their stories beforehand and start the listing they test afterwards.
    void cloudOn()
    {
        AppConfig::Values values = AppConfig::values();
        m_firestore.connectApp(values, m_backend);
        KestrovaFirestoreStore::resetForTesting();
    }

    // Every cloud listing answers with no documents; the first one after this call answers late.
    void delayFirstListing(std::chrono::milliseconds delay)
    {
        // The route keeps its own copy of the lambda after this method has returned, so the
        // counter lives on the heap and is shared between copies.
        auto count = std::make_shared<int>(0);
        m_backend.overrideRoute("GET", QStringLiteral("/v1/projects/*"), [count, delay](const FakeRequest &) {
            // The first request sees 0 and waits for the delay; the second sees 1 and is answered
            // with no delay. It is requests that are counted, from the moment the route is set.
            return FakeReply::json(QJsonObject()).after((*count)++ == 0 ? delay : std::chrono::milliseconds(0));
        });
    }

private Q_SLOTS:
    // Runs once before the first init(), and cleanup() leaves the written configuration in place
    // for the tests that follow.
    void initTestCase()
    {
        QVERIFY(FakeFirestore::writeFirebaseConfig());
    }

    // Runs before each test and again before each data row, so no row sees the stories,
    // preferences or Firebase app of the one before.
    void init()
    {
        m_backend.reset();
        m_firestore.clear();
        FirebaseApp::resetForTesting();
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_repo = std::make_unique<CentreStoryRepo>(m_root->path(), std::make_shared<const KestrovaFirestoreStore>(),
                                                   std::chrono::seconds(5));
        m_prefs = std::make_unique<Preferences>(m_root->path() + QStringLiteral("/prefs.ini"));
        m_dialogs = std::make_shared<FakeStoryBuilderDialogs>();
        // The route table can stay empty because the tests push finished widgets instead of route
        // names.
        m_navigator = std::make_unique<Navigator>(RouteTable());
        m_navigator->resize(900, 1000);
        // A plain page at the bottom of the stack, so the story page is pushed on top of
        // something.
        m_navigator->replaceAll(new QWidget);
    }

    // The order matters: first the navigator with its pages, then the tasks and widgets still to
    // finish, and only then the repo and preferences they point to, with the folder last.
    void cleanup()
    {
        m_navigator.reset();
        // A listing may still be running after its page is gone, and it uses the repo. The event
        // loop turns here until no task is left or the time limit passes.
        detail::spinUntil([] { return ErrorZone::running() == 0; }, 5000);
        // Widgets given to deleteLater are destroyed when this event is delivered. Sending it here
        // destroys them while the repo and preferences still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FirebaseApp::resetForTesting();
        m_backend.reset();
        m_prefs.reset();
        m_repo.reset();
        m_root.reset();
    }

    // With nothing saved, the page opens on English level 1 with the empty heading. Choosing
    // Afrikaans then has to relabel the levels and start one load.
    void pageShowsFiltersAndLevels()
    {
        StoryBuilderScreen *page = pushPage();
        QCOMPARE(page->state()->language(), QStringLiteral("English"));
        QCOMPARE(page->state()->level(), QStringLiteral("1"));
        QVERIFY(!page->state()->error());
        QCOMPARE(builderLabels(page, "storyBuilderTitleBar"), QStringList{QStringLiteral("Story Builder")});
        QCOMPARE(builderLabels(page, "createStoryLine"),
                 QStringList{QStringLiteral("Write a new story or upload TXT, SPL, and BGP files in the editor.")});
        QCOMPARE(builderLabels(page, "storyLibraryEmptyHeading"), QStringList{QStringLiteral("No centre stories yet.")});
        auto *refresh = page->findChild<QToolButton *>(QStringLiteral("storyRefreshButton"));
        QCOMPARE(refresh->toolTip(), QStringLiteral("Refresh stories"));

        auto *levels = page->findChild<QComboBox *>(QStringLiteral("storyLevelBox"));
        // Reads the box anew at each call, because the choice of language rewrites its items.
        auto labels = [levels] {
            QStringList texts;
            for (int i = 0; i < levels->count(); ++i)
                texts.append(levels->itemText(i));
            return texts;
        };
        QStringList english;
        QStringList afrikaans;
        // Levels run from 0 to 13 inclusive, fourteen items, so "Level 1" is the second item and
        // not the first.
        for (int i = 0; i <= 13; ++i) {
            english.append(QStringLiteral("Level %1").arg(i));
            afrikaans.append(QStringLiteral("VLAK %1").arg(i));
        }
        QCOMPARE(labels(), english);
        QCOMPARE(levels->currentText(), QStringLiteral("Level 1"));

        auto *languages = page->findChild<QComboBox *>(QStringLiteral("storyLanguageBox"));
        QCOMPARE(languages->count(), 2);
        const int generation = page->state()->generation();
        languages->setCurrentIndex(1);
        // Setting the index from code does not emit activated, which Qt sends for a user's choice,
        // so the test emits it by hand.
        Q_EMIT languages->activated(1);
        // The count goes up as soon as the choice is made, hence no waiting. A second load for the
        // same choice would give generation + 2 and fail.
        QCOMPARE(page->state()->generation(), generation + 1);
        QCOMPARE(labels(), afrikaans);
        QCOMPARE(levels->currentText(), QStringLiteral("VLAK 1"));
        // The label turns into "VLAK 1" while the state keeps the bare level "1".
        QCOMPARE(page->state()->level(), QStringLiteral("1"));
    }

    // Saves four stories, of which two belong on the opening page: the override is left out and
    // the Afrikaans one is at another language and level.
    void cardsShowTheListedStories()
    {
        // This one carries two edge cases: a grade of blanks, which must give no grade chip, and
        // markup in the name, which must not be rendered.
        saveStory(QStringLiteral("c21_1_blank"), QStringLiteral("Blank <b>grade</b>"), QStringLiteral("English"),
                  QStringLiteral("1"), QStringLiteral("  "));
        saveStory(QStringLiteral("c21_1_graded"), QStringLiteral("Graded"), QStringLiteral("English"), QStringLiteral("1"),
                  QStringLiteral("4"));
        saveStory(QStringLiteral("c21_1_override"), QStringLiteral("Override"), QStringLiteral("English"),
                  QStringLiteral("1"), QString(), true);
        saveStory(QStringLiteral("c21_3_af"), QStringLiteral("Die son"), QStringLiteral("Afrikaans"), QStringLiteral("3"));

        // The expected dates come from a listing, since that is what the page reads, and not from
        // the metas that saveStory returned.
        QHash<QString, CentreStoryMeta> stored;
        for (const CentreStoryMeta &meta : awaitTask(m_repo->listStories(kBuilderCentre, QStringLiteral("English"), QStringLiteral("1"))))
            stored.insert(meta.name, meta);
        StoryBuilderScreen *page = pushPage();
        QCOMPARE(cardNames(page).size(), 2);
        QVERIFY(!cardNames(page).contains(QStringLiteral("Override")));
        for (QWidget *card : builderCards(page)) {
            // Cards are told apart by name and not by position, so the test does not depend on the
            // order of the listing.
            const bool graded = builderLabels(card, "storyCardName") == QStringList{QStringLiteral("Graded")};
            QStringList chips{QStringLiteral("English"), QStringLiteral("Level 1")};
            if (graded)
                chips.append(QStringLiteral("Grade 4"));
            QCOMPARE(builderLabels(card, "storyChip"), chips);
            // As plain text the name shows its <b> tags as typed. With automatic detection Qt
            // would take it for rich text.
            QCOMPARE(card->findChild<QLabel *>(QStringLiteral("storyCardName"))->textFormat(), Qt::PlainText);
            const CentreStoryMeta meta = stored.value(builderLabels(card, "storyCardName").value(0));
            // The card shows the slug in upper case and the day in local time, so the expected
            // date is converted in the same way.
            QCOMPARE(builderLabels(card, "storyCardInfo"),
                     QStringList{QStringLiteral("Slug: %1\nUpdated: %2")
                                     .arg(graded ? QStringLiteral("C21_1_GRADED") : QStringLiteral("C21_1_BLANK"),
                                          meta.updatedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")))});
        }

        // Each setter changes one filter, and Afrikaans level 1 has no stories. The check below
        // therefore waits for the card itself and not for the first load to end.
        page->state()->setLanguage(QStringLiteral("Afrikaans"));
        page->state()->setLevel(QStringLiteral("3"));
        QTRY_COMPARE(cardNames(page), QStringList{QStringLiteral("Die son")});
        QCOMPARE(builderLabels(builderCards(page).first(), "storyChip"),
                 (QStringList{QStringLiteral("Afrikaans"), QStringLiteral("Level 3")}));
    }

    // In Afrikaans the page, its filters and its cards read Afrikaans while the state keeps the
    // stories' English language names; a change of the language writes them again.
    void readsThePagesLanguage()
    {
        // Set before the page is pushed, so that it is built in Afrikaans from the start.
        m_navigator->setLocale(QLocale(QStringLiteral("af_ZA")));
        saveStory(QStringLiteral("c21_1_graded"), QStringLiteral("Graded"), QStringLiteral("English"), QStringLiteral("1"),
                  QStringLiteral("4"));
        StoryBuilderScreen *page = pushPage();
        QTRY_COMPARE(cardNames(page), QStringList{QStringLiteral("Graded")});
        // Language, level and grade are worded by the page, while the story's own name stays as it
        // was saved.
        QCOMPARE(builderLabels(builderCards(page).first(), "storyChip"), (QStringList{"Engels", "Vlak 1", "Graad 4"}));
        QCOMPARE(builderLabels(page, "storyLibraryHeading"), QStringList{QStringLiteral("Jou storiebiblioteek")});
        QCOMPARE(page->findChild<QToolButton *>(QStringLiteral("storyRefreshButton"))->toolTip(), QStringLiteral("Verfris die stories"));
        QStringList shown = shownTexts(page);
        auto *languages = page->findChild<QComboBox *>(QStringLiteral("storyLanguageBox"));
        // Box items and tooltips are gathered as well, so that the search for leftover English
        // covers text that is not on display at the moment.
        for (int i = 0; i < languages->count(); ++i)
            shown << languages->itemText(i);
        for (const QToolButton *button : page->findChildren<QToolButton *>())
            shown << button->toolTip();
        QCOMPARE(englishCopyTexts(shown), QStringList());
        QCOMPARE(languages->itemText(0), QStringLiteral("Engels"));
        auto *levels = page->findChild<QComboBox *>(QStringLiteral("storyLevelBox"));
        QCOMPARE(levels->currentText(), QStringLiteral("Vlak 1"));
        languages->setCurrentIndex(1);
        Q_EMIT languages->activated(1);
        QCOMPARE(page->state()->language(), QStringLiteral("Afrikaans"));
        QTRY_COMPARE(builderLabels(page, "storyLibraryEmptyHeading"), QStringList{QStringLiteral("Nog geen sentrumstories nie.")});
        // The level label follows the language of the stories too: on this Afrikaans page English
        // stories give "Vlak 1" and Afrikaans ones "VLAK 1".
        QCOMPARE(levels->currentText(), QStringLiteral("VLAK 1"));

        m_navigator->setLocale(QLocale(QStringLiteral("en_US")));
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers before it returns, so the new wording can be checked without waiting.
        QCoreApplication::sendEvent(page, &change);
        QCOMPARE(builderLabels(page, "storyLibraryHeading"), QStringList{QStringLiteral("Your story library")});
        QCOMPARE(builderLabels(page, "storyLibraryEmptyHeading"), QStringList{QStringLiteral("No centre stories yet.")});
        QCOMPARE(languages->itemText(0), QStringLiteral("English"));
    }

    // The first listing fails and the second works, so the test covers both the error panel and
    // the way out of it through the refresh button.
    void failingListShowsTheErrorPanel()
    {
        saveStory(QStringLiteral("c21_1_en"), QStringLiteral("English story"), QStringLiteral("English"), QStringLiteral("1"));
        // Number of failures left. The first call sees 1, throws and leaves 0; the refresh sees 0
        // and goes to the repo.
        auto failures = std::make_shared<int>(1);
        CentreStoryRepo *repo = m_repo.get();
        // Options are built here because pushPage() does not replace the listing service.
        StoryBuilderScreen::Options options;
        options.services.repo = repo;
        options.services.listStories = [failures, repo](QString centre, QString language,
                                                        QString level) -> QCoro::Task<QList<CentreStoryMeta>> {
            // This lambda has no co_await or co_return, so it is an ordinary function: the error
            // leaves the call itself and is not stored in a task.
            if ((*failures)-- > 0)
                throw StateError(QStringLiteral("disk gone"));
            return repo->listStories(centre, language, level);
        };
        options.dialogs = m_dialogs;
        auto *page = new StoryBuilderScreen(kBuilderCentre, options);
        feedSharedResult<QVariant>(m_navigator->push(page), SharedResult<QVariant>());
        m_navigator->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_navigator.get()));
        QTRY_VERIFY(!page->state()->isLoading());
        // The user sees a general text; the reason "disk gone" does not appear in it.
        QCOMPARE(builderLabels(page, "storyLibraryError"),
                 QStringList{QStringLiteral("Error: Could not load stories. Please try again.")});
        QVERIFY(cardNames(page).isEmpty());
        // Filters, refresh and Create Story have to stay usable after a failure, or the user could
        // not try again.
        for (const char *name : {"storyLanguageBox", "storyLevelBox", "storyRefreshButton", "createStoryTile"})
            QVERIFY(page->findChild<QWidget *>(QString::fromLatin1(name))->isEnabled());

        QTest::mouseClick(page->findChild<QToolButton *>(QStringLiteral("storyRefreshButton")), Qt::LeftButton);
        QTRY_VERIFY(!page->state()->isLoading());
        QVERIFY(!page->state()->error());
        QVERIFY(builderLabels(page, "storyLibraryError").isEmpty());
        QCOMPARE(cardNames(page), QStringList{QStringLiteral("English story")});
    }

    // Two choices in quick succession start two loads, and the older one answers last. Its result
    // must not replace the newer one.
    void latestLanguageChoiceWins()
    {
        saveStory(QStringLiteral("c21_1_en"), QStringLiteral("English story"), QStringLiteral("English"), QStringLiteral("1"));
        saveStory(QStringLiteral("c21_1_af"), QStringLiteral("Afrikaanse storie"), QStringLiteral("Afrikaans"),
                  QStringLiteral("1"));
        cloudOn();
        StoryBuilderScreen *page = pushPage();
        QCOMPARE(cardNames(page), QStringList{QStringLiteral("English story")});

        // Set after the page's first load, so the request that is held back is the Afrikaans one.
        delayFirstListing(std::chrono::milliseconds(700));
        page->state()->setLanguage(QStringLiteral("Afrikaans"));
        page->state()->setLanguage(QStringLiteral("English"));
        QTRY_VERIFY(!page->state()->isLoading());
        QCOMPARE(cardNames(page), QStringList{QStringLiteral("English story")});
        // The Afrikaans listing answers now and is dropped.
        QTest::qWait(900);
        // The 900 ms waited are longer than the 700 ms delay, so a late Afrikaans answer has had
        // time to arrive by now.
        QCOMPARE(cardNames(page), QStringList{QStringLiteral("English story")});
        QCOMPARE(page->state()->language(), QStringLiteral("English"));
    }

    // Works on the state without a widget and plays the closing of the page through the mounted
    // check.
    void closedPageIgnoresALateListing()
    {
        saveStory(QStringLiteral("c21_1_en"), QStringLiteral("English story"), QStringLiteral("English"), QStringLiteral("1"));
        cloudOn();
        delayFirstListing(std::chrono::milliseconds(300));
        bool mounted = true;
        StoryBuilderServices services;
        services.repo = m_repo.get();
        StoryBuilderScreenState state(kBuilderCentre, services);
        state.setMountedCheck([&mounted] { return mounted; });
        QSignalSpy changes(&state, &StoryBuilderScreenState::changed);
        SharedResult<> load;
        // The load is left running, and its end can be read from the shared result. The state is
        // loading as soon as this call returns.
        feedSharedResult<void>(state.loadStories(), load);
        QVERIFY(state.isLoading());
        mounted = false;
        // Starting the load may already have sent signals, so the later count is compared with
        // this one and not with zero.
        const int seen = int(changes.size());
        // The wait is also needed because the running load uses state and mounted, which are
        // locals of this test.
        QTRY_VERIFY_WITH_TIMEOUT(load.isDone(), 5000);
        QCOMPARE(int(changes.size()), seen);
        QVERIFY(state.stories().isEmpty());
        // Loading stays true: after the page is closed the answer changes nothing, not even this
        // flag.
        QVERIFY(state.isLoading());
    }

    // Pairs what the editor hands back with what the page does. Nothing or false means no reload;
    // a save result moves the filters to the saved story; another value reloads with the filters
    // as they are.
    void editorResult_data()
    {
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<bool>("reloads");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("level");
        QTest::newRow("nothing") << QVariant() << false << QStringLiteral("English") << QStringLiteral("1");
        QTest::newRow("false") << QVariant(false) << false << QStringLiteral("English") << QStringLiteral("1");
        // The language may come back in another form: "afrikaans" here and "EN" in the next row
        // must end up as "Afrikaans" and "English".
        QTest::newRow("saved in Afrikaans level 3")
            << QVariant::fromValue(StoryBuilderSaveResult{QStringLiteral("afrikaans"), QStringLiteral("3")}) << true
            << QStringLiteral("Afrikaans") << QStringLiteral("3");
        QTest::newRow("saved elsewhere") << QVariant::fromValue(StoryBuilderSaveResult{QStringLiteral("EN"), QStringLiteral("2")})
                                         << true << QStringLiteral("English") << QStringLiteral("2");
        QTest::newRow("other value") << QVariant(QStringLiteral("done")) << true << QStringLiteral("English")
                                     << QStringLiteral("1");
    }

    void editorResult()
    {
        QFETCH(QVariant, result);
        QFETCH(bool, reloads);
        QFETCH(QString, language);
        QFETCH(QString, level);

        StoryBuilderScreen *page = pushPage();
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("createStoryTile")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<StoryEditorScreen *>(m_navigator->topPage()));
        // The cast needs no check of its own, because the line before has left the test if the top
        // page is not an editor.
        auto *editor = static_cast<StoryEditorScreen *>(m_navigator->topPage());
        QCOMPARE(editor->state()->franchiseId(), kBuilderCentre);
        // Both stories are saved after the page's first listing, so they can appear only if it
        // loads again.
        saveStory(QStringLiteral("c21_3_new"), QStringLiteral("Nuwe storie"), QStringLiteral("Afrikaans"), QStringLiteral("3"));
        saveStory(QStringLiteral("c21_1_new"), QStringLiteral("New story"), QStringLiteral("English"), QStringLiteral("1"));

        const int generation = page->state()->generation();
        m_navigator->pop(result);
        QTRY_COMPARE(m_navigator->topPage(), page);
        if (reloads) {
            // One load, even when language and level both change, as in the row for Afrikaans
            // level 3.
            QTRY_COMPARE(page->state()->generation(), generation + 1);
            QTRY_VERIFY(!page->state()->isLoading());
        } else {
            // When no reload is expected there is nothing to wait for, so a wrong one gets 50 ms
            // to show itself.
            QTest::qWait(50);
            QCOMPARE(page->state()->generation(), generation);
        }
        QCOMPARE(page->state()->language(), language);
        QCOMPARE(page->state()->level(), level);
        QCOMPARE(page->findChild<QComboBox *>(QStringLiteral("storyLanguageBox"))->currentText(), language);
        // The item's data holds the bare level, while its text is a label such as "VLAK 3".
        QCOMPARE(page->findChild<QComboBox *>(QStringLiteral("storyLevelBox"))->currentData().toString(), level);
        // Stays empty in two cases: without a reload the new stories are unseen, and English level
        // 2 has none.
        QStringList expected;
        if (reloads && level == QLatin1String("3"))
            expected = QStringList{QStringLiteral("Nuwe storie")};
        else if (reloads && level == QLatin1String("1"))
            expected = QStringList{QStringLiteral("New story")};
        QCOMPARE(cardNames(page), expected);
    }

    // An empty message marks the rows in which nothing may happen. blockFile makes the deletion
    // fail, and gone says whether card and file must disappear.
    void deleteStory_data()
    {
        QTest::addColumn<std::optional<bool>>("answer");
        QTest::addColumn<bool>("blockFile");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("locale");
        QTest::newRow("Delete") << std::optional<bool>(true) << false << true << QStringLiteral("Deleted Old tale") << "en_US";
        QTest::newRow("Cancel") << std::optional<bool>(false) << false << false << QString() << "en_US";
        QTest::newRow("dismissed") << std::optional<bool>() << false << false << QString() << "en_US";
        QTest::newRow("failing delete") << std::optional<bool>(true) << true << false
                                        << QStringLiteral("Failed to delete story: Cannot delete file") << "en_US";
        // The page's language words the outcome; the system's reason stays as it came.
        QTest::newRow("Delete, Afrikaans") << std::optional<bool>(true) << false << true
                                           << QStringLiteral("Old tale is geskrap") << "af_ZA";
        QTest::newRow("failing delete, Afrikaans") << std::optional<bool>(true) << true << false
                                                   << QStringLiteral("Kon nie die storie skrap nie: Cannot delete file") << "af_ZA";
    }

    void deleteStory()
    {
        QFETCH(std::optional<bool>, answer);
        QFETCH(bool, blockFile);
        QFETCH(bool, gone);
        QFETCH(QString, message);
        QFETCH(QString, locale);
        m_navigator->setLocale(QLocale(locale));

        saveStory(QStringLiteral("c21_1_old"), QStringLiteral("Old tale"), QStringLiteral("English"), QStringLiteral("1"));
        StoryBuilderScreen *page = pushPage();
        QCOMPARE(cardNames(page), QStringList{QStringLiteral("Old tale")});
        const QString txt = m_root->path() + QStringLiteral("/CENTRE_STORIES/") + kBuilderCentre +
                            QStringLiteral("/EN/1/C21_1_OLD.TXT");
        // Puts a folder with another folder inside at the file's path. Since it is not empty,
        // neither removing a file nor removing a folder succeeds there.
        if (blockFile) {
            QVERIFY(QFile::remove(txt));
            QVERIFY(QDir().mkpath(txt + QStringLiteral("/inside")));
        }
        m_dialogs->answer = answer;
        const int generation = page->state()->generation();
        QTest::mouseClick(builderCards(page).first()->findChild<QToolButton *>(QStringLiteral("storyCardDelete")),
                          Qt::LeftButton);
        QTRY_COMPARE(m_dialogs->shown, QStringList{QStringLiteral("Old tale")});
        if (message.isEmpty()) {
            QTest::qWait(50);
            QCOMPARE(m_navigator->snackBarMessage(), QString());
            QCOMPARE(page->state()->generation(), generation);
        } else {
            // Just the start is compared, so further detail after the reason does not matter.
            QTRY_VERIFY(m_navigator->snackBarMessage().startsWith(message));
        }
        if (gone) {
            QTRY_VERIFY(cardNames(page).isEmpty());
            QVERIFY(!QFile::exists(txt));
        } else {
            // A refused or failed deletion starts no load and leaves the card where it is.
            QCOMPARE(page->state()->generation(), generation);
            QCOMPARE(cardNames(page), QStringList{QStringLiteral("Old tale")});
        }
    }

    void changeOfCentre()
    {
        saveStory(QStringLiteral("c21_1_en"), QStringLiteral("English story"), QStringLiteral("English"), QStringLiteral("1"));
        StoryBuilderScreen *page = pushPage();
        QCOMPARE(cardNames(page).size(), 1);
        const int generation = page->state()->generation();

        // Setting the centre the page already has must not load again or clear the list.
        page->setFranchiseId(kBuilderCentre);
        QCOMPARE(page->state()->generation(), generation);
        QCOMPARE(page->state()->stories().size(), 1);

        page->setFranchiseId(QStringLiteral("centre_99"));
        // Empty at once, before the new listing has answered, so the old centre's stories do not
        // stay on the new centre's page.
        QVERIFY(page->state()->stories().isEmpty());
        // At least one load is required here; the exact number is left open.
        QVERIFY(page->state()->generation() >= generation + 1);
        QTRY_VERIFY(!page->state()->isLoading());
        QVERIFY(cardNames(page).isEmpty());
        QCOMPARE(page->state()->franchiseId(), QStringLiteral("centre_99"));
    }

    void helpGuidesPointAtCreateStory()
    {
        StoryBuilderScreen *page = pushPage();
        const QList<YarlaScreenHelpAction> actions = page->assistant()->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0).title, QStringLiteral("Create Story"));
        QCOMPARE(actions.at(1).title, QStringLiteral("Questions and Save"));
        QVERIFY(actions.at(0).keywords.isEmpty() && actions.at(1).keywords.isEmpty());
        QCOMPARE(page->assistant()->summary().title, QStringLiteral("Story Builder"));
        QWidget *tile = page->findChild<QWidget *>(QStringLiteral("createStoryTile"));
        QCOMPARE(page->state()->guideTarget()->widget(), tile);

        // Chosen from the assistant's popup, the guide points at the Create Story tile.
        QTest::mouseClick(page->assistant()->helpButton(), Qt::LeftButton);
        QTRY_VERIFY(page->assistant()->popup());
        // Stays null if no card bears the name, and the check after the loop catches that before
        // the click.
        QPushButton *choice = nullptr;
        for (YarlaGuideCard *card : page->assistant()->popup()->findChildren<YarlaGuideCard *>()) {
            if (card->accessibleName() == QLatin1String("Questions and Save"))
                choice = card;
        }
        QVERIFY(choice);
        QTest::mouseClick(choice, Qt::LeftButton);
        QTRY_VERIFY(m_navigator->findChild<CoachmarkOverlay *>());
        auto *overlay = m_navigator->findChild<CoachmarkOverlay *>();
        QCOMPARE(overlay->findChild<QLabel *>(QStringLiteral("zida-guide-title"))->text(), QStringLiteral("Questions and Save"));
        QVERIFY(overlay->findChild<QLabel *>(QStringLiteral("zida-guide-body"))->text().startsWith(QStringLiteral("Start from Create Story")));
        QVERIFY(!overlay->findChild<QLabel *>(QStringLiteral("zida-guide-missing")));
        QVERIFY(overlay->target());
        // The overlay works in window coordinates, so the tile's corner is mapped to its window
        // before the two are compared.
        QCOMPARE(overlay->target()->toRect(), QRect(tile->mapTo(tile->window(), QPoint()), tile->size()));
        QPushButton *finish = nullptr;
        for (QPushButton *button : overlay->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Finish"))
                finish = button;
        }
        QVERIFY(finish);
        QTest::mouseClick(finish, Qt::LeftButton);
        QTRY_VERIFY(!m_navigator->findChild<CoachmarkOverlay *>());
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below; without it the meta-object code is missing at link time.
KESTROVA_WIDGET_TEST_MAIN(StoryBuilderTest)
#include "story_builder_test.moc"
