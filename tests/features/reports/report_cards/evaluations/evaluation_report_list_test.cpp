/*
 * Tests the list of evaluation reports from its loader up to the drawn rows: which sessions are
 * found for a learner or a centre, how they are labelled, filtered and searched, and how deleting
 * or editing one changes the list. Sessions are saved through the local store, while students are
 * inserted with plain SQL over a second connection to the same database. Loading is asynchronous,
 * so the widget tests wait for the list to settle before they read its rows. Caches, clock,
 * session scope and reduced motion are reached through static calls, so they are reset between
 * tests to keep one from affecting the next.
 */
#include "await_task.h"
#include "data/database/local_database.h"
#include "database_fixture.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "features/assessments/evaluation/evaluation_linear_screen.h"
#include "features/assessments/evaluation/providers/evaluation_providers.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/reports/report_cards/evaluations/evaluation_report_list.h"
#include "features/players/pill/institution_student_action_pill.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/ui/reduced_motion.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// A larger number means a newer session, which is what the sort order is tested with. One minute
// gives 09:08, the time expected in a row's subtitle further down.
QDateTime rlTime(int minutes)
{
    return QDateTime(QDate(2024, 3, 5), QTime(9, 7)).addSecs(qint64(minutes) * 60);
}

// The time always comes from the minutes argument, even if the changes carry a lastUpdated of
// their own. The default name starts with "Learner ", unlike the names of student records, so a
// row title shows which of the two it came from.
EvaluationSession rlSession(const QString &id, const QString &studentId, int minutes, EvaluationSession::Changes changes = {})
{
    changes.lastUpdated = rlTime(minutes);
    return EvaluationSession::initial(id, studentId, 3, QStringLiteral("Learner ") + studentId, AppLanguage::en)
        .copyWith(changes);
}

// Keeps the order of the sessions, so a comparison checks sorting as well as content.
QStringList rlIdsOf(const QList<EvaluationSession> &sessions)
{
    QStringList ids;
    for (const EvaluationSession &session : sessions)
        ids.append(session.id);
    return ids;
}

// Returns false if tasks are still running after 10 seconds, so the result has to be checked by
// the caller.
bool rlIdle()
{
    return detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000);
}

// Polls for the visible confirmation box by its object name, since it may open a little after the
// click that asks for it. Returns null after 5 seconds without one.
QMessageBox *rlOpenConfirm()
{
    QMessageBox *found = nullptr;
    detail::spinUntil(
        [&found] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (box && box->isVisible() && box->objectName() == QLatin1String("reportListConfirm"))
                    found = box;
            }
            return found != nullptr;
        },
        5000);
    return found;
}

