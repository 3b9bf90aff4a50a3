/*
 * Draws one child's report cards from the controller's state and turns clicks into calls on it.
 * The controller's changed signal schedules a rebuild that empties the list and draws it again, so
 * the widgets hold no state of their own. Viewing a card runs the controller's open, which comes
 * back through the presenter given to start and ends in showReport pushing a preview. Both the
 * page and its controller can disappear while such work is pending, hence the QPointers in the
 * callbacks.
 */
#include "screens/parent_reports_screen.h"

#include "core/error_zone.h"
#include "features/notifications/inbox/new_report_label.h"
#include "features/reports/report_cards/parent_document_preview.h"
#include "platform/routing/navigator.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"
#include "screens/parent_reports_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Everything is taken by value, since the coroutine stays suspended while the preview is pushed.
// The file service travels with the file and is moved into the preview.
QCoro::Task<> showReport(QPointer<QWidget> screen, QString title, ReportCardBinaryFile file, ReportCardFileService files,
                         ParentReportsController::ViewedStep viewed)
{
    Navigator *navigator = screen ? Navigator::of(screen) : nullptr;
    // Throwing makes the awaiting caller treat a page that has gone as a failed showing. Returning
    // normally would look as if the report had been displayed.
    if (!navigator)
        throw std::runtime_error("The reports page is no longer shown.");
    auto *preview = new ParentDocumentPreview(std::move(title), QStringLiteral("report"), std::move(file),
                                              std::move(files), std::move(viewed));
    co_await navigator->push(preview);
}

} // namespace

ParentReportsScreen::ParentReportsScreen(QString studentId, QString studentName, std::optional<QString> focusReportId,
                                         QWidget *parent)
    : ParentDocumentPage("reports", "reports.refreshTip", parent)
{
    setObjectName(QStringLiteral("ParentReportsScreen"));
    m_controller = new ParentReportsController(std::move(studentId), std::move(studentName), std::move(focusReportId), this);
    connect(refreshButton(), &QPushButton::clicked, this, &ParentReportsScreen::reload);
    // Built before the page is placed: drawn again in its language once it is, and on each change.
    LanguageReread::watch(this, [this] { scheduleRebuild(); });
    // This connection comes ahead of start, which launches the first load and with it the first
    // changed signal.
    connect(m_controller, &ParentReportsController::changed, this, &ParentReportsScreen::scheduleRebuild);
    QPointer<ParentReportsScreen> self(this);
    m_controller->start([self] { return self && self->isShownPage(); },
                        [self](QString title, ReportCardBinaryFile file, ReportCardFileService files,
                               ParentReportsController::ViewedStep viewed) {
                            // self may be null here. showReport takes a null screen and answers it
                            // with its exception.
                            return showReport(self.data(), std::move(title), std::move(file), std::move(files),
                                              std::move(viewed));
                        },
                        [self](const QString &message) {
                            if (self)
                                self->say(message);
                        });
    // Gives the page its first content at once. As the controller begins in its first-load state,
    // this is normally the loading display.
    rebuild();
}

const QString &ParentReportsScreen::studentId() const
{
    return m_controller->studentId();
}

const QString &ParentReportsScreen::studentName() const
{
    return m_controller->studentName();
}

const std::optional<QString> &ParentReportsScreen::refId() const
{
    // This is the report the page was asked to open, kept unchanged after it has been opened. It
    // is empty when none was asked for.
    return m_controller->focusReportId();
}

void ParentReportsScreen::reload()
{
    ErrorZone::launch(m_controller->load(true), m_controller);
}

