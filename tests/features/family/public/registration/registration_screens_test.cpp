/*
 * Drives the registration screens inside a Navigator by clicking and typing, then compares widget
 * texts with the state of the flow controller. init opens the flow screen over a scripted
 * repository, whose lookups stay pending until a test completes or fails them; one test pushes a
 * second screen with the real repository and a fake service. The helpers work on whatever m_screen
 * points to and have to follow the steps in order: phone, lookup, parent, students, review. Later
 * tests go on to the application form and its return bar. These use process-wide settings, which
 * cleanup puts back after the pages are gone.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "registration_fakes.h"
#include "test_environment.h"
#include "web_engine_flags.h"

#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/family/public/registration/zentaro_application_web_view_screen.h"
#include "features/family/public/registration/zentaro_registration_flow_controller.h"
#include "features/family/public/registration/zentaro_registration_flow_screen.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "screens/auth_screen.h"
#include "screens/registration/registration_return_actions.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "features/services/app_services/centres_repository.h"
#include "backend/session/session_scope_changes.h"
#include "startup/app_routes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
// The centre directory as the gateway would list it.
class ListedCentres : public MainApiCentresRepository
{
public:
    // The base gets a null pointer because the one call made here, fetchCentres, is overridden and
    // answers from the list.
    explicit ListedCentres(QList<CentreVm> centres) : MainApiCentresRepository(nullptr), m_centres(std::move(centres)) {}
    QCoro::Task<QList<CentreVm>> fetchCentres() override { co_return m_centres; }

private:
    QList<CentreVm> m_centres;
};

// nullopt for latitude and longitude makes a centre without a place, which the chooser is expected
// to leave out.
CentreVm listedCentre(const QString &name, std::optional<double> latitude, std::optional<double> longitude)
{
    CentreVm centre;
    centre.key = name.toLower();
    centre.name = name;
    centre.latitude = latitude;
    centre.longitude = longitude;
    return centre;
}
} // namespace

class RegistrationScreensTest : public QObject
{
    Q_OBJECT

    FakeBackend m_form;
    SecureStorage m_secure;
    std::unique_ptr<Navigator> m_navigator;
    std::shared_ptr<ScriptedRegistrationRepository> m_repository;
    // A QPointer, so it turns null by itself when the screen is destroyed along with its
    // navigator.
    QPointer<ZentaroRegistrationFlowScreen> m_screen;
    // The default locale from before the test; init stores it and cleanup restores it.
    QLocale m_locale;

    // Searches below m_screen. A missing name is logged here, because callers such as typeInto use
    // the returned pointer straight away.
    template<typename T = QWidget>
    T *child(const QString &name) const
    {
        T *found = m_screen->findChild<T *>(name);
        if (!found)
            qWarning() << "no child" << name;
        return found;
    }
    ZentaroRegistrationFlowController &flow() const { return *m_screen->controller(); }
    // Asks whether the widget would show if the screen did, so a page covering the screen does not
    // change the answer. A null widget counts as not visible.
    bool visible(QWidget *widget) const { return widget && widget->isVisibleTo(m_screen); }
    // The key keeps its dot: "location.phone" finds the label named "error_location.phone".
    QLabel *errorLabel(const QString &key) const { return child<QLabel>(QStringLiteral("error_") + key); }
    // Searches within one step, since the parent and student steps each have a button named
    // stepContinue.
    QPushButton *buttonOn(QWidget *step, const QString &name) const { return step->findChild<QPushButton *>(name); }

    // Clicks the lookup button and answers the request as Centurion. A valid phone number must
    // have been typed before: with an empty one no lookup starts, and pending has no last entry to
    // complete.
    void settleLookup()
    {
        child<QPushButton>("lookupButton")->click();
        // The form address leads to the page routed in openScreen, so a form opened later loads
        // from the fake backend.
        m_repository->pending.last().complete(FranchiseLookupResult{QStringLiteral("Centurion"), QUrl(m_form.url("/form")),
                                                                    -25.8, 28.2, QStringLiteral("0820000000")});
        // The answer reaches the state through the event loop, so the helper waits for it before a
        // test clicks on.
        QVERIFY(detail::spinUntil([this] { return flow().state().franchise.has_value(); }, 10000));
    }

    // The field is cleared first because keyClicks inserts at the cursor and would otherwise add
    // to the old text. Key events take the same way into the controller as real typing.
    void typeInto(const QString &name, const QString &text)
    {
        QLineEdit *field = child<QLineEdit>(name);
        field->clear();
        QTest::keyClicks(field, text);
    }

    // Fills everything up to the review step.
    void reachReview()
    {
        typeInto("parent_phone", "0820000000");
        // The lookup has to settle before continueToParent is used, as the flow needs a franchise
        // first.
        settleLookup();
        child<QPushButton>("continueToParent")->click();
        typeInto("parent_name", "Thandi");
        typeInto("parent_surname", "Mokoena");
        typeInto("parent_email", "t@example.test");
        typeInto("parent_confirm_email", "t@example.test");
        buttonOn(child("ParentDetailsStep"), "stepContinue")->click();
        // The first card exists from the start under the id student_1, so its field names are
        // known in advance.
        typeInto("student_name_student_1", "Lebo");
        typeInto("student_surname_student_1", "Mokoena");
        typeInto("student_label_student_1", "Grade 3");
        buttonOn(child("StudentsStep"), "stepContinue")->click();
        QCOMPARE(flow().state().step, RegistrationFlowStep::review);
    }

    // Builds a new navigator, repository and screen. englishInAfrikaans calls it a second time,
    // after init, which is why the routes are cleared before one is added.
    void openScreen()
    {
        m_form.clearRoutes();
        m_form.route("GET", "/form", FakeReply::raw("<html><body><input name='name'></body></html>", "text/html"));
        // A quiet page underneath: the sign-in page would follow the session the tests sign in.
        m_navigator = std::make_unique<Navigator>(appRoutes(), QStringLiteral("/chatBotRegister"));
        m_navigator->resize(1000, 800);
        m_navigator->show();
        m_repository = std::make_shared<ScriptedRegistrationRepository>();
        m_screen = new ZentaroRegistrationFlowScreen(m_repository);
        // The task from push is launched, not awaited; the wait below ends once the screen is the
        // current page.
        ErrorZone::launch(m_navigator->push(m_screen));
        QVERIFY(detail::spinUntil([this] { return m_navigator->currentWidget() == m_screen; }, 10000));
    }

private Q_SLOTS:
    void init()
    {
        // Has to be read before a test changes the default, or cleanup would restore the wrong
        // locale.
        m_locale = QLocale();
        openScreen();
    }

    void cleanup()
    {
        QLocale::setDefault(m_locale);
        // The pages go first, while the session, repository and return bar settings they may use
        // are still in place. The resets after it keep one test's settings from reaching the next.
        m_navigator.reset();
        ZentaroApplicationWebViewScreen::setReturnBarBuilder(nullptr);
        RegistrationReturnActions::setDefaultPagesForTesting({});
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        CentresRepositoryImpl::resetForTesting();
    }

    // The phone field is one widget that moves between the location and parent steps. The test
    // keeps a single pointer to it and checks which step is its ancestor after each move.
    void headerAndSharedPhone()
    {
        QCOMPARE(child<QLabel>("stepHeader")->text(), QStringLiteral("Step 1 of 4: Location"));
        typeInto("parent_phone", "082 000 0000");
        QCOMPARE(flow().state().parent.phoneNumber, QStringLiteral("082 000 0000"));
        settleLookup();
        QCOMPARE(child<QLabel>("franchiseFound")->text(), QStringLiteral("Nearest franchise: Centurion"));
        child<QPushButton>("continueToParent")->click();
        QCOMPARE(child<QLabel>("stepHeader")->text(), QStringLiteral("Step 2 of 4: Parent"));
        QLineEdit *phone = child<QLineEdit>("parent_phone");
        QVERIFY(child("ParentDetailsStep")->isAncestorOf(phone));
        QCOMPARE(phone->text(), QStringLiteral("082 000 0000"));
        // Typed at the end of the existing text: "082 000 0000" becomes "082 000 00001", and the
        // longer number must still be there after going back.
        QTest::keyClicks(phone, "1");
        child<QToolButton>("pageBack")->click();
        QCOMPARE(flow().state().step, RegistrationFlowStep::location);
        QVERIFY(child("LocationLookupStep")->isAncestorOf(phone));
        QCOMPARE(phone->text(), QStringLiteral("082 000 00001"));
        QVERIFY(visible(phone));
    }

    // An empty number is caught before the repository is asked, so nothing is pending and the
    // general lookup error stays hidden.
    void phoneErrorsShowUnderTheField()
    {
        child<QPushButton>("lookupButton")->click();
        QVERIFY(visible(errorLabel("location.phone")));
        QCOMPARE(errorLabel("location.phone")->text(), QStringLiteral("Phone number is required."));
        QVERIFY(!visible(child<QLabel>("lookupError")));
        QCOMPARE(m_repository->pending.size(), 0);

        typeInto("parent_phone", "0820000000");
        settleLookup();
        child<QPushButton>("continueToParent")->click();
        typeInto("parent_phone", "12");
        buttonOn(child("ParentDetailsStep"), "stepContinue")->click();
        // The error is stored under parent.phoneNumber, yet after going back it has to show in the
        // location step's own label, because both steps share the number.
        QVERIFY(flow().state().fieldErrors.contains("parent.phoneNumber"));
        child<QToolButton>("pageBack")->click();
        QCOMPARE(errorLabel("location.phone")->text(),
                 QStringLiteral("Enter a valid phone number with country code if possible."));
        QVERIFY(visible(errorLabel("location.phone")));
    }

    void heldLookupDisablesTheButton()
    {
        typeInto("parent_phone", "0820000000");
        QPushButton *lookup = child<QPushButton>("lookupButton");
        lookup->click();
        QCOMPARE(lookup->text(), QStringLiteral("Finding nearest franchise..."));
        QVERIFY(!lookup->isEnabled());
        // A click on a disabled button does nothing, so still one lookup is pending.
        lookup->click();
        QCOMPARE(m_repository->pending.size(), 1);
        // Failing the held lookup must enable the button again, restore its caption and show the
        // failure's message.
        m_repository->pending.last().fail(std::make_exception_ptr(
            ChatBotRegistrationFailure(ChatBotRegistrationFailureType::apiFailure, QStringLiteral("Down."))));
        QVERIFY(detail::spinUntil([lookup] { return lookup->isEnabled(); }, 10000));
        QCOMPARE(lookup->text(), QStringLiteral("Use location and find franchise"));
        QCOMPARE(child<QLabel>("lookupError")->text(), QStringLiteral("Down."));
    }

    void studentCards()
    {
        typeInto("parent_phone", "0820000000");
        settleLookup();
        // The parent step is filled through the controller, as only the student cards matter here.
        flow().goToParentStep();
        flow().updateParentName("Thandi");
        flow().updateParentSurname("Mokoena");
        flow().updateParentEmail("t@example.test");
        flow().updateParentConfirmEmail("t@example.test");
        QVERIFY(flow().continueFromParentStep());
        // With a single student there is nothing that may be removed, so the remove button is
        // hidden. It appears on both cards once there are two.
        QVERIFY(!visible(child<QPushButton>("remove_student_student_1")));
        child<QPushButton>("addStudent")->click();
        // A card added to a shown list appears on the next turn of the event loop.
        QCoreApplication::processEvents();
        // The id of an added student is read from the state, since the widget names of its card
        // are built from it.
        const QString second = flow().state().students.at(1).id;
        QVERIFY(visible(child<QPushButton>("remove_student_student_1")));
        QVERIFY(visible(child<QPushButton>("remove_student_" + second)));
        QCOMPARE(child<QLineEdit>("student_label_" + second)->text(), QStringLiteral("Player 2"));
        // The cards get different names so that removing the first shows whether the second keeps
        // its own: Neo must remain, not Lebo.
        typeInto("student_name_" + second, "Neo");
        typeInto("student_name_student_1", "Lebo");
        child<QPushButton>("remove_student_student_1")->click();
        QCoreApplication::processEvents();
        QCOMPARE(flow().state().students.size(), 1);
        QCOMPARE(child<QLineEdit>("student_name_" + second)->text(), QStringLiteral("Neo"));
        QVERIFY(!visible(child<QPushButton>("remove_student_" + second)));
    }

    void reviewAndTheForm()
    {
        reachReview();
        const int depth = m_navigator->depth();
        // Without approval the click shows the message and opens nothing, so the depth stays as it
        // was.
        child<QPushButton>("openApplicationForm")->click();
        QCOMPARE(errorLabel("review.approval")->text(), ZentaroRegistrationFlowController::kApprovalMessage);
        QVERIFY(visible(errorLabel("review.approval")));
        QCOMPARE(m_navigator->depth(), depth);

        child<QCheckBox>("finalApproval")->click();
        QVERIFY(!visible(errorLabel("review.approval")));
        child<QPushButton>("openApplicationForm")->click();
        // The second click comes while the first is still opening the form; a depth of just one
        // more shows that a single form was pushed.
        child<QPushButton>("openApplicationForm")->click();
        QVERIFY(detail::spinUntil([this] { return qobject_cast<ZentaroApplicationWebViewScreen *>(m_navigator->currentWidget()); }, 10000));
        QCOMPARE(m_navigator->depth(), depth + 1);
        m_navigator->maybePop();
        QVERIFY(detail::spinUntil([this] { return m_navigator->currentWidget() == m_screen; }, 10000));
        // Coming back from the form must keep the step and the approval, so the form can be opened
        // again without filling anything in.
        QCOMPARE(flow().state().step, RegistrationFlowStep::review);
        QVERIFY(child<QCheckBox>("finalApproval")->isChecked());
    }

    // A desktop without location services: the lookup refuses, and the person goes on by choosing a
    // centre of the directory, whose place the same lookup then runs from.
    void withoutLocationServicesACentreIsChosen()
    {
        // Answers the lookup only; m_form still serves the form page that its reply points to.
        FakeBackend service;
        service.route("POST", QStringLiteral("/api/chat-bot"),
                      FakeReply::json(QJsonObject{{"franchiseName", "Midrand"}, {"url", m_form.url("/form")}}));
        AppConfigOverride config([&service](AppConfig::Values &values) { values.tenantApiBase = service.url(QStringLiteral("/api")); });
        auto platform = std::make_shared<ScriptedLocationPlatform>();
        platform->enabled = false;
        CentresRepositoryImpl::resetForTesting(std::make_shared<ListedCentres>(QList<CentreVm>{
            listedCentre(QStringLiteral("No place"), std::nullopt, std::nullopt), listedCentre(QStringLiteral("Midrand"), -25.99, 28.12)}));
        auto repository = std::make_shared<ZentaroRegistrationRepositoryImpl>(std::make_shared<RegistrationLocationService>(platform),
                                                                             std::make_shared<ChatBotRegistrationApiService>());
        // Pushed over the screen from init. From here on child, visible and flow refer to this
        // one, because they go through m_screen.
        m_screen = new ZentaroRegistrationFlowScreen(repository);
        ErrorZone::launch(m_navigator->push(m_screen));
        QVERIFY(detail::spinUntil([this] { return m_navigator->currentWidget() == m_screen; }, 10000));

        typeInto("parent_phone", "0820000000");
        QVERIFY(!visible(child("franchiseChooser")));
        child<QPushButton>("lookupButton")->click();
        QVERIFY(detail::spinUntil([this] { return visible(child("franchiseChooser")); }, 10000));
        QCOMPARE(child<QLabel>("lookupError")->text(), QStringLiteral("Location services are disabled on this device."));
        // Services are off, so the person is not asked for permission either.
        QCOMPARE(platform->permissionRequests, 0);
        child<QPushButton>("chooseFranchise")->click();
        auto *centres = child<QComboBox>("franchiseChoice");
        QVERIFY(detail::spinUntil([this, centres] { return visible(centres); }, 10000));
        // A centre without a place cannot be looked up from.
        QCOMPARE(centres->count(), 1);
        QCOMPARE(centres->itemText(0), QStringLiteral("Midrand"));
        child<QPushButton>("useFranchise")->click();
        QVERIFY(detail::spinUntil([this] { return flow().state().franchise.has_value(); }, 10000));
        // The request body shows where the lookup ran from: it must hold the chosen centre's
        // -25.99 and 28.12, as the platform gave no position.
        const QJsonObject sent = QJsonDocument::fromJson(service.lastRequest().body).object();
        QCOMPARE(sent.value("latitude").toDouble(), -25.99);
        QCOMPARE(sent.value("longitude").toDouble(), 28.12);
        QCOMPARE(child<QLabel>("franchiseFound")->text(), QStringLiteral("Nearest franchise: Midrand"));
        QVERIFY(!visible(child("franchiseChooser")));
        child<QPushButton>("continueToParent")->click();
        QCOMPARE(flow().state().step, RegistrationFlowStep::parent);
        QCOMPARE(child<QLabel>("stepHeader")->text(), QStringLiteral("Step 2 of 4: Parent"));
    }

    // The registration screens are English whatever language the window carries.
    void englishInAfrikaans_data()
    {
        // Where the text shows: 0 the location step, 1 the review step, 2 the application form.
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("step header") << 0 << "stepHeader" << "Step 1 of 4: Location";
        QTest::newRow("lookup") << 0 << "lookupButton" << "Use location and find franchise";
        QTest::newRow("flow message") << 0 << "error_location.phone" << "Phone number is required.";
        QTest::newRow("review header") << 1 << "stepHeader" << "Step 4 of 4: Review";
        QTest::newRow("approval") << 1 << "finalApproval" << "I confirm the details are correct and ready for submission.";
        QTest::newRow("open form") << 1 << "openApplicationForm" << "Open Application Form";
        QTest::newRow("form title") << 2 << "pageTitle" << "Franchise Application";
        QTest::newRow("way back") << 2 << "registrationSignIn" << "Sign in to your Vuvivovo Dered";
    }
    void englishInAfrikaans()
    {
        QFETCH(int, stage);
        QFETCH(QString, name);
        QFETCH(QString, text);
        // The screen from init was built under the earlier locale. It is dropped and opened again
        // after the switch, so its texts are made with Afrikaans as the default.
        m_navigator.reset();
        QLocale::setDefault(QLocale(QLocale::Afrikaans, QLocale::SouthAfrica));
        // Registered before the form opens, because the last row looks for the sign-in button of
        // this bar on the form page.
        RegistrationReturnActions::registerAsApplicationFormBar();
        openScreen();
        // The phone is still empty, so this click brings up the required message for one row and
        // leaves the button's caption unchanged for another.
        if (stage == 0)
            child<QPushButton>("lookupButton")->click();
        if (stage >= 1)
            reachReview();
        // Stages 0 and 1 look on the flow screen; stage 2 moves on to the form page, which is a
        // separate page of the navigator.
        QWidget *page = m_screen;
        if (stage == 2) {
            flow().setFinalApproval(true);
            child<QPushButton>("openApplicationForm")->click();
            QVERIFY(detail::spinUntil(
                [this] { return qobject_cast<ZentaroApplicationWebViewScreen *>(m_navigator->currentWidget()); }, 10000));
            page = m_navigator->currentWidget();
        }
        QWidget *shown = page->findChild<QWidget *>(name);
        QVERIFY(shown);
        // Read as a property because the rows mix labels, buttons and a check box, which share no
        // text method in QWidget.
        QCOMPARE(shown->property("text").toString(), text);
    }

    // connected is the answer given by the directory page. Without a token that page is never
    // opened, so the value plays no part in the first row.
    void returnBar_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("connected");
        QTest::newRow("no token") << false << false;
        QTest::newRow("directory answers false") << true << false;
        QTest::newRow("directory answers true") << true << true;
    }

    void returnBar()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, connected);
        // Signs in for every row and takes the tokens away again for the first. The manager is
        // held in a local so that it lives while the bar is used.
        std::unique_ptr<SessionManager> manager = signInFamilyTestSession(m_secure);
        if (!signedIn) {
            awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
            awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        }
        int directories = 0;
        int bootstraps = 0;
        // The lambda below holds a copy, and completing this one later must release the copy's
        // wait, so the test decides when the directory page answers.
        SharedResult<bool> answer;
        RegistrationReturnActions::Pages pages;
        pages.directory = [&directories, answer](QWidget *) -> QCoro::Task<bool> {
            ++directories;
            co_return co_await answer;
        };
        pages.bootstrap = [&bootstraps](QWidget *) -> QCoro::Task<> {
            ++bootstraps;
            co_return;
        };
        // The counting pages are set before the form and its bar are created, so the clicks below
        // reach them and not the real pages.
        RegistrationReturnActions::setDefaultPagesForTesting(pages);
        RegistrationReturnActions::registerAsApplicationFormBar();
        reachReview();
        flow().setFinalApproval(true);
        child<QPushButton>("openApplicationForm")->click();
        QVERIFY(detail::spinUntil([this] { return qobject_cast<ZentaroApplicationWebViewScreen *>(m_navigator->currentWidget()); }, 10000));
        QWidget *form = m_navigator->currentWidget();
        auto *bar = form->findChild<RegistrationReturnActions *>();
        QVERIFY(bar);
        QPushButton *signIn = bar->findChild<QPushButton *>("registrationSignIn");
        const int depth = m_navigator->depth();
        signIn->click();
        // The second click must have no effect: the checks below expect one sign-in page or one
        // directory call.
        signIn->click();
        if (!signedIn) {
            QVERIFY(detail::spinUntil([this] { return qobject_cast<AuthScreen *>(m_navigator->currentWidget()); }, 10000));
            auto *auth = qobject_cast<AuthScreen *>(m_navigator->currentWidget());
            QCOMPARE(auth->initialTab(), AuthTab::login);
            // The sign-in page opens on the login tab with automatic restore turned off.
            QVERIFY(!auth->autoRestore());
            QCOMPARE(m_navigator->depth(), depth + 1);
            // The bar stays busy as long as the sign-in page is open. Leaving that page without
            // signing in frees it, and the directory is not opened.
            QVERIFY(bar->isBusy());
            m_navigator->maybePop();
            QVERIFY(detail::spinUntil([bar] { return !bar->isBusy(); }, 10000));
            QCOMPARE(directories, 0);
            return;
        }
        QVERIFY(detail::spinUntil([&directories] { return directories == 1; }, 10000));
        // The directory has been opened but has not answered, so the button must be disabled until
        // the result is completed below.
        QVERIFY(!signIn->isEnabled());
        answer.complete(connected);
        QVERIFY(detail::spinUntil([bar] { return !bar->isBusy(); }, 10000));
        QCOMPARE(directories, 1);
        // bootstrap follows only when the directory answers true; after false the bar just becomes
        // usable again.
        QCOMPARE(bootstraps, connected ? 1 : 0);
        QVERIFY(signIn->isEnabled());
        manager.reset();
    }
};

// The class with Q_OBJECT is declared in this .cpp, so the moc output has to be included after it.
KESTROVA_WIDGET_TEST_MAIN(RegistrationScreensTest)
#include "registration_screens_test.moc"
