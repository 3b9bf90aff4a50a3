/*
 * Drives the school record editor through its widgets, from opening the page to the JSON that
 * reaches the fake family service. Each test opens an editor on a Navigator, fills fields found by
 * object name, clicks save and then reads the editor's message, the controller and the last
 * command sent. Report reading goes through a fake method channel, and file picking through a
 * scripted result. Navigator depth tells where the flow stands: 1 is the bare base page, 2 an open
 * editor, 3 the report review on top of it. init builds the chain of objects anew for each run and
 * cleanup takes it down from the pages inwards.
 */
#include "await_task.h"
#include "family_test_session.h"
#include "school_records_fixture.h"
#include "school_widget_helpers.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "features/family/school_records/school_draft_store.h"
#include "features/family/school_records/school_record_editor.h"
#include "features/family/school_records/school_records_controller.h"
#include "features/family/school_records/school_report_reader.h"
#include "features/family/school_records/school_report_review.h"
#include "platform/method_channel.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/session_scope_changes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
const QString kEditorPath = QStringLiteral("/f1/players/p1/school-records-v1");
// These texts are compared word for word with what the editor shows, so a change of wording there
// has to be made here as well.
const QString kCheckMessage =
    QStringLiteral("Check the date, subject names, marks, symbols and scales. Add at least one entry or a report.");
const QString kFileMessage = QStringLiteral("Choose a PDF, PNG or JPEG up to 10 MB.");
const QString kReadFailedMessage = QStringLiteral(
    "Could not read this report. Try an unlocked PDF of up to 12 pages or a clearer photo. You can still enter marks yourself.");

// What the picker hands back next; empty stands for a picker closed without a choice. Reading it
// does not use it up, so it stays in force until a test replaces it or init clears it.
std::optional<PickedSchoolFile> s_nextPick;

QCoro::Task<std::optional<PickedSchoolFile>> scriptedPick()
{
    co_return s_nextPick;
}

// 24 bytes in all, which the attached-file label still shows as 1 KB.
QByteArray editorPdf()
{
    return QByteArray("%PDF-1.4\n% report\n%%EOF\n");
}

} // namespace

