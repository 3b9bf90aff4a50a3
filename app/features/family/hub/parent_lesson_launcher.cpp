/*
 * Opens a child's lesson on the parent's device, starting either from a learner or from an update
 * that names an assignment. The update path finds the matching task, turns away ended ones, sends
 * a viewed receipt and then joins the learner path. That path turns the tasks into an intent and
 * pushes a FamilyCardActionScreen through the navigator. Two flags keep a second launch from
 * starting while one is running. Launcher and screen can both disappear while a coroutine is
 * suspended, so they are held in QPointers and tested again before use.
 */
#include "features/family/hub/parent_lesson_launcher.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/family/lesson_launch/centre_lesson_intent.h"
#include "features/family/hub/family_card_action_screen.h"
#include "platform/routing/navigator.h"

#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>


const QString ParentLessonLauncher::kNoLessonTitle = QStringLiteral("No Lesson");
const QString ParentLessonLauncher::kNoLessonText = QStringLiteral("No new lesson for this student.");
const QString ParentLessonLauncher::kLessonEnded = QStringLiteral("This lesson has already been completed or is no longer assigned.");
const QString ParentLessonLauncher::kUpdateFailed = QStringLiteral("Couldn’t open this update. Please try again.");

namespace {
// Absent and null values both become an empty string, so callers need only one isEmpty() test.
QString variantText(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

// A present "id" wins over "assignmentId": {id: 7, assignmentId: 9} gives "7", and a null id gives
// "9".
QString lessonTaskId(const QVariantMap &task)
{
    const QVariant id = task.value(QStringLiteral("id"));
    return variantText(id.isValid() && !id.isNull() ? id : task.value(QStringLiteral("assignmentId")));
}

void showLaunchSnackBar(const QPointer<QWidget> &screen, const QString &message)
{
    if (screen)
        if (Navigator *navigator = Navigator::of(screen))
            navigator->showSnackBar(message, std::chrono::seconds(4));
}
} // namespace

ParentLessonLauncher::ParentLessonLauncher(Hooks hooks, QObject *parent) : QObject(parent), m_hooks(std::move(hooks)) {}

// The first key that holds a value decides, and the result is trimmed: with no "slug" and a
// student_slug of " ab1 " it returns "ab1". Empty means the learner cannot be launched.
QString ParentLessonLauncher::learnerSlug(const QVariantMap &learner)
{
    for (const char *key : {"slug", "student_slug", "studentNumber"})
    {
        const QVariant value = learner.value(QLatin1String(key));
        if (value.isValid() && !value.isNull())
            return value.toString().trimmed();
    }
    return QString();
}

QJsonObject ParentLessonLauncher::learnerSource(const QString &slug)
{
    return QJsonObject{{QStringLiteral("kind"), QStringLiteral("student")}, {QStringLiteral("studentSlug"), slug}};
}

// A hook that isn't set never blocks: without adultReady the adult counts as ready, and without
// sessionWorkPaused the session counts as running.
bool ParentLessonLauncher::mayFollowUp(const QWidget *context) const
{
    return context && (!m_hooks.adultReady || m_hooks.adultReady())
           && !(m_hooks.sessionWorkPaused && m_hooks.sessionWorkPaused());
}

// Learner, lessons and task are taken by value, so the coroutine keeps its own copies while
// suspended.
QCoro::Task<> ParentLessonLauncher::launchStudentLesson(QWidget *context, QVariantMap learner, QList<QVariantMap> liveLessons,
                                                        std::optional<QVariantMap> selectedTask)
{
    if (m_launchingLesson)
        co_return;
    const QString slug = learnerSlug(learner);
    if (slug.isEmpty())
        co_return;
    m_launchingLesson = true;
    const QPointer<ParentLessonLauncher> self(this);
    const QPointer<QWidget> screen(context);
    // Clears the flag on every way out, exceptions included. It goes through the QPointer because
    // the launcher may be destroyed before the coroutine ends.
    auto clear = qScopeGuard([self] {
        if (self)
            self->m_launchingLesson = false;
    });
    try
    {
        const std::optional<ChildLearningIntent> intent = centreLessonIntent(liveLessons, selectedTask);
        if (!intent)
        {
            if (!screen)
                co_return;
            auto *box = new QMessageBox(QMessageBox::NoIcon, kNoLessonTitle, kNoLessonText, QMessageBox::Ok, screen->window());
            box->setObjectName(QStringLiteral("no-lesson-dialog"));
            box->setAttribute(Qt::WA_DeleteOnClose);
            // The launch ends when the dialog is closed.
            clear.dismiss();
            // open() returns at once, so the scope guard would clear the flag while the dialog is
            // still up; this connection takes over that job.
            connect(box, &QDialog::finished, this, [this] { m_launchingLesson = false; });
            box->open();
            co_return;
        }
        QString name;
        for (const char *key : {"name", "screen_name"})
        {
            const QVariant value = learner.value(QLatin1String(key));
            // Unlike the slug, an empty value is passed over: name "" with screen_name "Mia" gives
            // "Mia".
            if (name.isEmpty() && value.isValid() && !value.isNull())
                name = value.toString();
        }
        if (name.isEmpty())
            name = QStringLiteral("Your child");
        const QJsonObject source = learnerSource(slug);
        co_await playOnThisPhone(screen, *intent, name, [source]() -> QCoro::Task<std::optional<QJsonObject>> { co_return source; });
    }
    catch (const FormatException &failure)
    {
        // Handled here, so openLessonUpdate() doesn't replace this message with its general one.
        showLaunchSnackBar(screen, failure.message());
    }
}

QCoro::Task<> ParentLessonLauncher::openLessonUpdate(QWidget *context, QVariantMap update, QVariantMap learner,
                                                     QList<QVariantMap> liveLessons)
{
    const QPointer<ParentLessonLauncher> self(this);
    const QPointer<QWidget> screen(context);
    try
    {
        QString assignmentId = variantText(update.value(QStringLiteral("assignmentId")));
        if (assignmentId.isEmpty())
            assignmentId = variantText(update.value(QStringLiteral("refId")));
        const auto find = [&assignmentId](const QList<QVariantMap> &tasks) -> std::optional<QVariantMap> {
            // An update without an id matches nothing; otherwise its empty id would equal that of
            // a task that has none.
            for (const QVariantMap &task : tasks)
                if (!assignmentId.isEmpty() && lessonTaskId(task) == assignmentId)
                    return task;
            return std::nullopt;
        };
        std::optional<QVariantMap> task = find(liveLessons);
        // The live lessons are searched first; the assignments hook is awaited only when they hold
        // no match.
        if (!task && m_hooks.assignments)
        {
            const QList<QJsonObject> assigned = co_await m_hooks.assignments(variantText(update.value(QStringLiteral("studentSlug"))));
            QList<QVariantMap> tasks;
            for (const QJsonObject &entry : assigned)
                tasks.append(entry.toVariantMap());
            task = find(tasks);
        }
        // The wait above may have outlived either object, and m_hooks is read again below.
        if (!self || !screen)
            co_return;
        static const QStringList kEnded = {QStringLiteral("completed"), QStringLiteral("removed"), QStringLiteral("cancelled"),
                                           QStringLiteral("canceled")};
        // Status is compared trimmed and in lower case, so " Completed " counts as ended. Ended
        // tasks leave before the receipt is sent.
        if (!task || kEnded.contains(variantText(task->value(QStringLiteral("status"))).trimmed().toLower()))
        {
            showLaunchSnackBar(screen, kLessonEnded);
            co_return;
        }
        if (m_hooks.markViewed)
        {
            // Not awaited; a failed receipt does not stop the lesson.
            QCoro::Task<> receipt = m_hooks.markViewed(assignmentId);
            // The receipt is passed as a parameter, not captured, so the coroutine's own frame
            // owns it after the lambda is gone.
            ErrorZone::launch([](QCoro::Task<> pending) -> QCoro::Task<> {
                try
                {
                    co_await std::move(pending);
                }
                catch (const std::exception &)
                {
                }
            }(std::move(receipt)));
        }
        co_await launchStudentLesson(screen, learner, liveLessons, task);
    }
    catch (const std::exception &)
    {
        showLaunchSnackBar(screen, kUpdateFailed);
    }
}

QCoro::Task<> ParentLessonLauncher::playOnThisPhone(QWidget *context, ChildLearningIntent intent, QString name,
                                                    FamilyCardActionFlow::SourceLoader loadSource)
{
    if (m_openingChildAction || !context || (m_hooks.adultReady && !m_hooks.adultReady()))
        co_return;
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    // Set only after the last early return, so none of them can leave it on.
    m_openingChildAction = true;
    const QPointer<ParentLessonLauncher> self(this);
    const QPointer<QWidget> screen(context);
    FamilyCardActionFlow::Inputs inputs;
    inputs.name = std::move(name);
    // Read the destination before intent is moved from below.
    inputs.destination = intent.destination == ChildLearningDestination::lesson ? QStringLiteral("lesson") : QStringLiteral("play");
    inputs.loadSource = std::move(loadSource);
    inputs.intent = std::move(intent);
    std::exception_ptr failure;
    try
    {
        co_await navigator->push(new FamilyCardActionScreen(std::move(inputs)));
    }
    catch (...)
    {
        // Kept rather than thrown at once, so the flag is reset and the submission hook can run
        // after a failed push too; the caller still gets the exception at the end.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_openingChildAction = false;
    if (mayFollowUp(screen) && m_hooks.onLessonSubmission)
        m_hooks.onLessonSubmission();
    if (failure)
        std::rethrow_exception(failure);
}

#include "moc_parent_lesson_launcher.cpp"