// Chooses the button by its text, so "Delete" and "Cancel" must match the labels in the box
// exactly for the click to have a target.
void rlAnswer(QMessageBox *box, bool yes)
{
    QAbstractButton *button = nullptr;
    for (QAbstractButton *candidate : box->buttons()) {
        if (candidate->text() == (yes ? QLatin1String("Delete") : QLatin1String("Cancel")))
            button = candidate;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class EvaluationReportListTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A second connection to the fixture's database. It inserts students and, in one test, renames
    // their table to make lookups fail.
    std::unique_ptr<SideConnection> m_side;
    std::unique_ptr<Navigator> m_navigator;
    QPointer<QWidget> m_home;

    void save(const EvaluationSession &session)
    {
        EvaluationLocalDb store(LocalDatabase::instance());
        awaitTask(store.saveSession(session));
    }

    // The slug and the student number are separate values, so a test can tell by which of them a
    // session was matched to its learner. The centre is passed through as given, with its padding,
    // because the loader's handling of it is under test.
    void addStudent(const QString &slug, const QString &number, const QVariant &franchise,
                    const QString &avatar = QString())
    {
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO students (name, school_grade, slug, studentNumber, "
                                            "learning_language, franchise_id, avatar) VALUES (?, '3', ?, ?, 'en', ?, ?)"),
                             {QStringLiteral("Name of ") + slug, slug, number, franchise, avatar}));
    }

    // Calls the loader without a widget, so a failed load reaches the test as an exception instead
    // of as an error label.
    QList<EvaluationSession> load(EvaluationReportListArgs args)
    {
        return awaitTask(loadEvaluationReportList(std::move(args)));
    }

    // A learner key selects one learner's sessions. Without one the centre id decides, and an
    // empty centre id stands for no restriction. The list is returned after it has settled.
    EvaluationReportList *show(std::optional<QString> studentKey, std::optional<QString> franchiseId,
                               bool names = false, bool canonical = false, bool followPalette = false)
    {
        auto *list = new EvaluationReportList(std::move(studentKey), std::move(franchiseId), names, canonical,
                                              followPalette);
        m_home->layout()->addWidget(list);
        settle(list);
        return list;
    }

    // Waits until the list is visible, no load is under way and the rows match the shown sessions
    // in number. This does not cover the reading of learner details, so tests that check a
    // learner's name or avatar in a row also call rlIdle().
    static void settle(EvaluationReportList *list)
    {
        QVERIFY(detail::spinUntil(
            [list] {
                return list->isVisible() && !list->controller()->isFirstLoad() && !list->controller()->isReloading()
                       && list->rows().size() == list->shownSessions().size();
            },
            10000));
    }

    // Takes the ids from the row widgets and not from the sessions behind them, so it checks what
    // has been drawn and in which order.
    static QStringList rowIds(const EvaluationReportList *list)
    {
        QStringList ids;
        for (InstitutionStudentActionPill *row : list->rows())
            ids.append(row->property("sessionId").toString());
        return ids;
    }

    static QPushButton *chip(const EvaluationReportList *list, const char *name)
    {
        return list->findChild<QPushButton *>(QString::fromLatin1(name));
    }

    // Triggers the menu entry directly, so no popup has to be opened or closed. A value that
    // equals no entry changes nothing.
    static void choose(const EvaluationReportList *list, const char *chipName, const QString &value)
    {
        QMenu *menu = chip(list, chipName)->menu();
        for (QAction *action : menu->actions()) {
            if (action->text() == value)
                action->trigger();
        }
    }

    // The buttons have the same object names in different rows, so the row is found first and the
    // button is then looked up inside it. Null means that no row has this id.
    static QPushButton *rowAction(const EvaluationReportList *list, const QString &id, const char *name)
    {
        for (InstitutionStudentActionPill *row : list->rows()) {
            if (row->property("sessionId").toString() == id)
                return row->findChild<QPushButton *>(QString::fromLatin1(name));
        }
        return nullptr;
    }

    // An empty text stands for a missing count chip.
    static QString countText(const EvaluationReportList *list)
    {
        auto *count = list->findChild<DashboardChip *>(QStringLiteral("reportListCount"));
        return count ? count->label() : QString();
    }

