// The family's road through the centre's documents: the linked learner's invoices, shared reports
// and inbox on the node API (the parent side), and the walks that open them from the inbox and the
// learner's world (the program's side).
#include "road_family.h"
#include "road_screen.h"
#include "road_walks.h"

#include "local/centre_docs.h"
#include "local/sample_pdf.h"

#include "features/records/schedule/parent_centre_lesson.h"
#include "screens/parent_schedule/parent_centre_schedule_screen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace FamilyRoad {

using namespace Road;

namespace {

const QString kStudentPath = QStringLiteral("/v1/app/students/") + kLinkedSlug;
const QString kInbox = QStringLiteral("/v1/app/notifications");
const QString kInvoiceItem = QStringLiteral("Invoice INV-7 is ready");
const QString kReportItem = QStringLiteral("Term 2 report shared");
// The name of the centre's worlds (the provider's and a learner's) where the bootstrap names neither
// the centre nor the provider.
const QString kLearningWorld = QStringLiteral("Your learning provider");

QJsonObject reportJson(const QString &id, const QString &title, bool fresh)
{
    QJsonObject card{{"id", id},
                     {"studentSlug", kLinkedSlug},
                     {"studentName", kLinkedLearner},
                     {"title", title},
                     {"status", "published"},
                     {"visibleToParents", true},
                     {"storagePath", "reports/" + id + ".pdf"},
                     {"createdAt", "2026-06-01T09:00:00Z"}};
    if (fresh) {
        card.insert("isUnread", true);
        card.insert("shareVersion", "v1");
        card.insert("sharedAt", "2026-12-10T09:00:00Z");
    }
    return card;
}

QJsonObject inboxItem(const QString &id, const QString &destination, const QString &refId, const QString &title, bool fresh)
{
    return QJsonObject{{"id", id},           {"destination", destination}, {"refId", refId},
                       {"title", title},     {"studentSlug", kLinkedSlug}, {"createdAt", "2026-12-15T10:00:00Z"},
                       {"isNew", fresh}};
}

} // namespace

QString CentreDocuments::invoicePath(const QString &invoice, const char *verb)
{
    return kStudentPath + QStringLiteral("/invoices/") + invoice + QLatin1Char('/') + QLatin1String(verb);
}

QString CentreDocuments::reportPath(const QString &report, const char *verb)
{
    return kStudentPath + QStringLiteral("/report-cards/") + report + QLatin1Char('/') + QLatin1String(verb);
}

CentreDocuments::CentreDocuments(FamilyBackends &backends) : m_backends(backends)
{
    FakeBackend &backend = backends.backend;
    // The report cards answer every learner path first; the invoices' routes, made later, win.
    m_reports = std::make_unique<FakeReportCards>(backend);
    m_reports->add(reportJson(kOldReport, QStringLiteral("Term 1 report"), false));
    m_reports->add(reportJson(kNewReport, QStringLiteral("Term 2 report"), true));
    backend.overrideRoute("GET", kStudentPath + QStringLiteral("/invoices"), [this](const FakeRequest &) {
        return FakeReply::json(QJsonObject{
            {"student_slug", kLinkedSlug},
            {"invoices", QJsonArray{CentreDocs::invoice(kNewInvoice, QStringLiteral("INV-7"), QStringLiteral("approved"),
                                                        QStringLiteral("2026-12-14"),
                                                        invoiceUnread ? std::optional(CentreDocuments::kShareVersion.toInt())
                                                                      : std::nullopt),
                                    CentreDocs::invoice(kPaidInvoice, QStringLiteral("INV-6"), QStringLiteral("paid"),
                                                        QStringLiteral("2026-11-14"), std::nullopt)}}});
    });
    for (const QString &invoice : {kNewInvoice, kPaidInvoice})
        backend.overrideRoute("GET", invoicePath(invoice, "download"), FakeReply::raw(onePagePdf(), "application/pdf"));
    backend.overrideRoute("POST", invoicePath(kNewInvoice, "viewed"), [this](const FakeRequest &) {
        if (refuseReceipts > 0) {
            --refuseReceipts;
            credentialRefused = true;
            return FakeReply::json(QJsonObject{{"error", "Session expired"}}, 401);
        }
        if (failReceipts > 0) {
            --failReceipts;
            return FakeReply::json(QJsonObject{{"error", "Try again later"}}, 500);
        }
        invoiceUnread = false;
        return FakeReply::json(QJsonObject{{"ok", true}});
    });
    backend.overrideRoute("GET", kInbox, [this](const FakeRequest &) {
        return FakeReply::json(QJsonObject{
            {"items", QJsonArray{inboxItem(QStringLiteral("n-invoice"), QStringLiteral("invoice"), kNewInvoice, kInvoiceItem,
                                           invoiceUnread),
                                 inboxItem(QStringLiteral("n-report"), QStringLiteral("report"), kNewReport, kReportItem,
                                           reportUnread())}}});
    });
    backend.overrideRoute("POST", kInbox + QStringLiteral("/*"), FakeReply::json(QJsonObject{{"ok", true}}));
}

