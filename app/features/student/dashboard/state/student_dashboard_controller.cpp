/*
 * Holds the state of one student's dashboard: build() publishes a first state from the cleaned
 * student row, then launches loaders that run on later turns of the event loop. publish() replaces
 * the state and emits changed(), and publishChanges() goes through it with a changed copy.
 * normalizeStudent() settles the several field names a row may use into the "online_" fields. The
 * provider at the end of the class part creates, builds and shares the controllers.
 */
#include "features/student/dashboard/state/student_dashboard_controller.h"

#include "core/async.h"
#include "core/error_zone.h"
#include "data/database/story_slugs.h"
#include "core/utils/json_read.h"

#include <initializer_list>

StudentDashboardController::StudentDashboardController(Limits limits, QObject *parent)
    : QObject(parent), m_limits(limits), m_storyLists(std::make_shared<AdjustmentStoryLists>())
{
}

StudentDashboardController::~StudentDashboardController() = default;

const StudentDashboardState &StudentDashboardController::build(StudentDashboardArgs args)
{
    // Only the first arguments are kept, so building again starts from the same student and
    // ignores what is passed then.
    if (!m_args)
        m_args = std::move(args);
    publish(StudentDashboardState::fromStudent(normalizeStudent(m_args->student)));

    const QPointer<StudentDashboardController> self(this);
    ErrorZone::launch(afterBuild(self, &StudentDashboardController::loadSavedSelections));
    ErrorZone::launch(afterBuild(self, &StudentDashboardController::loadResults));
    ErrorZone::launch(afterBuild(self, &StudentDashboardController::loadCentreStoryLabels));
    ErrorZone::launch(afterBuild(self, &StudentDashboardController::loadSettingsFromIdentity));
    // The four loaders above start again with each build(), while the database refresh is held
    // back once this flag is set.
    if (!m_refreshStarted) {
        m_refreshStarted = true;
        ErrorZone::launch(afterBuild(self, &StudentDashboardController::refreshStudentFromDb));
    }
    return m_state;
}

// The yield lets build() return its state before a loader can change it. The controller may be
// deleted during that turn, hence the check afterwards; once the operation runs, nothing here
// checks again.
QCoro::Task<> StudentDashboardController::afterBuild(QPointer<StudentDashboardController> self, Operation operation)
{
    co_await yieldToEventLoop();
    if (!self)
        co_return;
    co_await (self.data()->*operation)();
}

QString StudentDashboardController::slug() const
{
    // The row's own slug wins, so a slug that arrives with a newer row replaces the one from the
    // arguments.
    const QString own = dashboard_values::textOf(m_state.student, QStringLiteral("slug")).value_or(QString());
    if (!own.isEmpty())
        return own;
    return m_args ? m_args->slug : QString();
}

void StudentDashboardController::publish(StudentDashboardState state)
{
    // The state is stored before the signal, so slots already read the new one.
    m_state = std::move(state);
    Q_EMIT changed();
}

void StudentDashboardController::publishChanges(const StudentDashboardState::Changes &changes)
{
    publish(m_state.copyWith(changes));
}

// Works on a copy and leaves `base` as it was. A null value in `changes` is stored like any other;
// it does not remove the key.
QVariantMap StudentDashboardController::updateStudentFields(const QVariantMap &base, const QVariantMap &changes)
{
    QVariantMap next = base;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        next.insert(it.key(), it.value());
    return next;
}

StudentDashboardControllerFamily &studentDashboardControllerProvider()
{
    static StudentDashboardControllerFamily family(
        [](StudentDashboardArgs args) -> QCoro::Task<std::shared_ptr<StudentDashboardController>> {
            // Deleted with the next event loop turn: the last handle may go inside one of its signals.
            std::shared_ptr<StudentDashboardController> controller(new StudentDashboardController(),
                                                                   [](StudentDashboardController *c) { c->deleteLater(); });
            // Runs before the handle is given out, so a holder finds a filled state from the
            // start.
            controller->build(std::move(args));
            co_return controller;
        });
    return family;
}

// Only the start of the code counts, and anything unknown or empty becomes "Full".
// codeFromDisplay() is the way back: "line" gives "Line-by-line", which gives "line" again.
QString StudentDashboardController::displayFromCode(const QString &code)
{
    const QString key = code.trimmed().toLower();
    if (key.startsWith(QLatin1String("word")))
        return QStringLiteral("Word-for-word");
    if (key.startsWith(QLatin1String("line")))
        return QStringLiteral("Line-by-line");
    return QStringLiteral("Full");
}

QString StudentDashboardController::codeFromDisplay(const QString &label)
{
    const QString key = label.trimmed().toLower();
    if (key.startsWith(QLatin1String("word")))
        return QStringLiteral("word");
    if (key.startsWith(QLatin1String("line")))
        return QStringLiteral("line");
    return QStringLiteral("full");
}

namespace {

QString dashboardRecordText(const QVariantMap &record, const QString &key)
{
    return dashboard_values::textOf(record, key).value_or(QString());
}

// The order of `keys` is the priority: the first field with a usable code wins, and an empty text
// means that none had one.
QString firstFileCode(const QVariantMap &record, std::initializer_list<const char *> keys, bool rejectGeneric)
{
    for (const char *key : keys) {
        const QString code = normalizeLessonFileCode(dashboardRecordText(record, QString::fromLatin1(key)), rejectGeneric);
        if (!code.isEmpty())
            return code;
    }
    return {};
}

} // namespace

QVariantMap StudentDashboardController::normalizeStudent(const QVariantMap &student)
{
    QVariantMap copy = student;

    // The first usable slug is written to "online_story", whichever field it came from. A generic
    // one is passed over, and if none will do the field stays as it was.
    for (const char *key : {"online_story", "story_slug", "online_story_slug", "last_story_slug"}) {
        const auto text = dashboard_values::textOf(copy, QString::fromLatin1(key));
        if (!text)
            continue;
        const QString slug = normalizeStorySlug(*text);
        if (!slug.isEmpty() && !isGenericStorySlug(slug)) {
            copy.insert(QStringLiteral("online_story"), slug);
            break;
        }
    }

    // Must follow the slug step, because the last fallback here is "online_story", which by now
    // may hold the normalized slug.
    for (const char *key : {"online_story_label", "online_story_name", "story_name", "storyName", "online_story"}) {
        const QString label = dashboardRecordText(copy, QString::fromLatin1(key)).trimmed();
        if (!label.isEmpty()) {
            copy.insert(QStringLiteral("online_story_label"), label);
            break;
        }
    }

    // This field is written in every case: a missing code, or one other than the three, becomes
    // "ML51".
    const QString reading = firstFileCode(copy, {"online_percep_reading", "percep_reading"}, true).toUpper();
    const bool known = reading == QLatin1String("ML51") || reading == QLatin1String("ML52") || reading == QLatin1String("ML53");
    copy.insert(QStringLiteral("online_percep_reading"), known ? reading : QStringLiteral("ML51"));

    // The spelling fields have no such default; without a usable code the row keeps what it had.
    if (const QString code = firstFileCode(copy, {"online_percep_spelling", "percep_spelling"}, false); !code.isEmpty())
        copy.insert(QStringLiteral("online_percep_spelling"), code);
    if (const QString code = firstFileCode(copy, {"online_percep_spelling_adv", "percep_spelling_adv"}, false); !code.isEmpty())
        copy.insert(QStringLiteral("online_percep_spelling_adv"), code);
    return copy;
}
