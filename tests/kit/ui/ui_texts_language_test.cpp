/*
 * Checks that the program's texts follow the chosen language, from the text tables up to the
 * widgets that show them. KestrovaCopy and RewardsCopy look texts up by key; a
 * KestrovaLanguageScope decides the language for the widgets inside it, starts from the device
 * locale and restores a saved choice a little later. Most scope tests therefore build a
 * ScopedPage, call settle to let that restore run, and then select a language. The default locale
 * is shared by the whole process and the preferences file by the tests, so init and cleanup reset
 * them around each one. The last tests cover the support popup, the avatar and the Zori look.
 */
#include "test_environment.h"

#include "core/app_config.h"
#include "core/kestrova_application.h"
#include "kit/zori/zori_backdrop.h"
#include "kit/zori/zori_look.h"
#include "features/help/support/learning_world_guide.h"
#include "features/help/support/learning_world_guide_button.h"
#include "features/help/support/support_chat_button.h"
#include "features/help/support/support_chat_screen.h"
#include "features/help/support/yarla_help_popup.h"
#include "features/help/support/zida_avatar.h"
#include "kit/ui/reduced_motion.h"
#include "platform/preferences.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/kestrova_language_picker.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/rewards_copy.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using Values = KestrovaCopy::Values;
// Lets the `values` column of the format test hold placeholder values. The alias above gives the
// macro a short plain name to work with.
Q_DECLARE_METATYPE(Values)

namespace {
QStringList keysOf(const KestrovaCopy::Table &table)
{
    // Keeps the table's order and any repeated key, so comparing two of these lists finds a moved,
    // missing or doubled row and not just a different set of keys.
    QStringList keys;
    for (const auto &row : table)
        keys.append(row.first);
    return keys;
}

// What a button shows, without the "&&" that keeps an ampersand from marking a shortcut key.
QString shownText(const QAbstractButton *button)
{
    // Works on a copy because replace changes the string in place. A button text of "Help &&
    // support" comes back as "Help & support", which is what the user reads.
    return QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// A page inside a language scope whose preferences live in their own file.
struct ScopedPage
{
    // The page comes first because the scope is built around it. The preferences are borrowed, not
    // owned: the caller has to keep them alive for as long as this object, so tests declare them
    // before the ScopedPage.
    explicit ScopedPage(Preferences *preferences)
    {
        page = new QWidget();
        layout = new QVBoxLayout(page);
        scope = std::make_unique<KestrovaLanguageScope>(page, nullptr, preferences);
        // A fixed size gives sheets and popups a known area to lie in; tests compare their panels
        // with this rectangle.
        scope->resize(800, 600);
    }

    // A bare pointer for the tests to reach the page by. The struct itself deletes just the scope,
    // so page and layout are not to be used once the scope is gone.
    QWidget *page;
    QVBoxLayout *layout;
    std::unique_ptr<KestrovaLanguageScope> scope;
};
} // namespace

// Each test sets the default locale it needs before it builds widgets, because a widget outside a
// scope, and a scope that has not restored yet, take their language from it. Tests that leave the
// locale alone do not check texts that depend on it.
class UiTextsLanguageTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Replaced before every test and every data row, so a choice saved in one row is not restored
    // in the next. Scopes hold a bare pointer to it and have to be gone before cleanup drops it;
    // as locals of the test they are.
    std::unique_ptr<Preferences> m_preferences;
    QLocale m_defaultLocale;

    // Lets the scope's deferred restore run.
    static void settle()
    {
        // One pass delivers what is queued now, the second what the first pass queued in turn.
        // Code that checks a scope before this call sees the device language; code after it sees
        // the restored one.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Taken before the first test changes the default, so that cleanup can put back the locale
        // the process started with.
        m_defaultLocale = QLocale();
    }