CentreDocuments::~CentreDocuments() = default;

bool CentreDocuments::reportUnread() const
{
    return m_reports->card(kNewReport).value(QStringLiteral("isUnread")).toBool();
}

bool CentreDocuments::onlySiphosScope() const
{
    const QString learners = QStringLiteral("/v1/app/students/");
    for (const FakeRequest &request : m_backends.backend.requests()) {
        if (request.path.startsWith(learners) && !request.path.startsWith(kStudentPath + QLatin1Char('/')))
            return false;
    }
    return true;
}

QString CentreSchedule::schedulePath()
{
    return kStudentPath + QStringLiteral("/centre-schedule");
}

QString CentreSchedule::requestsPath()
{
    return QStringLiteral("/v1/app/schedule-requests");
}

QDate CentreSchedule::answerableDay(const QDate &monday, const QDate &today)
{
    const QDate thursday = monday.addDays(3);
    return today > thursday ? today : thursday;
}

CentreSchedule::CentreSchedule(FamilyBackends &backends) : m_backends(backends)
{
    FakeBackend &backend = backends.backend;
    backend.overrideRoute("GET", schedulePath(), [this](const FakeRequest &request) {
        const QDate from = QDate::fromString(request.queryValue(QStringLiteral("fromDay")), Qt::ISODate);
        const QDate to = QDate::fromString(request.queryValue(QStringLiteral("toDay")), Qt::ISODate);
        if (failReads > 0) {
            --failReads;
            return FakeReply::json(QJsonObject{{"error", "The roster is being rebuilt"}}, 500);
        }
        if (!from.isValid() || !to.isValid())
            return FakeReply::json(QJsonObject{{"error", "fromDay and toDay are required"}}, 400);
        const QDate today = centreScheduleNow(QDateTime::currentDateTimeUtc()).date();
        const QDate monday = from.addDays(1 - from.dayOfWeek());
        QJsonArray items;
        const auto lesson = [this](const QDate &day, const QString &slot, const QString &end, const QString &room) {
            const QString dayText = ParentCentreLesson::dayIso(day);
            QJsonObject item{{"studentSlug", kLinkedSlug},   {"centreId", "c1"},
                             {"day", dayText},               {"slot", slot},
                             {"endTime", end},               {"classSessionName", "Phonics"},
                             {"classSessionSlug", "phonics"}, {"teachingSpaceName", room},
                             {"teachingSpaceSlug", "blue-room"}};
            if (const auto answer = m_answered.constFind(dayText); answer != m_answered.constEnd()) {
                item.insert("requestType", *answer);
                item.insert("requestStatus", "requested");
            }
            return item;
        };
        for (QDate week = monday; week <= to; week = week.addDays(7)) {
            const QDate thisWeek = today.addDays(1 - today.dayOfWeek());
            if (week == thisWeek)
                items.append(lesson(answerableDay(week, today), QStringLiteral("09:00"), QStringLiteral("10:00"),
                                    QStringLiteral("Blue room")));
            else if (week == thisWeek.addDays(7))
                items.append(lesson(week.addDays(1), QStringLiteral("15:00"), QStringLiteral("16:00"),
                                    QStringLiteral("Blue room")));
        }
        return FakeReply::json(QJsonObject{{"source", "centre_roster"}, {"requestsAvailable", true}, {"items", items}});
    });
    // Thandi's own lesson this week in the family calendar's learning section, which Kid Mode reads.
    const QDate today = centreScheduleNow(QDateTime::currentDateTimeUtc()).date();
    const QDate day = answerableDay(today.addDays(1 - today.dayOfWeek()), today);
    const QJsonObject kidLesson{{"studentSlug", kArcadeLearner}, {"centreId", "c1"},
                                {"day", ParentCentreLesson::dayIso(day)}, {"slot", "09:00"},
                                {"endTime", "10:00"}, {"classSessionName", "Phonics"},
                                {"teachingSpaceName", "Blue room"}};
    backends.family.calendarPages[QStringLiteral("learning")] = {QJsonObject{
        {"entries", QJsonArray{QJsonObject{{"id", "kid-lesson"},
                                           {"key", "kid-lesson"},
                                           {"kind", "lesson"},
                                           {"source", "learning"},
                                           {"day", ParentCentreLesson::dayIso(day)},
                                           {"playerIds", QJsonArray{kPlayerId}},
                                           {"lesson", kidLesson}}}}}};
    backend.overrideRoute("POST", requestsPath(), [this](const FakeRequest &request) {
        if (!refusal.isEmpty())
            return FakeReply::json(QJsonObject{{"error", refusal}}, 409);
        const QJsonObject body = request.json().toObject();
        m_answered.insert(body.value(QStringLiteral("day")).toString(), body.value(QStringLiteral("requestType")).toString());
        return FakeReply::json(QJsonObject{{"ok", true}});
    });
}