void ParentReportsScreen::rebuild()
{
    const ParentReportsController &state = *m_controller;
    // Disabled during a refresh, so the button cannot start a second load on top of the running
    // one.
    refreshButton()->setEnabled(!state.refreshing());
    showFirstLoad(state.firstLoad());
    clearList();
    // Nothing is known about the reports yet, so neither a header nor an empty panel is drawn. The
    // list has already been cleared at this point.
    if (state.firstLoad())
        return;
    QVBoxLayout *list = this->list();
    const KestrovaCopy copy = KestrovaCopy::of(this);
    // Holds copy by reference and is meant for this function only. The retry callback below
    // captures just the page pointer.
    const auto words = [&copy](const char *key) { return copy.text(QString::fromLatin1(key)); };
    const int fresh = state.newCount();
    // No new shares give an empty line, one takes the singular text, and four take the plural text
    // with "4" as the count.
    const QString freshLine =
        fresh > 0 ? copy.text(fresh == 1 ? QStringLiteral("reports.newOne") : QStringLiteral("reports.newMany"),
                              {{QStringLiteral("count"), QString::number(fresh)}})
                  : QString();
    // The name is worked out again at each rebuild, because without a given name it may come from
    // the records and so change when they arrive.
    list->addWidget(header(QStringLiteral("📘"), copy.text(QStringLiteral("reports.learnerTitle"), {{QStringLiteral("name"), state.name()}}),
                           words("reports.intro"), freshLine));
    // This note and the failure panel sit above the cards. Reports already known stay listed and
    // can still be opened during a refresh or after a failed one.
    if (state.refreshing())
        list->addWidget(refreshing(words("reports.checking")));
    if (state.failed()) {
        QPointer<ParentReportsScreen> self(this);
        list->addWidget(failure(words("reports.failed"), words("documents.checkConnection"), [self] {
                                    if (self)
                                        self->reload();
                                }));
    }
    // "None" is stated only after a load that has finished and succeeded. In the other cases an
    // empty list just means not known.
    if (!state.refreshing() && !state.failed() && state.records().isEmpty()) {
        list->addWidget(emptyPanel(words("reports.none"), words("reports.noneDetail")));
    }
    for (const ReportCardRecord &record : state.records())
        list->addWidget(card(record));
    // The help line explains the cards, so it is left out when there are none.
    if (!state.records().isEmpty()) {
        list->addWidget(text(words("reports.help"), 0, false, true));
    }
    list->addStretch();
}

QWidget *ParentReportsScreen::card(const ReportCardRecord &record)
{
    const KestrovaCopy copy = KestrovaCopy::of(this);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    QLabel *from = text(copy.text(QStringLiteral("reports.fromCentre")), 0, true, true);
    // The label shares its row with the new-report mark and a stretch. With wrapping on it could
    // be squeezed into several lines.
    from->setWordWrap(false);
    top->addWidget(from);
    if (record.hasNewShare())
        top->addWidget(new NewReportLabel);
    top->addStretch();
    column->addLayout(top);
    // A title of spaces only counts as untitled. Any other title is shown as written, including
    // spaces around it.
    QLabel *title = text(record.title.trimmed().isEmpty() ? copy.text(QStringLiteral("reports.untitled")) : record.title, 15, true);
    title->setObjectName(QStringLiteral("reportTitle"));
    column->addWidget(title);
    // The line is left out when the record has no term, year or date, so no empty label takes up
    // space in the card.
    if (const QString details = ParentReportsController::details(record); !details.isEmpty()) {
        QLabel *line = text(details, 0, false, true);
        line->setObjectName(QStringLiteral("reportDetails"));
        column->addWidget(line);
    }
    const std::optional<QString> &opening = m_controller->openingId();
    QPointer<ParentReportsController> controller(m_controller);
    // While one report is opening, its own card passes true and false and the others pass false
    // and false. With none opening, each passes false and true.
    column->addWidget(viewButton(copy.text(QStringLiteral("reports.view")), opening == record.id, !opening.has_value(),
                                 [controller, record] {
                                     // The record is a copy, because the controller may replace
                                     // its list between drawing and click. The controller is
                                     // tested as well, since the button may outlive it.
                                     if (controller)
                                         ErrorZone::launch(controller->open(record), controller.data());
                                 }),
                      0, Qt::AlignLeft);
    // The lime colour repeats the new mark on the card's panel. A default QColor is invalid and
    // stands for no accent.
    QWidget *box = panel(content, record.hasNewShare() ? kLime : QColor());
    box->setObjectName(QStringLiteral("reportCard"));
    box->setProperty("reportId", record.id);
    return box;
}

#include "moc_parent_reports_screen.cpp"
