/*
 * Drives the registration flow controller through its location, parent, students and review steps
 * without any widgets, and checks its state after each call. Lookups go to a scripted repository:
 * a slot starts one, settles the newest pending entry and then awaits the task, in that order,
 * since awaiting first would block. Later steps need the earlier ones, so findFranchise() and
 * fillParent() bring the flow to the point a slot is about. The last slots check the draft's JSON
 * and the state's copy rules.
 */
#include "await_task.h"
#include "registration_fakes.h"
#include "test_environment.h"

#include "core/kestrova_application.h"

#include "features/family/public/registration/zentaro_registration_flow_controller.h"
#include "core/utils/exact_json.h"
#include "core/utils/ordered_json.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using Step = RegistrationFlowStep;

class RegistrationFlowStateTest : public QObject
{
    Q_OBJECT

    std::shared_ptr<ScriptedRegistrationRepository> m_repository;
    // Shares m_repository, through which the slots settle the lookups it starts.
    std::unique_ptr<ZentaroRegistrationFlowController> m_controller;

    ZentaroRegistrationFlowController &flow() { return *m_controller; }
    // Needs a live controller. Slots that compare across later calls take a copy first.
    const ZentaroRegistrationFlowState &state() { return m_controller->state(); }

    // Looks up with a valid phone and settles the lookup with a franchise.
    void findFranchise(const QString &name = QStringLiteral("Centurion"))
    {
        flow().updateParentPhone(QStringLiteral("+27 82 000 0000"));
        QCoro::Task<> lookup = flow().lookupNearestFranchise();
        // The call above has already added its entry. last() is used because settled lookups stay
        // in the list.
        m_repository->pending.last().complete(ScriptedRegistrationRepository::franchise(name));
        awaitTask(std::move(lookup));
    }

    // Leaves the phone out: findFranchise() has already entered a valid one, and both steps use
    // the same field.
    void fillParent()
    {
        flow().updateParentName(QStringLiteral("Thandi"));
        flow().updateParentSurname(QStringLiteral("Mokoena"));
        flow().updateParentEmail(QStringLiteral("thandi@example.test"));
        flow().updateParentConfirmEmail(QStringLiteral("thandi@example.test"));
    }

private Q_SLOTS:
    void init()
    {
        m_repository = std::make_shared<ScriptedRegistrationRepository>();
        m_controller = std::make_unique<ZentaroRegistrationFlowController>(m_repository);
    }

    void initialState()
    {
        QCOMPARE(state().step, Step::location);
        QCOMPARE(state().students.size(), 1);
        // The first student has a fixed id and an empty label; students added later get a UUID and
        // a label.
        QCOMPARE(state().students.first(), (StudentRegistrationModel{"student_1", "", "", ""}));
        QVERIFY(!state().franchise);
        QVERIFY(state().fieldErrors.isEmpty());
    }

