/*
 * Turns the watched result rows of one learner into sessions, narrows them by place and dates, and
 * prints a list of them as a PDF. A change in the watched entry reaches rowsChanged(), which
 * rebuilds the full list; applyFilters() then derives the shown list from it and emits changed().
 * The filter and range setters join that path at applyFilters(), so they need no new load. Nothing
 * is loaded until start() has run. The member coroutines hold a QPointer to the controller and
 * test it after waiting, since the page can close or the account change meanwhile.
 */
#include "features/reports/report_cards/lesson_history/lesson_history_screen_controller.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/pool_work.h"
#include "data/database/learner_rows.h"
#include "features/reports/report_cards/lesson_history/lesson_history_document.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "features/reports/report_cards/services/report_pdf_document.h"
#include "platform/documents/pdf_backend.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "core/utils/json_read.h"

#include <QBuffer>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPdfDocument>

#include <qcoro/qcorosignal.h>

namespace {

// Suspends until the dialog finishes, so the event loop keeps running meanwhile. The arguments are
// taken by value because they must live in the coroutine after the caller has moved on.
QCoro::Task<std::optional<LessonHistoryRange>> pickRangeWithDialog(QWidget *parent, QDate first, QDate last,
                                                                   std::optional<LessonHistoryRange> current)
{
    QPointer<QDialog> dialog = new QDialog(parent);
    const FamilyCopy copy = FamilyCopy::of(parent);
    dialog->setWindowTitle(copy.text(QStringLiteral("Date range")));
    auto *form = new QFormLayout(dialog);
    auto *start = new QDateEdit(dialog);
    auto *end = new QDateEdit(dialog);
    for (QDateEdit *edit : {start, end}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("d/M/yyyy"));
        // The limits go in before the dates below, so that a starting date outside them is pulled
        // back to the nearest limit.
        edit->setDateRange(first, last);
    }
    // Without a current range the dialog proposes 31 days, both ends counted: a last day of 31
    // March gives a start of 1 March.
    start->setDate(current ? current->start : last.addDays(-30));
    end->setDate(current ? current->end : last);
    form->addRow(copy.text(QStringLiteral("From")), start);
    form->addRow(copy.text(QStringLiteral("To")), end);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // open() returns at once, unlike exec(), which would run a nested event loop here.
    dialog->open();
    const int answer = co_await qCoro(dialog.data(), &QDialog::finished);
    std::optional<LessonHistoryRange> chosen;
    // The dialog can be deleted with its parent during the wait, hence the test before its fields
    // are read. Dates entered the wrong way round are swapped: from 10 May to 3 May becomes 3 May
    // to 10 May.
    if (dialog && answer == QDialog::Accepted)
        chosen = LessonHistoryRange{std::min(start->date(), end->date()), std::max(start->date(), end->date())};
    // Deletion is deferred because the coroutine may be resumed from inside the dialog's own
    // finished signal.
    if (dialog)
        dialog->deleteLater();
    co_return chosen;
}

} // namespace

// The name is only read and not moved, since three initialisers need it. The revision taken here
// is the one validScope() compares against for the rest of this object's life.
LessonHistoryScreenController::LessonHistoryScreenController(QString slug, QString name, QObject *parent)
    : QObject(parent),
      m_slug(std::move(slug)),
      m_name(name.trimmed().isEmpty() ? QStringLiteral("Learner") : name.trimmed()),
      m_nameGiven(!name.trimmed().isEmpty()),
      m_named(m_nameGiven),
      m_revision(SessionScopeChanges::revision()),
      m_filter(filters().first()),
      m_rangePicker(pickRangeWithDialog),
      m_printer(std::make_shared<SystemReportPrinter>())
{
}

LessonHistoryScreenController::~LessonHistoryScreenController() = default;

// The first entry means no filtering. The others are compared directly with a session's context(),
// so their wording must match it exactly.
const QStringList &LessonHistoryScreenController::filters()
{
    static const QStringList list{QStringLiteral("All"), QStringLiteral("At home"), QStringLiteral("In class"),
                                  QStringLiteral("Not recorded"), QStringLiteral("Conflicting records")};
    return list;
}

// Call this once the page exists. The session watch is connected before the scope test, so a
// controller that starts out of scope still reports later revision changes, but it gets no rows.
void LessonHistoryScreenController::start(QWidget *host, Notify notify)
{
    m_host = host;
    m_notify = std::move(notify);
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, [this] {
        if (isShown())
            Q_EMIT changed();
    });
    if (!validScope())
        return;
    m_results = reportCardResultsProvider().watch(m_slug);
    connect(m_results.get(), &AutoDisposeEntryBase::changed, this, &LessonHistoryScreenController::rowsChanged);
    // Picks up a value the entry may already hold, without waiting for its next change signal.
    rowsChanged();
    if (!m_nameGiven)
        ErrorZone::launch(loadName());
}

