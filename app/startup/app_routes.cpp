/*
 * Maps route names to builders, which create a new widget from the settings each time a route is
 * opened. Most builders first turn the untyped arguments into one JSON object and then read single
 * keys from it, so an absent key or a value of the wrong type becomes a fallback or an empty
 * optional before it reaches a screen. Where a page needs a learner or student data and finds
 * none, the builder answers with a message page instead of a null widget. The builders share no
 * mutable state, so routes can be opened in any order.
 */
#include "startup/app_routes.h"

#include "features/arcade/hub/platform/arcade_screen.h"
#include "platform/routing/route_message_page.h"
#include "features/assessments/evaluation/evaluation_booking_screen.h"
#include "features/assessments/evaluation/evaluation_linear_screen.h"
#include "features/centre/dashboard/create_student_screen.h"
#include "features/centre/dashboard/institution_dashboard.h"
#include "features/arcade/diraziru/hangman_screen.h"
#include "features/arcade/memory/memory_levels_page.h"
#include "features/lessons/player/activities/percept_reading_screen.h"
#include "features/lessons/player/activities/percept_spelling_advanced_screen.h"
#include "features/lessons/player/activities/percept_spelling_screen.h"
#include "features/lessons/player/activities/spelling_screen.h"
#include "features/lessons/player/activities/ticket_screen.h"
#include "features/lessons/player/comprehension_screen.h"
#include "features/lessons/player/reading_screen.h"
#include "features/lessons/player/vadu_zizovu.h"
#include "features/family/public/parent_dashboard/parent_dashboard_screen.h"
#include "features/family/public/registration/zentaro_registration_flow_screen.h"
#include "features/reports/report_cards/report_card_screen.h"
#include "features/family/zori_hub/zori_hub_state.h"
#include "features/records/schedule/kid_centre_schedule_repository.h"
#include "features/arcade/spelling_bee/spelling_bee_screen.h"
#include "features/student/dashboard/student_dashboard.h"
#include "features/arcade/rocket_mission/rocket_mission_overview_screen.h"
#include "features/arcade/rocket_run/rocket_run_calibration_screen.h"
#include "features/arcade/rocket_run/rocket_run_game_screen.h"
#include "features/arcade/rocket_run/rocket_run_level_select_screen.h"
#include "features/arcade/rocket_run/rocket_run_main_menu_screen.h"
#include "features/arcade/rocket_run/rocket_run_results_screen.h"
#include "screens/auth_screen.h"
#include "screens/parent_reports_screen.h"
#include "screens/parent_schedule/parent_centre_schedule_screen.h"
#include "core/utils/json_read.h"

#include <QJsonObject>
#include <QPointer>
#include <QJsonValue>

#include <cmath>

