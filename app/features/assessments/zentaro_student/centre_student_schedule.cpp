/*
 * Shows a learner's class times for a week starting today, drawing the saved copy first and
 * replacing it when a fresh one arrives. refresh starts a numbered load, runLoad stores its
 * results in the fields, and redraw rebuilds the visible body from those fields alone. Two guards
 * are shared by these steps: the load number, which makes older loads give way, and the session
 * revision taken at construction, which shuts the view once the account changes. A separate
 * coroutine wraps the view in a dialog and completes when that closes.
 */
#include "features/assessments/zentaro_student/centre_student_schedule.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "features/records/schedule/parent_centre_schedule_repository.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"

#include <QBoxLayout>
#include <QDialog>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <qcoro/qcorosignal.h>

namespace {
// The sheet's texts are written in English; each is a row of the copy table (centreSchedule.*),
// read in the sheet's language.
QString scheduleText(bool afrikaans, const QString &english)
{
    // The table is turned round once, on first use, to look up a key by its English text. A
    // literal must match its table row exactly; otherwise the lookup finds nothing and the English
    // text is shown in both languages.
    static const QHash<QString, QString> keys = [] {
        QHash<QString, QString> byText;
        for (const auto &[key, text] : KestrovaCopy::englishTable()) {
            if (key.startsWith(QLatin1String("centreSchedule.")))
                byText.insert(text, key);
        }
        return byText;
    }();
    const QString key = keys.value(english);
    return key.isEmpty() ? english : KestrovaCopy(afrikaans ? QStringLiteral("af") : QStringLiteral("en")).text(key);
}
} // namespace

// Created on the first call and then shared by all callers for the life of the process, so the
// returned reference stays valid and must not be deleted.
ParentCentreScheduleRepository &centreStudentScheduleProvider()
{
    static ParentCentreScheduleRepository repository(true);
    return repository;
}

// With a null repository the view makes and owns one; a repository passed in is only borrowed and
// must outlive the view and its loads. The revision is captured here, tying the view to the
// account active at construction.
CentreStudentSchedule::CentreStudentSchedule(QString learnerName, QString learnerSlug,
                                             ParentCentreScheduleRepository *repository, QWidget *parent)
    : QWidget(parent), m_learnerName(std::move(learnerName)), m_learnerSlug(std::move(learnerSlug)),
      m_repository(repository), m_revision(SessionScopeChanges::revision())
{
    setObjectName(QStringLiteral("centreStudentSchedule"));
    if (!m_repository) {
        m_ownRepository = std::make_unique<ParentCentreScheduleRepository>(true);
        m_repository = m_ownRepository.get();
    }
    m_column = new QVBoxLayout(this);
    // The button must exist before the first redraw, which uses it without a check.
    m_refresh = new QPushButton(this);
    m_refresh->setObjectName(QStringLiteral("scheduleRefresh"));
    connect(m_refresh, &QPushButton::clicked, this, &CentreStudentSchedule::refresh);
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            &CentreStudentSchedule::accountChanged);
    // Built before it is placed, the schedule draws again in the language around it.
    LanguageReread::watch(this, [this] { redraw(); });
    redraw();
    refresh();
}

CentreStudentSchedule::~CentreStudentSchedule() = default;

// The flag makes the change permanent for this view, and the revision comparison also catches a
// change whose signal has not been handled yet.
bool CentreStudentSchedule::isCurrent() const
{
    return !m_accountChanged && SessionScopeChanges::revision() == m_revision;
}

// Old lessons are dropped before the new load starts, so one learner's classes are never drawn for
// another. Clearing m_loaded also prevents "No classes scheduled." from appearing before the new
// answer is in. An unchanged slug starts no load.
void CentreStudentSchedule::setLearnerSlug(const QString &slug)
{
    if (slug == m_learnerSlug)
        return;
    m_learnerSlug = slug;
    m_lessons.clear();
    m_message.clear();
    m_showingSaved = false;
    m_loaded = false;
    refresh();
}

void CentreStudentSchedule::accountChanged()
{
    // Raising the number makes a load still in flight see itself as outdated, so it cannot put the
    // former account's lessons back after they are cleared.
    ++m_loadNumber;
    m_accountChanged = true;
    m_loading = false;
    m_lessons.clear();
    m_message.clear();
    m_showingSaved = false;
    redraw();
}