    void init()
    {
        // The file goes before the new Preferences opens the same path, otherwise an earlier
        // test's language would count as a saved choice. The temporary folder itself is kept for
        // the whole run.
        QFile::remove(m_dir.filePath(QStringLiteral("language.ini")));
        m_preferences = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("language.ini")));
    }

    void cleanup()
    {
        // The default locale belongs to the process, not to the test. Qt Test runs cleanup after a
        // failed test too, so an early return from a check does not leak a language into the next
        // test.
        QLocale::setDefault(m_defaultLocale);
        m_preferences.reset();
    }

    // The rows pin the rule: cut the tag at the first "-" or "_", ignore case, and take Afrikaans
    // if exactly "af" remains, English otherwise. "AF_za" is cut to "AF" and gives af; "afr" has
    // nothing to cut and is not "af", so it gives en; "en_af" is cut to "en".
    void languageRule_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("code");
        QTest::newRow("en-US") << "en-US" << "en";
        QTest::newRow("EN") << "EN" << "en";
        QTest::newRow("empty") << "" << "en";
        QTest::newRow("af") << "af" << "af";
        QTest::newRow("AF_za") << "AF_za" << "af";
        QTest::newRow("af-ZA") << "af-ZA" << "af";
        QTest::newRow("afr") << "afr" << "en";
        QTest::newRow("af only after the cut") << "en_af" << "en";
    }

    void languageRule()
    {
        QFETCH(QString, value);
        QFETCH(QString, code);
        // The static function and a constructed KestrovaCopy are both checked, so callers may pass
        // a raw locale tag to either and get the same short code.
        QCOMPARE(KestrovaCopy::languageCode(value), code);
        QCOMPARE(KestrovaCopy(value).language(), code);
    }

    void withoutScopeTheLocaleDecides_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("code");
        QTest::newRow("Afrikaans device") << "af_ZA" << "af";
        QTest::newRow("English device") << "en_ZA" << "en";
    }

    // With no scope above the widgets, the language comes from the default locale, and a selection
    // has nowhere to go: it changes neither the texts nor the stored preference.
    void withoutScopeTheLocaleDecides()
    {
        QFETCH(QString, locale);
        QFETCH(QString, code);
        // Set before the picker is built, so the language it starts with is already the one of
        // this row.
        QLocale::setDefault(QLocale(locale));
        QWidget page;
        auto *picker = new KestrovaLanguagePicker(&page);
        QCOMPARE(KestrovaCopy::of(&page).language(), code);
        QCOMPARE(RewardsCopy::of(picker).isAfrikaans(), code == QLatin1String("af"));
        QVERIFY(!KestrovaLanguageScope::of(picker));

        // Picks the language that is not in force. Selecting the current one would prove nothing,
        // since the checks below would hold even if the selection had worked.
        const QString other = code == QLatin1String("af") ? QStringLiteral("en") : QStringLiteral("af");
        KestrovaLanguageScope::select(picker, other);
        QCOMPARE(KestrovaCopy::of(picker).language(), code);
        QCOMPARE(picker->text(), code.toUpper());
        // This looks at the shared Preferences and not at the test's own file, because without a
        // scope there is no other store that a selection could have been written to.
        QVERIFY(!Preferences::instance().contains(KestrovaLanguageScope::kPreferenceKey));
    }

    // `initial` is the language before the deferred restore, `settled` the one after it, and
    // `notified` the codes that languageChanged carried, in order. On an Afrikaans device with
    // "en" saved, the scope starts as af, turns to en and signals once with "en".
    void scopeRestoresTheSavedChoiceOnce_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("selectedEarly");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("settled");
        QTest::addColumn<QStringList>("notified");
        QTest::newRow("saved choice replaces the device language")
            << "af_ZA" << "en" << "" << "af" << "en" << QStringList{"en"};
        QTest::newRow("saved value goes through the rule") << "en_US" << "AF-za" << "" << "en" << "af" << QStringList{"af"};
        QTest::newRow("nothing saved keeps the device language") << "af_ZA" << "" << "" << "af" << "af" << QStringList{};
        QTest::newRow("a choice before the restore wins")
            << "en_US" << "en" << "af" << "en" << "af" << QStringList{"af"};
        // Selecting af where af already applies changes nothing and sends no signal, yet it still
        // counts as a choice: the saved "en" is not restored over it.
        QTest::newRow("an unchanged early choice still wins silently")
            << "af_ZA" << "en" << "af" << "af" << "af" << QStringList{};
    }

    // The order of steps is the test: store, build the scope, attach the spy, read the initial
    // language, choose early if the row does, and only then let the restore run.
    void scopeRestoresTheSavedChoiceOnce()
    {
        QFETCH(QString, locale);
        QFETCH(QString, stored);
        QFETCH(QString, selectedEarly);
        QFETCH(QString, initial);
        QFETCH(QString, settled);
        QFETCH(QStringList, notified);
        QLocale::setDefault(QLocale(locale));
        if (!stored.isEmpty())
            m_preferences->setString(KestrovaLanguageScope::kPreferenceKey, stored);

        // Built after the stored value is in place, because the scope's restore reads it from
        // these preferences.
        ScopedPage scoped(m_preferences.get());
        // The restore waits for the event loop, so a spy attached right after construction still
        // catches its signal.
        QSignalSpy changes(scoped.scope.get(), &KestrovaLanguageScope::languageChanged);
        QCOMPARE(KestrovaCopy::of(scoped.page).language(), initial);
        if (!selectedEarly.isEmpty())
            KestrovaLanguageScope::select(scoped.page, selectedEarly);
        settle();

        QCOMPARE(scoped.scope->language(), settled);
        QCOMPARE(KestrovaCopy::of(scoped.page).language(), settled);
        QStringList seen;
        for (const QList<QVariant> &change : changes)
            seen.append(change.at(0).toString());
        // Comparing the whole list covers the number of signals as well as their codes. A restore
        // that repeated the language already in force would show up here as an extra entry.
        QCOMPARE(seen, notified);
        // An early choice has to reach the store even when it did not change the language. In the
        // last row "en" was saved and af chosen on an Afrikaans device, so the store must now hold
        // "af".
        if (!selectedEarly.isEmpty())
            QCOMPARE(m_preferences->getString(KestrovaLanguageScope::kPreferenceKey), std::optional<QString>(selectedEarly));
    }

    void selectSwitchesAtOnceAndIsRemembered()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        auto first = std::make_unique<ScopedPage>(m_preferences.get());
        settle();
        // Attached after settle, so the count below starts at zero for the selections and cannot
        // include a signal from the restore.
        QSignalSpy changes(first->scope.get(), &KestrovaLanguageScope::languageChanged);

        // A full tag is reduced to its short code before it is applied and saved: "AF_za" becomes
        // "af" in the scope and in the store. The second selection, of "af", is therefore no
        // change and the count stays at 1.
        KestrovaLanguageScope::select(first->page, QStringLiteral("AF_za"));
        QCOMPARE(first->scope->language(), QStringLiteral("af"));
        QCOMPARE(changes.count(), 1);
        KestrovaLanguageScope::select(first->page, QStringLiteral("af"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(m_preferences->getString(KestrovaLanguageScope::kPreferenceKey), std::optional<QString>(QStringLiteral("af")));

        // A new scope (a new run) starts from the device language and comes back to the choice.
        first.reset();
        // The first scope is gone by now, so the language can only come from the preferences. Both
        // scopes use the same Preferences object, which means this covers the restore and not the
        // reading of the file from disk.
        ScopedPage second(m_preferences.get());
        QCOMPARE(second.scope->language(), QStringLiteral("en"));
        settle();
        QCOMPARE(second.scope->language(), QStringLiteral("af"));
    }

    void failedSaveKeepsTheNewLanguage()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // A preferences file under a plain file can never be written.
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        // Creating the file is enough; it needs no content. With a plain file at that path, a
        // preferences.ini "inside" it cannot be created, whatever rights the user running the test
        // has.
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Preferences broken(blocker + QStringLiteral("/preferences.ini"));
        // Gives flush something to write. The exception expected next proves that this store
        // really fails before the scope is given it; otherwise the test could pass with a working
        // one.
        broken.setString(QStringLiteral("probe"), QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(PreferencesException, broken.flush());

        ScopedPage scoped(&broken);
        settle();
        // The selection must neither throw nor fall back when its save fails. Both the scope's
        // language and a text looked up through the page are checked, so the user sees the new
        // language for this run.
        KestrovaLanguageScope::select(scoped.page, QStringLiteral("af"));
        QCOMPARE(scoped.scope->language(), QStringLiteral("af"));
        QCOMPARE(KestrovaCopy::of(scoped.page).text(QStringLiteral("language")), QStringLiteral("Taal"));
    }

    // Texts built before their widget is placed read the language again when it is shown under a
    // scope, when it moves under another and when its scope changes; an unchanged language reads
    // nothing again.
    void textsBuiltBeforePlacementFollowTheirScope()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // Label and button have no parent yet, so no scope is found for them and the English
        // default locale decides their first texts.
        auto *label = new QLabel;
        auto *button = new QPushButton;
        int labelReads = 0;
        // The callback is run at once, which fills the label before it is placed, and kept to be
        // run again. Counting inside it shows later whether a text was really read again or merely
        // stayed the same.
        LanguageReread::text(label, [label, &labelReads] {
            ++labelReads;
            return KestrovaCopy::of(label).text(QStringLiteral("retry"));
        });
        LanguageReread::text(button, [button] { return KestrovaCopy::of(button).text(QStringLiteral("language")); });
        QCOMPARE(label->text(), QStringLiteral("Try again"));
        QCOMPARE(button->text(), QStringLiteral("Language"));

        ScopedPage afrikaans(m_preferences.get());
        // A second file keeps the two scopes apart: af is saved through the first preferences, and
        // the other scope, which gets no selection, stays with the device's English.
        Preferences otherPreferences(m_dir.filePath(QStringLiteral("other-language.ini")));
        ScopedPage english(&otherPreferences);
        settle();
        // Selected after settle, so both restores are already past and this is an ordinary change
        // of language.
        KestrovaLanguageScope::select(afrikaans.page, QStringLiteral("af"));
        afrikaans.layout->addWidget(label);
        afrikaans.layout->addWidget(button);
        afrikaans.scope->show();
        // Placing and showing widgets posts events; they are delivered here before the texts are
        // compared.
        settle();
        QCOMPARE(label->text(), QStringLiteral("Probeer weer"));
        QCOMPARE(button->text(), QStringLiteral("Taal"));

        // A snapshot, because the number of reads that placing the label takes is not part of what
        // is promised. Hiding and showing it in the same language must add none.
        const int reads = labelReads;
        label->hide();
        label->show();
        QCOMPARE(labelReads, reads);

        // Adding the button to another page's layout also gives it a new parent, which takes it
        // out of the Afrikaans scope. The label stays behind for the last step.
        english.layout->addWidget(button);
        english.scope->show();
        settle();
        QCOMPARE(button->text(), QStringLiteral("Language"));

        // No settle follows: a label already shown in the scope has to change during the call, and
        // with exactly one more read.
        KestrovaLanguageScope::select(afrikaans.page, QStringLiteral("en"));
        QCOMPARE(label->text(), QStringLiteral("Try again"));
        QCOMPARE(labelReads, reads + 1);
    }

    // The expected keys are written out in full, in table order. A new key therefore goes into
    // both language tables, into this list at the same place, and into the count in the test
    // below.
    void tablesHoldTheSameKeysInOrder_data()
    {
        QTest::addColumn<QStringList>("englishKeys");
        QTest::addColumn<QStringList>("afrikaansKeys");
        QTest::addColumn<QStringList>("expected");
        // The adjoining pieces form one string that is split at ", ". Every piece except the last
        // has to end with that separator, or the key at its end and the next one would merge into
        // a single unknown key.
        const QString kestrovaKeys = QStringLiteral(
            "team, players, play, missions, worlds, rewards, worlds.description, worlds.open, worlds.close, "
            "worlds.empty, worlds.connect, worlds.connectTo, worlds.directory, worlds.enrol, worlds.enrolDetail, "
            "worlds.enrolFailed, worlds.provider, worlds.enter, worlds.return, worlds.unavailable, worlds.changed, "
            "worlds.scope, worlds.connectError, worlds.account, worlds.email, password, cancel, retry, refresh, "
            "worlds.signIn, worlds.connecting, worlds.enterCredentials, worlds.connectFailed, worlds.availableEmpty, "
            "worlds.notAvailable, worlds.connected, worlds.existing, kid.missions, kid.games, kid.worlds, kid.rewards, "
            "kid.me, kid.space, kid.explore, kid.chooseAdventure, kid.upcoming, kid.discoveries, language, lesson, "
            "reports, schedule, invoices, self.play, provider.assigned, provider.progress, provider.times, "
            "provider.from, provider.connected, provider.lessonReady, provider.update, provider.savedPlayers, "
            "provider.badgeHelp, provider.lesson, provider.lessonDetail, player.default, player.identity, "
            "player.kestrova, player.practiceDetail, player.edit, player.editDetail, player.connect, "
            "player.connectDetail, arcade.title, arcade.choose, arcade.progress, arcade.progressDetail, shop.title, "
            "shop.detail, zori.title, zori.detail, player.options, player.optionsDetail, assessment.chooseProvider, "
            "assessment.draft, assessment.localOnly, assessment.save, assessment.saved, assessment.date, "
            "assessment.pickDate, assessment.pickTime, assessment.notes, parent.practiceUnavailable, self.description, "
            "roster.notRefreshed, student.edit, student.editDetail, worlds.connectMore, worlds.connectMoreDetail, "
            "welcome.title, welcome.linked, welcome.evolving, welcome.games, welcome.enrols, welcome.tour, welcome.skip, "
            "welcome.start, welcome.introHeading, welcome.introText, welcome.roster, welcome.students, "
            "welcome.studentDashboard, welcome.catchUp, welcome.evaluate, welcome.uploadStories, "
            "centre.roster, centre.students, centre.catchUp, centre.reportCard, centre.uploadStories, "
            "centre.rewardsGuide, centre.leaderboard, centre.welcome, "
            "catchup.introTitle, catchup.introSubtitle, catchup.noteSaved, catchup.noteLive, catchup.homeTodo, "
            "catchup.classTodo, catchup.completed, catchup.homeDone, catchup.classDone, catchup.homeTodoDetail, "
            "catchup.classTodoDetail, catchup.homeDoneDetail, catchup.classDoneDetail, catchup.emptyTodo, "
            "catchup.emptyDone, catchup.removeSelected, catchup.clearSelected, catchup.total, catchup.countOf, "
            "catchup.search, catchup.clearSearch, catchup.selectAll, catchup.noMatch, catchup.homeLesson, "
            "catchup.classLesson, catchup.startClass, catchup.viewResults, catchup.viewAdjust, "
            "catchup.studentDetails, catchup.clearFromList, catchup.remove, catchup.inProgress, "
            "catchup.sentHome, catchup.readyForClass, catchup.assigned, catchup.time, catchup.completedOn, "
            "catchup.rewardsPending, students.ticket, pill.select, lessonActivity.title, lessonActivity.student, "
            "lessonActivity.completed, lessonActivity.accuracy, lessonActivity.speed, lessonActivity.revez, "
            "lessonActivity.pending, lessonActivity.xp, lessonActivity.heading, lessonActivity.scoresLater, "
            "lessonActivity.done, pages.previous, pages.next, pages.range, intro.refresh, "
            "evaluation.section, evaluation.pathScientific, evaluation.pathBasic, evaluation.saveFailed, "
            "evaluation.retrySave, "
            "evaluation.restoring, evaluation.retry, evaluation.readingResult, evaluation.helpTitle, evaluation.helpSummary, "
            "evaluation.helpIntro, evaluation.tipJourney, evaluation.tipJourneyDetail, evaluation.tipJourneyText, "
            "evaluation.tipSections, evaluation.tipSectionsDetail, evaluation.tipSectionsText, evaluation.tipHeader, "
            "evaluation.tipHeaderDetail, evaluation.tipHeaderText, evaluation.tipNext, evaluation.tipNextDetail, "
            "evaluation.tipNextText, evaluation.tipClose, "
            "centreSchedule.refresh, centreSchedule.saved, centreSchedule.failed, "
            "centreSchedule.accountChanged, centreSchedule.intro, centreSchedule.savedCopy, centreSchedule.empty, "
            "centreSchedule.session, centreSchedule.title, centreSchedule.close, "
            "invoices.learnerTitle, invoices.familyTitle, invoices.newOne, invoices.newMany, invoices.intro, invoices.noLearners, invoices.updating, invoices.failed, documents.checkConnection, documents.back, documents.loading, invoices.refreshTip, reports.refreshTip, "
            "invoices.none, invoices.noneDetail, invoices.help, invoices.fromCentre, invoices.numbered, invoices.date, invoices.outstanding, invoices.notSupplied, invoices.total, "
            "invoices.covers, invoices.subtotal, invoices.tax, invoices.view, invoices.issued, invoices.partlyPaid, invoices.paid, invoices.statusUnknown, "
            "reports.learnerTitle, reports.newOne, reports.newMany, reports.intro, reports.checking, reports.failed, "
            "reports.none, reports.noneDetail, reports.help, reports.fromCentre, reports.untitled, reports.view, "
            "reportCards.title, reportCards.intro, reportCards.library, reportCards.history, reportCards.type, "
            "reportCards.term, reportCards.allTerms, reportCards.year, reportCards.allYears, reportCards.find, "
            "reportCards.refresh, reportCards.staffOnly, reportCards.noMatch, reportCards.takeMeThere, reportCards.stopping, "
            "reportCards.stop, reportCards.selectAll, reportCards.selectReady, reportCards.selected, reportCards.viewEdit, "
            "reportCards.generate, reportCards.print, reportCards.share, reportCards.clear, reportCards.selectionNote, "
            "reportCards.chooseEvaluation, reportCards.evaluationReady, reportCards.evaluationStale, reportCards.assessments, "
            "reportCards.schoolReports, reportCards.previous, reportCards.next, reportCards.page, reportCards.back, "
            "reportCards.studentTitle, reportCards.evaluationReport, reportCards.readingReport, reportCards.skillsTest, "
            "reportCards.preparing, reportCards.ready, reportCards.viewEditOne, reportCards.lessonHistory, reportCards.results, "
            "reportCards.loadFailed, reportCards.checking, reportCards.stoppingNote, reportCards.sessionChanged, reportCards.folderFailed, reportCards.chooseTerm, reportCards.notStarted, reportCards.notStartedKept, reportCards.printQueueCancelled, reportCards.staffRequired, reportCards.chooseSelection, reportCards.evaluationGone, reportCards.noSavedReport, reportCards.alreadySaved, reportCards.generated, reportCards.notSavedHere, reportCards.noSavedPdf, reportCards.notReady, reportCards.shared, reportCards.printed, reportCards.printCancelled, reportCards.submittedReady, reportCards.readyShared, reportCards.readyPrintCancelled, reportCards.readyPrinted, reportCards.stopped, reportCards.zentaroEvaluations, reportCards.checkSync, reportCards.checksFailed, reportCards.preparingBatch, reportCards.summaryCancelled, reportCards.summary, reportCards.preparingOne, reportCards.reviewed, reportCards.ended, reportCards.running, reportCards.savedHere, reportCards.selectedFor, reportCards.evaluationTail, reportCards.typeTermYear, reportCards.typeTerm, reportCards.typeYear, "
            "lessonHistory.title, lessonHistory.refresh, lessonHistory.clearDates, lessonHistory.reopen, lessonHistory.loadFailed, "
            "lessonHistory.none, lessonHistory.print, lessonHistory.printSession, crew.historyDetail, crew.save, crew.saveDetail, crew.sendHome, crew.sendHomeDetail, "
            "crew.evaluateDetail, crew.scheduleDetail, crew.schoolReportsDetail, crew.arcadePractice, "
            "crew.arcadePracticeDetail, crew.guidance, crew.guidanceDetail, crew.reports, crew.reportCard, crew.reportDetail, "
            "centreSettings.title, centreSettings.about, centreSettings.view, centreSettings.viewDetail, "
            "centreSettings.colourful, centreSettings.classic, centreSettings.logOut, legal.title, legal.back, "
            "legal.intro, legal.terms, legal.privacy, legal.refund, legal.cancellation, legal.software, legal.openFailed, "
            "reportCard.selectAll, reportCard.deleteSelected, reportCard.deleteSelectedCount, "
            "reportCard.filterReading, reportCard.filterComprehension, reportCard.filterSpelling, "
            "reportCard.filterPercSpelling, reportCard.filterPercReading, reportCard.unknown, "
            "reportCard.dateUnavailable, reportCard.file, reportCard.thisResult, "
            "reportCard.currentTestedPrevious, reportCard.currentPrevious, reportCard.score, "
            "reportCard.advanced, reportCard.done, reportCard.noItems, reportCard.openInResults, "
            "reportCard.clearFilter, reportCard.close, reportCard.term, reportCard.unknownDate, "
            "reportCard.visibleToParents, reportCard.statusDraft, reportCard.statusPublished, "
            "reportCard.statusArchived, reportCard.uploadedPdf, reportCard.download, reportCard.review, "
            "reportCard.published, reportCard.publish, reportCard.email, reportCard.toDraft, reportCard.archive, "
            "reportCard.delete, reportCard.share, reportCard.updateInfo, reportCard.generateReading, "
            "reportCard.generateSkills, reportCard.generateZentaro, reportCard.homeTask, "
            "reportCard.homeTaskSource, reportCard.sightWordsBabes, reportCard.deleteButton, "
            "reportCard.deleteResultTitle, reportCard.deleteResultText, reportCard.remoteReadOnly, "
            "reportCard.deleteLessonTitle, reportCard.deleteLessonText, reportCard.deleteSessionsTitle, "
            "reportCard.deleteSessionsOne, reportCard.deleteSessionsMany, reportCard.preparingShare, "
            "reportCard.shareFailed, reportCard.downloading, reportCard.downloadFailed, "
            "reportCard.downloadComplete, reportCard.downloaded, reportCard.takeMeThere, "
            "reportCard.loadingPreview, reportCard.notOnDevice, reportCard.thisReport, "
            "reportCard.deleteReadingTitle, reportCard.deleteReadingText, reportCard.deletingReading, "
            "reportCard.readingDeleted, reportCard.readingDeleteFailed, reportCard.deleteReadingsTitle, "
            "reportCard.deleteReadingsOne, reportCard.deleteReadingsMany, reportCard.deletingReadings, "
            "reportCard.readingsDeleteFailed, reportCard.readingsDeleted, reportCard.updating, "
            "reportCard.updated, reportCard.updateFailed, reportCard.createTitle, reportCard.evaluationPdf, "
            "reportCard.readingPdf, reportCard.skillsPdf, reportCard.reportType, reportCard.optional, "
            "reportCard.approveShare, reportCard.approveNote, reportCards.chooseAnEvaluation, "
            "reportCards.chooseZentaro, reportCards.needsGradeLanguage, reportCards.needsSkillsScores, "
            "reportCards.fromZentaroOnly, reportCards.selectSynced, reportCards.notThisStudent, "
            "reportCards.resultsUnavailable, reportCards.noLinkedParent, reportCards.reportChanged, "
            "reportCards.noCurrentPdf, reportCards.zentaroNotReady, reportCards.sourceGone, "
            "reportCards.zentaroSignIn, reportCards.signInAgain, reportCards.accessDenied, reportCards.notFound, "
            "reportCards.rejected, reportCards.connectionFailed, reportCards.serverStatus, "
            "reportCards.unconfirmed, reportCards.stageGenerate, reportCards.stageSave, reportCards.stageCreate, "
            "reportCards.stageUpload, reportCards.stageFailed, catchup.clearTitle, catchup.clearText, "
            "catchup.removeTitle, catchup.removeText, catchup.removeFailed, centre.notifications, "
            "centre.editCentre, about.back, about.readingVersion, about.versionUnavailable, about.version, "
            "about.check, about.keepsWork, about.checkOpened, about.updaterFailed, about.notAvailable");
        const QString rewardsKeys = QStringLiteral(
            "team.title, team.players, team.missions, team.rewards, team.create, team.createHint, team.together, "
            "team.economies, team.checking, team.refreshFailed, team.refreshHint, team.retry, team.empty, "
            "team.emptyHint, team.connect, team.lastConfirmed, team.missionsFor, team.rewardsFor, team.morePlayers, "
            "team.moreTeams, team.devices, team.devicesHint, team.refresh, guide.rewardsTab, guide.earnTab, "
            "guide.centreTab, guide.parentTab, guide.title, guide.close, guide.heroTitle, guide.heroBody, "
            "guide.xpTitle, guide.xpBody, guide.revezTitle, guide.revezBody, guide.zoriTitle, guide.zoriBody, "
            "guide.bothTitle, guide.bothBody, guide.earnTitle, guide.earnBody, guide.journeyTitle, guide.journeyBody, "
            "guide.lessonXpTitle, guide.lessonXpBody, guide.lessonRevezTitle, guide.lessonRevezBody, "
            "guide.arcadeTitle, guide.arcadeBody, guide.streakTitle, guide.streakBody, guide.challengeTitle, "
            "guide.challengeBody, guide.centreTitle, guide.parentTitle, guide.centreIntro, guide.parentIntro, "
            "guide.centreProgressTitle, guide.parentProgressTitle, guide.centreProgress, guide.parentProgress, "
            "guide.storeTitle, guide.storeBody, guide.achievementTitle, guide.achievementBody, guide.futureTitle, "
            "guide.futureBody, guide.exampleTitle, guide.exampleBody, guide.exampleXp, guide.exampleRevez, "
            "guide.exampleStart, guide.exampleEarned, guide.exampleSpent, guide.exampleEarn, guide.exampleSpend, "
            "guide.exampleReset");
        // The row name does more than label the output: the test reads it to choose the number of
        // keys it expects.
        QTest::newRow("KestrovaCopy") << keysOf(KestrovaCopy::englishTable()) << keysOf(KestrovaCopy::afrikaansTable())
                                      << kestrovaKeys.split(QStringLiteral(", "));
        QTest::newRow("RewardsCopy") << keysOf(RewardsCopy::englishTable()) << keysOf(RewardsCopy::afrikaansTable())
                                     << rewardsKeys.split(QStringLiteral(", "));
    }

    void tablesHoldTheSameKeysInOrder()
    {
        QFETCH(QStringList, englishKeys);
        QFETCH(QStringList, afrikaansKeys);
        QFETCH(QStringList, expected);
        // Checks the written list itself before it is used as a measure. A lost separator in the
        // first list would merge two keys and give 503 instead of 504. Any row not named
        // "KestrovaCopy" is expected to hold 77.
        QCOMPARE(expected.size(), QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("KestrovaCopy") ? 504 : 77);
        // Each language is compared with the same list, so a failure names the table that differs,
        // and agreement with the list also proves that both languages agree with each other.
        QCOMPARE(englishKeys, expected);
        QCOMPARE(afrikaansKeys, expected);
    }

    void everyTextIsAuthoredInBothLanguages()
    {
        // Takes addresses so the four tables are walked in place and not copied into the list.
        for (const auto *table : {&KestrovaCopy::englishTable(), &KestrovaCopy::afrikaansTable(),
                                  &RewardsCopy::englishTable(), &RewardsCopy::afrikaansTable()}) {
            // A text equal to its key is refused as well as a blank one: a lookup returns the key
            // itself when it knows no text, so such a row could not be told from a missing one.
            // The key is printed on failure.
            for (const auto &[key, text] : *table)
                QVERIFY2(!text.trimmed().isEmpty() && text != key, qPrintable(key));
        }
    }

    void tellingRowsVerbatim_data()
    {
        QTest::addColumn<bool>("rewards");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("afrikaans");
        // The key also names the row in the test output. Texts go through fromUtf8 because many
        // hold characters outside ASCII, such as "ê" and the curly apostrophe.
        const auto row = [](bool rewards, const char *key, const char *english, const char *afrikaans) {
            QTest::newRow(key) << rewards << QString::fromUtf8(key) << QString::fromUtf8(english) << QString::fromUtf8(afrikaans);
        };
        row(false, "team", "My Team", "My Span");
        row(false, "players", "Players", "Spelers");
        row(false, "play", "Play", "Speel");
        row(false, "missions", "My Missions", "My Missies");
        row(false, "worlds", "Vuvivovo Dereds", "Leerwêrelde");
        row(false, "rewards", "Rewards", "Belonings");
        row(false, "language", "Language", "Taal");
        // Placeholders are expected unfilled, since the test looks the text up without values.
        // This pins the name in braces, which callers have to match and which has to be the same
        // in both languages.
        row(false, "worlds.connectTo", "Connect to {provider}", "Koppel aan {provider}");
        row(false, "worlds.return", "Back to Kestrova", "Terug na Kestrova");
        row(false, "worlds.changed", "Your account changed. Reopen your Vuvivovo Dered.",
            "Jou rekening het verander. Maak jou Leerwêreld weer oop.");
        row(false, "provider.assigned", "Assigned for {player}", "Toegewys aan {player}");
        row(false, "provider.progress", "Shared progress for {player}", "Gedeelde vordering vir {player}");
        row(false, "provider.times", "Lesson times for {player}", "Lestye vir {player}");
        row(false, "provider.from", "From {provider}", "Van {provider}");
        row(false, "provider.lessonDetail", "Sent by {provider} · {player}’s home lesson", "Van {provider} · {player} se tuisles");
        row(false, "player.kestrova", "{name}’s Kestrova", "{name} se Kestrova");
        row(false, "arcade.title", "Kestrova Arcade", "Kestrova Arcade");
        row(false, "assessment.saved", "Request saved on this device. It has not been sent to your centre.",
            "Versoek op hierdie toestel gestoor. Dit is nie na jou sentrum gestuur nie.");
        row(true, "team.missionsFor", "Missions for {name}", "Missies vir {name}");
        row(true, "team.rewardsFor", "Rewards for {name}", "Belonings vir {name}");
        row(true, "guide.title", "KESTROVA REWARDS GUIDE", "KESTROVA-BELONINGSGIDS");
        // The line break is part of the text in both languages and is compared like any other
        // character.
        row(true, "guide.heroTitle", "Big adventures.\nBrilliant rewards.", "Groot avonture.\nWonderlike belonings.");
        row(true, "guide.heroBody",
            "XP shows learning progress. Spend earned Revez in the Kestrova shop and discover achievements.",
            "XP wys leervordering. Gebruik verdiende Revez in die Kestrova-winkel en ontdek prestasies.");
        row(true, "guide.parentIntro",
            "Follow assigned learning, explore optional practice and celebrate progress. Vuvivovo Dereds keep their own lessons and services.",
            "Volg toegewysde leerwerk, verken opsionele oefening en vier vordering. Leerwêrelde behou hul eie lesse en dienste.");
        row(true, "guide.storeBody",
            "Check the item’s Revez price and your available balance. Cosmetic items do not buy XP, reading levels or academic results.",
            "Gaan die item se Revez-prys en jou beskikbare saldo na. Kosmetiese items koop nie XP, leesvlakke of akademiese resultate nie.");
        row(true, "guide.futureBody",
            "Keep exploring, earn Revez through eligible activities and follow your XP progress. Your purchases and achievements stay in My stuff.",
            "Hou aan verken, verdien Revez deur geskikte aktiwiteite en volg jou XP-vordering. Jou aankope en prestasies bly in My goed.");
        row(true, "guide.exampleStart", "Start with 100 XP and 80 available Revez.", "Begin met 100 XP en 80 beskikbare Revez.");
        row(true, "guide.exampleSpent", "Cosmetic chosen! Your available Revez is now 70. Your 120 XP stays with you.",
            "Kosmetiese item gekies! Jou beskikbare Revez is nou 70. Jou 120 XP bly by jou.");
    }

    void tellingRowsVerbatim()
    {
        QFETCH(bool, rewards);
        QFETCH(QString, key);
        QFETCH(QString, english);
        QFETCH(QString, afrikaans);
        // The two classes are told their language differently: RewardsCopy by a flag that is true
        // for Afrikaans, KestrovaCopy by a code.
        if (rewards) {
            QCOMPARE(RewardsCopy(false).text(key), english);
            QCOMPARE(RewardsCopy(true).text(key), afrikaans);
        } else {
            QCOMPARE(KestrovaCopy(QStringLiteral("en")).text(key), english);
            QCOMPARE(KestrovaCopy(QStringLiteral("af")).text(key), afrikaans);
        }
    }

    void formatFillsPlaceholdersInOrder_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<Values>("values");
        QTest::addColumn<QString>("expected");
        // Holds just the provider, so in the first lessonDetail row nothing is given for {player}
        // and that placeholder has to stay in the result as it is.
        const Values provider{{"provider", "Halvery Centre"}};
        QTest::newRow("connectTo en") << "en" << "worlds.connectTo" << provider << "Connect to Halvery Centre";
        QTest::newRow("connectTo af") << "af" << "worlds.connectTo" << provider << "Koppel aan Halvery Centre";
        QTest::newRow("lessonDetail keeps {player}")
            << "en" << "provider.lessonDetail" << provider << QString::fromUtf8("Sent by Halvery Centre · {player}’s home lesson");
        QTest::newRow("lessonDetail af, both")
            << "af" << "provider.lessonDetail" << Values{{"provider", "Halvery"}, {"player", "Sam"}}
            << QString::fromUtf8("Van Halvery · Sam se tuisles");
        // Values are applied one after the other, each to the result so far. {name} first turns
        // the text into "{who}’s Kestrova", then {who} makes it "Sam’s Kestrova". In the opposite
        // order {who} would not be there yet and would remain.
        QTest::newRow("each step works on the running result")
            << "en" << "player.kestrova" << Values{{"name", "{who}"}, {"who", "Sam"}} << QString::fromUtf8("Sam’s Kestrova");
        // Characters with a meaning in regular expressions or their replacements have to come out
        // unchanged, so a centre's name may hold any of them.
        QTest::newRow("replacement is literal")
            << "en" << "provider.from" << Values{{"provider", "$1 \\1 (.*)"}} << "From $1 \\1 (.*)";
        // An unknown key is returned as the text instead of failing, in either language, so a gap
        // shows up on screen as the key.
        QTest::newRow("unknown key en") << "en" << "no.such.key" << Values{} << "no.such.key";
        QTest::newRow("unknown key af") << "af" << "no.such.key" << Values{} << "no.such.key";
    }

    void formatFillsPlaceholdersInOrder()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(Values, values);
        QFETCH(QString, expected);
        QCOMPARE(KestrovaCopy(language).text(key, values), expected);
    }

    void unknownRewardsKeyAndEnrolmentNumber()
    {
        QCOMPARE(RewardsCopy(true).text(QStringLiteral("guide.nothing")), QStringLiteral("guide.nothing"));

        // Starts from the current values and changes one field, so the rest of the configuration
        // stays as it was when the whole set is put back.
        AppConfig::Values config = AppConfig::values();
        config.enrolmentContactNumber = QStringLiteral("012 345 6789");
        AppConfig::setForTesting(config);
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("af")}) {
            for (const QString &key : {QStringLiteral("worlds.enrolDetail"), QStringLiteral("worlds.enrolFailed")}) {
                const QString text = KestrovaCopy(language).text(key);
                // The caller passes no values here, so the text has to fetch the number from the
                // configuration by itself. Finding the number shows it was inserted; finding no
                // "{" shows that no other placeholder was left open.
                QVERIFY2(text.contains(QStringLiteral("012 345 6789")) && !text.contains(u'{'), qPrintable(text));
            }
        }
    }

    void pickerSwitchesTheScopeAndTheGuideButtonFollows()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        ScopedPage scoped(m_preferences.get());
        // Picker and guide button are built without a parent and first read the locale's English;
        // once inside the scope they have to follow it.
        auto *picker = new KestrovaLanguagePicker();
        auto *guide = new LearningWorldGuideButton();
        // Built before they sit in the scope, as pages do.
        scoped.layout->addWidget(picker);
        scoped.layout->addWidget(guide);
        scoped.scope->show();
        settle();

        QCOMPARE(picker->objectName(), QStringLiteral("kestrova-language-picker"));
        QCOMPARE(picker->text(), QStringLiteral("EN"));
        QCOMPARE(picker->toolTip(), QStringLiteral("Language"));
        QCOMPARE(guide->text(), QStringLiteral("Zode: how Vuvivovo Dereds work"));
        // These actions are used again after the language has changed, to switch back at the end,
        // so the picker has to keep them and not build new ones for each language. The texts are
        // checked once more through a fresh list.
        QList<QAction *> items = picker->menu()->actions();
        QCOMPARE(items.size(), 2);
        // Each language is listed under its own name, so both entries read the same before and
        // after the switch.
        QCOMPARE(items.at(0)->text(), QStringLiteral("English"));
        QCOMPARE(items.at(1)->text(), QStringLiteral("Afrikaans"));
        QVERIFY(items.at(0)->isChecked());

        // Triggering the action stands for choosing it, without opening the menu. The checks below
        // follow directly, so scope, picker, guide button and store all have to be up to date when
        // trigger returns.
        items.at(1)->trigger();
        QCOMPARE(scoped.scope->language(), QStringLiteral("af"));
        QCOMPARE(picker->text(), QStringLiteral("AF"));
        QCOMPARE(picker->toolTip(), QStringLiteral("Taal"));
        QCOMPARE(picker->menu()->actions().at(0)->text(), QStringLiteral("English"));
        QCOMPARE(picker->menu()->actions().at(1)->text(), QStringLiteral("Afrikaans"));
        QVERIFY(picker->menu()->actions().at(1)->isChecked());
        QCOMPARE(guide->text(), QString::fromUtf8("Zode: hoe Leerwêrelde werk"));
        QCOMPARE(m_preferences->getString(KestrovaLanguageScope::kPreferenceKey), std::optional<QString>(QStringLiteral("af")));

        // The guide opens in a bottom sheet inside the scope, in the scope's language.
        QTest::mouseClick(guide, Qt::LeftButton);
        // Finds the sheets from the button that was clicked, the same way the last check shows
        // that none is left.
        QList<OverlaySheet *> open = OverlaySheet::openOver(guide);
        QCOMPARE(open.size(), 1);
        OverlaySheet *sheet = open.first();
        QCOMPARE(sheet->kind(), OverlaySheet::Kind::bottomSheet);
        // The sheet has to be a child of the scope. Over the window instead, it would lie outside
        // and could not find the scope's language through its parents.
        QCOMPARE(sheet->parentWidget(), scoped.scope.get());
        QVERIFY(qobject_cast<LearningWorldGuide *>(sheet->content()));
        // The guide brings its own title, so the sheet must not add a second one above it.
        QVERIFY(!sheet->findChild<QLabel *>(QStringLiteral("overlay-sheet-title")));
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("learning-world-guide-title"))->text(),
                 QString::fromUtf8("Jou Leerwêrelde,\nsaam met Zode"));
        QVERIFY(sheet->isVisible());
        // The panel has to end exactly at the lower edge of the scope. QRect counts its bottom as
        // top + height - 1 on both sides, so in a scope 600 high both are 599.
        QCOMPARE(sheet->panel()->geometry().bottom(), scoped.scope->rect().bottom());
        // Leaves a picture in the working directory to look at; the test does not depend on
        // whether it could be saved.
        scoped.scope->grab().save(QDir::current().filePath(QStringLiteral("ui_texts_language-guide-sheet.png")));

        // The language is changed while the sheet is still open, which has to work for the button
        // beneath it too. Escape goes to the sheet itself, and the sheet has to be off the list as
        // soon as the key is handled.
        items.at(0)->trigger();
        QCOMPARE(guide->text(), QStringLiteral("Zode: how Vuvivovo Dereds work"));
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(OverlaySheet::openOver(guide).isEmpty());
    }

    void supportButtonOpensThePopup()
    {
        ScopedPage scoped(m_preferences.get());
        auto *support = new SupportChatButton();
        // The flag gives the compact button: it shows no text, so its label has to be found in the
        // tool tip.
        auto *compact = new LearningWorldGuideButton(true);
        scoped.layout->addWidget(support);
        scoped.layout->addWidget(compact);
        scoped.scope->show();
        QCOMPARE(shownText(support), QStringLiteral("Help & support"));
        QVERIFY(compact->text().isEmpty());
        QCOMPARE(compact->toolTip(), compact->label());

        QCOMPARE(support->objectName(), QStringLiteral("open-support-chat"));
        QTest::mouseClick(support, Qt::LeftButton);
        // The popup is searched for from the window, not from the page, because it is laid over
        // the whole window. Here the scope has no parent and is that window itself.
        QWidget *window = support->window();
        // A QPointer becomes null when the popup is deleted. That makes it possible to ask below
        // whether the popup is still there after the outside click and gone after the close
        // button.
        QPointer<YarlaPopupDialog> popup = window->findChild<YarlaPopupDialog *>();
        QVERIFY(popup);
        auto *chat = popup->findChild<SupportChatScreen *>();
        QVERIFY(chat);
        QVERIFY(!chat->embedded() && chat->active());
        QCOMPARE(chat->findChild<QLabel *>(QStringLiteral("support-app-title"))->text(), QStringLiteral("Chat with Zode"));
        // The whole panel has to fit into the window; a popup larger than the 800 by 600 page
        // would put its close button out of reach.
        QVERIFY(window->rect().contains(popup->panel()->geometry()));

        // A click beside the panel does nothing; "Close help" closes it.
        QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(5, 5));
        // The point 5, 5 lies in the popup's corner, beside the panel. A check for null is enough,
        // since closing would have to end in the deletion tested next.
        QVERIFY(popup);
        QTest::mouseClick(chat->findChild<QToolButton *>(QStringLiteral("support-close")), Qt::LeftButton);
        // Waits, because the popup may be deleted a moment after the click instead of during it.
        QTRY_VERIFY(!popup);
    }

    // The popup lies over the whole window, above the page's scope, and speaks the page's language.
    void supportPopupSpeaksItsPagesLanguage()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // The scope inside a window, as the program's is.
        QWidget window;
        // The page is filled before it is handed to the scope, and the scope is then placed in a
        // plain window. Unlike in a ScopedPage, scope and window are different widgets here, which
        // is what this test needs.
        auto *page = new QWidget;
        auto *support = new SupportChatButton(page);
        auto *scope = new KestrovaLanguageScope(page, &window, m_preferences.get());
        (new QVBoxLayout(&window))->addWidget(scope);
        window.resize(800, 600);
        window.show();
        settle();
        // The device stays English while the page becomes Afrikaans, so the two sources of a
        // language can be told apart in the popup.
        KestrovaLanguageScope::select(page, QStringLiteral("af"));
        QTest::mouseClick(support, Qt::LeftButton);
        QPointer<YarlaPopupDialog> popup = window.findChild<YarlaPopupDialog *>();
        QVERIFY(popup);
        // Without this the language check would prove little: a popup inside the scope would find
        // Afrikaans through its parents. Outside it, the language has to be carried over from the
        // page that opened the popup.
        QVERIFY(!scope->isAncestorOf(popup));
        auto *chat = popup->findChild<SupportChatScreen *>();
        QVERIFY(chat);
        QCOMPARE(KestrovaCopy::of(chat).language(), QStringLiteral("af"));
        QTest::mouseClick(chat->findChild<QToolButton *>(QStringLiteral("support-close")), Qt::LeftButton);
        QTRY_VERIFY(!popup);
    }

    void avatarAnimatesOnlyWhileShown()
    {
        // Sets the motion preference so the system's own setting cannot hold the avatars still.
        // The last line of the test removes the override again.
        ReducedMotion::setForTesting(false);
        // The welcome page's avatar, its three options off, never moves.
        ZidaAvatar welcome(190, false, false, false);
        QCOMPARE(welcome.size(), QSize(190, 190));
        // Tells the avatar that the program is active, so an inactive test process is no reason
        // for it to rest. What remains to be tested is its options and whether it is shown.
        welcome.didChangeAppLifecycleState(Qt::ApplicationActive);
        welcome.show();
        QVERIFY(!welcome.isMoving());
        // The still avatar has to be drawable as well, not just motionless.
        QVERIFY(!welcome.grab().isNull());
        // A greeting avatar plays its pass only while shown.
        ZidaAvatar greeting(76, true, false, true);
        greeting.didChangeAppLifecycleState(Qt::ApplicationActive);
        QVERIFY(!greeting.isMoving());
        greeting.show();
        QVERIFY(greeting.isMoving());
        greeting.hide();
        QVERIFY(!greeting.isMoving());
        // Hiding does not pause the pass but rewinds it to 0.0, so no half-finished pose is kept
        // while the avatar is out of sight.
        QCOMPARE(greeting.motionValue(), 0.0);
        ReducedMotion::setForTesting(std::nullopt);
    }

    void zoriLookAndBackdrop()
    {
        const ZoriTheme &theme = ZoriLook::theme();
        // Compares addresses, not contents: the theme is one shared object, so a reference to it
        // may be kept, as this test does.
        QCOMPARE(&ZoriLook::theme(), &theme);

        // As a shell uses them: the whole page in the theme, its body on the backdrop.
        QWidget page;
        ZoriLook::applyTo(&page);
        auto *body = new QWidget();
        auto *button = new QPushButton(QStringLiteral("Go"), body);
        // The body is given to the backdrop and not to the page's layout. The backdrop has to
        // stretch it over its whole area, which the geometry check below tests.
        auto *backdrop = new ZoriBackdrop(body);
        auto *layout = new QVBoxLayout(&page);
        // A layout has margins by default; with them the backdrop would be smaller than the page
        // and the sampled corners would show the page colour instead.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(backdrop);
        page.resize(300, 200);
        page.show();
        QCOMPARE(page.palette().color(QPalette::Window), theme.page);
        QCOMPARE(backdrop->geometry(), page.rect());
        QCOMPARE(body->geometry(), backdrop->rect());
        QVERIFY(button->sizeHint().height() >= theme.minButtonHeight);

        // Takes the button out of the picture, so that its own colours cannot cover one of the
        // three sampled points.
        button->hide();
        const QImage image = page.grab().toImage();
        // Allows each colour channel to be off by up to 8, since the sampled pixels need not lie
        // exactly on a stop of the gradient. A red of 100 matches 108 but not 109.
        const auto near = [](QColor a, QColor b) {
            return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8;
        };
        QVERIFY(near(image.pixelColor(0, 0), theme.backdropStart));
        // Pixels count from 0, so the last one is at width - 1 and height - 1. The size is taken
        // from the image because on a scaled display it can hold more pixels than the page's 300
        // by 200.
        QVERIFY(near(image.pixelColor(image.width() - 1, image.height() - 1), theme.backdropEnd));
        QVERIFY(near(image.pixelColor(image.width() / 2, image.height() / 2), theme.backdropMiddle));
    }
};

// The moc file has to be included after the class, because the class with Q_OBJECT is defined in
// this source file and not in a header.
KESTROVA_WIDGET_TEST_MAIN(UiTextsLanguageTest)
#include "ui_texts_language_test.moc"