QList<QJsonObject> CentreSchedule::answers() const
{
    QList<QJsonObject> found;
    for (const FakeRequest &request : m_backends.backend.requests())
        if (request.method == "POST" && request.path == requestsPath())
            found.append(request.json().toObject());
    return found;
}

int CentreSchedule::reads() const
{
    return m_backends.backend.requestCount("GET", schedulePath());
}

void openInboxItem(const QString &title)
{
    ROAD_CLICK(QStringLiteral("All updates"));
    // An inbox card opens when clicked anywhere: its title is clicked as a person would.
    QLabel *item = nullptr;
    if (!QTest::qWaitFor([&] { return (item = shown<QLabel>(title)) != nullptr; }, kScreenLimitMs))
        QVERIFY2(reportMissing(QStringLiteral("no inbox item '%1'").arg(title)), qPrintable(title));
    QTest::mouseClick(item, Qt::LeftButton);
}

namespace {

// The unread count the home's inbox button shows; empty without one.
QString unreadCountShown()
{
    for (QWidget *widget : shownWidgets())
        if (widget->objectName() == QLatin1String("parent-family-unread"))
            if (auto *label = qobject_cast<QLabel *>(widget))
                return label->text().isEmpty() ? QStringLiteral("?") : label->text();
    return {};
}

// The preview of `kind` ("invoice", "report") shows its first page.
void previewPageShown(const QString &kind)
{
    ROAD_SHOWN(QLabel, kind + QStringLiteral(" page 1"), page);
    QVERIFY(!page->pixmap().isNull());
    // The frame that shows the page is drawn before a person can act on it.
    QCoreApplication::processEvents();
}

// The family home (signed in when the form shows) → the inbox's invoice item → the preview of the
// new invoice with its page; false when a step failed.
bool openTheNewInvoiceFromTheInbox()
{
    ensureFamilySignedIn();
    if (!QTest::currentTestFailed())
        openInboxItem(kInvoiceItem);
    if (!QTest::currentTestFailed())
        previewPageShown(QStringLiteral("invoice"));
    return !QTest::currentTestFailed();
}

// The inbox's invoice item: the invoices screen for Sipho with the focus invoice's preview at once;
// its page, "Save PDF" into Downloads; back on the list without NEW. Back again on Sipho's world:
// "Reports" with one new report, viewed; its line gone on the way back; the world, the overview and
// the home, where the inbox no longer counts either item.
void walkCentreDocuments()
{
    if (!openTheNewInvoiceFromTheInbox())
        return;
    ROAD_TEXT_SHOWN(QStringLiteral("Invoice INV-7"));
    ROAD_CLICK(QStringLiteral("Save PDF"));
    ROAD_TEXT_SHOWN(QStringLiteral("Invoice saved to your device."));
    pressBack();
    ROAD_TEXT_SHOWN(kLinkedLearner + QStringLiteral("’s invoices"));
    ROAD_TEXT_SHOWN(QStringLiteral("Invoice INV-6"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("NEW")) && !textShown(QStringLiteral("1 new invoice to view")),
                              qPrintable(screenText()), kScreenLimitMs);
    pressBack();

    // Home: Sipho's card → his overview → his centre's world → "Reports".
    ROAD_CLICK(kLinkedLearner);
    ROAD_CLICK(kLearningWorld);
    ROAD_CLICK(QStringLiteral("Reports"));
    ROAD_TEXT_SHOWN(kLinkedLearner + QStringLiteral("’s reports"));
    ROAD_TEXT_SHOWN(QStringLiteral("1 new report to read"));
    // The new report's card comes first.
    ROAD_CLICK(QStringLiteral("View report"));
    previewPageShown(QStringLiteral("report"));
    pressBack();
    ROAD_TEXT_SHOWN(QStringLiteral("Term 1 report"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("1 new report to read")), qPrintable(screenText()), kScreenLimitMs);
    // Back to the world, the overview and the home.
    pressBack();
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(kLinkedLearner + QStringLiteral("’s reports")), qPrintable(screenText()),
                              kScreenLimitMs);
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Reports"), worldReports);
    pressBack();
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Play as kid"), overview);
    pressBack();
    ROAD_SHOWN(QAbstractButton, QStringLiteral("All updates"), inbox);
    ROAD_TEXT_SHOWN(kLinkedLearner);
    // The inbox's count no longer holds either document (the home is rebuilt as it reloads).
    QTRY_VERIFY2_WITH_TIMEOUT(unreadCountShown().isEmpty(), qPrintable(screenText()), kScreenLimitMs);
    closeTheWindow();
}