// Any difference counts, whichever way the revision moved.
bool LessonHistoryScreenController::validScope() const
{
    return SessionScopeChanges::revision() == m_revision;
}

bool LessonHistoryScreenController::isShown() const
{
    return m_host && Navigator::isMounted(m_host);
}

// Also true before start() and after a start() that stopped at the scope test, because there is no
// watched entry then.
bool LessonHistoryScreenController::loading() const
{
    return !m_results || m_results->value().isLoading();
}

// An error counts as failure only when there are no rows at all. With older rows still held, the
// page can go on showing them.
bool LessonHistoryScreenController::failed() const
{
    return m_results && m_results->value().hasError() && !m_results->value().valueOrNull();
}

bool LessonHistoryScreenController::refreshing() const
{
    const ReportCardResults *results = m_results ? m_results->value().valueOrNull() : nullptr;
    return results && results->fromCache;
}

// The order decides when several flags are set: a cached result whose local read failed still
// gives the refreshing line, and the incomplete line waits until the result no longer comes from
// the cache.
QString LessonHistoryScreenController::statusLine() const
{
    const ReportCardResults *results = m_results ? m_results->value().valueOrNull() : nullptr;
    if (results && results->fromCache)
        return QStringLiteral("Refreshing online results; saved records shown.");
    if (results && (results->refreshFailed || results->localFailed))
        return QStringLiteral("Some sources could not be loaded. Available saved records shown; history may be incomplete.");
    return QStringLiteral("Available recorded results");
}

// With "At home" and a range of 1 to 5 March 2024 the English result is "At home contexts ·
// 2024-03-01 to 2024-03-05"; without a range it stops after "contexts".
QString LessonHistoryScreenController::filterLabel(const FamilyCopy &copy) const
{
    QString label = copy.format(QStringLiteral("{filter} contexts"), {{QStringLiteral("filter"), copy.text(m_filter)}});
    if (m_range) {
        label = copy.format(QStringLiteral("{label} · {from} to {to}"),
                            {{QStringLiteral("label"), label},
                             {QStringLiteral("from"), m_range->start.toString(QStringLiteral("yyyy-MM-dd"))},
                             {QStringLiteral("to"), m_range->end.toString(QStringLiteral("yyyy-MM-dd"))}});
    }
    return label;
}

QString LessonHistoryScreenController::rangeLabel(const FamilyCopy &copy) const
{
    if (!m_range)
        return copy.text(QStringLiteral("Date range"));
    return m_range->start.toString(QStringLiteral("d/M/yyyy")) + QStringLiteral(" – ")
           + m_range->end.toString(QStringLiteral("d/M/yyyy"));
}

QString LessonHistoryScreenController::countLine(const FamilyCopy &copy) const
{
    return copy.format(QStringLiteral("{count} sessions · {filter}"),
                       {{QStringLiteral("count"), int(m_shown.size())}, {QStringLiteral("filter"), filterLabel(copy)}});
}

// Without a value, as during a first load or after a failed one, the list is emptied, so no
// earlier sessions remain on show.
void LessonHistoryScreenController::rowsChanged()
{
    const ReportCardResults *results = m_results ? m_results->value().valueOrNull() : nullptr;
    m_sessions = results ? buildLessonHistory(results->value, m_slug) : QList<LessonHistorySession>();
    applyFilters();
}

// Starts again from the full list each time, so widening a filter brings sessions back without a
// load. The order of m_sessions is kept.
void LessonHistoryScreenController::applyFilters()
{
    m_shown.clear();
    const bool all = m_filter == filters().first();
    std::optional<qint64> from;
    std::optional<qint64> until;
    if (m_range) {
        from = QDateTime(m_range->start, QTime(0, 0)).toMSecsSinceEpoch();
        // The upper limit is exclusive and lies 24 hours after the last day's midnight, so that
        // day is included. For 1 to 5 March it is normally 6 March 00:00: a session at 23:59 on
        // the 5th stays and one at 00:00 on the 6th goes.
        until = QDateTime(m_range->end, QTime(0, 0)).toMSecsSinceEpoch() + 24LL * 60 * 60 * 1000;
    }
    for (const LessonHistorySession &session : std::as_const(m_sessions)) {
        if (!all && session.context() != m_filter)
            continue;
        if (m_range) {
            // A session without a date cannot be placed in a range, so it appears only while no
            // range is set.
            if (!session.date())
                continue;
            const qint64 at = session.date()->toMSecsSinceEpoch();
            if (at < *from || at >= *until)
                continue;
        }
        m_shown.append(session);
    }
    Q_EMIT changed();
}