    void phoneRule_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("error");
        const QString invalid = QStringLiteral("Enter a valid phone number with country code if possible.");
        QTest::newRow("blank") << "   " << "Phone number is required.";
        // Together with the next row this fixes the lower limit: eight digits pass, seven do not.
        QTest::newRow("eight digits") << "08200000" << "";
        QTest::newRow("seven digits") << "0820000" << invalid;
        QTest::newRow("plus, spaces, hyphens") << " +27 82-000 0000 " << "";
        QTest::newRow("letters") << "+27 82 ABC 0000" << invalid;
        QTest::newRow("plus alone") << "+" << invalid;
    }

    // Begins with a failed lookup, so that there is an old error to clear and exactly one entry in
    // pending.
    void phoneRule()
    {
        QFETCH(QString, phone);
        QFETCH(QString, error);
        // An earlier lookup error is cleared either way.
        flow().updateParentPhone(QStringLiteral("0820000000"));
        QCoro::Task<> failed = flow().lookupNearestFranchise();
        m_repository->pending.last().fail(std::make_exception_ptr(
            ChatBotRegistrationFailure(ChatBotRegistrationFailureType::apiFailure, QStringLiteral("Down."))));
        // The failure does not come out of the task; the controller turns it into lookupError.
        awaitTask(std::move(failed));
        QCOMPARE(state().lookupError, std::optional<QString>("Down."));

        flow().updateParentPhone(phone);
        QCoro::Task<> lookup = flow().lookupNearestFranchise();
        // Checked before the new lookup is settled: the old error goes when the lookup starts, not
        // when it ends.
        QCOMPARE(state().lookupError, std::nullopt);
        if (error.isEmpty()) {
            QVERIFY(state().isLookupLoading);
            // Only the outer spaces are removed; those and hyphens inside the number are passed on
            // as typed.
            QCOMPARE(m_repository->phones.last(), phone.trimmed());
            QVERIFY(!state().fieldErrors.contains("location.phone"));
            m_repository->pending.last().complete(ScriptedRegistrationRepository::franchise());
        } else {
            QCOMPARE(state().fieldErrors.value("location.phone"), error);
            // Still the one entry of the failed lookup above: a bad phone does not reach the
            // repository.
            QCOMPARE(m_repository->pending.size(), 1);
            QVERIFY(!state().isLookupLoading);
        }
        awaitTask(std::move(lookup));
    }

    void lookupOutcomes()
    {
        // No franchise yet: the parent step stays closed.
        flow().goToParentStep();
        QCOMPARE(state().step, Step::location);

        findFranchise(QStringLiteral("Centurion"));
        QCOMPARE(state().franchise->franchiseName, QStringLiteral("Centurion"));
        QVERIFY(!state().isLookupLoading);

        // A later failure keeps the franchise beside the new error; other errors get the prefix.
        QCoro::Task<> failing = flow().lookupNearestFranchise();
        m_repository->pending.last().fail(std::make_exception_ptr(StateError(QStringLiteral("boom"))));
        awaitTask(std::move(failing));
        QCOMPARE(state().franchise->franchiseName, QStringLiteral("Centurion"));
        // A ChatBotRegistrationFailure is shown with its bare message, as in phoneRule(); a
        // StateError gets the prefix, followed by its own text "Bad state: boom".
        QCOMPARE(state().lookupError, std::optional<QString>("Could not determine nearest franchise. Bad state: boom"));
        QVERIFY(!state().isLookupLoading);

        // The franchise found earlier still opens the parent step, despite the error beside it.
        flow().goToParentStep();
        QCOMPARE(state().step, Step::parent);
    }

    void editsDuringAHeldLookupSurvive()
    {
        // Attached before the first edit, because the count at the end includes it.
        QSignalSpy changes(m_controller.get(), &ZentaroRegistrationFlowController::stateChanged);
        flow().updateParentPhone(QStringLiteral("0820000000"));
        QCoro::Task<> lookup = flow().lookupNearestFranchise();
        // These edits would be lost if the lookup wrote back a copy of the state taken when it
        // started.
        flow().updateParentName(QStringLiteral("Typed meanwhile"));
        flow().addStudent();
        m_repository->pending.last().complete(ScriptedRegistrationRepository::franchise());
        awaitTask(std::move(lookup));
        QCOMPARE(state().parent.name, QStringLiteral("Typed meanwhile"));
        QCOMPARE(state().students.size(), 2);
        QVERIFY(state().franchise);
        // Phone, the lookup's start, the name, the student and the lookup's end.
        QCOMPARE(changes.size(), 5);
    }

    void aLookupEndingAfterTheFlowClosedTouchesNothing()
    {
        flow().updateParentPhone(QStringLiteral("0820000000"));
        QCoro::Task<> lookup = flow().lookupNearestFranchise();
        // The controller goes while its lookup is suspended, so the coroutine resumes without it.
        // There is nothing left to compare; the slot passes by reaching its end.
        m_controller.reset();
        m_repository->pending.last().complete(ScriptedRegistrationRepository::franchise());
        awaitTask(std::move(lookup));
    }

    // Errors are written as "key=message", one for each field that must fail; an empty list means
    // that the step is passed.
    void parentRules_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("errors");
        const QString phone = QStringLiteral("0820000000");
        // The two emails count as equal once trimmed and with case ignored.
        QTest::newRow("emails differ in case and spaces")
            << QStringList{"Thandi", "Mokoena", "Thandi@Example.test", "  thandi@example.TEST ", phone} << QStringList();
        QTest::newRow("invalid email, different confirmation")
            << QStringList{"Thandi", "Mokoena", "thandi@", "other@example.test", phone}
            << QStringList{"parent.email=Enter a valid email address.", "parent.confirmEmail=Email addresses do not match."};
        QTest::newRow("confirmation missing") << QStringList{"Thandi", "Mokoena", "t@e.test", "", phone}
                                              << QStringList{"parent.confirmEmail=Confirm your email address."};
        // "T" fails where "Mo" passes, so two characters are the minimum.
        QTest::newRow("one letter") << QStringList{"T", "Mo", "t@e.test", "t@e.test", phone}
                                    << QStringList{"parent.name=Enter a valid name."};
        // Names are trimmed before they are measured: "  a" has three characters but counts as
        // one.
        QTest::newRow("spaces and one letter") << QStringList{"  a", "  b", "t@e.test", "t@e.test", phone}
                                               << QStringList{"parent.name=Enter a valid name.", "parent.surname=Enter a valid surname."};
        QTest::newRow("two letters") << QStringList{"Al", "Bo", "t@e.test", "t@e.test", phone} << QStringList();
        // The phone is checked again here, although the lookup has already accepted an earlier
        // one.
        QTest::newRow("bad phone") << QStringList{"Al", "Bo", "t@e.test", "t@e.test", "12"}
                                   << QStringList{"parent.phoneNumber=Enter a valid phone number with country code if possible."};
    }

    void parentRules()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, errors);
        // Without a franchise goToParentStep() would do nothing, and the step compared at the end
        // would be wrong.
        findFranchise();
        flow().goToParentStep();
        flow().updateParentName(fields[0]);
        flow().updateParentSurname(fields[1]);
        flow().updateParentEmail(fields[2]);
        flow().updateParentConfirmEmail(fields[3]);
        flow().updateParentPhone(fields[4]);
        const bool passed = flow().continueFromParentStep();
        QStringList found;
        for (auto it = state().fieldErrors.cbegin(); it != state().fieldErrors.cend(); ++it)
            found.append(it.key() + QLatin1Char('=') + it.value());
        // The errors found come in key order, so the expected ones are sorted as well:
        // parent.confirmEmail goes before parent.email, the reverse of how the row lists them.
        std::sort(errors.begin(), errors.end());
        QCOMPARE(found, errors);
        QCOMPARE(passed, errors.isEmpty());
        // A refused step leaves the flow where it was.
        QCOMPARE(state().step, errors.isEmpty() ? Step::students : Step::parent);
    }

    void students()
    {
        findFranchise();
        flow().goToParentStep();
        fillParent();
        QVERIFY(flow().continueFromParentStep());

        // The first student starts without a label.
        flow().updateStudentName("student_1", "Lebo");
        flow().updateStudentSurname("student_1", "Mokoena");
        QVERIFY(!flow().continueFromStudentsStep());
        // The whole map is compared, so name and surname must have left no errors. The student's
        // id is part of the key.
        QCOMPARE(state().fieldErrors, (RegistrationFieldErrors{{"students.student_1.playerLabel", "Enter a label for this player."}}));

        // Removing the only student does nothing.
        flow().removeStudent("student_1");
        QCOMPARE(state().students.size(), 1);

        flow().addStudent();
        // The id is generated, so it has to be read from the state to build the error keys.
        const QString second = state().students.at(1).id;
        // fromString() gives a null UUID for text that is not one.
        QVERIFY(!QUuid::fromString(second).isNull());
        // The label comes from the position: the second student is "Player 2". That is why only
        // name and surname are missing below.
        QCOMPARE(state().students.at(1).playerLabel, QStringLiteral("Player 2"));
        QVERIFY(!flow().continueFromStudentsStep());
        QVERIFY(state().fieldErrors.contains("students." + second + ".name"));
        QVERIFY(state().fieldErrors.contains("students." + second + ".surname"));
        // Removing one of two takes exactly its errors away.
        flow().removeStudent(second);
        QCOMPARE(state().fieldErrors, (RegistrationFieldErrors{{"students.student_1.playerLabel", "Enter a label for this player."}}));

        // An update for an unknown id changes no student but still clears the key.
        flow().updateStudentLabel("unknown", "x");
        // An unknown id must not add a student either.
        QCOMPARE(state().students.size(), 1);
        flow().updateStudentLabel("student_1", "Grade 3");
        // Passing the step also leaves no old errors behind.
        QVERIFY(flow().continueFromStudentsStep());
        QCOMPARE(state().step, Step::review);
        QVERIFY(state().fieldErrors.isEmpty());
    }

    // Spaces are typed around several values on purpose; the draft at the end must hold them
    // trimmed.
    void reviewApprovalAndDraft()
    {
        findFranchise();
        flow().goToParentStep();
        fillParent();
        flow().updateParentName(QStringLiteral("  Thandi  "));
        flow().updateParentPhone(QStringLiteral(" +27 82 000 0000 "));
        QVERIFY(flow().continueFromParentStep());
        flow().updateStudentName("student_1", " Lebo ");
        flow().updateStudentSurname("student_1", "Mokoena");
        flow().updateStudentLabel("student_1", " Grade 3 ");
        QVERIFY(flow().continueFromStudentsStep());

        // The refused call is itself what records the approval error.
        QVERIFY(!flow().canOpenApplicationForm());
        QCOMPARE(state().fieldErrors.value("review.approval"), ZentaroRegistrationFlowController::kApprovalMessage);
        flow().setFinalApproval(true);
        QVERIFY(!state().fieldErrors.contains("review.approval"));
        // Taking the approval back does not bring the error back; only the next attempt to open
        // the form does.
        flow().setFinalApproval(false);
        QVERIFY(!state().fieldErrors.contains("review.approval"));
        QVERIFY(!flow().canOpenApplicationForm());
        // The error from the attempt above stays: setting false does not clear it, only setting
        // true does.
        flow().setFinalApproval(false);
        QVERIFY(state().fieldErrors.contains("review.approval"));
        flow().setFinalApproval(true);
        QVERIFY(flow().canOpenApplicationForm());

        // Back to the location step and forward again keeps everything.
        const ZentaroRegistrationFlowState before = state();
        // Three steps back lead from review over students and parent to location. The fourth has
        // nowhere to go and changes nothing.
        flow().goBack();
        flow().goBack();
        flow().goBack();
        QCOMPARE(state().step, Step::location);
        flow().goBack();
        QCOMPARE(state().step, Step::location);
        flow().goToParentStep();
        QVERIFY(flow().continueFromParentStep());
        QVERIFY(flow().continueFromStudentsStep());
        // Compared with the copy taken in review, so going back and forth must not alter the
        // values.
        QCOMPARE(state().parent, before.parent);
        QCOMPARE(state().students, before.students);
        // The approval given before going back still holds on return.
        QVERIFY(state().finalApprovalChecked);
        QCOMPARE(state().franchise->franchiseName, before.franchise->franchiseName);

        const QByteArray draft = ExactJson::write(QVariant::fromValue(flow().buildDraft()->toAutofillJson()));
        // Compared byte by byte, which also pins the key order: name, surname and email are not
        // alphabetical. The franchise's phone number is the one the scripted repository put in its
        // result, while the parent's is the typed one, trimmed.
        QCOMPARE(draft, QByteArray(R"({"franchise":{"franchiseName":"Centurion","registrationUrl":"https://apply.example.test/form",)"
                                   R"("latitude":-25.8,"longitude":28.2,"requestedPhoneNumber":"+27 82 000 0000"},)"
                                   R"("parent":{"name":"Thandi","surname":"Mokoena","email":"thandi@example.test",)"
                                   R"("confirmEmail":"thandi@example.test","phoneNumber":"+27 82 000 0000"},)"
                                   R"("students":[{"id":"student_1","name":"Lebo","surname":"Mokoena","playerLabel":"Grade 3"}]})"));
    }

    void stateCopies()
    {
        ZentaroRegistrationFlowState state = ZentaroRegistrationFlowState::initial({"student_1", "", "", ""});
        // This local state hides the state() helper; the controller is not involved until the last
        // check. Fields not named in the braces keep their values.
        state = state.copyWith({.franchise = ScriptedRegistrationRepository::franchise(), .lookupError = QStringLiteral("e")});
        QCOMPARE(state.lookupError, std::optional<QString>("e"));
        // Clearing wins over a given error; nothing takes the franchise away.
        state = state.copyWith({.lookupError = QStringLiteral("f"), .clearLookupError = true});
        QCOMPARE(state.lookupError, std::nullopt);
        QVERIFY(state.franchise);
        // Asks the fresh controller, not the local state above: it has no franchise, so there is
        // no draft.
        QVERIFY(!flow().buildDraft());
    }
};

// The moc output is included last because the Q_OBJECT class is defined in this .cpp.
KESTROVA_WIDGET_TEST_MAIN(RegistrationFlowStateTest)
#include "registration_flow_state_test.moc"