namespace {
// Route arguments arrive as a QVariantMap or a QJsonObject (or as anything a caller passed).
QJsonValue argumentValue(const QVariant &arguments)
{
    // QJsonValue::fromVariant would turn an invalid variant into Null. Undefined keeps "no
    // arguments" apart from an explicit null, though toObject() gives an empty object for both.
    if (!arguments.isValid())
        return QJsonValue(QJsonValue::Undefined);
    return QJsonValue::fromVariant(arguments);
}

// toObject() yields an empty object for anything that is not one. A route opened with a string, a
// list or nothing therefore reads as if all its keys were absent.
QJsonObject argumentMap(const QVariant &arguments)
{
    return argumentValue(arguments).toObject();
}

// The value's text form; none when absent or null.
std::optional<QString> textArg(const QJsonObject &args, const char *key)
{
    const QJsonValue value = args.value(QLatin1String(key));
    if (!json::isPresent(value))
        return std::nullopt;
    return textOf(value);
}

// The fallback steps in only when the overload above yields none. An empty text is still a value
// and is passed on, so callers that cannot use one must test for it, as reportCard does.
QString textArg(const QJsonObject &args, const char *key, const QString &fallback)
{
    return textArg(args, key).value_or(fallback);
}

// A whole number, or integer text; anything else is none.
std::optional<qint64> integerArg(const QJsonObject &args, const char *key)
{
    const QJsonValue value = args.value(QLatin1String(key));
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The bound lies just under 2^53 (about 9.007e15), below which a double holds whole
        // numbers exactly, and it also keeps the cast to qint64 defined. 12.0 gives 12, while
        // 12.5, 1e16 and infinity give none.
        if (std::isfinite(number) && std::trunc(number) == number && std::abs(number) < 9.0e15)
            return qint64(number);
        return std::nullopt;
    }
    if (value.isString()) {
        bool ok = false;
        // Text is parsed straight to 64 bits and is not held to the bound for doubles. " 42 "
        // gives 42; "4.5", the empty text and numbers beyond the 64-bit range leave ok false and
        // fall through to none.
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

// Strict on purpose of type: only a JSON true counts. The number 1 and the text "true" both read
// as false, as does an absent key.
bool isTrue(const QJsonObject &args, const char *key)
{
    const QJsonValue value = args.value(QLatin1String(key));
    return value.isBool() && value.toBool();
}

// The tab and the account choice are captured by value because the builder runs after this
// function has returned. The choice has three states: none, false and true, and none is handed to
// the screen as it is.
RouteBuilder authScreen(AuthTab tab, std::optional<bool> useZentaroAccount)
{
    return [tab, useZentaroAccount](const RouteSettings &) -> QWidget * {
        return new AuthScreen(true, tab, useZentaroAccount);
    };
}

// For screens that need nothing from the route: the settings are ignored, so Screen must be
// constructible without arguments.
template<typename Screen>
RouteBuilder plain()
{
    return [](const RouteSettings &) -> QWidget * { return new Screen(); };
}

QWidget *parentDashboard(const RouteSettings &settings)
{
    const QJsonObject args = argumentMap(settings.arguments);
    const QJsonValue showCard = args.value(QLatin1String("showAffiliationCard"));
    // Absent ids are passed on as none rather than as zero or empty text. The last argument falls
    // back to true, so the caller has to send a readable false to turn the card off.
    return new ParentDashboardScreen(integerArg(args, "parentId"), textArg(args, "franchiseId"),
                                     json::toBoolean(showCard).value_or(true));
}

QWidget *studentDashboard(const RouteSettings &settings)
{
    const QJsonValue arguments = argumentValue(settings.arguments);
    const QJsonObject args = arguments.toObject();
    // Accepts either {"studentData": {...}} or the student's object itself as the arguments. The
    // presence of the key decides: {"studentData": null} ends at the message page and does not
    // fall back to the outer object.
    const QJsonValue data =
        args.contains(QLatin1String("studentData")) ? args.value(QLatin1String("studentData")) : arguments;
    if (!data.isObject())
        return new RouteMessagePage(QString(), QStringLiteral("Missing or invalid student data"));
    return new StudentDashboard(data.toObject());
}

// The arcade on the arguments' tab for the arguments' player; the screen reads the rest of them
// (the parent's view, its actions) from the route.
QWidget *arcade(const RouteSettings &settings)
{
    // Only a QVariantMap is read here, unlike in the builders that go through argumentMap. A
    // QJsonObject, or no arguments, opens the games tab without a player.
    if (settings.arguments.typeId() != QMetaType::QVariantMap)
        return new ArcadeScreen(ArcadeTab::games);
    const QVariantMap args = ArcadeScreen::normalizePlayerArgs(settings.arguments.toMap());
    ArcadeTab tab = ArcadeTab::games;
    // The tab is matched by its name. An absent or unknown name matches no candidate, which leaves
    // the games tab chosen above.
    for (ArcadeTab candidate : {ArcadeTab::games, ArcadeTab::stats, ArcadeTab::store}) {
        if (arcadeTabName(candidate) == args.value(QStringLiteral("arcadeTab")).toString())
            tab = candidate;
    }
    return new ArcadeScreen(ArcadeScreen::firstValue({args.value(QStringLiteral("slug"))}),
                            ArcadeScreen::firstValue({args.value(QStringLiteral("name")), args.value(QStringLiteral("screen_name"))}),
                            ArcadeScreen::firstValue({args.value(QStringLiteral("avatar"))}), tab);
}

QWidget *reportCard(const RouteSettings &settings)
{
    const QJsonObject args = argumentMap(settings.arguments);
    const QString learner = textArg(args, "studentId", QString());
    // Covers both an absent id and an empty one, since the fallback is the empty text. This must
    // come before the branch below, because both report pages are built from the id.
    if (learner.isEmpty())
        return new RouteMessagePage(QString(), QStringLiteral("Missing student ID"));
    if (isTrue(args, "sharedOnly"))
    {
        const QString focus = textArg(args, "refId", QString());
        // An empty refId is folded into none, so the page sees a single form of "no report to
        // focus on".
        return new ParentReportsScreen(learner, textArg(args, "studentName", QString()),
                                       focus.isEmpty() ? std::nullopt : std::optional<QString>(focus));
    }
    return new ReportCardScreen(learner);
}

// The order of the keys is their priority. The search ends at the first present key even when its
// text is empty: {"studentId": "", "slug": "ann"} gives the empty text, not "ann".
std::optional<QString> firstText(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        if (json::isPresent(object.value(QLatin1String(key))))
            return textArg(object, key);
    }
    return std::nullopt;
}

QWidget *play(const RouteSettings &settings)
{
    const QJsonObject args = argumentMap(settings.arguments);
    std::optional<QString> learner = firstText(args, {"studentId", "student_slug", "slug", "studentNumber"});
    const QJsonValue student = args.value(QLatin1String("student"));
    // The nested object is consulted only when the top-level keys gave nothing usable. {"student":
    // {"slug": "ann"}} gives "ann", but with "studentId": "7" beside it the result is "7". A
    // nested object without a match leaves none, which the next test catches.
    if ((!learner || learner->isEmpty()) && student.isObject())
        learner = firstText(student.toObject(), {"slug", "student_slug", "studentNumber"});
    if (!learner || learner->isEmpty())
        return new RouteMessagePage(QStringLiteral("Lesson Journey"), QStringLiteral("Missing student ID"));

    const QJsonValue overrides = args.value(QLatin1String("lessonOverrides"));
    // The learner is known to be non-empty here, so the dereference is valid. Either spelling of
    // the do-at-home flag is enough, and overrides that are not an object are passed as none.
    return new VaduZizovu(*learner, textArg(args, "sessionId"), textArg(args, "franchiseId"),
                          isTrue(args, "isDoAtHome") || isTrue(args, "doAtHome"), textArg(args, "assignmentDay"),
                          textArg(args, "assignmentSlot"), textArg(args, "storyLabel"),
                          overrides.isObject() ? std::optional<QJsonObject>(overrides.toObject()) : std::nullopt);
}
} // namespace