private Q_SLOTS:
    void init()
    {
        ReducedMotion::setForTesting(true);
        SessionScopeChanges::resetForTesting();
        EvaluationReportListCache::resetForTesting();
        m_fixture = std::make_unique<DatabaseFixture>();
        // The database is opened before the side connection is made, because that connection works
        // on the same file and addStudent() expects the students table to be there.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        RouteTable routes;
        // m_home is set when the navigator builds the page, and the tests add their lists to its
        // layout.
        routes.insert(QStringLiteral("/home"), [this](const RouteSettings &) {
            auto *page = new QWidget();
            new QVBoxLayout(page);
            m_home = page;
            return page;
        });
        m_navigator = std::make_unique<Navigator>(routes, QStringLiteral("/home"));
        m_navigator->resize(900, 1400);
        m_navigator->show();
    }

    // Widgets go first and running tasks are awaited, since both may still use the database. The
    // side connection is dropped before the fixture whose file it has open.
    void cleanup()
    {
        m_navigator.reset();
        QVERIFY(rlIdle());
        EvaluationReportListCache::resetForTesting();
        EvaluationProviders::resetForTesting();
        m_side.reset();
        m_fixture.reset();
        Clock::reset();
        SessionScopeChanges::resetForTesting();
        ReducedMotion::setForTesting(std::nullopt);
    }

    // Loading for a learner also finds sessions stored under the student number, unless the
    // canonical flag is set. Loading for a centre goes by the students that belong to it.
    void loadsByLearnerAndByCentre()
    {
        addStudent(QStringLiteral("kid-1"), QStringLiteral("1001"), QStringLiteral("c1"));
        addStudent(QStringLiteral("kid-2"), QStringLiteral("1002"), QStringLiteral(""));
        addStudent(QStringLiteral("kid-3"), QStringLiteral("1003"), QStringLiteral(" c1 "));
        // The sessions reach a learner in different ways: by slug, by student number, or through
        // zentaroStudentSlug while the student id is unknown. The last two belong to students with
        // an empty and a padded centre.
        save(rlSession(QStringLiteral("own"), QStringLiteral("kid-1"), 3));
        save(rlSession(QStringLiteral("alias"), QStringLiteral("1001"), 2));
        save(rlSession(QStringLiteral("linked"), QStringLiteral("someone"), 1,
                         {.zentaroStudentSlug = QStringLiteral("kid-1")}));
        save(rlSession(QStringLiteral("no-centre"), QStringLiteral("kid-2"), 4));
        save(rlSession(QStringLiteral("padded-centre"), QStringLiteral("kid-3"), 5));

        // 1001 is the number of kid-1, which is how a session stored under that number is found by
        // the slug.
        QVERIFY(rlIdsOf(load({QStringLiteral("kid-1"), std::nullopt, false})).contains(QStringLiteral("alias")));
        // No student belongs to centre c9, yet "own" is found: when a learner key is given, the
        // centre does not narrow the result.
        const QStringList canonical = rlIdsOf(load({QStringLiteral("kid-1"), QStringLiteral("c9"), true}));
        QVERIFY(canonical.contains(QStringLiteral("own")));
        QVERIFY(!canonical.contains(QStringLiteral("alias")));
        // In canonical mode the number is not accepted as a key, although a session is stored
        // under exactly that id.
        QVERIFY(load({QStringLiteral("1001"), std::nullopt, true}).isEmpty());

        // A centre id made of spaces counts as no centre, so the sessions of unknown learners and
        // of kid-2 are included.
        QCOMPARE(load({std::nullopt, QStringLiteral("  "), false}).size(), 5);
        // Newest first, with minutes 5, 3 and 2. The padded centre of kid-3 still matches.
        // "linked" is left out because its student id belongs to no student, and "no-centre"
        // because kid-2 has an empty centre.
        QCOMPARE(rlIdsOf(load({std::nullopt, QStringLiteral("c1"), false})),
                 (QStringList{QStringLiteral("padded-centre"), QStringLiteral("own"), QStringLiteral("alias")}));
    }

    // With the students table renamed, sessions can still be read but students cannot. A centre
    // load depends on the students, so it has to fail rather than return a list that looks
    // complete.
    void aFailedReadByNumberFailsTheCentreLoad()
    {
        save(rlSession(QStringLiteral("a"), QStringLiteral("kid-1"), 1));
        QVERIFY(m_side->exec(QStringLiteral("ALTER TABLE students RENAME TO students_gone")));
        QVERIFY_THROWS_EXCEPTION(std::exception, load({std::nullopt, QStringLiteral("c1"), false}));

        // The wait inside show() ends here as well: after a failed load there are no rows and no
        // shown sessions, so the two counts agree.
        EvaluationReportList *list = show(std::nullopt, QStringLiteral("c1"), true);
        QVERIFY(list->findChild<QLabel *>(QStringLiteral("reportListError"))->isVisible());
        QVERIFY(!list->findChild<QWidget *>(QStringLiteral("reportListContent"))->isVisible());

        // Without a centre no student lookup is needed to choose the sessions, so the same list
        // recovers while the table is still missing.
        list->setConfiguration({std::nullopt, QString(), true, false, false});
        settle(list);
        QVERIFY(!list->findChild<QLabel *>(QStringLiteral("reportListError"))->isVisible());
        // Rows whose learner read failed stay drawn, titled from the assessment.
        QVERIFY(rlIdle());
        QCOMPARE(rowIds(list), QStringList{QStringLiteral("a")});
        QCOMPARE(list->rows().first()->options().name, QStringLiteral("Learner kid-1"));
    }

    // Label and colour read the status by different rules. "Synced" gets the same green as
    // "synced" but not its label, so the label depends on the exact spelling while the colour
    // ignores case. " failed" gets its red in spite of the leading space.
    void labelsOfAnAssessment_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("synced") << "synced" << "Saved in Zentaro" << QColor(0x69, 0xF0, 0xAE);
        QTest::newRow("capital") << "Synced" << "Saved on this device" << QColor(0x69, 0xF0, 0xAE);
        QTest::newRow("failed") << " failed" << "Saved on this device" << QColor(0xFF, 0x52, 0x52);
        // No send of it runs: the one that stored "syncing" was interrupted and is not confirmed.
        QTest::newRow("syncing, no send running") << "syncing" << QStringLiteral("Saved here · check Zentaro")
                                                  << QColor(0x40, 0xC4, 0xFF);
        // An empty status shares the label of a failed one, so here the colour is what tells them
        // apart.
        QTest::newRow("empty") << "" << "Saved on this device" << QColor(0xFF, 0xAB, 0x40);
    }

    void labelsOfAnAssessment()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(QColor, colour);
        EvaluationSession session = rlSession(QStringLiteral("x"), QStringLiteral("ab"), 0, {.syncStatus = status});
        QCOMPARE(evaluation_report_labels::whereSavedLabel(session), label);
        QCOMPARE(evaluation_report_labels::statusColour(session), colour);
    }

    void toneDateAndLocalOnly()
    {
        using namespace evaluation_report_labels;
        QCOMPARE(toneFromKey(QString()), QColor(0x25, 0x63, 0xEB));
        // The spaces are trimmed before summing. Counted in, they would add 2 * 32 and give 259,
        // and 259 % 6 = 1 would pick another tone.
        QCOMPARE(toneFromKey(QStringLiteral(" ab ")), QColor(0xEA, 0x58, 0x0C)); // 97 + 98 = 195, 195 % 6 = 3
        QCOMPARE(dateText(QDateTime(QDate(2024, 3, 5), QTime(9, 7))), QStringLiteral("2024-03-05 09:07"));
        EvaluationSession s = rlSession(QStringLiteral("x"), QStringLiteral("k"), 0);
        // True means that there is no sign of an online copy. A slug of spaces counts as none. A
        // synced status in any case, or a real slug even after a failed sync, gives false, and
        // deleting then concerns the local copy.
        QVERIFY(deletesRemoteEvaluation(s.copyWith({.remoteEvaluationSlug = QStringLiteral("  ")})));
        QVERIFY(!deletesRemoteEvaluation(s.copyWith({.syncStatus = QStringLiteral(" SYNCED")})));
        QVERIFY(!deletesRemoteEvaluation(
            s.copyWith({.remoteEvaluationSlug = QStringLiteral("r-1"), .syncStatus = QStringLiteral("failed")})));
    }

    // One list is taken through several states, and the steps build on each other: the search runs
    // with the place filter back on All and the sort set to Oldest.
    void rowsFiltersAndSearch()
    {
        addStudent(QStringLiteral("kid-1"), QStringLiteral("1001"), QStringLiteral("c1"), QStringLiteral("fox"));
        // The capital in "Synced" gives this session the label for a local save, so the filter on
        // that label later keeps one row of two.
        save(rlSession(QStringLiteral("e-older"), QStringLiteral("kid-1"), 1,
                         {.path = EvaluationPath::basicSkills, .oneMinuteReadingScore = 41, .syncStatus = QStringLiteral("Synced")}));
        save(rlSession(QStringLiteral("e-newer"), QStringLiteral("kid-1"), 5, {.syncStatus = QStringLiteral("synced")}));
        EvaluationReportList *list = show(QStringLiteral("kid-1"), std::nullopt);
        QCOMPARE(rowIds(list), (QStringList{QStringLiteral("e-newer"), QStringLiteral("e-older")}));
        QCOMPARE(countText(list), QStringLiteral("2 total"));
        QCOMPARE(list->findChild<QLabel *>(QStringLiteral("reportListSubtitle"))->text(),
                 QStringLiteral("Completed report-card records saved for this student."));

        QVERIFY(rlIdle());
        // The default order is newest first, so the older session is in the last row. This is a
        // reference to that row's options, so it is read before the filter below changes the rows.
        const InstitutionStudentActionPill::Options &older = list->rows().last()->options();
        QCOMPARE(older.name, QStringLiteral("Evaluation Report"));
        QCOMPARE(older.subtitle.value_or(QString()), QStringLiteral("Basic Skills  ·  2024-03-05 09:08"));
        QCOMPARE(older.statusLabel.value_or(QString()), QStringLiteral("Saved on this device"));
        // The student record holds just "fox"; the row expects it as an asset path.
        QCOMPARE(older.avatar.value_or(QString()), QStringLiteral("assets/avatar/fox"));
        QStringList chips;
        for (QWidget *c : older.chips)
            chips.append(static_cast<DashboardChip *>(c)->label());
        QCOMPARE(chips, (QStringList{QStringLiteral("Grade 3"), QStringLiteral("Final 4/16"), QStringLiteral("Read 41")}));

        choose(list, "reportListWhereChip", QStringLiteral("Saved on this device"));
        settle(list);
        QCOMPARE(rowIds(list), QStringList{QStringLiteral("e-older")});
        // The chip gives a plain total while nothing is hidden, and the shown part of the total
        // once a filter takes rows away.
        QCOMPARE(countText(list), QStringLiteral("1 of 2"));
        QCOMPARE(chip(list, "reportListWhereChip")->text(), QStringLiteral("Where saved: Saved on this device"));
        QCOMPARE(chip(list, "reportListWhereChip")->toolTip(), QStringLiteral("Where saved"));
        // The filter is lifted first, because with one row left a change of order could not be
        // seen.
        choose(list, "reportListWhereChip", QStringLiteral("All"));
        choose(list, "reportListDateChip", QStringLiteral("Oldest"));
        settle(list);
        QCOMPARE(rowIds(list), (QStringList{QStringLiteral("e-older"), QStringLiteral("e-newer")}));

        auto *search = list->findChild<QLineEdit *>(QStringLiteral("reportListSearch"));
        // Typed in capitals and still matching both rows, so the search ignores case.
        QTest::keyClicks(search, QStringLiteral("EVALUATION"));
        settle(list);
        QCOMPARE(list->rows().size(), 2);
        QVERIFY(list->findChild<QWidget *>(QStringLiteral("reportListClearSearch"))->isVisible());
        search->clear();
        // A fragment from the middle of one id is enough: "ewer" is part of "e-newer" but not of
        // "e-older".
        QTest::keyClicks(search, QStringLiteral("ewer"));
        settle(list);
        QCOMPARE(rowIds(list), QStringList{QStringLiteral("e-newer")});
        // Text, never a pattern.
        search->clear();
        QTest::keyClicks(search, QStringLiteral(".*"));
        settle(list);
        QVERIFY(list->rows().isEmpty());
        // A search without hits shows the same text as a learner without reports, so this label
        // alone does not mean that nothing is stored.
        QCOMPARE(list->findChild<QLabel *>(QStringLiteral("reportListEmpty"))->text(),
                 QStringLiteral("No evaluation reports saved for this student yet."));
        QTest::mouseClick(list->findChild<QWidget *>(QStringLiteral("reportListClearSearch")), Qt::LeftButton);
        QVERIFY(search->text().isEmpty());
    }

    // Covers two switches of the list: whether rows are titled with learner names, and whether
    // they follow the palette of the surrounding scope.
    void namesAndPalette()
    {
        addStudent(QStringLiteral("kid-1"), QStringLiteral("1001"), QStringLiteral("c1"));
        save(rlSession(QStringLiteral("named"), QStringLiteral("kid-1"), 1));
        // This learner has no student record and the session's name is blank, so the row falls
        // back to the student id as its title.
        save(rlSession(QStringLiteral("unknown"), QStringLiteral("ghost"), 2, {.studentName = QStringLiteral(" ")}));
        auto *scope = new DashboardViewScope(DashboardViewMode::classic, DashboardPalette::classic(), new QWidget());
        m_home->layout()->addWidget(scope);
        auto *list = new EvaluationReportList(std::nullopt, QString(), true, false, true);
        // The layout is needed before the list can be added, and adding it puts the list inside
        // the classic scope.
        scope->child()->setLayout(new QVBoxLayout);
        scope->child()->layout()->addWidget(list);
        settle(list);
        QVERIFY(rlIdle());
        QCOMPARE(list->findChild<QLabel *>(QStringLiteral("reportListSubtitle"))->text(),
                 QStringLiteral("Completed report-card records for your centre."));
        QCOMPARE(list->rows().first()->options().name, QStringLiteral("ghost"));
        QCOMPARE(list->rows().last()->options().name, QStringLiteral("Name of kid-1"));
        QCOMPARE(DashboardViewScope::of(list->rows().first()).mode, DashboardViewMode::classic);

        // The same list is switched over while shown. Titles become the general one, and the rows
        // turn colourful although the scope around them is still classic.
        list->setConfiguration({std::nullopt, QString(), false, false, false});
        settle(list);
        QCOMPARE(list->rows().first()->options().name, QStringLiteral("Evaluation Report"));
        QCOMPARE(DashboardViewScope::of(list->rows().first()).mode, DashboardViewMode::colourful);
    }

    // The slug marks an online copy even though the last sync failed. The question and the message
    // must therefore speak of removing the local copy and say that the online one stays.
    void deletingARemoteCopyKeepsTheOnlineOne()
    {
        save(rlSession(QStringLiteral("remote"), QStringLiteral("kid-1"), 1,
                         {.remoteEvaluationSlug = QStringLiteral("r-9"), .syncStatus = QStringLiteral("failed")}));
        EvaluationReportList *list = show(QStringLiteral("kid-1"), std::nullopt);
        QTest::mouseClick(rowAction(list, QStringLiteral("remote"), "reportListDelete"), Qt::LeftButton);
        QMessageBox *box = rlOpenConfirm();
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Remove Local Evaluation Copy"));
        QCOMPARE(box->text(), QStringLiteral("Remove the local copy of this evaluation report for Learner kid-1? The "
                                             "synced online copy will remain available on other devices."));
        rlAnswer(box, true);
        // Deleting goes on after the box is answered, so the test waits for the list to become
        // empty before it reads the message.
        QVERIFY(detail::spinUntil([list] { return list->shownSessions().isEmpty(); }, 10000));
        QCOMPARE(m_navigator->snackBarMessage(),
                 QStringLiteral("Local evaluation copy removed. The online copy was not deleted."));
    }

    // A selection outlives a change of filter, but deleting acts on those selected rows that are
    // shown. s0 has another path than s1 and s2, so a filter can hide it while it stays selected.
    void deletingTheSelectedRowsShown()
    {
        for (int i = 0; i < 3; ++i)
            save(rlSession(QStringLiteral("s%1").arg(i), QStringLiteral("kid-1"), i,
                             {.path = i == 0 ? EvaluationPath::basicSkills : EvaluationPath::scientific}));
        EvaluationReportList *list = show(QStringLiteral("kid-1"), std::nullopt);
        QVERIFY(!chip(list, "reportListDeleteSelected")->isEnabled());
        QCOMPARE(chip(list, "reportListDeleteSelected")->text(), QStringLiteral("Delete selected"));
        // Pressed before the filter is set, so s0 is part of the selection when it disappears from
        // view.
        QTest::mouseClick(chip(list, "reportListSelectAll"), Qt::LeftButton);
        choose(list, "reportListPathChip", QStringLiteral("Scientific"));
        settle(list);
        // The button counts the whole selection, including the hidden s0, while the question below
        // counts the two rows that would be deleted.
        QCOMPARE(chip(list, "reportListDeleteSelected")->text(), QStringLiteral("Delete selected (3)"));

        // Cancelling keeps everything.
        QTest::mouseClick(chip(list, "reportListDeleteSelected"), Qt::LeftButton);
        QMessageBox *box = rlOpenConfirm();
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Delete selected reports?"));
        QCOMPARE(box->text(), QStringLiteral("Delete 2 selected evaluation reports? This cannot be undone."));
        rlAnswer(box, false);
        QVERIFY(rlIdle());
        QCOMPARE(list->shownSessions().size(), 2);

        QTest::mouseClick(chip(list, "reportListDeleteSelected"), Qt::LeftButton);
        box = rlOpenConfirm();
        QVERIFY(box);
        rlAnswer(box, true);
        // Empty here means that no scientific report is left; s0 is still stored behind the
        // filter.
        QVERIFY(detail::spinUntil([list] { return list->shownSessions().isEmpty(); }, 10000));
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("2 evaluation reports deleted"));
        // The deleted ids have left the selection. The hidden one remains, which is why the button
        // now counts 1.
        QCOMPARE(list->controller()->selectedIds(), QSet<QString>{QStringLiteral("s0")});
        QCOMPARE(chip(list, "reportListDeleteSelected")->text(), QStringLiteral("Delete selected (1)"));

        // Brings s0 back into view, still selected, so it can be deleted and the wording for a
        // single report checked.
        choose(list, "reportListPathChip", QStringLiteral("All"));
        settle(list);
        QTest::mouseClick(chip(list, "reportListDeleteSelected"), Qt::LeftButton);
        box = rlOpenConfirm();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Delete 1 selected evaluation report? This cannot be undone."));
        rlAnswer(box, true);
        QVERIFY(detail::spinUntil([list] { return list->shownSessions().isEmpty(); }, 10000));
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Evaluation report deleted"));
        QVERIFY(list->controller()->selectedIds().isEmpty());
        QVERIFY(!chip(list, "reportListDeleteSelected")->isEnabled());
    }

    // A session that changes while the editing screen covers the list has to appear with its new
    // values once that screen is closed.
    void closingTheJourneyRefreshes()
    {
        addStudent(QStringLiteral("kid-1"), QStringLiteral("1001"), QStringLiteral("c1"));
        save(rlSession(QStringLiteral("j"), QStringLiteral("kid-1"), 1));
        EvaluationReportList *list = show(QStringLiteral("kid-1"), std::nullopt);
        QTest::mouseClick(rowAction(list, QStringLiteral("j"), "reportListEdit"), Qt::LeftButton);
        QVERIFY(detail::spinUntil([this] { return qobject_cast<EvaluationLinearScreen *>(m_navigator->topPage()); }, 10000));
        auto *journey = qobject_cast<EvaluationLinearScreen *>(m_navigator->topPage());
        QCOMPARE(journey->studentId(), QStringLiteral("kid-1"));
        // Written straight to the store under the id the list already shows. The test itself does
        // not tell the list, so closing the journey has to bring in the new score.
        save(rlSession(QStringLiteral("j"), QStringLiteral("kid-1"), 9, {.oneMinuteReadingScore = 52}));
        m_navigator->pop();
        // Looks for the new score and not just for the end of loading, which could already be true
        // before the refresh begins. The check for an empty list protects first().
        QVERIFY(detail::spinUntil(
            [list] { return !list->shownSessions().isEmpty() && list->shownSessions().first().oneMinuteReadingScore == 52; },
            10000));
    }
};

KESTROVA_WIDGET_TEST_MAIN(EvaluationReportListTest)
#include "evaluation_report_list_test.moc"
