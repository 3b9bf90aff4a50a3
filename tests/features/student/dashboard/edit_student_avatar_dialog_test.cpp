/*
 * Drives the student avatar dialog through real clicks, against a database fixture that is rebuilt
 * for each test and a clock fixed by init(). A test usually writes the learner's arcade_cosmetics
 * row, opens the dialog through open(), clicks tiles and buttons, and then reads either the
 * recorded save values or the row itself. The save callback and the date picker are coroutines
 * that write into shared recorders, replaced before each test so that late work cannot alter a
 * later test's counts. Saving and equipping finish asynchronously, so results are awaited with the
 * QTRY macros, and cleanup() waits for running work before the database goes away.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "test_environment.h"

#include "core/kestrova_application.h"

#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "data/database/arcade_rows.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/student/dashboard/edit_student_avatar_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QCalendarWidget>
#include <QPointer>
#include <QTest>

#include <memory>

namespace {

const QString kEdLearner = QStringLiteral("kid-3");
// The default avatar: it is offered without any purchase and is the one shown when neither an
// equipped item nor a stored picture applies.
const QString kEdYarla = QStringLiteral("assets/images/zoralune/yarla.png");
const QString kEdLumi = QStringLiteral("assets/images/zoralune/lumi.png");
const QString kEdRur = QStringLiteral("assets/images/zoralune/rur.png");

// Record of what the save callback received. The counter tells "never sent" apart from "sent with
// empty fields", and also exposes a save that is sent twice.
struct EdSaved
{
    int calls = 0;
    EditStudentAvatarValues values;
};

// Both arguments are taken by value so that the coroutine frame owns them; references could dangle
// once the lambda that starts it has returned. Nothing here fails, so a save that reaches this
// point always succeeds.
QCoro::Task<> edRecordSave(std::shared_ptr<EdSaved> saved, EditStudentAvatarValues values)
{
    ++saved->calls;
    saved->values = std::move(values);
    co_return;
}

// Records the dates the dialog asked for and holds the reply to give. An empty answer plays the
// part of a picker that was dismissed.
struct EdPicker
{
    int opened = 0;
    QDate initial;
    QDate first;
    QDate last;
    std::optional<QDate> answer;
};

// Replies at once with whatever the answer holds at that moment, so a test must set it before
// clicking the birth date field.
QCoro::Task<std::optional<QDate>> edPick(std::shared_ptr<EdPicker> picker, QDate initial, QDate first, QDate last)
{
    ++picker->opened;
    picker->initial = initial;
    picker->first = first;
    picker->last = last;
    co_return picker->answer;
}

// Reads the equipped id back from the stored row rather than from the dialog, so it proves what
// was really written. A missing row entry or key gives an empty string, because
// QVariantMap::value() returns an invalid QVariant for it.
QString edEquippedAvatar()
{
    return awaitTask(ArcadeRows::getGameProgress(kEdLearner, QStringLiteral("arcade_cosmetics")))
        .value(QStringLiteral("equipped"))
        .toMap()
        .value(QStringLiteral("avatar"))
        .toString();
}

} // namespace

class EditStudentAvatarDialogTest : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that cleanup() can destroy the fixture at a chosen point, after the
    // pending work has ended.
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::shared_ptr<EdSaved> m_saved;
    std::shared_ptr<EdPicker> m_picker;

    // Keeps the view scope alive for as long as the test uses the dialog. The dialog is a QPointer
    // because it may be destroyed on closing; it then reads as null instead of dangling.
    struct Opened
    {
        std::unique_ptr<DashboardViewScope> scope;
        QPointer<EditStudentAvatarDialog> dialog;
    };

    // Opens the dialog for the test learner and by default waits until the owned avatars have
    // loaded, so that tiles and preselection are final when it returns. Passing false for
    // waitForWallet lets a test act during loading. A timeout only logs a warning, because QVERIFY
    // expands to a bare return and cannot be used in a function that returns a value.
    Opened open(const std::optional<QString> &avatar, const std::optional<QString> &level = std::nullopt,
                const std::optional<QString> &language = std::nullopt, const std::optional<QString> &birthDate = std::nullopt,
                const std::optional<QString> &grade = std::nullopt, bool waitForWallet = true, bool calendarPicker = false)
    {
        Opened opened;
        auto *host = new QWidget;
        opened.scope = std::make_unique<DashboardViewScope>(DashboardViewMode::colourful, DashboardPalette::colourful(), host);
        opened.scope->show();
        // Local copies let the lambdas share ownership of the recorders instead of capturing this,
        // so a callback that runs late still writes to its own test's record.
        auto saved = m_saved;
        auto picker = m_picker;
        // The name carries outer spaces on purpose, so that a save shows whether they are trimmed.
        // With calendarPicker set, an empty DatePicker is handed over and the dialog falls back to
        // its built-in calendar.
        opened.dialog = new EditStudentAvatarDialog(
            kEdLearner, avatar, QStringLiteral(" Kai "), level, language, birthDate, grade,
            [saved](EditStudentAvatarValues values) { return edRecordSave(saved, std::move(values)); }, host,
            calendarPicker ? EditStudentAvatarDialog::DatePicker()
                           : EditStudentAvatarDialog::DatePicker([picker](QWidget *, QDate initial, QDate first, QDate last) {
                                 return edPick(picker, initial, first, last);
                             }));
        opened.dialog->open();
        if (waitForWallet && !QTest::qWaitFor([&] { return opened.dialog->ownedAvatarsSettled(); }))
            qWarning("the owned avatars did not arrive");
        return opened;
    }

    // Overwrites the learner's whole cosmetics row, ignoring its previous content, and waits for
    // the write, so it has to run before open() for the dialog to load these values. The fox is
    // included as a purchase that must not turn into a tile.
    static void ownAvatars(const QVariantMap &equipped = {})
    {
        const QVariantMap purchases{{QStringLiteral("zoralune_rur"), QVariantMap{{QStringLiteral("price"), 0}}},
                                    {QStringLiteral("zoralune_lumi"), QVariantMap{{QStringLiteral("price"), 0}}},
                                    {QStringLiteral("avatar_fox"), QVariantMap{{QStringLiteral("price"), 450}}}};
        awaitTask(ArcadeRows::updateGameProgress(kEdLearner, QStringLiteral("arcade_cosmetics"), [=](const QVariantMap &) {
            return QVariantMap{{QStringLiteral("purchases"), purchases}, {QStringLiteral("equipped"), equipped}};
        }));
    }

    static void click(QWidget *widget)
    {
        // A failed QVERIFY returns from this helper only. The test is marked as failed, but the
        // calling function carries on with its next line.
        QVERIFY(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

private Q_SLOTS:
    void init()
    {
        // The fixture has to exist before the database is first opened on the next line, and both
        // come before any test code touches a row.
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        SessionScopeChanges::resetForTesting();
        m_saved = std::make_shared<EdSaved>();
        m_picker = std::make_shared<EdPicker>();
        // Fixes "today" at 1 March 2026. birthDate() relies on it for the opening day when no
        // valid date is stored.
        Clock::setNow(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
    }

    void cleanup()
    {
        // Work started by a dialog may outlive the test body. Waiting for it here keeps it from
        // reaching the database after the fixture has been destroyed.
        QTRY_COMPARE(ErrorZone::running(), 0);
        SessionScopeChanges::resetForTesting();
        m_fixture.reset();
        Clock::reset();
    }

    // Rows pair stored text with what the boxes must show. "Level 3" is reduced to 3 and "Grade 4"
    // to 4, "af" becomes Afrikaans, and "Grade R" becomes Pre-School. Level "15" lies beyond the
    // 12 entries and falls back to 1. A null QString means the value is absent, which gives the
    // defaults 1, English and Pre-School.
    void dropdownValues_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("shownLevel");
        QTest::addColumn<QString>("shownLanguage");
        QTest::addColumn<QString>("shownGrade");
        QTest::newRow("none") << QString() << QString() << QString() << "1" << "English" << "Pre-School";
        QTest::newRow("level words") << "Level 3" << "af" << "Grade R" << "3" << "Afrikaans" << "Pre-School";
        QTest::newRow("level out of range") << "15" << "english" << "Post-Matric" << "1" << "English" << "Post-Matric";
        QTest::newRow("grade number") << "12" << "Afrikaans" << "Grade 4" << "12" << "Afrikaans" << "4";
    }
    void dropdownValues()
    {
        QFETCH(QString, level);
        QFETCH(QString, language);
        QFETCH(QString, grade);
        QFETCH(QString, shownLevel);
        QFETCH(QString, shownLanguage);
        QFETCH(QString, shownGrade);
        // Only a null string becomes nullopt; an empty but non-null one would be passed on as a
        // present value.
        auto none = [](const QString &text) { return text.isNull() ? std::nullopt : std::optional<QString>(text); };
        Opened opened = open(std::nullopt, none(level), none(language), std::nullopt, none(grade));
        EditStudentAvatarDialog *dialog = opened.dialog;
        QCOMPARE(dialog->levelBox()->count(), 12);
        QCOMPARE(dialog->schoolGradeBox()->count(), 14);
        QCOMPARE(dialog->levelBox()->currentText(), shownLevel);
        QCOMPARE(dialog->languageBox()->currentText(), shownLanguage);
        QCOMPARE(dialog->schoolGradeBox()->currentText(), shownGrade);

        click(dialog->saveButton());
        QTRY_COMPARE(m_saved->calls, 1);
        // Either outcome counts as closed: the dialog may already be destroyed or merely hidden.
        QVERIFY(opened.dialog.isNull() || !opened.dialog->isVisible());
        // The save sends what the boxes show, not what was stored. For the row with level "15" the
        // value sent is therefore "1", although the user changed nothing.
        QCOMPARE(m_saved->values.level, std::optional<QString>(shownLevel));
        QCOMPARE(m_saved->values.language, std::optional<QString>(shownLanguage));
        QCOMPARE(m_saved->values.schoolGrade, std::optional<QString>(shownGrade));
        // " Kai " arrives without its outer spaces, the missing birth date stays absent, and the
        // missing avatar is sent as the default picture.
        QCOMPARE(m_saved->values.name, std::optional<QString>(QStringLiteral("Kai")));
        QCOMPARE(m_saved->values.birthDate, std::nullopt);
        QCOMPARE(m_saved->values.selectedAvatarPath, kEdYarla);
    }

    void choosingAnOptionIsSent()
    {
        Opened opened = open(QStringLiteral("7"));
        opened.dialog->levelBox()->setCurrentText(QStringLiteral("5"));
        opened.dialog->schoolGradeBox()->setCurrentText(QStringLiteral("Post-Matric"));
        // A name of spaces only trims down to nothing and is sent as nullopt, not as an empty
        // string.
        opened.dialog->nameField()->setText(QStringLiteral("   "));
        click(opened.dialog->saveButton());
        QTRY_COMPARE(m_saved->calls, 1);
        QCOMPARE(m_saved->values.level, std::optional<QString>(QStringLiteral("5")));
        QCOMPARE(m_saved->values.schoolGrade, std::optional<QString>(QStringLiteral("Post-Matric")));
        QCOMPARE(m_saved->values.name, std::nullopt);
    }

    void ownedAvatarChoices()
    {
        ownAvatars();
        Opened opened = open(QStringLiteral("7"));
        // The default comes first although it was not bought, followed by the two owned zoralune
        // avatars. The order in which ownAvatars() lists its purchases has no effect, since
        // QVariantMap sorts by key. The stored value "7" adds no tile of its own.
        QCOMPARE(opened.dialog->avatarChoices(), (QStringList{kEdYarla, kEdLumi, kEdRur}));
        QCOMPARE(opened.dialog->avatarPath(), kEdYarla);
        QVERIFY(opened.dialog->tileFor(QStringLiteral("assets/images/arcade/avatar_fox.png")) == nullptr);
    }

    void equippedAvatarIsPreselected()
    {
        ownAvatars({{QStringLiteral("avatar"), QStringLiteral("zoralune_rur")}});
        Opened opened = open(QStringLiteral("assets/avatar/kai.png"));
        // A stored picture path gets its own tile right after the default, yet the equipped item
        // wins the preselection.
        QCOMPARE(opened.dialog->avatarChoices(), (QStringList{kEdYarla, QStringLiteral("assets/avatar/kai.png"), kEdLumi, kEdRur}));
        QCOMPARE(opened.dialog->avatarPath(), kEdRur);

        // No pick: nothing is equipped and the stored value goes back.
        click(opened.dialog->saveButton());
        QTRY_COMPARE(m_saved->calls, 1);
        QCOMPARE(m_saved->values.selectedAvatarPath, QStringLiteral("assets/avatar/kai.png"));
        QCOMPARE(edEquippedAvatar(), QStringLiteral("zoralune_rur"));
    }

    // With purchases but nothing equipped, the stored picture is preselected. The bare name
    // "astro.png" is resolved to its path under assets/avatar.
    void storedPictureStaysWithoutAnExplicitAvatar()
    {
        ownAvatars();
        Opened opened = open(QStringLiteral("astro.png"));
        QCOMPARE(opened.dialog->avatarPath(), QStringLiteral("assets/avatar/astro.png"));
    }

    // A click made while the owned avatars are still loading must survive their arrival. Rur is
    // equipped and would normally be preselected, but the early pick of the default stays, while
    // the list still grows to four: default, stored picture, lumi and rur.
    void pickBeforeTheWalletArrives()
    {
        ownAvatars({{QStringLiteral("avatar"), QStringLiteral("zoralune_rur")}});
        Opened opened = open(QStringLiteral("assets/avatar/kai.png"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
        QVERIFY(!opened.dialog->ownedAvatarsSettled());
        click(opened.dialog->tileFor(kEdYarla));
        QVERIFY(opened.dialog->picked());
        QTRY_VERIFY(opened.dialog->ownedAvatarsSettled());
        QCOMPARE(opened.dialog->avatarPath(), kEdYarla);
        QCOMPARE(opened.dialog->avatarChoices().size(), 4);
    }

    // A picked tile and the saved path travel separately. Picking the default writes the id
    // avatar_profile to the cosmetics row, while the save callback still receives the stored
    // picture path.
    void pickingTheDefaultEquipsIt()
    {
        ownAvatars({{QStringLiteral("avatar"), QStringLiteral("zoralune_rur")}});
        Opened opened = open(QStringLiteral("assets/avatar/kai.png"));
        click(opened.dialog->tileFor(kEdYarla));
        click(opened.dialog->saveButton());
        QTRY_COMPARE(m_saved->calls, 1);
        QCOMPARE(edEquippedAvatar(), QStringLiteral("avatar_profile"));
        QCOMPARE(m_saved->values.selectedAvatarPath, QStringLiteral("assets/avatar/kai.png"));
    }

    // The stored picture's tile has no cosmetic item behind it, so even an explicit pick leaves
    // the equipped id as it was.
    void pickingTheLegacyPictureEquipsNothing()
    {
        ownAvatars({{QStringLiteral("avatar"), QStringLiteral("zoralune_rur")}});
        Opened opened = open(QStringLiteral("assets/avatar/kai.png"));
        click(opened.dialog->tileFor(QStringLiteral("assets/avatar/kai.png")));
        click(opened.dialog->saveButton());
        QTRY_COMPARE(m_saved->calls, 1);
        QCOMPARE(m_saved->values.selectedAvatarPath, QStringLiteral("assets/avatar/kai.png"));
        QCOMPARE(edEquippedAvatar(), QStringLiteral("zoralune_rur"));
    }

    void failingEquipKeepsTheDialog()
    {
        ownAvatars();
        // Once the learner is bound to a cloud, the equip step fails in this setup, which is how
        // the error path is reached.
        awaitTask(ArcadeCloudDatabase::bindArcadeCloud(QStringLiteral("owner-1"), QStringLiteral("cloud-3"), kEdLearner));
        Opened opened = open(std::nullopt);
        click(opened.dialog->tileFor(kEdLumi));
        click(opened.dialog->saveButton());
        // Checked straight after the click, while the equip is still pending; the save button is
        // disabled during that time so a second click cannot start another save.
        QVERIFY(opened.dialog->saving());
        QVERIFY(!opened.dialog->saveButton()->isEnabled());
        QTRY_COMPARE(opened.dialog->messageText(), EditStudentAvatarDialog::kEquipFailedText);
        QVERIFY(!opened.dialog->saving());
        QVERIFY(opened.dialog->isVisible());
        QVERIFY(opened.dialog->saveButton()->isEnabled());
        QCOMPARE(opened.dialog->avatarPath(), kEdLumi);
        // The remaining work must end before the counter is read, otherwise a save that arrives
        // late would go unnoticed.
        QTRY_COMPARE(ErrorZone::running(), 0);
        QCOMPARE(m_saved->calls, 0);
    }

    // Rejecting the dialog does not undo an equip already under way: the row ends up with rur. The
    // step after it, the save callback, must not run any more.
    void closingDuringTheEquipDoesNothingMore()
    {
        ownAvatars();
        Opened opened = open(std::nullopt);
        click(opened.dialog->tileFor(kEdRur));
        click(opened.dialog->saveButton());
        QVERIFY(opened.dialog->saving());
        opened.dialog->reject();
        QTRY_COMPARE(ErrorZone::running(), 0);
        QCOMPARE(edEquippedAvatar(), QStringLiteral("zoralune_rur"));
        QCOMPARE(m_saved->calls, 0);
    }

    // An invalid QDate as answer means the picker is dismissed. "soon" cannot be parsed, so the
    // picker opens on the fixed today and the chosen day replaces the text; "2015-06-02" opens on
    // that day and survives a dismissal.
    void birthDate_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDate>("initial");
        QTest::addColumn<QDate>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("not a date opens on today") << "soon" << QDate(2026, 3, 1) << QDate(2014, 3, 9) << "2014-03-09";
        QTest::newRow("stored date") << "2015-06-02" << QDate(2015, 6, 2) << QDate() << "2015-06-02";
        QTest::newRow("dismissed") << "" << QDate(2026, 3, 1) << QDate() << "";
    }
    void birthDate()
    {
        QFETCH(QString, stored);
        QFETCH(QDate, initial);
        QFETCH(QDate, answer);
        QFETCH(QString, shown);
        // Otherwise the recorder's answer stays empty, which edPick() returns as a dismissal.
        if (answer.isValid())
            m_picker->answer = answer;
        Opened opened = open(std::nullopt, std::nullopt, std::nullopt, stored);
        QVERIFY(opened.dialog->birthDateField()->isReadOnly());
        click(opened.dialog->birthDateField());
        QTRY_COMPARE(m_picker->opened, 1);
        QCOMPARE(m_picker->initial, initial);
        // The range offered runs from the start of 2000 to the first day of the year after the
        // fixed clock's 2026.
        QCOMPARE(m_picker->first, QDate(2000, 1, 1));
        QCOMPARE(m_picker->last, QDate(2027, 1, 1));
        QTRY_COMPARE(opened.dialog->birthDateText(), shown);
        click(opened.dialog->saveButton());
        QTRY_COMPARE(m_saved->calls, 1);
        QCOMPARE(m_saved->values.birthDate, shown.isEmpty() ? std::nullopt : std::optional<QString>(shown));
    }

    // The built-in calendar answers with the chosen day and is gone afterwards.
    void calendarPickerAnswers()
    {
        Opened opened = open(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("2015-06-02"), std::nullopt, true, true);
        click(opened.dialog->birthDateField());
        QCalendarWidget *calendar = nullptr;
        // The calendar may appear only after the event loop has run, so the lookup is repeated
        // until it succeeds.
        QTRY_VERIFY((calendar = opened.dialog->findChild<QCalendarWidget *>()) != nullptr);
        QCOMPARE(calendar->selectedDate(), QDate(2015, 6, 2));
        calendar->setSelectedDate(QDate(2016, 7, 3));
        // The calendar's top-level window is the picker dialog itself. The QPointer turns null
        // when that dialog is deleted, which the last check waits for.
        const QPointer<QDialog> picker = qobject_cast<QDialog *>(calendar->window());
        QVERIFY(picker);
        picker->accept();
        QTRY_COMPARE(opened.dialog->birthDateText(), QStringLiteral("2016-07-03"));
        QTRY_VERIFY(!picker);
    }

    void cancelSendsNothing()
    {
        Opened opened = open(std::nullopt);
        click(opened.dialog->cancelButton());
        QVERIFY(!opened.dialog->isVisible());
        // Zero is QDialog::Rejected, the same result as closing without saving.
        QCOMPARE(opened.dialog->result(), 0);
        QCOMPARE(m_saved->calls, 0);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc file has to be included after it for
// the class's meta-object code to be built.
KESTROVA_WIDGET_TEST_MAIN(EditStudentAvatarDialogTest)
#include "edit_student_avatar_dialog_test.moc"
