/*
 * Hosts a lesson page: it hands its arguments to a controller, shows a loading view and passes
 * application state changes on. The constructor wires the controller's signals before anything is
 * started. The first show event then starts the audio load and, one event-loop turn later, the
 * launch with the route's arguments. From there the controller drives the page through
 * stateChanged, and the destructor starts the controller's disposal.
 */
#include "features/play/vadu_zizovu.h"

#include "core/error_zone.h"
#include "core/routing/navigator.h"
#include "features/play/vadu_zizovu_controller.h"
#include "games/common/game_audio_controller.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

VaduZizovu::VaduZizovu(QString learner, std::optional<QString> sessionId, std::optional<QString> franchiseId,
                       bool atHome, std::optional<QString> assignmentDay, std::optional<QString> assignmentSlot,
                       std::optional<QString> storyLabel, std::optional<QJsonObject> lessonOverrides,
                       std::optional<QString> assignmentId, bool returnLessonResult, QWidget *parent)
    : QWidget(parent)
    , m_learner(std::move(learner))
    , m_sessionId(std::move(sessionId))
    , m_franchiseId(std::move(franchiseId))
    , m_atHome(atHome)
    , m_assignmentDay(std::move(assignmentDay))
    , m_assignmentSlot(std::move(assignmentSlot))
    , m_storyLabel(std::move(storyLabel))
    , m_lessonOverrides(std::move(lessonOverrides))
    , m_assignmentId(std::move(assignmentId))
    , m_returnLessonResult(returnLessonResult)
{
    setObjectName(QStringLiteral("VaduZizovu"));

    // Filled from the members, because the constructor parameters have already been moved from.
    VaduZizovuArguments arguments;
    arguments.studentId = m_learner;
    arguments.sessionId = m_sessionId;
    arguments.franchiseId = m_franchiseId;
    arguments.isDoAtHome = m_atHome;
    arguments.assignmentDay = m_assignmentDay;
    arguments.assignmentSlot = m_assignmentSlot;
    arguments.storyLabel = m_storyLabel;
    // Stays at its default when no overrides were given, so their absence is not turned into an
    // empty map here.
    if (m_lessonOverrides)
        arguments.lessonOverrides = m_lessonOverrides->toVariantMap();
    arguments.assignmentId = m_assignmentId;
    arguments.returnLessonResult = m_returnLessonResult;
    m_controller = std::make_unique<VaduZizovuController>(std::move(arguments), this);
    // Passed as a function so that the navigator is looked up when it is needed; during
    // construction the page may not yet be placed under one.
    m_controller->setNavigatorSource([this] { return Navigator::of(this); });
    connect(m_controller.get(), &VaduZizovuController::stateChanged, this, &VaduZizovu::render);
    connect(m_controller.get(), &VaduZizovuController::studentMissing, this, [this] {
        // After the next frame, so the loading view is gone first.
        QTimer::singleShot(0, this, [this] {
            if (Navigator *navigator = Navigator::of(this))
                navigator->showSnackBar(VaduZizovuController::kStudentMissingMessage);
        });
    });

    auto *layout = new QVBoxLayout(this);
    m_loadingView = new QWidget(this);
    m_loadingView->setObjectName(QStringLiteral("lessonLoadingView"));
    auto *loadingLayout = new QVBoxLayout(m_loadingView);
    auto *title = new QLabel(QStringLiteral("Lesson Journey"), m_loadingView);
    title->setObjectName(QStringLiteral("lessonTitle"));
    // An empty range of 0 to 0 makes the bar a busy indicator without a percentage.
    auto *busy = new QProgressBar(m_loadingView);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    loadingLayout->addWidget(title, 0, Qt::AlignHCenter);
    loadingLayout->addStretch();
    loadingLayout->addWidget(busy, 0, Qt::AlignCenter);
    loadingLayout->addStretch();
    layout->addWidget(m_loadingView);
}

// The callback given to dispose drops the connection made on the first show. A page that was never
// shown has an empty handle, and disconnecting that does nothing.
VaduZizovu::~VaduZizovu()
{
    // Presence is reported inactive at once; the music close and the audio service's disposal
    // finish after the page is gone.
    ErrorZone::launch(m_controller->dispose([this] { disconnect(m_lifecycleConnection); }));
}

void VaduZizovu::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the page is hidden and shown. Without this guard the state
    // connection would be doubled and the lesson launched a second time.
    if (m_shown)
        return;
    m_shown = true;
    // The handle is kept so that disposal can break this connection. The cast gives null when the
    // application object is not a GUI one, and state changes are then not followed.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        m_lifecycleConnection = connect(gui, &QGuiApplication::applicationStateChanged, this,
                                        &VaduZizovu::didChangeAppLifecycleState);
    ErrorZone::launch(m_controller->lessonAudio().load(), this);
    // The route entry is in place once the page is shown.
    QTimer::singleShot(0, this, [this] {
        // The timer has the page as its context, so this does not run once the page is destroyed.
        // Without a navigator the launch still happens, with an invalid QVariant as its arguments.
        const Navigator *navigator = Navigator::of(this);
        const QVariant arguments = navigator ? navigator->settingsOf(this).arguments : QVariant();
        ErrorZone::launch(m_controller->launch(arguments), this);
    });
}

void VaduZizovu::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    m_controller->appLifecycleChanged(state);
}

void VaduZizovu::render()
{
    // Reads the current state on each signal, so repeated calls do no harm. The constructor does
    // not call it, so the loading view keeps its initial visibility until the first stateChanged.
    m_loadingView->setVisible(m_controller->state().loading);
}

#include "moc_vadu_zizovu.cpp"