QWidget *centreSchedulePage(const QVariantMap &arguments)
{
    const auto text = [&arguments](const char *key) { return arguments.value(QLatin1String(key)).toString(); };
    // An absent hub or an object of another class becomes null through qobject_cast, and the page
    // is then built without a repository.
    const QPointer<ZoriHubState> hub(qobject_cast<ZoriHubState *>(arguments.value(QStringLiteral("hub")).value<QObject *>()));
    // "initialDay" takes precedence over "day". toDate() gives an invalid date for an absent or
    // unreadable value, so when both fail the page receives none instead of an invalid date.
    QDate day = arguments.value(QStringLiteral("initialDay")).toDate();
    if (!day.isValid())
        day = arguments.value(QStringLiteral("day")).toDate();
    ParentScheduleBranding branding;
    branding.name = text("brandName").trimmed();
    branding.logoUrl = text("brandLogo").trimmed();
    // The list holds one entry even when the id or name is absent; those fields are then empty
    // texts.
    const QList<ParentScheduleStudent> students{
        ParentScheduleStudent{text("learnerId"), text("learnerName"), QString(), {}, QString()}};
    std::shared_ptr<ParentCentreScheduleRepository> repository;
    if (hub)
        repository = hub->kidScheduleRepository();
    return new ParentCentreScheduleScreen(students, day.isValid() ? std::optional<QDate>(day) : std::nullopt, false, true,
                                          text("title"), branding, std::move(repository));
}