// The invoice's receipt fails: the preview says NEW stays; "Retry" once the centre answers again
// clears the banner, and the list shows no NEW on the way back.
void walkInvoiceReceiptRetried()
{
    if (!openTheNewInvoiceFromTheInbox())
        return;
    ROAD_TEXT_SHOWN(QStringLiteral("Your invoice is open, but its read status couldn’t be saved. NEW will stay until it syncs."));
    ROAD_CLICK(QStringLiteral("Retry"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("NEW will stay until it syncs")), qPrintable(screenText()),
                              kScreenLimitMs);
    pressBack();
    ROAD_TEXT_SHOWN(kLinkedLearner + QStringLiteral("’s invoices"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("NEW")), qPrintable(screenText()), kScreenLimitMs);
    closeTheWindow();
}

// The inbox's invoice item opens the preview; the centre refuses the credential of its viewed
// receipt (sent only once the pages show) and the gateway confirms the session has ended: the
// preview gives way to the sign-in form. (That can come before the road has looked at the pages:
// the fake's record of the receipt tells they were shown.) Signed in again, the home's inbox still
// counts the invoice, which nothing marked viewed.
void walkInvoiceReceiptRefused()
{
    ensureFamilySignedIn();
    if (QTest::currentTestFailed())
        return;
    openInboxItem(kInvoiceItem);
    ROAD_SHOWN(QLineEdit, QStringLiteral("Email"), email);
    QTRY_VERIFY2_WITH_TIMEOUT(!shown<QLabel>(QStringLiteral("invoice page 1")) && !textShown(kLinkedLearner),
                              qPrintable(screenText()), kScreenLimitMs);
    signInTheFamily();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY2_WITH_TIMEOUT(unreadCountShown() == QLatin1String("2"), qPrintable(screenText()), kScreenLimitMs);
    closeTheWindow();
}