// An unknown or unchanged filter is ignored and emits nothing.
void LessonHistoryScreenController::setFilter(const QString &filter)
{
    if (!filters().contains(filter) || filter == m_filter)
        return;
    m_filter = filter;
    applyFilters();
}

// An empty optional removes the range.
void LessonHistoryScreenController::setRange(std::optional<LessonHistoryRange> range)
{
    m_range = range;
    applyFilters();
}

// Leaves the present sessions alone; new rows come in through rowsChanged().
void LessonHistoryScreenController::refresh()
{
    if (validScope())
        reportCardResultsProvider().invalidate(m_slug);
}

// The slug is copied into the coroutine so that it outlives the controller if the page closes
// during the query. No matching row leaves the name untouched, while a row with a blank name sets
// "Learner" and keeps named() false.
QCoro::Task<> LessonHistoryScreenController::loadName()
{
    const QPointer<LessonHistoryScreenController> self(this);
    const QString slug = m_slug;
    try {
        const QList<QVariantMap> rows = co_await LearnerRows::getStudentBySlug(slug);
        if (!self || !self->current() || rows.isEmpty())
            co_return;
        const QString name = textOf(rows.first().value(QStringLiteral("name"))).trimmed();
        self->m_name = name.isEmpty() ? QStringLiteral("Learner") : name;
        self->m_named = !name.isEmpty();
        Q_EMIT self->changed();
    } catch (...) {
        // The given name or "Learner" stays.
    }
}

// Cancelling keeps the range already set. The picker allows days from 1 January 2000 up to
// tomorrow by the app's clock.
QCoro::Task<> LessonHistoryScreenController::chooseRange()
{
    const QPointer<LessonHistoryScreenController> self(this);
    if (!current())
        co_return;
    const std::optional<LessonHistoryRange> chosen =
        co_await m_rangePicker(m_host, QDate(2000, 1, 1), Clock::now().addDays(1).date(), m_range);
    if (!self || !chosen || !self->current())
        co_return;
    self->setRange(chosen);
}

QCoro::Task<> LessonHistoryScreenController::print(QList<LessonHistorySession> sessions, QString statusLine)
{
    if (m_busy || !validScope() || sessions.isEmpty())
        co_return;
    const QPointer<LessonHistoryScreenController> self(this);
    // Set before the first wait, so a second call made while this one is suspended returns at
    // once.
    m_busy = true;
    Q_EMIT busyChanged(true);
    // Captures the guarded pointer and not this, because it may run after the controller is gone.
    // It stays silent when the page is no longer shown or the account has changed.
    const auto fail = [self] {
        if (self && self->current() && self->m_notify)
            self->m_notify(kCouldNotPrepare);
    };

    QByteArray bytes;
    bool built = false;
    try {
        // Hundreds of sessions take longer than a frame: the document is drawn on a pool thread from
        // copies, with the fonts registered here first.
        const ReportPdfFonts fonts = ReportPdfFonts::load(ReportPdfFontFiles{});
        // The filter label, name and time are fixed at this moment, so changing the filter while
        // the document is being drawn does not alter it.
        bytes = co_await runOnPool<QByteArray>([fonts, generatedAt = Clock::nowUtc(), statusLine, filter = filterLabel(), sessions,
                                                slug = m_slug, name = m_name] {
            return buildLessonHistoryPdf(fonts, generatedAt, statusLine, filter, sessions, slug, name);
        });
        // Stays false after an exception, so the printing step is skipped and the person gets one
        // message, not two.
        built = true;
    } catch (...) {
        fail();
    }
    if (built && self && self->validScope()) {
        // A local share keeps the printer alive through the waits, even if setPrinter() replaces
        // it or the controller is destroyed.
        const std::shared_ptr<ReportPrinter> printer = m_printer;
        PdfDocumentPtr document;
        try {
            // The document is handed over only while this page is shown for the same account.
            if (!self->current())
                throw SessionChangedError();
            document = co_await readPdfDocument(bytes, QStringLiteral("The lesson history document could not be read."));
            // The controller may have gone while the document was read, so the host is looked up
            // again and passed as null in that case.
            co_await printer->print(QPointer<QPdfDocument>(document.get()), kJobName,
                                    self ? QPointer<QWidget>(self->m_host) : QPointer<QWidget>());
        } catch (...) {
            fail();
        }
        // Cuts every connection from the document's signals before this function lets go of it, so
        // no receiver hears from it during its release.
        if (document)
            QObject::disconnect(document.get(), nullptr, nullptr, nullptr);
    }
    if (self && self->isShown()) {
        self->m_busy = false;
        Q_EMIT self->busyChanged(false);
    }
}

#include "moc_lesson_history_screen_controller.cpp"