// The service, the secure storage and the channel bus live as long as the test object, while the
// objects held by unique_ptr are replaced in init. Tests count schoolCommands from zero, so they
// rely on it being empty once init has run.
class SchoolRecordEditorTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    SecureStorage m_secure;
    std::unique_ptr<FamilyTestSession> m_session;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<SchoolDraftStore> m_drafts;
    std::unique_ptr<SchoolRecordsController> m_controller;
    MethodChannelBus m_bus;
    std::unique_ptr<SchoolReportReader> m_reader;
    std::unique_ptr<Navigator> m_navigator;
    // The channel handler reads these rows when it is called, not when it is installed.
    QVariantList m_replyRows;
    int m_reads = 0;
    // Read only by the handler that the unreadable-report test installs. init does not reset it,
    // so that test sets it before use.
    bool m_changeSessionOnRead = false;

    // Launches the editor's task without waiting for its result and takes the page as open once
    // the navigator is one level deeper. The depth is measured relative to the start, so editors
    // can be stacked within one test.
    SchoolRecordEditor *openEditor(std::optional<SchoolRecord> record = std::nullopt,
                                   std::optional<SchoolFile> file = std::nullopt, const QString &language = "en")
    {
        const int depth = m_navigator->depth();
        ErrorZone::launch(SchoolRecordEditor::open(m_navigator.get(), m_reader.get(), m_controller.get(), language,
                                                   std::move(record), std::move(file), [] { return scriptedPick(); }));
        // QTRY_COMPARE leaves the enclosing function with a bare return on failure, which does not
        // compile in a function that returns a pointer. The lambda gives it a void function to
        // leave; after a failed wait the code below still runs.
        [&] { QTRY_COMPARE(m_navigator->depth(), depth + 1); }();
        return m_navigator->topPage()->findChild<SchoolRecordEditor *>();
    }

    // Asks whether the parent is visible, not the edit itself. An edit that is hidden inside a
    // visible row therefore still counts, and the same index means the same entry for each field
    // name.
    QList<QLineEdit *> shown(SchoolRecordEditor *editor, const QString &name)
    {
        QList<QLineEdit *> edits;
        for (QLineEdit *edit : editor->findChildren<QLineEdit *>(name)) {
            if (edit->parentWidget()->isVisibleTo(editor))
                edits << edit;
        }
        return edits;
    }

    // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the user, so
    // the signal is sent by hand. A value that is not in the list gives index -1 and clears the
    // selection.
    static void choose(QComboBox *choice, const QString &value)
    {
        const int index = choice->findData(value);
        choice->setCurrentIndex(index);
        Q_EMIT choice->activated(index);
    }

    // One entry as "kind|subject|value|outOf|scale", typed into entry `index`.
    void typeEntry(SchoolRecordEditor *editor, int index, const QString &spec)
    {
        // Empty parts are kept, so "symbol|Art|B+||A-E" has an empty total at 3 and its scale at
        // 4. value() returns an empty string for parts that are left off, so "percentage|Maths|60"
        // needs no trailing bars.
        const QStringList parts = spec.split(QLatin1Char('|'));
        QList<QComboBox *> kinds;
        for (QComboBox *choice : editor->findChildren<QComboBox *>("entry-kind")) {
            if (choice->parentWidget()->isVisibleTo(editor))
                kinds << choice;
        }
        // The kind comes first, so that the edits below are looked up in the state the editor
        // gives them for that kind.
        choose(kinds.at(index), parts.value(0));
        shown(editor, "entry-subject").at(index)->setText(parts.value(1));
        // An observation takes its value from the entry-observation choice, so there is nothing to
        // type here.
        if (parts.value(0) != "observation")
            shown(editor, "entry-value").at(index)->setText(parts.value(2));
        if (parts.value(0) == "score")
            shown(editor, "entry-out-of").at(index)->setText(parts.value(3));
        if (parts.value(0) == "symbol" || parts.value(0) == "observation")
            shown(editor, "entry-scale").at(index)->setText(parts.value(4));
    }

    void fillContext(SchoolRecordEditor *editor, const QString &date = "2026-03-27")
    {
        editor->findChild<QLineEdit *>("field-title")->setText("Term 1 report");
        editor->findChild<QLineEdit *>("field-period")->setText("Term 1");
        editor->findChild<QLineEdit *>("field-date")->setText(date);
    }

    // Waits for one of two ends: the page is gone, or the controller is idle and the button has
    // lost the "…" it carries while saving. The QPointer is needed because a successful save
    // closes the page. Afterwards the caller's raw editor pointer may be used only where the page
    // is expected to stay open.
    void saveAndSettle(SchoolRecordEditor *editor)
    {
        const QPointer<SchoolRecordEditor> page(editor);
        page->findChild<QPushButton *>("save-record")->click();
        QTRY_VERIFY(!page || (!m_controller->busy() && !page->findChild<QPushButton *>("save-record")->text().contains("…")));
        settleWidgets();
    }

    // Gives an empty object when nothing was sent, so a lookup on it fails the comparison and does
    // not read from an empty list.
    QJsonObject lastSavedRecord() const
    {
        return m_service.schoolCommands.isEmpty() ? QJsonObject()
                                                  : m_service.schoolCommands.constLast().value("record").toObject();
    }