// A person acts on what the page shows once it is drawn: no schedule page has a redraw waiting or
// an export, answer or roster still running (the road would otherwise press a button in the same
// turn of the event loop as the one that made it stale).
bool schedulePagesSettled()
{
    for (QWidget *widget : shownWidgets())
        if (auto *page = qobject_cast<ParentCentreScheduleScreen *>(widget);
            page && (page->redrawPending() || page->controller()->busy()))
            return false;
    return true;
}

// A person waits until the button named `name` can be pressed (the page is drawn again after each
// read), then presses it.
void pressWhenEnabled(const QString &name)
{
    QCoreApplication::processEvents();
    if (!QTest::qWaitFor(schedulePagesSettled, kScreenLimitMs))
        QVERIFY2(reportMissing(QStringLiteral("a schedule page that does not settle")), qPrintable(name));
    const auto enabled = [&name] {
        QAbstractButton *button = shown<QAbstractButton>(name);
        return button && button->isEnabled() ? button : nullptr;
    };
    if (!QTest::qWaitFor([&] { return enabled() != nullptr; }, kScreenLimitMs))
        QVERIFY2(reportMissing(QStringLiteral("no enabled '%1' on the screen").arg(name)), qPrintable(name));
    QTest::mouseClick(enabled(), Qt::LeftButton);
}

// The family home → Sipho's overview → his centre's world → "Schedule": the schedule page for him
// with the week's answerable lesson.
void openSiphosSchedule(const QDate &answerable)
{
    ensureFamilySignedIn();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(kLinkedLearner);
    ROAD_CLICK(kLearningWorld);
    ROAD_CLICK(QStringLiteral("Schedule"));
    ROAD_TEXT_SHOWN(kLinkedLearner + QStringLiteral("’s lessons"));
    if (answerable.isValid())
        ROAD_TEXT_SHOWN(QLocale(QLocale::English).toString(answerable, QStringLiteral("dddd, d MMMM")));
}

// The family home's provider world (its bubble under the connected providers) → "Family
// schedule": the schedule page of the family's linked learners, here Sipho alone, with the week's
// answerable lesson.
void openTheFamilySchedule(const QDate &answerable)
{
    ROAD_CLICK(kLearningWorld);
    ROAD_TEXT_SHOWN(QStringLiteral("1 child connected"));
    ROAD_CLICK(QStringLiteral("Family schedule"));
    ROAD_TEXT_SHOWN(kLinkedLearner + QStringLiteral("’s lessons"));
    ROAD_TEXT_SHOWN(QLocale(QLocale::English).toString(answerable, QStringLiteral("dddd, d MMMM")));
}