void CentreStudentSchedule::refresh()
{
    if (!isCurrent())
        return;
    // Loads can overlap when the slug changes in the middle of one. If load 4 is waiting and load
    // 5 starts, load 4 finds the number is 5 on waking and leaves the fields alone.
    const int number = ++m_loadNumber;
    m_loading = true;
    redraw();
    ErrorZone::launch(runLoad(QPointer<CentreStudentSchedule>(this), number), this);
}

// The view may be destroyed during either wait, so it is held by a QPointer and tested again after
// each one. It must be alive at the start, since the first lines use it unchecked.
QCoro::Task<> CentreStudentSchedule::runLoad(QPointer<CentreStudentSchedule> self, int number)
{
    // The range is today plus six days: a load on 3 March asks for 3 to 9 March. Both requests use
    // the same dates, even if midnight passes between them.
    const QDate from = Clock::now().date();
    const QDate to = from.addDays(6);
    const QString learner = self->m_learnerSlug;
    ParentCentreScheduleRepository *repository = self->m_repository;
    // The null test comes first because the other two read the view.
    const auto latest = [&self, number] { return self && self->m_loadNumber == number && self->isCurrent(); };

    const std::optional<ParentCentreSchedule> saved = co_await repository->loadCached(learner, from, to);
    if (!latest())
        co_return;
    // The saved lessons appear while m_loading is still true, so the progress bar stays above them
    // until the fresh request ends.
    if (saved) {
        self->m_lessons = saved->items;
        self->m_showingSaved = true;
        self->redraw();
    }
    std::optional<ParentCentreSchedule> fresh;
    // A failed request is not passed on. It leaves fresh empty, and the branches below turn that
    // into a message while keeping any saved lessons.
    try {
        fresh = co_await repository->load(learner, from, to);
    } catch (...) {
    }
    // This is also reached when the view is gone, hence the separate test before the signal is
    // emitted.
    if (!latest()) {
        if (self)
            Q_EMIT self->loadFinished();
        co_return;
    }
    self->m_loading = false;
    self->m_loaded = true;
    if (fresh) {
        self->m_lessons = fresh->items;
        self->m_showingSaved = false;
        self->m_message.clear();
    } else if (self->m_showingSaved) {
        // Messages are stored in English and translated in redraw, so they follow a later change
        // of language.
        self->m_message = QStringLiteral("Showing the saved schedule. Connect to refresh.");
    } else {
        // With neither a fresh nor a saved schedule, the list is emptied even if an earlier
        // refresh had filled it.
        self->m_lessons.clear();
        self->m_message = QStringLiteral("Your centre’s schedule could not refresh.");
    }
    self->redraw();
    Q_EMIT self->loadFinished();
}


