#pragma once

#include "core/async.h"
#include "features/records/schedule/parent_calendar_export.h"
#include "features/records/schedule/parent_centre_lesson.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ParentCentreScheduleRepository;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class SharedReportPdfPreviewScreen;
class QTimer;
class QVBoxLayout;

// The state of the centre schedule page, without widgets: the children's two weeks of lessons
// (this week and next), which loaded or failed, the answers in flight, the shown week and day, and
// the 30-second refresh. Every result applies only while the page stands, the session is the one
// it opened in and the load that asked is the newest.
class ParentCentreScheduleController : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRefreshPeriod{30000};
    static const QString kStale;          // "Your account changed. Reopen your class schedule."
    static const QString kCalendarFailed; // "Couldn’t open your calendar. …"
    static const QString kExportFailed;   // "Couldn’t export your calendar. Please try again."
    static const QString kRosterFailed;   // "Couldn’t generate your fridge roster. Please try again."
    static const QString kAnswerFailed;   // "Your response couldn’t be sent. …"
    static const QString kCalendarFileName; // "kestrova-lessons.ics"

    struct Hooks
    {
        // The page still stands.
        std::function<bool()> mounted;
        // The page is the top page of its navigator.
        std::function<bool()> onTop;
        // A message under the page for `duration`.
        std::function<void(QString message, std::chrono::milliseconds duration)> snack;
        // Shows the fridge roster of the pending bytes on a page of its own, until it closes.
        std::function<QCoro::Task<>(SharedResult<QByteArray> pdf)> showRoster;
        // Offers the saved file to the person (the share dialog).
        std::function<QCoro::Task<>(QString path)> shareFile;
    };

    ParentCentreScheduleController(QList<ParentScheduleStudent> students, std::optional<QDate> initialDay,
                                   bool fridgeRoster, bool readOnly, QString centreName,
                                   ParentScheduleBranding branding,
                                   std::shared_ptr<ParentCentreScheduleRepository> repository = nullptr,
                                   std::chrono::milliseconds refreshPeriod = kRefreshPeriod,
                                   QObject *parent = nullptr);
    ~ParentCentreScheduleController() override;

    // Shows the saved copies, loads, and starts the timer and the listeners.
    void start(Hooks hooks);
    // Stops the timer and the listeners; what still runs applies nothing.
    void close();

    const QList<ParentScheduleStudent> &students() const { return m_students; }
    const QString &centreName() const { return m_centreName; }
    bool readOnly() const { return m_readOnly; }
    const QHash<QString, ParentCentreSchedule> &schedules() const { return m_schedules; }
    const QSet<QString> &failed() const { return m_failed; }
    const QSet<QString> &loaded() const { return m_loaded; }
    const QSet<QString> &answering() const { return m_answering; }
    bool loading() const { return m_loading; }
    bool stale() const { return m_stale; }
    bool busy() const { return m_busy; }
    bool fridgeOpened() const { return m_fridgeOpened; }
    int weekOffset() const { return m_weekOffset; }
    int generation() const { return m_generation; }
    const std::optional<QDate> &selectedDay() const { return m_selectedDay; }
    std::shared_ptr<ParentCentreScheduleRepository> repository();

    bool available() const;
    QDateTime now() const;
    // The Monday of initialDay's week, else of the centre's today.
    QDate weekStart() const;
    QDate shownWeekStart() const { return weekStart().addDays(7 * m_weekOffset); }

    void chooseWeek(int offset);
    void selectDay(std::optional<QDate> day);

    // The child's lessons of the shown week, in schedule order.
    QList<ParentCentreLesson> weekLessons(const QString &linkedStudentId) const;
    // Non-cancelled lessons of every child per day key of the shown week.
    QHash<QString, int> dayCounts() const;
    bool canAnswer(const QString &linkedStudentId) const;
    bool everyChildLoaded() const;
    QList<ParentCalendarEvent> calendarEvents(const QDate &weekStart) const;
    bool canGenerateRoster() const;
    bool canExport() const;

    QCoro::Task<> load(bool force = false);
    QCoro::Task<> respond(ParentCentreLesson lesson, QString requestType);
    QCoro::Task<> addCalendar(ParentCalendarEvent event);
    QCoro::Task<> shareCalendar();
    QCoro::Task<> openFridgeRoster();
    // Answers kept on the screen survive a reload that came without answers.
    ParentCentreSchedule mergeSchedule(const QString &linkedStudentId, const ParentCentreSchedule &incoming) const;

    // The timer's work, and the return to the foreground.
    void tick();
    void applicationStateChanged(Qt::ApplicationState state);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> restoreAndLoad();
    QCoro::Task<> loadChild(ParentScheduleStudent child, int generation, QDate monday, bool force,
                            std::shared_ptr<QHash<QString, ParentCentreSchedule>> results);
    void sessionChanged();
    void message(const QString &text, std::chrono::milliseconds duration = std::chrono::seconds(4));
    // Ends a link, export or roster: tells `failure` when there is one, while the page is current.
    void endBusy(const QString &failure);

    const QList<ParentScheduleStudent> m_students;
    const std::optional<QDate> m_initialDay;
    const bool m_fridgeRoster;
    const bool m_readOnly;
    const QString m_centreName;
    const ParentScheduleBranding m_branding;
    std::shared_ptr<ParentCentreScheduleRepository> m_repository;
    Hooks m_hooks;

    QHash<QString, ParentCentreSchedule> m_schedules;
    QSet<QString> m_failed;
    QSet<QString> m_loaded;
    QSet<QString> m_answering;
    bool m_loading = false;
    bool m_stale = false;
    bool m_closed = false;
    const int m_revision;
    int m_weekOffset = 0;
    int m_generation = 0;
    std::optional<QDate> m_selectedDay;
    bool m_busy = false;
    bool m_fridgeOpened = false;
    std::optional<Qt::ApplicationState> m_appState;
    QTimer *m_timer;
    QList<QMetaObject::Connection> m_connections;
};