// The week's lesson answered "Attending" (a second press sends nothing); next week's lesson from
// the same read; a day of that week filters and a second press clears; this week exported as
// "kestrova-lessons.ics" into Downloads (the share dialog closed); the fridge roster's page, and
// back through the schedule and the provider world to the home.
void walkCentreSchedule()
{
    const QDate today = centreScheduleNow().date();
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    // The home's attention list names the next of Sipho's lessons in the centre's time.
    ensureFamilySignedIn();
    ROAD_TEXT_SHOWN(QStringLiteral(" · South Africa"));
    openTheFamilySchedule(CentreSchedule::answerableDay(monday, today));
    if (QTest::currentTestFailed())
        return;
    ROAD_TEXT_SHOWN(QStringLiteral("09:00 – 10:00"));
    ROAD_TEXT_SHOWN(QStringLiteral("Room · Blue room"));
    pressWhenEnabled(QStringLiteral("Attending"));
    ROAD_TEXT_SHOWN(QStringLiteral("Your centre has been told you’re attending."));
    ROAD_TEXT_SHOWN(QStringLiteral("You marked attending"));
    // The page is drawn again after its reload: the button is looked up afresh each time.
    const auto attendingEnabled = [] {
        QAbstractButton *button = shown<QAbstractButton>(QStringLiteral("Attending"));
        return button && button->isEnabled();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(shown<QAbstractButton>(QStringLiteral("Attending")) && !attendingEnabled(),
                              qPrintable(screenText()), kScreenLimitMs);
    QTest::mouseClick(shown<QAbstractButton>(QStringLiteral("Attending")), Qt::LeftButton);

    const QLocale english(QLocale::English);
    const QDate nextTuesday = monday.addDays(8);
    pressWhenEnabled(QStringLiteral("Next week"));
    ROAD_TEXT_SHOWN(english.toString(nextTuesday, QStringLiteral("dddd, d MMMM")));
    // Next Monday has no lesson: pressed, it filters the list to nothing; pressed again, the week.
    const QString nextMonday = english.toString(monday.addDays(7), QStringLiteral("dddd d MMMM"));
    pressWhenEnabled(nextMonday + QStringLiteral(", 0 lessons"));
    ROAD_TEXT_SHOWN(QStringLiteral("No lessons on this day"));
    pressWhenEnabled(nextMonday + QStringLiteral(", 0 lessons"));
    ROAD_TEXT_SHOWN(english.toString(nextTuesday, QStringLiteral("dddd, d MMMM")));
    QVERIFY2(!textShown(QStringLiteral("No lessons on this day")), qPrintable(screenText()));

    pressWhenEnabled(QStringLiteral("This week"));
    ROAD_TEXT_SHOWN(QStringLiteral("Room · Blue room"));
    pressWhenEnabled(QStringLiteral("Export weekly schedule (.ics)"));
    const QString exported = QDir::home().filePath(QStringLiteral("Downloads/kestrova-lessons.ics"));
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(exported), qPrintable(exported), kScreenLimitMs);
    ROAD_CLICK(QStringLiteral("Close"));
    QTRY_VERIFY2_WITH_TIMEOUT(!shown<QAbstractButton>(QStringLiteral("Copy file path")), qPrintable(screenText()),
                              kScreenLimitMs);

    pressWhenEnabled(QStringLiteral("Generate fridge roster"));
    ROAD_TEXT_SHOWN(QStringLiteral("Your fridge roster"));
    // The roster's pages are shown, not the notice of an unreadable document.
    const auto pagesShown = [] {
        for (QWidget *widget : shownWidgets())
            if (widget->objectName() == QLatin1String("previewPages"))
                return true;
        return false;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(pagesShown(), qPrintable(screenText()), kScreenLimitMs);
    pressBack();
    ROAD_TEXT_SHOWN(kLinkedLearner + QStringLiteral("’s lessons"));
    pressBack();
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Family schedule"), worldSchedule);
    pressBack();
    ROAD_SHOWN(QAbstractButton, QStringLiteral("All updates"), inbox);
    closeTheWindow();
}

// The first start: the family signs in and closes the window on its home.
void walkSignInBeforeTheSchedule()
{
    signInTheFamily();
    if (QTest::currentTestFailed())
        return;
    closeTheWindow();
}

// The next start opens the home with the saved sign-in; Sipho's schedule reads the centre's
// lessons of the week.
void walkScheduleAfterARestart()
{
    QVERIFY2(QTest::qWaitFor([] { return textShown(kLinkedLearner) || shown<QLineEdit>(QStringLiteral("Email")); },
                             kScreenLimitMs),
             qPrintable(screenText()));
    QVERIFY2(!shown<QLineEdit>(QStringLiteral("Email")), qPrintable(screenText()));
    const QDate today = centreScheduleNow().date();
    openSiphosSchedule(CentreSchedule::answerableDay(today.addDays(1 - today.dayOfWeek()), today));
    if (QTest::currentTestFailed())
        return;
    ROAD_TEXT_SHOWN(QStringLiteral("09:00 – 10:00"));
    QVERIFY2(!textShown(QStringLiteral("We couldn’t load the centre roster")), qPrintable(screenText()));
    closeTheWindow();
}

// The centre refuses the answer (409 "This lesson is full"): its words show and the card keeps
// its answer buttons without a marked answer.
void walkScheduleAnswerRefused()
{
    const QDate today = centreScheduleNow().date();
    openSiphosSchedule(CentreSchedule::answerableDay(today.addDays(1 - today.dayOfWeek()), today));
    if (QTest::currentTestFailed())
        return;
    pressWhenEnabled(QStringLiteral("Attending"));
    ROAD_TEXT_SHOWN(QStringLiteral("This lesson is full"));
    QTRY_VERIFY2_WITH_TIMEOUT(
        [] {
            QAbstractButton *button = shown<QAbstractButton>(QStringLiteral("Attending"));
            return button && button->isEnabled();
        }(),
        qPrintable(screenText()), kScreenLimitMs);
    QVERIFY2(!textShown(QStringLiteral("You marked attending")), qPrintable(screenText()));
    closeTheWindow();
}

// The centre's roster cannot be read (500): the failure panel with "Try again" and both exports
// disabled; once the centre answers, "Try again" shows the lessons and enables them.
void walkScheduleReadFails()
{
    openSiphosSchedule(QDate());
    if (QTest::currentTestFailed())
        return;
    ROAD_TEXT_SHOWN(QStringLiteral("We couldn’t load the centre roster"));
    QCoreApplication::processEvents();
    QVERIFY(QTest::qWaitFor(schedulePagesSettled, kScreenLimitMs));
    for (const QString &action : {QStringLiteral("Export weekly schedule (.ics)"), QStringLiteral("Generate fridge roster")}) {
        ROAD_SHOWN(QAbstractButton, action, button);
        QVERIFY2(!button->isEnabled(), qPrintable(action));
    }
    pressWhenEnabled(QStringLiteral("Try again"));
    ROAD_TEXT_SHOWN(QStringLiteral("Room · Blue room"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("We couldn’t load the centre roster")), qPrintable(screenText()),
                              kScreenLimitMs);
    for (const QString &action : {QStringLiteral("Export weekly schedule (.ics)"), QStringLiteral("Generate fridge roster")})
        QTRY_VERIFY2_WITH_TIMEOUT(shown<QAbstractButton>(action) && shown<QAbstractButton>(action)->isEnabled(),
                                  qPrintable(action), kScreenLimitMs);
    closeTheWindow();
}

// Kid Mode on this computer: Thandi's hub → "Schedule" → her centre lessons read-only (no answer
// buttons, no note on saved answers); back on the hub.
void walkKidCentreSchedule()
{
    enterKidMode();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Schedule"));
    ROAD_TEXT_SHOWN(kPlayer + QStringLiteral("’s lessons"));
    ROAD_TEXT_SHOWN(QStringLiteral("Room · Blue room"));
    QVERIFY(QTest::qWaitFor(schedulePagesSettled, kScreenLimitMs));
    QVERIFY2(!shown<QAbstractButton>(QStringLiteral("Attending")), qPrintable(screenText()));
    QVERIFY2(!shown<QAbstractButton>(QStringLiteral("Request home lesson")), qPrintable(screenText()));
    QVERIFY2(!textShown(QStringLiteral("Your saved attendance responses aren’t available right now.")),
             qPrintable(screenText()));
    pressBack();
    ROAD_TEXT_SHOWN(QStringLiteral("My Kestrova"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(kPlayer + QStringLiteral("’s lessons")), qPrintable(screenText()), kScreenLimitMs);
    closeTheWindow();
}

const WalkRegistration kidCentreScheduleWalk("familyKidCentreSchedule", &walkKidCentreSchedule);
const WalkRegistration scheduleReadFailsWalk("familyScheduleReadFails", &walkScheduleReadFails);
const WalkRegistration centreScheduleWalk("familyCentreSchedule", &walkCentreSchedule);
const WalkRegistration signInBeforeTheScheduleWalk("familySignsInBeforeTheSchedule", &walkSignInBeforeTheSchedule);
const WalkRegistration scheduleAfterARestartWalk("familyScheduleAfterARestart", &walkScheduleAfterARestart);
const WalkRegistration scheduleAnswerRefusedWalk("familyScheduleAnswerRefused", &walkScheduleAnswerRefused);
const WalkRegistration centreDocumentsWalk("familyCentreDocuments", &walkCentreDocuments);
const WalkRegistration invoiceReceiptRetriedWalk("familyInvoiceReceiptRetried", &walkInvoiceReceiptRetried);
const WalkRegistration invoiceReceiptRefusedWalk("familyInvoiceReceiptRefused", &walkInvoiceReceiptRefused);

} // namespace
} // namespace FamilyRoad