private Q_SLOTS:
    // The order matters: the draft store takes a reference to the preferences, and the controller
    // a pointer to the draft store.
    void init()
    {
        m_session = std::make_unique<FamilyTestSession>(m_service, m_secure);
        m_dir = std::make_unique<QTemporaryDir>();
        m_preferences = std::make_unique<Preferences>(m_dir->filePath("preferences.ini"));
        m_drafts = std::make_unique<SchoolDraftStore>(*m_preferences, m_dir->filePath("support"));
        m_controller = std::make_unique<SchoolRecordsController>(FamilyRepository(QStringLiteral("/families")), true, kEditorPath,
                                                                 m_drafts.get());
        // One heading and two marks. The reader makes of them the period "Term 1" and two review
        // rows, Mathematics at index 0 and English at index 1, which later tests address by
        // number.
        m_replyRows = {QVariantMap{{"text", "Subject Term 1"}, {"page", 1}}, QVariantMap{{"text", "Mathematics 75%"}, {"page", 1}},
                       QVariantMap{{"text", "English 13 / 20"}, {"page", 1}}};
        m_reads = 0;
        m_bus.setHandler(QStringLiteral("kestrova/school-report"), [this](MethodCall) -> QCoro::Task<QVariant> {
            ++m_reads;
            co_return QVariantMap{{"version", 1}, {"rows", m_replyRows}};
        });
        m_reader = std::make_unique<SchoolReportReader>(std::chrono::seconds(90), &m_bus);
        m_navigator = std::make_unique<Navigator>(RouteTable{});
        // The base page makes the starting depth 1, the value that tests compare with to see that
        // an editor has closed.
        m_navigator->replaceAll(new QWidget);
        m_navigator->resize(800, 900);
        // The navigator has to be on screen, because a file given at opening is read only after
        // the page has been drawn.
        m_navigator->show();
        s_nextPick.reset();
    }

    // Pages go first, since the editor was given raw pointers to the controller and the reader.
    // The controller then goes before the draft store it points to, and the store before the
    // preferences it refers to. The temporary directory follows once its users are gone.
    void cleanup()
    {
        m_navigator.reset();
        settleWidgets();
        m_controller.reset();
        m_drafts.reset();
        m_preferences.reset();
        m_dir.reset();
        m_session.reset();
    }

    void aNewRecordStartsWithOneEmptyEntry()
    {
        // The language is cut down to its first part, so "af-ZA" selects "af".
        SchoolRecordEditor *editor = openEditor(std::nullopt, std::nullopt, "af-ZA");
        QCOMPARE(editor->entryCount(), 1);
        QCOMPARE(editor->findChild<QLineEdit *>("field-date")->text(), QDate::currentDate().toString(Qt::ISODate));
        QCOMPARE(editor->language(), QStringLiteral("af"));
        QCOMPARE(editor->findChild<QComboBox *>("choice-language")->currentData().toString(), QStringLiteral("af"));
        // The first save meets blank required fields and marks them. After fillContext those are
        // filled, so the second save gets as far as the check of the whole record, which refuses
        // it because the only entry is blank and no report is attached.
        editor->findChild<QPushButton *>("save-record")->click();
        settleWidgets();
        QVERIFY(editor->findChild<QLabel *>("field-required")->isVisibleTo(editor));
        fillContext(editor);
        saveAndSettle(editor);
        QCOMPARE(editor->message(), std::optional<QString>(kCheckMessage));
        QVERIFY(m_service.schoolCommands.isEmpty());
    }

    // 2024 is a leap year, yet February still ends on the 29th. "2024-2-3" names a real day but
    // lacks the leading zeros. The upper limit is tested from both sides: 2100-12-31 saves and the
    // day after does not.
    void dates_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("saves");
        QTest::newRow("no 30 February") << "2024-02-30" << false;
        QTest::newRow("short form") << "2024-2-3" << false;
        QTest::newRow("before 1900") << "1899-12-31" << false;
        QTest::newRow("after 2100") << "2101-01-01" << false;
        QTest::newRow("last day") << "2100-12-31" << true;
    }

    void dates()
    {
        QFETCH(QString, date);
        QFETCH(bool, saves);
        SchoolRecordEditor *editor = openEditor();
        fillContext(editor, date);
        typeEntry(editor, 0, "percentage|Maths|75");
        saveAndSettle(editor);
        QCOMPARE(m_service.schoolCommands.size(), saves ? 1 : 0);
        QCOMPARE(m_navigator->depth(), saves ? 1 : 2);
        if (saves)
            QCOMPARE(lastSavedRecord().value("date").toString(), date);
    }

    // An empty "saved" means that the editor must refuse. Otherwise it holds the exact compact
    // JSON, with keys in alphabetical order because QJsonObject keeps them sorted.
    void entries_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("saved");
        QTest::newRow("decimal comma") << QStringList{"percentage|Maths|85,5"}
                                       << R"([{"measure":{"kind":"percentage","value":85.5},"notes":"","subject":"Maths"}])";
        QTest::newRow("below zero") << QStringList{"percentage|Maths|-1"} << "";
        QTest::newRow("above out of") << QStringList{"score|English|21|20"} << "";
        QTest::newRow("out of zero") << QStringList{"score|English|0|0"} << "";
        QTest::newRow("out of too large") << QStringList{"score|English|5|100001"} << "";
        QTest::newRow("score") << QStringList{"score|English|13|20"}
                               << R"([{"measure":{"earned":13,"kind":"score","outOf":20},"notes":"","subject":"English"}])";
        QTest::newRow("percentage above 100") << QStringList{"percentage|Maths|101"} << "";
        // Subjects are compared without regard to case or outer spaces, so " maths " collides with
        // "Maths".
        QTest::newRow("duplicate subject") << QStringList{"percentage|Maths|60", "percentage| maths |70"} << "";
        // Entries without subject and value are dropped silently and only Maths is sent. The next
        // row shows the limit of this: a value without a subject is refused, so a typed mark is
        // not lost unnoticed.
        QTest::newRow("blank and untouched skipped")
            << QStringList{"percentage|Maths|60", "percentage||", "observation|||"}
            << R"([{"measure":{"kind":"percentage","value":60},"notes":"","subject":"Maths"}])";
        QTest::newRow("value without subject") << QStringList{"percentage||60"} << "";
        QTest::newRow("symbol needs a scale") << QStringList{"symbol|Art|B||"} << "";
        QTest::newRow("symbol") << QStringList{"symbol|Art|B+||A-E"}
                                << R"([{"measure":{"kind":"symbol","scale":"A-E","value":"B+"},"notes":"","subject":"Art"}])";
    }

    void entries()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, saved);
        SchoolRecordEditor *editor = openEditor();
        fillContext(editor);
        // A new editor already has one entry, so the button is clicked only from the second one
        // on.
        for (int i = 0; i < entries.size(); ++i) {
            if (i > 0)
                editor->findChild<QPushButton *>("add-entry")->click();
            typeEntry(editor, i, entries.at(i));
        }
        // A symbol without a scale is caught by the field check.
        saveAndSettle(editor);
        if (saved.isEmpty()) {
            QVERIFY(m_service.schoolCommands.isEmpty());
            QCOMPARE(m_navigator->depth(), 2);
            return;
        }
        QCOMPARE(QString::fromUtf8(QJsonDocument(lastSavedRecord().value("entries").toArray()).toJson(QJsonDocument::Compact)),
                 saved);
        // Both keys must be present with an explicit null. A missing key would give Undefined,
        // which does not equal Null.
        QCOMPARE(lastSavedRecord().value("attachment"), QJsonValue(QJsonValue::Null));
        QCOMPARE(lastSavedRecord().value("replacesId"), QJsonValue(QJsonValue::Null));
        QCOMPARE(m_navigator->depth(), 1);
    }

    // Choosing preschool converts the entry only when it is the sole one and still untouched. The
    // second editor has a subject typed in and the third has two entries, and in both the kind
    // stays percentage, so that work already begun is not changed.
    void preschoolTurnsTheEmptyEntryIntoAnObservation()
    {
        SchoolRecordEditor *editor = openEditor();
        choose(editor->findChild<QComboBox *>("choice-stage"), "preschool");
        settleWidgets();
        QCOMPARE(shown(editor, "entry-scale").first()->text(), QStringLiteral("Parent observations"));
        QVERIFY(editor->findChild<QComboBox *>("entry-observation")->isVisibleTo(editor));
        QCOMPARE(editor->findChild<QComboBox *>("entry-observation")->currentData().toString(), QStringLiteral("practising"));

        // Opens on top of the first editor, which stays underneath until cleanup.
        SchoolRecordEditor *typed = openEditor();
        shown(typed, "entry-subject").first()->setText("Maths");
        choose(typed->findChild<QComboBox *>("choice-stage"), "preschool");
        QCOMPARE(typed->findChild<QComboBox *>("entry-kind")->currentData().toString(), QStringLiteral("percentage"));

        SchoolRecordEditor *two = openEditor();
        two->findChild<QPushButton *>("add-entry")->click();
        choose(two->findChild<QComboBox *>("choice-stage"), "preschool");
        for (QComboBox *kind : two->findChildren<QComboBox *>("entry-kind"))
            QCOMPARE(kind->currentData().toString(), QStringLiteral("percentage"));
    }

    void thirtyEntriesHideTheAddButton()
    {
        SchoolRecordEditor *editor = openEditor();
        auto *add = editor->findChild<QPushButton *>("add-entry");
        // Starts at 1 because the editor opens with one entry: 29 clicks make 30, the number at
        // which the button disappears.
        for (int i = 1; i < 30; ++i)
            add->click();
        QCOMPARE(editor->entryCount(), 30);
        QVERIFY(!add->isVisibleTo(editor));
        editor->findChildren<QPushButton *>("entry-remove").constLast()->click();
        QCOMPARE(editor->entryCount(), 29);
        QVERIFY(add->isVisibleTo(editor));
    }

    // Editing a saved record sends a new one that names the old one in replacesId. The file is not
    // sent again: attachment is null and a note tells the user that a file exists. The title comes
    // from the saved record, since this test does not call fillContext.
    void aCorrectionKeepsItsFileNoteAndReplaces()
    {
        QJsonObject saved = datedSchoolRecord("r1", "2026-03-27", {});
        saved.insert("hasFile", true);
        SchoolRecordEditor *editor = openEditor(SchoolRecord(saved));
        // A saved record without entries opens with none, unlike a new record, so one has to be
        // added before typing.
        QCOMPARE(editor->entryCount(), 0);
        QVERIFY(editor->findChild<QLabel *>("has-file-note"));
        editor->findChild<QPushButton *>("add-entry")->click();
        typeEntry(editor, 0, "percentage|Maths|70");
        saveAndSettle(editor);
        QCOMPARE(lastSavedRecord().value("replacesId").toString(), QStringLiteral("r1"));
        QCOMPARE(lastSavedRecord().value("attachment"), QJsonValue(QJsonValue::Null));
        QCOMPARE(lastSavedRecord().value("title").toString(), QStringLiteral("Term 1"));
    }

    void pickingAttachesReadsAndReviews()
    {
        SchoolRecordEditor *editor = openEditor();
        auto *pick = editor->findChild<QPushButton *>("pick-report");
        // Nothing is scripted yet, so this is a cancelled pick, which must leave neither a file
        // nor a message.
        pick->click();
        QTRY_VERIFY(!editor->picking());
        QVERIFY(!editor->attachedFile());
        QVERIFY(!editor->message());

        s_nextPick = PickedSchoolFile{"report.pdf", editorPdf().size(), QString(), editorPdf()};
        pick->click();
        QTRY_COMPARE(m_navigator->depth(), 3);
        QVERIFY(editor->attachedFile());
        QCOMPARE(m_reads, 1);
        // Choosing to enter marks by hand closes the review without adding anything; the file
        // stays attached and the blank entry is kept.
        m_navigator->topPage()->findChild<QPushButton *>("review-manual")->click();
        QTRY_VERIFY(!editor->reading());
        QCOMPARE(m_navigator->depth(), 2);
        QVERIFY(!editor->message());
        QCOMPARE(editor->entryCount(), 1);
        QCOMPARE(editor->findChild<QLabel *>("attached-file")->text(), QStringLiteral("report.pdf, 1 KB"));

        QByteArray photo("\xff\xd8\xff\xe0", 4);
        // The stated size is 10 × 1024 × 1024 + 1, one byte over 10 MB, while the bytes themselves
        // are only four. The refusal thus rests on the stated size, and the report attached
        // earlier must survive it.
        s_nextPick = PickedSchoolFile{"photo.jpg", 10485761, QString(), photo};
        pick->click();
        QTRY_VERIFY(!editor->picking());
        QCOMPARE(editor->message(), std::optional<QString>(kFileMessage));
        QCOMPARE(editor->attachedFile()->fileName(), QStringLiteral("report.pdf"));

        editor->findChild<QPushButton *>("read-report")->click();
        QTRY_COMPARE(m_navigator->depth(), 3);
        auto *review = m_navigator->topPage()->findChild<SchoolReportReview *>();
        QCOMPARE(review->period(), std::optional<QString>("Term 1"));
        // Ticked in reverse on purpose: the entries must still arrive in report order, with
        // Mathematics before English.
        review->setTicked(1, true);
        review->setTicked(0, true);
        settleWidgets();
        review->findChild<QPushButton *>("review-add")->click();
        QTRY_VERIFY(!editor->reading());
        // Two and not three, because the blank entry the editor started with gives way to the
        // reviewed marks.
        QCOMPARE(editor->entryCount(), 2);
        QCOMPARE(shown(editor, "entry-subject").at(0)->text(), QStringLiteral("Mathematics"));
        QCOMPARE(shown(editor, "entry-value").at(1)->text(), QStringLiteral("13"));
        QCOMPARE(shown(editor, "entry-out-of").at(1)->text(), QStringLiteral("20"));
        QCOMPARE(editor->findChild<QLineEdit *>("field-period")->text(), QStringLiteral("Term 1"));
        QCOMPARE(editor->message(),
                 std::optional<QString>(
                     "Reviewed marks added. Check the report date, reporting period and any symbol scales before saving."));
    }

    // A report the host cannot read says so and keeps the file and what was typed; once the
    // account has changed, the same failure says nothing.
    void aReportThatCannotBeReadSaysSoOnlyWhileCurrent()
    {
        m_changeSessionOnRead = false;
        m_bus.setHandler(QStringLiteral("kestrova/school-report"), [this](MethodCall) -> QCoro::Task<QVariant> {
            ++m_reads;
            // The session changes before the failure is thrown, so the controller is no longer
            // current when the editor gets to handle it.
            if (m_changeSessionOnRead)
                SessionScopeChanges::sessionChanged(true);
            // The co_return after the throw is not reached, but it makes the lambda a coroutine.
            // Without it the exception would leave the call itself and not travel through the
            // task.
            throw PlatformException(QStringLiteral("read_failed"), QStringLiteral("Could not read this report."));
            co_return QVariant();
        });
        SchoolRecordEditor *editor = openEditor();
        shown(editor, "entry-subject").first()->setText("Maths");
        s_nextPick = PickedSchoolFile{"report.pdf", editorPdf().size(), QString(), editorPdf()};
        editor->findChild<QPushButton *>("pick-report")->click();
        // The read count is part of the condition because picking and reading are both false
        // before the work has begun as well.
        QTRY_VERIFY(m_reads == 1 && !editor->picking() && !editor->reading());
        QCOMPARE(editor->message(), std::optional<QString>(kReadFailedMessage));
        QCOMPARE(editor->findChild<QLabel *>("editor-message")->text(), kReadFailedMessage);
        QCOMPARE(m_navigator->depth(), 2);
        QCOMPARE(editor->attachedFile()->fileName(), QStringLiteral("report.pdf"));
        QCOMPARE(shown(editor, "entry-subject").first()->text(), QStringLiteral("Maths"));

        m_changeSessionOnRead = true;
        // Reads the file that is still attached, so no second pick is needed.
        editor->findChild<QPushButton *>("read-report")->click();
        QTRY_VERIFY(m_reads == 2 && !editor->reading());
        QVERIFY(!m_controller->current());
        // This also shows that the message of the first failure is gone, not just that no new one
        // was added.
        QVERIFY(!editor->message());
    }

    void theReviewOffersWhatTheRecordCanTake()
    {
        SchoolRecordEditor *editor = openEditor(std::nullopt, SchoolFile("report.pdf", "application/pdf", editorPdf()));
        // The given file is read once the page has been drawn.
        QTRY_COMPARE(m_navigator->depth(), 3);
        QCOMPARE(m_reads, 1);
        // Popping the page ends the review without a result, and the editor must then leave its
        // reading state.
        m_navigator->pop();
        QTRY_VERIFY(!editor->reading());
        fillContext(editor);
        typeEntry(editor, 0, "percentage|Mathematics|60");
        auto *add = editor->findChild<QPushButton *>("add-entry");
        // 28 clicks on top of the first entry make 29, one below the number at which the add
        // button disappears.
        for (int i = 1; i < 29; ++i)
            add->click();
        editor->findChild<QPushButton *>("read-report")->click();
        QTRY_COMPARE(m_navigator->depth(), 3);
        auto *review = m_navigator->topPage()->findChild<SchoolReportReview *>();
        // One filled entry of 29: the review may add 29, and Mathematics is taken.
        QVERIFY(review->selectable() == QList<int>{1});
        review->selectAll();
        QVERIFY(review->canAdd());
    }

    // A draft is stored before a save may close the page, so when the store cannot be written the
    // page stays open with its text and tells the user.
    void anUnwritableStoreKeepsThePage()
    {
        Preferences unwritable(unwritablePreferencesPath(m_dir->path()));
        SchoolDraftStore drafts(unwritable, m_dir->filePath("support"));
        // Replaces the controller from init before any editor is opened, so no page points to the
        // old one.
        m_controller = std::make_unique<SchoolRecordsController>(FamilyRepository(QStringLiteral("/families")), true, kEditorPath,
                                                                 &drafts);
        SchoolRecordEditor *editor = openEditor();
        fillContext(editor);
        typeEntry(editor, 0, "percentage|Maths|75");
        saveAndSettle(editor);
        QCOMPARE(editor->message(),
                 std::optional<QString>("Could not preserve this draft. Check available device storage and try again."));
        QCOMPARE(m_navigator->depth(), 2);
        // The draft store and its preferences are locals of this test, so the pages and the
        // controller that use them must go before the function ends. The resets in cleanup then
        // find empty pointers and do nothing.
        m_navigator.reset();
        settleWidgets();
        m_controller.reset();
    }

    // A 401 keeps the page open with an explanation, whereas the 500 in the next test closes it.
    // In both cases the record is kept on the device.
    void aSaveRefusedForAnEndedSignInSaysTheDraftIsKept()
    {
        m_service.schoolReplies["POST"] = {FakeFamilyService::refusal(401, "UNAUTHENTICATED")};
        SchoolRecordEditor *editor = openEditor();
        fillContext(editor);
        typeEntry(editor, 0, "percentage|Maths|75");
        saveAndSettle(editor);
        QCOMPARE(editor->message(), std::optional<QString>("Your sign-in has ended. This record is kept on this device and is "
                                                           "sent once you sign in again."));
        QVERIFY(editor->findChild<QLabel *>("editor-save-message")->isVisibleTo(editor));
        QVERIFY(m_controller->signInEnded());
    }

    void aFailedPostStillCloses()
    {
        m_service.schoolReplies["POST"] = {FakeFamilyService::refusal(500, "BROKEN")};
        SchoolRecordEditor *editor = openEditor();
        fillContext(editor);
        typeEntry(editor, 0, "percentage|Maths|75");
        saveAndSettle(editor);
        // Waits again, because saveAndSettle may also return once the controller is idle while the
        // page is still closing.
        QTRY_COMPARE(m_navigator->depth(), 1);
        QVERIFY(m_controller->pending());
        // A refusal with status 500 is reported as "connection", and the record stays pending.
        QCOMPARE(m_controller->error(), std::optional<QString>("connection"));
    }
};

// These tests create widgets, so they use the widget main and not the GUI-less one. The moc
// include has to come after the class, because a Q_OBJECT class declared in a .cpp file needs its
// generated code in the same file.
KESTROVA_WIDGET_TEST_MAIN(SchoolRecordEditorTest)
#include "school_record_editor_test.moc"
