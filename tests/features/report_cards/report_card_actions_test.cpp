/*
 * Drives the delete, status, review and generator actions of a report card screen through its
 * state object. Before each test init opens a fresh screen for kid-a with a new recording dialog
 * object and waits until the refresh button is enabled. A test then sets fake routes and dialog
 * answers, awaits one state task, and reads back the dialogs asked, the request counts and the
 * snack bar message. Routes and answers must be in place before the task starts, and counts add up
 * within a test, so the later steps build on the earlier ones.
 */
#include "report_card_screen_support.h"
#include "test_environment.h"

#include "core/session/session_scope_changes.h"
#include "features/report_cards/management/report_review_dialog.h"

namespace {
// Ends in a slash so that a test can append "*" for a route that matches any card, or an id to
// count the requests for one card. The list route has no slash at its end.
const QString kCardPath = QStringLiteral("/v1/app/students/kid-a/report-cards/");

ReportCardRecord actionCard(const QString &id, const QString &title = QStringLiteral("Term report"))
{
    ReportCardRecord card;
    card.id = id;
    card.title = title;
    card.studentSlug = QStringLiteral("kid-a");
    card.reportType = QStringLiteral("reading-report");
    return card;
}

// Wraps the card under "item", the shape in which a PATCH is answered here.
FakeReply cardReply(const QString &id)
{
    return FakeReply::json(QJsonObject{{"item", QJsonObject{{"id", id}, {"studentSlug", "kid-a"}, {"title", "T"},
                                                            {"reportType", "reading-report"}}}});
}
} // namespace

class ReportCardActionsTest : public QObject
{
    Q_OBJECT
private:
    ReportCardBackends m_fakes;
    std::unique_ptr<ReportCardScreenFixture> m_f;
    std::shared_ptr<RecordingReportCardDialogs> m_dialogs;
    ReportCardScreen *m_screen = nullptr;