// Throws the old body away and builds a new one from the fields, so a change to any of them shows
// only after this is called.
void CentreStudentSchedule::redraw()
{
    const bool afrikaans = KestrovaCopy::of(this).isAfrikaans();
    const auto text = [afrikaans](const QString &english) { return scheduleText(afrikaans, english); };
    m_refresh->setText(text(QStringLiteral("Refresh schedule")));
    // The button outlives every drawing; the old drawing leaves at once and goes when control returns.
    m_refresh->setParent(this);
    m_refresh->hide();
    if (m_body) {
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_body);
    // Stopping here keeps the learner's name and lessons off the screen after an account change.
    // The refresh button also stays hidden, as it is shown again only further down.
    if (!isCurrent()) {
        column->addWidget(plainLabel(text(QStringLiteral("The active account changed.")), m_body, QStringLiteral("scheduleAccountChanged")));
        return;
    }
    auto *header = new QHBoxLayout();
    auto *titles = new QVBoxLayout();
    QLabel *name = plainLabel(m_learnerName, m_body, QStringLiteral("scheduleLearner"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    titles->addWidget(name);
    titles->addWidget(plainLabel(text(QStringLiteral("Your centre’s class times. Times are local to your centre.")), m_body, QStringLiteral("scheduleIntro")));
    header->addLayout(titles, 1);
    m_refresh->setParent(m_body);
    m_refresh->setEnabled(!m_loading && isCurrent());
    m_refresh->show();
    header->addWidget(m_refresh, 0, Qt::AlignTop);
    column->addLayout(header);
    if (m_loading) {
        auto *progress = new QProgressBar(m_body);
        progress->setObjectName(QStringLiteral("scheduleProgress"));
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setMaximumHeight(4);
        column->addWidget(progress);
    }
    if (!m_message.isEmpty())
        column->addWidget(plainLabel(text(m_message), m_body, QStringLiteral("scheduleMessage")));
    if (m_showingSaved) {
        column->addWidget(plainLabel(text(QStringLiteral("Saved schedule · last available on this device")), m_body, QStringLiteral("scheduleSaved")));
    }
    // All three conditions matter: an empty list during the first load is not an answer yet, and
    // after a failed load the message already explains it.
    if (m_loaded && m_lessons.isEmpty() && m_message.isEmpty())
        column->addWidget(plainLabel(text(QStringLiteral("No classes scheduled.")), m_body, QStringLiteral("scheduleEmpty")));
    // Only Afrikaans is forced; otherwise day names follow the application's default locale.
    const QLocale locale = afrikaans ? QLocale(QLocale::Afrikaans) : QLocale();
    const QColor primary = palette().color(QPalette::Highlight);
    for (const ParentCentreLesson &lesson : std::as_const(m_lessons)) {
        auto *row = new QWidget(m_body);
        row->setObjectName(QStringLiteral("scheduleLesson"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        auto *clock = new QLabel(row);
        clock->setObjectName(QStringLiteral("scheduleLessonClock"));
        clock->setFixedSize(14, 14);
        // A radius of 7 on a 14 pixel square gives a round dot, in the session's colour or,
        // without one, the palette's highlight.
        clock->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 7px; }")
                                 .arg(lesson.classSessionColour.value_or(primary).name()));
        line->addWidget(clock, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout();
        // QDate and QLocale both count days from Monday as 1, so the number needs no adjustment.
        texts->addWidget(plainLabel(locale.dayName(lesson.day.dayOfWeek(), QLocale::LongFormat) + QStringLiteral(" · ")
                                           + lesson.displayTime(), row, QStringLiteral("scheduleLessonWhen")));
        texts->addWidget(plainLabel(lesson.classSessionName.isEmpty() ? text(QStringLiteral("Scheduled session"))
                                                                         : lesson.classSessionName, row, QStringLiteral("scheduleLessonSession")));
        if (!lesson.teachingSpaceName.isEmpty())
            texts->addWidget(plainLabel(lesson.teachingSpaceName, row, QStringLiteral("scheduleLessonRoom")));
        line->addLayout(texts, 1);
        column->addWidget(row);
    }
    column->addStretch(1);
}

QCoro::Task<> showCentreStudentSchedule(QWidget *context, QString learnerName, ParentCentreScheduleRepository *repository,
                                        QString learnerSlug)
{
    const bool afrikaans = KestrovaCopy::of(context).isAfrikaans();
    // The dialog is a child of context and can be deleted with it during the wait, so a plain
    // pointer could dangle.
    QPointer<QDialog> dialog = new QDialog(context);
    dialog->setObjectName(QStringLiteral("centre-student-schedule"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(scheduleText(afrikaans, QStringLiteral("Weekly schedule")));
    dialog->setProperty("learnerSlug", learnerSlug);
    if (QWidget *window = context ? context->window() : nullptr) {
        // The dialog opens at its largest allowed size. A window of 1000 by 800 gives 700 by 680,
        // and one 600 wide gives a width of 568. Without a context no limit is set.
        dialog->setMaximumSize(std::min(700, window->width() - 32), int(window->height() * 0.85));
        dialog->resize(dialog->maximumSize());
    }
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(16, 16, 16, 16);
    auto *header = new QHBoxLayout();
    auto *title = new QLabel(scheduleText(afrikaans, QStringLiteral("Weekly schedule")), dialog);
    title->setObjectName(QStringLiteral("schedule-title"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title, 1);
    auto *close = new QToolButton(dialog);
    close->setObjectName(QStringLiteral("schedule-close"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(scheduleText(afrikaans, QStringLiteral("Close schedule")));
    close->setAccessibleName(scheduleText(afrikaans, QStringLiteral("Close schedule")));
    QObject::connect(close, &QToolButton::clicked, dialog.data(), &QDialog::accept);
    header->addWidget(close);
    column->addLayout(header);
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A null repository is passed on as it is, and the view then creates its own.
    setSeeThroughPage(scroll, new CentreStudentSchedule(learnerName, learnerSlug, repository));
    column->addWidget(scroll, 1);
    // open returns at once, unlike exec, and the coroutine then waits for the dialog to finish by
    // whichever way it is closed.
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // Resuming can happen inside the dialog's own finished signal, so deletion is put off until
    // control returns to the event loop.
    if (dialog)
        dialog->deleteLater();
}