// Calling this only fills the table. No screen is constructed until a builder is invoked with the
// settings of the route being opened.
RouteTable appRoutes()
{
    RouteTable routes;
    // Sign-in without a preset account choice; the three names in the loop below open the same tab
    // with the choice set to false.
    routes.insert(QStringLiteral("/apiLogin"), authScreen(AuthTab::login, std::nullopt));
    for (const char *name : {"/landing", "/parentAuth", "/homeLogin"})
        routes.insert(QString::fromLatin1(name), authScreen(AuthTab::login, false));
    routes.insert(QStringLiteral("/register"), authScreen(AuthTab::register_, std::nullopt));
    routes.insert(QStringLiteral("/chatBotRegister"), plain<ZentaroRegistrationFlowScreen>());
    routes.insert(QStringLiteral("/parentDashboard"), parentDashboard);
    // Read as a QVariantMap and not through argumentMap, because the "hub" argument is an object
    // pointer, which JSON cannot carry.
    routes.insert(QStringLiteral("/family/centre-schedule"), [](const RouteSettings &settings) -> QWidget * {
        return centreSchedulePage(settings.arguments.toMap());
    });
    routes.insert(QStringLiteral("/homeDashboard"), parentDashboard);
    // The same dashboard as above, but the route's arguments are ignored: no parent id, no
    // franchise id and the card turned off.
    routes.insert(QStringLiteral("/leadParentHome"), [](const RouteSettings &) -> QWidget * {
        return new ParentDashboardScreen(std::nullopt, std::nullopt, false);
    });
    routes.insert(QStringLiteral("/evaluationBooking"), [](const RouteSettings &settings) -> QWidget * {
        const QJsonObject args = argumentMap(settings.arguments);
        return new EvaluationBookingScreen(integerArg(args, "parentId"), textArg(args, "franchiseId", QString()),
                                           textArg(args, "franchiseName", QStringLiteral("Centre")));
    });
    routes.insert(QStringLiteral("/arcade"), arcade);
    routes.insert(QStringLiteral("/memoryLevels"), [](const RouteSettings &settings) -> QWidget * {
        const QJsonObject args = argumentMap(settings.arguments);
        auto *page = new MemoryLevelsPage(textArg(args, "studentSlug"), textArg(args, "playerName"));
        // The page takes two values through its constructor and the whole arguments here, before
        // it is handed back to the caller.
        page->setRouteArguments(settings.arguments);
        return page;
    });
    routes.insert(QStringLiteral("/institutionDashboard"), [](const RouteSettings &settings) -> QWidget * {
        const QJsonObject args = argumentMap(settings.arguments);
        return new InstitutionDashboard(textArg(args, "franchiseId", QString()),
                                        textArg(args, "franchiseName", QStringLiteral("Center")),
                                        textArg(args, "franchiseAvatar", QString()));
    });
    routes.insert(QStringLiteral("/studentDashboard"), studentDashboard);
    routes.insert(QStringLiteral("/evaluate"), [](const RouteSettings &settings) -> QWidget * {
        const QJsonObject args = argumentMap(settings.arguments);
        // A grade of 3 or "3" gives 3; an absent grade or one such as 2.5 gives 1. An absent
        // student id reaches the screen as empty text.
        return new EvaluationLinearScreen(textArg(args, "studentId", QString()),
                                          int(integerArg(args, "grade").value_or(1)));
    });
    routes.insert(QStringLiteral("/reportCard"), reportCard);
    routes.insert(QStringLiteral("/play"), play);
    routes.insert(QStringLiteral("/reading"), plain<ReadingScreen>());
    routes.insert(QStringLiteral("/comprehension"), plain<ComprehensionScreen>());
    routes.insert(QStringLiteral("/spelling"), plain<SpellingScreen>());
    routes.insert(QStringLiteral("/perceptReading"), plain<PerceptReadingScreen>());
    routes.insert(QStringLiteral("/perceptSpelling"), plain<PerceptSpellingScreen>());
    routes.insert(QStringLiteral("/perceptSpellingAdvanced"), plain<PerceptSpellingAdvancedScreen>());
    routes.insert(QStringLiteral("/ticket"), plain<TicketScreen>());
    routes.insert(QStringLiteral("/hangman"), plain<HangmanScreen>());
    routes.insert(QStringLiteral("/spelling-bee"), plain<SpellingBeeScreen>());
    // No caller opens it without a centre; an absent id reaches the page as the empty text.
    routes.insert(QStringLiteral("/createStudent"), [](const RouteSettings &settings) -> QWidget * {
        return new CreateStudentScreen(textArg(argumentMap(settings.arguments), "franchiseId", QString()));
    });
    routes.insert(QStringLiteral("/rocket_run"), plain<RocketRunMainMenuScreen>());
    routes.insert(QStringLiteral("/rocket_run/levels"), plain<RocketRunLevelSelectScreen>());
    routes.insert(QStringLiteral("/rocket_run/calibration"), plain<RocketRunCalibrationScreen>());
    routes.insert(QStringLiteral("/rocket_run/game"), plain<RocketRunGameScreen>());
    routes.insert(QStringLiteral("/rocket_run/results"), plain<RocketRunResultsScreen>());
    // The screen takes the whole argument object and reads it itself; without arguments it
    // receives an empty one.
    routes.insert(QStringLiteral("/rocketMission"), [](const RouteSettings &settings) -> QWidget * {
        return new RocketMissionOverviewScreen(argumentMap(settings.arguments));
    });
    return routes;
}