// The parent's centre schedule: the linked children's lessons week by week, attendance answers,
// web calendar links, the week's .ics export and the printable fridge roster. Read-only for a child.
class ParentCentreScheduleScreen : public QWidget
{
    Q_OBJECT
public:
    ParentCentreScheduleScreen(QList<ParentScheduleStudent> students, std::optional<QDate> initialDay,
                               bool fridgeRoster, bool readOnly, QString centreName, ParentScheduleBranding branding,
                               std::shared_ptr<ParentCentreScheduleRepository> repository = nullptr,
                               std::chrono::milliseconds refreshPeriod = ParentCentreScheduleController::kRefreshPeriod,
                               QWidget *parent = nullptr);
    ~ParentCentreScheduleScreen() override;

    ParentCentreScheduleController *controller() const { return m_controller; }
    QPushButton *refreshButton() const { return m_refresh; }
    // A change is waiting to be drawn.
    bool redrawPending() const { return m_redrawPending; }

private:
    void rebuild();
    QWidget *studentSection(const ParentScheduleStudent &student);
    QCoro::Task<> showRoster(SharedResult<QByteArray> pdf);

    ParentCentreScheduleController *m_controller;
    QPushButton *m_refresh = nullptr;
    QScrollArea *m_body = nullptr;
    QLabel *m_staleText = nullptr;
    QVBoxLayout *m_list = nullptr;
    // The lesson last answered: a redraw keeps its card where the parent saw it.
    QString m_anchorKey;
    bool m_placed = false;
    bool m_redrawPending = false;
};

// "Your fridge roster": the roster's PDF once its bytes arrive, with print and share only.
class ParentFridgeRosterPage : public QWidget
{
    Q_OBJECT
public:
    static const QString kFileName;    // "kestrova-fridge-roster.pdf"
    static const QString kPreviewFailed; // "Couldn’t preview the roster. Please go back and try again."

    explicit ParentFridgeRosterPage(SharedResult<QByteArray> pdf, QWidget *parent = nullptr);

    // The preview once the bytes came; null before, or when they could not be made.
    SharedReportPdfPreviewScreen *preview() const { return m_preview; }
    QLabel *failure() const { return m_failure; }

Q_SIGNALS:
    void settled();

private:
    QCoro::Task<> await(SharedResult<QByteArray> pdf);

    QVBoxLayout *m_column;
    QWidget *m_bar;
    QProgressBar *m_spinner;
    SharedReportPdfPreviewScreen *m_preview = nullptr;
    QLabel *m_failure = nullptr;
};
