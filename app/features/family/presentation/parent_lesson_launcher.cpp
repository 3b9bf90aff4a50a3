/*
 * Starts a lesson for a child from the parent's side. A launch works out the learner's slug and
 * the lesson intent, then either shows a "No Lesson" dialog or pushes the card action screen and
 * waits for it. Two flags keep repeated taps from starting a second run: one covers the whole
 * launch, the other the pushed screen. Launcher and context widget may both vanish during a wait,
 * so they are held through QPointer and tested afterwards.
 */
#include "features/family/presentation/parent_lesson_launcher.h"

#include "core/app_exception.h"
#include "features/family/centre_lesson_intent.h"
#include "features/family/presentation/family_card_action_screen.h"
#include "platform/routing/navigator.h"

#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>


const QString ParentLessonLauncher::kNoLessonTitle = QStringLiteral("No Lesson");
const QString ParentLessonLauncher::kNoLessonText = QStringLiteral("No new lesson for this student.");

ParentLessonLauncher::ParentLessonLauncher(Hooks hooks, QObject *parent) : QObject(parent), m_hooks(std::move(hooks)) {}

// The first key with a non-null value decides, and later keys are then not consulted. With no slug
// but a student_slug of " a7 " the result is "a7"; with none of the keys it is empty, which stops
// the launch.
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

// An unset hook does not block: without adultReady the adult counts as ready, and without
// sessionWorkPaused the session counts as running. A null context does block.
bool ParentLessonLauncher::mayFollowUp(const QWidget *context) const
{
    return context && (!m_hooks.adultReady || m_hooks.adultReady())
           && !(m_hooks.sessionWorkPaused && m_hooks.sessionWorkPaused());
}

// The maps are taken by value because the coroutine may still need them after the caller has
// returned.
QCoro::Task<> ParentLessonLauncher::launchStudentLesson(QWidget *context, QVariantMap learner, QList<QVariantMap> liveLessons,
                                                        std::optional<QVariantMap> selectedTask)
{
    if (m_launchingLesson)
        co_return;
    const QString slug = learnerSlug(learner);
    if (slug.isEmpty())
        co_return;
    // Set only after the early returns, so those have nothing to undo.
    m_launchingLesson = true;
    const QPointer<ParentLessonLauncher> self(this);
    const QPointer<QWidget> screen(context);
    // Clears the flag on every way out, exceptions included. It holds the QPointer because the
    // launcher may be gone when the coroutine finishes.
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
            connect(box, &QDialog::finished, this, [this] { m_launchingLesson = false; });
            // Opens without blocking, so the coroutine ends here while the dialog is still up; the
            // finished handler clears the flag later.
            box->open();
            co_return;
        }
        QString name;
        // Unlike the slug, an empty value falls through to the next key: a name of "" with a
        // screen_name of "Mo" gives "Mo".
        for (const char *key : {"name", "screen_name"})
        {
            const QVariant value = learner.value(QLatin1String(key));
            if (name.isEmpty() && value.isValid() && !value.isNull())
                name = value.toString();
        }
        if (name.isEmpty())
            name = QStringLiteral("Your child");
        const QJsonObject source = learnerSource(slug);
        // The source is already known, so the loader just returns its captured copy. Awaiting here
        // keeps m_launchingLesson set until the screen's run has ended.
        co_await playOnThisPhone(screen, *intent, name, [source]() -> QCoro::Task<std::optional<QJsonObject>> { co_return source; });
    }
    catch (const FormatException &failure)
    {
        // Only a FormatException is turned into a message here; other exceptions pass on to the
        // caller.
        if (screen)
            if (Navigator *navigator = Navigator::of(screen))
                navigator->showSnackBar(failure.message());
    }
}

QCoro::Task<> ParentLessonLauncher::playOnThisPhone(QWidget *context, ChildLearningIntent intent, QString name,
                                                    FamilyCardActionFlow::SourceLoader loadSource)
{
    // All refusals come before the flag is set, so none of them can leave it on.
    if (m_openingChildAction || !context || (m_hooks.adultReady && !m_hooks.adultReady()))
        co_return;
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    m_openingChildAction = true;
    const QPointer<ParentLessonLauncher> self(this);
    const QPointer<QWidget> screen(context);
    FamilyCardActionFlow::Inputs inputs;
    inputs.name = std::move(name);
    // Reads intent.destination, so this has to stay above the line that moves intent away.
    inputs.destination = intent.destination == ChildLearningDestination::lesson ? QStringLiteral("lesson") : QStringLiteral("play");
    inputs.loadSource = std::move(loadSource);
    inputs.intent = std::move(intent);
    // The failure is stored so that the flag is reset and the hook runs before it is thrown again.
    std::exception_ptr failure;
    try
    {
        co_await navigator->push(new FamilyCardActionScreen(std::move(inputs)));
    }
    catch (...)
    {
        failure = std::current_exception();
    }
    // Without the launcher there is no flag or hook left to use, and a stored failure ends here as
    // well.
    if (!self)
        co_return;
    m_openingChildAction = false;
    // The screen pointer is null if the widget has gone, and mayFollowUp then refuses. The hook
    // also runs after a failed push.
    if (mayFollowUp(screen) && m_hooks.onLessonSubmission)
        m_hooks.onLessonSubmission();
    if (failure)
        std::rethrow_exception(failure);
}

#include "moc_parent_lesson_launcher.cpp"