    ReportCardScreenState &state() { return *m_screen->state(); }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<ReportCardScreenFixture>(m_fakes);
        m_dialogs = std::make_shared<RecordingReportCardDialogs>();
        m_screen = m_f->open("kid-a", m_dialogs);
        QTRY_VERIFY(m_screen->refreshButton()->isEnabled());
    }

    void cleanup()
    {
        // The hook is static and outlives the dialog, and one test gives it a lambda that refers
        // to a local list. Clearing it keeps a later test from calling into a list that is gone.
        ReportReviewDialog::setOpeningHookForTesting({});
        m_f.reset();
        // Waits for work still running after the screen has closed, so that it can't spill over
        // into the next test.
        QTRY_COMPARE(ErrorZone::running(), 0);
    }

    void deletingOneCard()
    {
        m_f->backend.overrideRoute("DELETE", kCardPath + "*", FakeReply::json(QJsonObject{}));
        // No answer is queued, so the question counts as declined and no DELETE goes out. The
        // title of two blanks is treated as missing, which is why the text says "this report".
        awaitTask(state().deleteSharedReportCard(actionCard("c1", "  ")));
        QCOMPARE(m_dialogs->titles(), QStringList{"Delete Reading Report?"});
        QCOMPARE(m_dialogs->asked.first().text,
                 QStringLiteral("Delete \"this report\" from this student? This will remove the saved PDF too."));
        QCOMPARE(m_f->backend.requestCount("DELETE", kCardPath + "c1"), 0);

        m_dialogs->answers = {true};
        awaitTask(state().deleteSharedReportCard(actionCard("c1")));
        QCOMPARE(m_f->backend.requestCount("DELETE", kCardPath + "c1"), 1);
        QCOMPARE(m_f->navigator->snackBarMessage(), QStringLiteral("Reading report deleted."));
    }

    void deletingTheSelection()
    {
        m_f->backend.overrideRoute("DELETE", kCardPath + "*", FakeReply::json(QJsonObject{}));
        const QList<ReportCardRecord> listed{actionCard("c1"), actionCard("c2"), actionCard("c3")};
        // The screen keeps only listed cards selected.
        QJsonArray items;
        for (const ReportCardRecord &card : listed)
            items.append(QJsonObject{{"id", card.id}, {"studentSlug", "kid-a"}, {"title", card.title}});
        // The fake list has to hold the three cards before the refresh, otherwise the toggles
        // below would have nothing to select.
        m_f->backend.overrideRoute("GET", QLatin1String(ReportCardScreenFixture::kCardsRoute),
                                   FakeReply::json(QJsonObject{{"items", items}, {"canManage", true}}));
        state().refreshReportCard();
        QTRY_COMPARE(state().prepareView().sharedReports.size(), 3);
        state().toggleSharedSelectionMode();
        state().toggleSharedReport("c1");
        state().toggleSharedReport("c2");
        m_dialogs->answers = {true};
        awaitTask(state().deleteSelectedSharedReports(listed));
        QCOMPARE(m_dialogs->asked.first().text,
                 QStringLiteral("Delete 2 selected reading reports from this student? This will remove the saved PDFs too."));
        QCOMPARE(m_f->navigator->snackBarMessage(), QStringLiteral("2 reading reports deleted."));
        // A complete success leaves selection mode and empties the selection, so the second half
        // of the test has to select both cards again.
        QVERIFY(!state().sharedSelectionMode() && state().selectedSharedReports().isEmpty());

        // The second delete fails: the first stays deleted, the selection stays, no list reload.
        QTRY_VERIFY(m_screen->refreshButton()->isEnabled());
        // Only c2 fails; c1 is still answered by the wildcard route, even though it was deleted
        // once before.
        m_f->backend.overrideRoute("DELETE", kCardPath + "c2", FakeReply::empty(500));
        state().toggleSharedSelectionMode();
        state().toggleSharedReport("c1");
        state().toggleSharedReport("c2");
        // Taken after the wait above, so that a list load still under way isn't counted against
        // the failed delete.
        const int lists = m_f->backend.requestCount("GET", QStringLiteral("/v1/app/students/kid-a/report-cards"));
        m_dialogs->answers = {true};
        awaitTask(state().deleteSelectedSharedReports(listed));
        // One request from the first pass and one from this one: c1 was sent before c2 failed.
        QCOMPARE(m_f->backend.requestCount("DELETE", kCardPath + "c1"), 2);
        QVERIFY(m_f->navigator->snackBarMessage().startsWith(QStringLiteral("Could not delete selected reading reports: ")));
        // The selection still names c1, although its delete succeeded.
        QCOMPARE(state().selectedSharedReports(), (QSet<QString>{"c1", "c2"}));
        QCOMPARE(m_f->backend.requestCount("GET", QStringLiteral("/v1/app/students/kid-a/report-cards")), lists);
    }

    void publishingAReviewManagedCardOpensTheReview()
    {
        m_f->backend.overrideRoute("PATCH", kCardPath + "*", cardReply("c1"));
        QList<std::pair<ManagedReportType, QString>> opened;
        ReportReviewDialog::setOpeningHookForTesting([&opened](ReportReviewDialog &dialog) {
            opened.append({dialog.type(), dialog.existing() ? dialog.existing()->id : QString()});
            QCOMPARE(dialog.student().key, QStringLiteral("kid-a"));
            // Closes the dialog at once; the awaited task would otherwise wait for a user.
            dialog.reject();
        });
        ReportCardRecord card = actionCard("c1");
        card.reviewManaged = true;
        awaitTask(state().updateSharedReportStatus(card, "published", true));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first, ManagedReportType::reading);
        QCOMPARE(opened.first().second, QStringLiteral("c1"));
        // For a review-managed card "published" opens the review in place of a direct PATCH. The
        // same card set to "archived" below is patched straight away and opens nothing.
        QCOMPARE(m_f->backend.requestCount("PATCH", kCardPath + "c1"), 0);

        awaitTask(state().updateSharedReportStatus(card, "archived", false));
        QCOMPARE(m_f->backend.requestCount("PATCH", kCardPath + "c1"), 1);
        QCOMPARE(m_f->navigator->snackBarMessage(), QStringLiteral("Report card updated."));

        // No managed type: nothing opens.
        for (const char *type : {"uploaded-pdf", "Reading-Report"}) {
            card.reportType = QLatin1String(type);
            awaitTask(state().reviewOriginalReport(card));
        }
        QCOMPARE(opened.size(), 1);
    }

    void theGeneratorScopeAndStudent()
    {
        state().checkGeneratorScope();
        // Without learner or centre rows the session's centre name is used.
        QCOMPARE(state().reportCentreName(), state().sessionCentreName().trimmed());
        QCOMPARE(state().generatorStudent().grade, std::nullopt);

        // An empty school_grade is stored on purpose: a learner without a row has no grade at all,
        // while this one has a grade that is an empty string.
        m_f->side->exec(QStringLiteral("INSERT INTO students (slug, name, studentNumber, school_grade, learning_language, "
                                       "franchise_id, online_level) VALUES ('kid-b', 'Bea', 'kid-b', '', 'en', 1, '4')"));
        auto *other = m_f->open("kid-b", m_dialogs);
        // The row is loaded after the screen opens, so the student can't be read before it
        // arrives.
        QTRY_VERIFY(other->state()->studentRow().has_value());
        QCOMPARE(other->state()->generatorStudent().grade, std::optional<QString>(QString()));
        QCOMPARE(other->state()->generatorStudent().name, QStringLiteral("Bea"));

        SessionScopeChanges::sessionChanged(true);
        // The check passed at the start of the test; after the session change the open screen no
        // longer belongs to the current scope and the call throws.
        QVERIFY_THROWS_EXCEPTION(StateError, other->state()->checkGeneratorScope());
    }
};

KESTROVA_WIDGET_TEST_MAIN(ReportCardActionsTest)
#include "report_card_actions_test.moc"
