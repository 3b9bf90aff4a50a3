/*
 * Loads small HTML forms from a local server into a real web view and checks what the registration
 * autofill writes into them, what it counts and what the screen then shows. A slot routes a page,
 * open() builds a screen from a draft and waits in settle() for a result or an error, and
 * valueOf() reads the fields back by JavaScript. One screen exists at a time in m_screen, which
 * the helpers read, so it must be set before they are called. Parsing of the script's answer is
 * tested separately, without a page.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "registration_fakes.h"
#include "test_environment.h"
#include "web_engine_flags.h"

#include "core/kestrova_application.h"
#include "features/family/public/registration/registration_webview_autofill.h"
#include "features/family/public/registration/zentaro_application_web_view_screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QPushButton>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QJsonObject>

#include <memory>

namespace {

// The fields are inserted as raw HTML, so they must be complete tags.
QByteArray page(const QByteArray &fields)
{
    return "<!doctype html><html><body><form>" + fields + "</form></body></html>";
}

// The parent's confirmation email and phone are left empty on purpose: the counts below depend on
// it.
RegistrationDraftModel draftFor(const QUrl &url)
{
    RegistrationDraftModel draft;
    draft.franchise = FranchiseLookupResult{QStringLiteral("Centurion"), url, -25.8, 28.2, QStringLiteral("0820000000")};
    draft.parent = ParentRegistrationModel{QStringLiteral("Thandi"), QStringLiteral("Mokoena"), QStringLiteral("t@example.test"),
                                           QString(), QString()};
    // The second id is "s2", not "student_2", so a field called student_2_name can only be matched
    // by the student's position.
    draft.students = {StudentRegistrationModel{QStringLiteral("student_1"), QStringLiteral("Lebo"), QStringLiteral("Mokoena"),
                                               QStringLiteral("Grade 3")},
                      StudentRegistrationModel{QStringLiteral("s2"), QStringLiteral("Neo"), QStringLiteral("Mokoena"),
                                               QStringLiteral("Player 2")}};
    return draft;
}
} // namespace

class RegistrationAutofillTest : public QObject
{
    Q_OBJECT

    FakeBackend m_form;
    // A second server, and so a second origin for the redirect test.
    FakeBackend m_elsewhere;
    // Replaced by each open() and destroyed in cleanup(), before the servers it loads from.
    std::unique_ptr<ZentaroApplicationWebViewScreen> m_screen;

    // Opens the form at `path` and waits for the autofill's outcome.
    ZentaroApplicationWebViewScreen &open(const QString &path, RegistrationDraftModel draft = {})
    {
        // An empty student list stands for "no draft given", so a slot that passes its own draft
        // must include a student.
        if (draft.students.isEmpty())
            draft = draftFor(QUrl(m_form.url(path)));
        m_screen = std::make_unique<ZentaroApplicationWebViewScreen>(std::move(draft));
        m_screen->resize(800, 600);
        m_screen->show();
        settle();
        return *m_screen;
    }

    // Idle flags alone are not enough, as a screen that has not begun is idle too; a result or an
    // error must also be there. The minute allows for a slow engine start.
    void settle()
    {
        QVERIFY(detail::spinUntil([this] {
            return !m_screen->isLoading() && !m_screen->isAutofillRunning() && (m_screen->result() || m_screen->error());
        }, 60000));
    }

    // The value of the form field `name` (by name) in the page.
    QString valueOf(const QString &name)
    {
        // Copies of a SharedResult share one outcome: the callback completes its copy and the
        // waiting coroutine sees it. A missing field gives null, which reads as an empty string,
        // just like an empty field. The name is quoted in the selector, so brackets as in
        // students[0][name] work.
        SharedResult<QVariant> result;
        m_screen->webView()->page()->runJavaScript(
            QStringLiteral("(function(){var e=document.querySelector('[name=\"%1\"]');return e?e.value:null;})()").arg(name),
            [result](const QVariant &value) mutable { result.complete(value); });
        const auto wait = [](SharedResult<QVariant> pending) -> QCoro::Task<QVariant> { co_return co_await pending; };
        return awaitTask(wait(result), 30000).toString();
    }

    // isVisibleTo() ignores whether the window itself is shown. Both buttons must be visible, so a
    // negated check passes as soon as one is hidden.
    bool fallbackShown() const
    {
        return m_screen->findChild<QPushButton *>("viewDetails")->isVisibleTo(m_screen.get())
               && m_screen->findChild<QPushButton *>("copyAll")->isVisibleTo(m_screen.get());
    }

private Q_SLOTS:
    // Routes are cleared so that a slot cannot be served a page left by an earlier one.
    void init()
    {
        m_form.reset();
        m_form.clearRoutes();
        m_elsewhere.clearRoutes();
    }

    void cleanup() { m_screen.reset(); }

    void noMatchingField()
    {
        m_form.route("GET", "/form", FakeReply::raw(page("<input name='favourite_colour'>"), "text/html"));
        open("/form");
        // Ten attempts: name, surname, email and confirmation make 4, and name, surname and label
        // for two students make 2 x 3 = 6. The empty phone is not counted.
        QCOMPARE(m_screen->result(), std::optional<AutofillExecutionResult>(AutofillExecutionResult{0, 10}));
        QCOMPARE(m_screen->findChild<QLabel *>("autofillNoticeText")->text(), ZentaroApplicationWebViewScreen::kNoMatch);
        QVERIFY(fallbackShown());
    }

    void parentFieldsAndEmptyValues()
    {
        m_form.route("GET", "/form",
                     FakeReply::raw(page("<input name='first_name'><input id='surname' name='surname'><input name='email'>"
                                         "<input name='confirm_email'><input name='phone'>"),
                                    "text/html"));
        open("/form");
        // The phone is empty: not attempted. Students find no field: 6 attempted, 0 filled.
        QCOMPARE(m_screen->result(), std::optional<AutofillExecutionResult>(AutofillExecutionResult{4, 10}));
        QCOMPARE(valueOf("first_name"), QStringLiteral("Thandi"));
        // The draft's own confirmation is empty; the field is filled from the email.
        QCOMPARE(valueOf("confirm_email"), QStringLiteral("t@example.test"));
        QCOMPARE(valueOf("phone"), QString());
        QVERIFY(!fallbackShown());
        QCOMPARE(m_screen->findChild<QLabel *>("autofillNoticeText")->text(),
                 QStringLiteral("Autofill completed: 4/10 fields filled. Review before submitting."));
    }

    void studentFields()
    {
        m_form.route("GET", "/plain",
                     FakeReply::raw(page("<input name='student_name'><input name='student_surname'><input name='student_label'>"),
                                    "text/html"));
        open("/plain");
        // Every student goes into the same plain fields: the last one stays.
        QCOMPARE(valueOf("student_name"), QStringLiteral("Neo"));
        QCOMPARE(valueOf("student_label"), QStringLiteral("Player 2"));

        // Indexed names pick a student by position, counted from 0 in brackets and from 1 in the
        // underscore form: students[0] is Lebo, student_2 is Neo.
        m_form.route("GET", "/indexed", FakeReply::raw(page("<input name='students[0][name]'><input name='student_2_name'>"), "text/html"));
        open("/indexed");
        QCOMPARE(valueOf("students[0][name]"), QStringLiteral("Lebo"));
        QCOMPARE(valueOf("student_2_name"), QStringLiteral("Neo"));
    }

    void enteredTextStaysText()
    {
        m_form.route("GET", "/form", FakeReply::raw(page("<input name='surname'><input name='name'>"), "text/html"));
        RegistrationDraftModel draft = draftFor(QUrl(m_form.url("/form")));
        // Contains both kinds of quotes, a backslash and a closing script tag. Pasted into the
        // script without escaping, it would end the string literal early or set window.hacked.
        const QString hostile = QStringLiteral("O\"Neil'); </script><script>window.hacked=1</script>\\ '");
        draft.parent.surname = hostile;
        open("/form", draft);
        // The text must arrive character for character, neither shortened nor escaped twice.
        QCOMPARE(valueOf("surname"), hostile);
        SharedResult<QVariant> hacked;
        m_screen->webView()->page()->runJavaScript(QStringLiteral("typeof window.hacked"),
                                                    [hacked](const QVariant &value) mutable { hacked.complete(value); });
        const auto wait = [](SharedResult<QVariant> pending) -> QCoro::Task<QVariant> { co_return co_await pending; };
        // typeof gives "undefined" for a global that was never set, where reading it directly
        // would throw.
        QCOMPARE(awaitTask(wait(hacked)).toString(), QStringLiteral("undefined"));
    }

    void runsOnceUntilReload()
    {
        m_form.route("GET", "/form", FakeReply::raw(page("<input name='name'><a id='next' href='/next'>next</a>"), "text/html"));
        m_form.route("GET", "/next", FakeReply::raw(page("<input name='surname'>"), "text/html"));
        open("/form");
        QCOMPARE(m_screen->result()->filledFields, 1);
        // The spy has to exist before the click, or the end of the next page's load could be
        // missed.
        QSignalSpy finished(m_screen->webView(), &QWebEngineView::loadFinished);
        m_screen->webView()->page()->runJavaScript(QStringLiteral("document.getElementById('next').click()"));
        QVERIFY(finished.wait(30000));
        QVERIFY(detail::spinUntil([this] { return !m_screen->isLoading(); }, 10000));
        // The form's next page is not filled.
        QCOMPARE(valueOf("surname"), QString());
        // Still the count of the first page: following the link neither adds to the result nor
        // clears it.
        QCOMPARE(m_screen->result()->filledFields, 1);

        m_screen->findChild<QToolButton *>("reloadForm")->click();
        // The click drops the old result at once. Otherwise settle() could return on it before the
        // reload had filled anything.
        QVERIFY(!m_screen->result());
        settle();
        // Reloading the form's current page fills it.
        QCOMPARE(valueOf("surname"), QStringLiteral("Mokoena"));
    }

    // A screen closed while its autofill script is still out: the engine answers the script while
    // the view is torn down, and nothing of the closed screen is touched.
    void closedWhileTheScriptRuns()
    {
        m_form.route("GET", "/form", FakeReply::raw(page("<input name='name'>"), "text/html"));
        // open() is not used here, because it would wait until the script had finished.
        m_screen = std::make_unique<ZentaroApplicationWebViewScreen>(draftFor(QUrl(m_form.url("/form"))));
        m_screen->show();
        int changes = 0;
        // The counter is a local captured by reference; the connection ends with the screen, which
        // is destroyed inside this slot.
        connect(m_screen.get(), &ZentaroApplicationWebViewScreen::stateChanged, this, [&changes] { ++changes; });
        QVERIFY(detail::spinUntil([this] { return m_screen->isAutofillRunning(); }, 60000));
        const int before = changes;
        m_screen.reset();
        // Delivers what the teardown left queued, so that a late answer would show up in the
        // counter.
        QCoreApplication::processEvents();
        QCOMPARE(changes, before);
    }

    // The draft names a form on the first server, but the redirect lands on the second. Its name
    // field would match, so only the change of origin keeps it empty.
    void anotherOriginGetsNothing()
    {
        m_elsewhere.route("GET", "/form", FakeReply::raw(page("<input name='name'>"), "text/html"));
        m_form.route("GET", "/form", FakeReply::redirect(m_elsewhere.url("/form")));
        open("/form");
        QCOMPARE(m_screen->error(), std::optional<QString>(ZentaroApplicationWebViewScreen::kAutofillFailed));
        QCOMPARE(valueOf("name"), QString());
        QVERIFY(fallbackShown());
    }

    void parsingResults_data()
    {
        QTest::addColumn<QVariant>("raw");
        QTest::addColumn<int>("filled");
        QTest::addColumn<int>("attempted");
        QTest::newRow("map") << QVariant(QVariantMap{{"filledFields", 3}, {"attemptedFields", 5}}) << 3 << 5;
        // Numbers lose their fraction and numeric text is accepted: 3.9 becomes 3 and "5" becomes
        // 5.
        QTest::newRow("hash") << QVariant(QVariantHash{{"filledFields", 3.9}, {"attemptedFields", "5"}}) << 3 << 5;
        QTest::newRow("json text") << QVariant(QStringLiteral("{\"filledFields\":3,\"attemptedFields\":5}")) << 3 << 5;
        // A JSON string that itself holds JSON has to be unwrapped twice.
        QTest::newRow("quoted twice") << QVariant(QStringLiteral("\"{\\\"filledFields\\\":3,\\\"attemptedFields\\\":5}\"")) << 3 << 5;
        QTest::newRow("garbage") << QVariant(QStringLiteral("{nope")) << 0 << 0;
        QTest::newRow("list") << QVariant(QStringLiteral("[1,2]")) << 0 << 0;
        // Each count is read on its own: "x" gives 0 and does not spoil the "4" beside it.
        QTest::newRow("text count") << QVariant(QStringLiteral("{\"filledFields\":\"x\",\"attemptedFields\":\"4\"}")) << 0 << 4;
        QTest::newRow("empty") << QVariant(QString()) << 0 << 0;
    }

    void parsingResults()
    {
        QFETCH(QVariant, raw);
        QFETCH(int, filled);
        QFETCH(int, attempted);
        QCOMPARE(RegistrationWebviewAutofillService::parseAutofillResult(raw), (AutofillExecutionResult{filled, attempted}));
    }

    void detailsAndCopyAll()
    {
        // A page without fields leads to the fallback, where the copy button is shown.
        m_form.route("GET", "/form", FakeReply::raw(page(""), "text/html"));
        open("/form");
        // The phone line stays even though the phone is empty, and students are numbered from 1 in
        // draft order.
        QCOMPARE(m_screen->detailLines(),
                 (QStringList{"Registration Details", "Parent: Thandi Mokoena", "Email: t@example.test", "Phone: ", "Students",
                              "1. Lebo Mokoena (Grade 3)", "2. Neo Mokoena (Player 2)"}));
        m_screen->findChild<QPushButton *>("copyAll")->click();
        const QString copied = QGuiApplication::clipboard()->text();
        // Pins the two-space indentation of the copied text; QJsonDocument's own indented form
        // uses four.
        QVERIFY(copied.startsWith(QStringLiteral("{\n  \"franchise\": {\n    \"franchiseName\": \"Centurion\",")));
        QVERIFY(copied.contains(QStringLiteral("\n  \"students\": [\n")));
        // Parsing the text again shows that it is valid JSON and not just text with the right
        // beginning.
        QCOMPARE(QJsonDocument::fromJson(copied.toUtf8()).object().value("parent").toObject().value("name").toString(),
                 QStringLiteral("Thandi"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(RegistrationAutofillTest)
#include "registration_autofill_test.moc"
