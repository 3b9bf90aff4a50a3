/*
 * Shows one child's school records as a page whose scrolling body is thrown away and built again
 * from the controller's state. A click, an upward wheel turn at the top or a return to the
 * foreground starts a coroutine; the controller's changed signal queues a rebuild, and the new
 * body reads records, error, busy and pending afresh. The page itself keeps little state: the
 * archive filter, a flag for a report being opened and a flag for a queued rebuild. Coroutines
 * that touch the page after a wait hold guarded pointers, because the page can be destroyed while
 * a dialog, download or viewer is open.
 */
#include "features/family/school_records/school_progress_screen.h"

#include "features/family/school_records/card_icon.h"
#include "features/family/school_records/long_words.h"
#include "kit/ui/language_reread.h"
#include "core/error_zone.h"
#include "features/family/school_records/school_progress_overview.h"
#include "features/family/school_records/school_progress_timeline.h"
#include "features/family/school_records/school_record_editor.h"
#include "features/family/school_records/school_records_controller.h"
#include "features/family/school_records/school_report_file_view.h"
#include "features/family/school_records/school_report_reader.h"
#include "kit/family/family_copy.h"
#include "features/family/client/session_scoped_content.h"
#include "kit/zori/zori_cards.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_shell.h"
#include "kit/zori/zori_views.h"
#include "platform/routing/navigator.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"
#include "core/utils/uri_component.h"

#include <QCryptographicHash>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace {
// A missing key and a value that is not a string both read as an empty string, so callers compare
// and test for empty without checking first. A number stored under the key is therefore lost here.
QString recordValue(const SchoolRecord &record, const char *key)
{
    return record.data().value(QLatin1String(key)).toString();
}

// Only a missing key or a JSON null counts as not superseded; any other value counts, even an
// empty string.
bool superseded(const SchoolRecord &record)
{
    const QJsonValue by = record.data().value(QStringLiteral("supersededBy"));
    return !by.isUndefined() && !by.isNull();
}
} // namespace

SchoolProgressScreen::SchoolProgressScreen(QString childName, QString recordsPath, QString childLanguage, bool parentMode,
                                           QWidget *parent)
    : QWidget(parent), m_childName(std::move(childName)), m_recordsPath(std::move(recordsPath)),
      m_childLanguage(std::move(childLanguage)), m_parentMode(parentMode)
{
    setObjectName(QStringLiteral("SchoolProgressScreen"));
    m_reader = std::make_unique<SchoolReportReader>();
    // This first call creates the repository and the controller from m_parentMode and
    // m_recordsPath, which the initialiser list has already set.
    SchoolRecordsController *records = controller();

    m_refresh = new QToolButton;
    m_refresh->setObjectName(QStringLiteral("school-refresh"));
    m_refresh->setIcon(QIcon(zoriTintedPixmap(zoriIcon(QStringLiteral("refresh")), 24, ZoriLook::theme().text, devicePixelRatioF())));
    m_refresh->setIconSize(QSize(24, 24));
    m_refresh->setMinimumSize(48, 48);
    m_refresh->setAutoRaise(true);
    connect(m_refresh, &QToolButton::clicked, this, [this] { later([this] { return load(); }); });

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("school-progress-list"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Wheel events are delivered to the viewport, not to the scroll area itself, so the filter has
    // to sit there. m_scroll must be set by then, because eventFilter() reads it.
    m_scroll->viewport()->installEventFilter(this);
    ZoriShell::Options options;
    options.actions = {m_refresh};
    options.maxWidth = 1000;
    auto *shell = new ZoriShell(QString(), m_scroll, options);
    shell->setTitle(t(QStringLiteral("School / preschool progress")));
    // Built before it is placed: the title and the page read the language again once shown.
    LanguageReread::watch(this, [this, shell] {
        shell->setTitle(t(QStringLiteral("School / preschool progress")));
        // The texts in the body are translated while it is built, so a change of language needs a
        // whole new body.
        scheduleRebuild();
    });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SessionScopedContent(records->revision(), shell, this));
    ZoriLook::applyTo(this);

    // Goes through the queue so that several changes in one turn cost one rebuild, and so that the
    // body is not replaced in the middle of the controller's signal.
    connect(records, &SchoolRecordsController::changed, this, &SchoolProgressScreen::scheduleRebuild);
    // Records may have changed elsewhere while the app was in the background, so each return to
    // the active state reloads them.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            later([this] { return load(); });
    });
    // Built directly so that the page has content before the first answer arrives. The load below
    // is queued and runs only after the constructor has returned.
    rebuild();
    later([this] { return load(); });
}

// The controller is told to stop before the repository it was built on is closed. Members are then
// destroyed in reverse order of declaration, so m_controller also goes before m_api; keep that
// order in the class.
SchoolProgressScreen::~SchoolProgressScreen()
{
    if (m_controller)
        m_controller->dispose();
    if (m_api)
        m_api->close();
}

// The result is fixed for the life of the page, since the mode is set only in the constructor. The
// path of the records is a separate argument and is not derived from this.
QString SchoolProgressScreen::serviceBasePath() const
{
    return m_parentMode ? QStringLiteral("/families") : QStringLiteral("/app/arcade");
}

// Creates the pair on first use and returns the same controller from then on, never null. The
// repository comes first because the controller's constructor takes it.
SchoolRecordsController *SchoolProgressScreen::controller()
{
    if (!m_controller) {
        m_api = FamilyRepository(serviceBasePath());
        m_controller = std::make_unique<SchoolRecordsController>(*m_api, m_parentMode, m_recordsPath);
    }
    return m_controller.get();
}

QString SchoolProgressScreen::t(const QString &english) const
{
    return FamilyCopy::of(this).text(english);
}

// Tests only the first two letters, whatever their case: "af", "af-ZA" and "Afrikaans" give true,
// "en" gives false. It follows the child's language, while t() follows the FamilyCopy found for
// this widget, so the two can differ.
bool SchoolProgressScreen::afrikaans() const
{
    return m_childLanguage.toLower().startsWith(QLatin1String("af"));
}

// Starts the action on a later turn of the event loop, and drops it if the page is destroyed
// before then. The stored lambda is gone once the coroutine first suspends, so an action must be a
// plain lambda that returns a coroutine holding its state in parameters; a capturing lambda that
// is itself a coroutine would read freed captures.
void SchoolProgressScreen::later(std::function<QCoro::Task<>()> action)
{
    QMetaObject::invokeMethod(
        this, [this, action] { ErrorZone::launch(action(), this); }, Qt::QueuedConnection);
}

// Nothing is returned about success: the outcome shows in the controller's records() and error(),
// which the next rebuild reads. The "Load more records" button passes true; the refresh paths
// leave it false.
QCoro::Task<> SchoolProgressScreen::load(bool more)
{
    co_await controller()->load(more);
}

bool SchoolProgressScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Pulling the list down past its top refreshes it.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        // A positive y delta is a turn upwards. At the minimum there is nothing left to scroll, so
        // the turn means refresh; on a page too short to scroll, the bar is at its minimum all the
        // time. The busy test keeps further turns from asking again during a load. The event is
        // still passed on, so normal scrolling is unaffected.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->angleDelta().y() > 0 && m_scroll->verticalScrollBar()->value() == m_scroll->verticalScrollBar()->minimum()
            && !controller()->busy())
            later([this] { return load(); });
    }
    return QWidget::eventFilter(watched, event);
}

// Merges requests: the first one sets the flag and queues a rebuild, and later ones return until
// that rebuild has started.
void SchoolProgressScreen::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void SchoolProgressScreen::rebuild()
{
    // Cleared before building, so a change that arrives during the build can queue another rebuild
    // instead of being lost.
    m_rebuildQueued = false;
    m_refresh->setToolTip(t(QStringLiteral("Refresh")));
    m_refresh->setAccessibleName(t(QStringLiteral("Refresh")));
    m_refresh->setEnabled(!controller()->busy());
    // Read before the old body is taken out, because the bar loses its range and position with it.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // takeWidget() hands over ownership, so the old body must be deleted here. It is deleted
    // later, not at once, because file() calls rebuild() directly from the click of a button
    // inside that very body.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    QWidget *body = buildBody();
    wrapLongWords(body);
    setSeeThroughPage(m_scroll, body);
    // The bar limits the value to its range, so if the new body is shorter the page ends up at its
    // bottom.
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

// Only reads state; the buttons it creates are what change it. From top to bottom: introduction,
// evidence note, busy bar, error, pending draft, chart and record cards. When the controller is
// blocked, the pending draft and everything from the chart down are left out.
QWidget *SchoolProgressScreen::buildBody()
{
    const ZoriTheme &theme = ZoriLook::theme();
    SchoolRecordsController *records = controller();
    // Read once so that the bar and the buttons of one body agree.
    const bool busy = records->busy();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("school-progress-body"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(12);
    const auto bold = [](QLabel *label, double scale = 1.0) {
        QFont font = label->font();
        font.setBold(true);
        // A font sized in pixels reports a point size of -1 and is left unscaled. Otherwise the
        // scale applies: 10 points at 1.3 become 13.
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * scale);
        label->setFont(font);
        return label;
    };

    auto *intro = new QWidget;
    auto *introColumn = new QVBoxLayout(intro);
    introColumn->setContentsMargins(0, 0, 0, 0);
    auto *icon = new QLabel(intro);
    icon->setPixmap(zoriTintedPixmap(zoriIcon(QStringLiteral("school")), 28, theme.learning, devicePixelRatioF()));
    introColumn->addWidget(icon);
    introColumn->addWidget(bold(plainLabel(m_childName, intro, QStringLiteral("school-child-name")), 1.3));
    introColumn->addWidget(plainLabel(t(QStringLiteral("Their learning story, at every stage.")), intro));
    QLabel *introLine = plainLabel(t(QStringLiteral("Keep original school marks, symbols, report files and preschool observations "
                                                    "together. Kestrova practice and formal assessments stay separate.")),
                                   intro);
    keepTextColour(introLine, theme.mutedText);
    introColumn->addWidget(introLine);
    auto *introRow = new QHBoxLayout;
    if (m_parentMode) {
        auto *add = new QPushButton(t(QStringLiteral("Add marks, symbols or report")), intro);
        add->setObjectName(QStringLiteral("add-school-record"));
        add->setProperty("zoriFilled", true);
        // Holds only for the moment of building, so edit() tests canDraft() again when the click
        // arrives.
        add->setEnabled(records->canDraft());
        // At once, while the state that enabled the button holds: a refresh may start on the next turn.
        connect(add, &QPushButton::clicked, this, [this] { ErrorZone::launch(edit(), this); });
        introRow->addWidget(add);
    }
    auto *chip = new QLabel(t(QStringLiteral("Parent-entered evidence")), intro);
    chip->setObjectName(QStringLiteral("evidence-chip"));
    introRow->addWidget(chip);
    introRow->addStretch(1);
    introColumn->addLayout(introRow);
    column->addWidget(new ZoriPanel(intro, theme.learning, 18, page));

    QLabel *noteText = plainLabel(
        m_parentMode ? t(QStringLiteral("No Vuvivovo Dered link is needed to keep records. Currently authorised staff at linked "
                                        "Vuvivovo Dereds can view saved records to support your child."))
                     : t(QStringLiteral("Read-only school evidence shared by the family. Review the original context with the "
                                        "parent before planning support.")),
        nullptr, QStringLiteral("school-evidence-text"));
    column->addWidget(new ZoriExpandableCard(QStringLiteral("school-evidence-note"), t(QStringLiteral("Parent-entered evidence")),
                                             noteText, new ZoriCardGroup(page), cardWithIcon(QStringLiteral("verified")), page));

    if (busy) {
        auto *bar = new QProgressBar(page);
        bar->setObjectName(QStringLiteral("school-busy"));
        // A range of zero to zero makes Qt show a moving bar without a percentage, as the length
        // of a load is not known.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setMaximumHeight(6);
        column->addWidget(bar);
    }
    // Turns the controller's error code into a sentence; "access" and "account" share one. A code
    // not listed here falls through to the connection message. The sentence stays in English until
    // the label below passes it through t().
    if (const std::optional<QString> &error = records->error()) {
        QString message;
        if (*error == QLatin1String("access") || *error == QLatin1String("account"))
            message = QStringLiteral("Your access changed. Reopen this child’s profile.");
        else if (*error == QLatin1String("service"))
            message = QStringLiteral("School uploads need the service update. You can prepare a private draft on this device; it "
                                     "is not shared yet.");
        else if (*error == QLatin1String("conflict"))
            message = QStringLiteral("This record changed. Refresh to review it; the original pending request is retained.");
        else if (*error == QLatin1String("invalid"))
            message = QStringLiteral("The saved file or response could not be verified. Keep your original report and try again.");
        else
            message = QStringLiteral("Could not save or refresh right now. Any confirmed records shown are from the last refresh. "
                                     "Check your connection and available storage.");
        auto *panel = new QWidget;
        auto *panelColumn = new QVBoxLayout(panel);
        panelColumn->setContentsMargins(0, 0, 0, 0);
        QLabel *text = plainLabel(t(message), panel, QStringLiteral("school-error"));
        keepTextColour(text, theme.error);
        panelColumn->addWidget(text);
        // A blocked controller gets the message without a retry button.
        if (!records->blocked()) {
            auto *retry = new QPushButton(t(QStringLiteral("Retry refresh")), panel);
            retry->setObjectName(QStringLiteral("school-retry-refresh"));
            retry->setFlat(true);
            retry->setEnabled(!busy);
            connect(retry, &QPushButton::clicked, this, [this] { later([this] { return load(); }); });
            panelColumn->addWidget(retry, 0, Qt::AlignLeft);
        }
        column->addWidget(new ZoriPanel(panel, theme.error, 18, page));
    }
    // For parents only: a change that is stored on the device and not yet confirmed.
    if (m_parentMode && records->pending() && !records->blocked()) {
        const QJsonValue pendingRecord = records->pending()->value(QStringLiteral("record"));
        auto *panel = new QWidget;
        panel->setObjectName(QStringLiteral("school-pending"));
        auto *panelColumn = new QVBoxLayout(panel);
        panelColumn->setContentsMargins(0, 0, 0, 0);
        panelColumn->addWidget(bold(plainLabel(t(QStringLiteral("Saved on this device · awaiting confirmation")), panel)));
        // A pending request that carries a record object shows that record's title. One without it
        // is labelled as an archive request.
        panelColumn->addWidget(plainLabel(pendingRecord.isObject() ? pendingRecord.toObject().value(QStringLiteral("title")).toString()
                                                                   : t(QStringLiteral("Archive record")),
                                          panel, QStringLiteral("school-pending-title")));
        panelColumn->addWidget(
            plainLabel(t(QStringLiteral("Retry sends the same record and file. It does not create another copy.")), panel));
        auto *buttons = new QHBoxLayout;
        auto *retry = new QPushButton(t(QStringLiteral("Retry saving")), panel);
        retry->setObjectName(QStringLiteral("school-retry-saving"));
        retry->setEnabled(!busy);
        connect(retry, &QPushButton::clicked, this, [this] {
            // The inner lambda captures nothing and takes the controller as a parameter, so the
            // pointer lives in the coroutine's own frame after the outer lambda has gone.
            later([this]() -> QCoro::Task<> { return [](SchoolRecordsController *c) -> QCoro::Task<> { co_await c->retry(); }(controller()); });
        });
        auto *remove = new QPushButton(t(QStringLiteral("Remove local draft")), panel);
        remove->setObjectName(QStringLiteral("school-remove-draft"));
        remove->setEnabled(!busy);
        connect(remove, &QPushButton::clicked, this, [this] {
            // The page can be destroyed while the question is open, so it is passed as a QPointer
            // and tested again after the wait. The question is translated before the coroutine
            // starts.
            later([this] { return [](QPointer<SchoolProgressScreen> self, QString question) -> QCoro::Task<> {
                const bool yes = co_await self->confirm(question);
                if (yes && self)
                    co_await self->controller()->discardDraft();
            }(this, t(QStringLiteral("Remove this local draft? Any server record already received will remain."))); });
        });
        buttons->addWidget(retry);
        buttons->addWidget(remove);
        buttons->addStretch(1);
        panelColumn->addLayout(buttons);
        column->addWidget(new ZoriPanel(panel, theme.rewards, 18, page));
    }
    if (!records->blocked()) {
        // While a report is being opened the callback stays empty, so the chart has no way to
        // start a second one. The body is rebuilt when that ends, and the callback returns.
        SchoolProgressOverview::OpenFile onFile;
        if (!m_openingFile)
            onFile = [this](const SchoolRecord &record) { later([this, record] { return file(record); }); };
        // The partial flag is set when more pages remain or the last action left an error, as the
        // chart may then lack marks.
        column->addWidget(new SchoolProgressOverview(SchoolProgressTimeline::fromRecords(records->records()), afrikaans(),
                                                     records->nextCursor().has_value() || records->error().has_value(), onFile,
                                                     page));
        column->addWidget(new ZoriSection(t(QStringLiteral("Records & reports")), QString(), {}, page));
        if (m_parentMode) {
            // Qt takes a single "&" in a button's text as a shortcut marker and hides it, so the
            // text is escaped to show the character.
            auto *filter = new QPushButton(literalAmpersands(t(QStringLiteral("Include archived & corrected"))), page);
            filter->setObjectName(QStringLiteral("school-show-all"));
            filter->setProperty("zoriChip", true);
            filter->setCheckable(true);
            // Set before the signal is connected. The other way round, restoring a checked filter
            // would emit toggled, queue a rebuild, and so repeat without end.
            filter->setChecked(m_showAll);
            connect(filter, &QPushButton::toggled, this, [this](bool on) {
                m_showAll = on;
                scheduleRebuild();
            });
            column->addWidget(filter, 0, Qt::AlignLeft);
        }
        QList<SchoolRecord> listed;
        for (const SchoolRecord &record : records->records()) {
            // Without the filter, only current records and those still waiting for their file are
            // listed. Staff have no filter button, so for them m_showAll stays false.
            if (m_showAll || record.current() || recordValue(record, "status") == QLatin1String("pending-file"))
                listed.append(record);
        }
        // Newest first, comparing dates as text, which matches time order for year-first dates:
        // "2024-11-30" comes before "2024-06-14". Records with equal dates keep the controller's
        // order, and those without a date come last.
        std::stable_sort(listed.begin(), listed.end(), [](const SchoolRecord &a, const SchoolRecord &b) {
            return recordValue(a, "date") > recordValue(b, "date");
        });
        for (const SchoolRecord &record : std::as_const(listed))
            column->addWidget(recordCard(record, page));
        // A cursor means the service has another page; on the last page the button is absent.
        if (records->nextCursor()) {
            auto *more = new QPushButton(t(QStringLiteral("Load more records")), page);
            more->setObjectName(QStringLiteral("school-load-more"));
            more->setEnabled(!busy);
            connect(more, &QPushButton::clicked, this, [this] { later([this] { return load(true); }); });
            column->addWidget(more, 0, Qt::AlignLeft);
        }
    }
    column->addStretch(1);
    return page;
}

// The reference points into a list that is local to buildBody() and gone by the time of a click.
// Each handler therefore captures its own copy of the record or its id.
QWidget *SchoolProgressScreen::recordCard(const SchoolRecord &record, QWidget *parent)
{
    const ZoriTheme &theme = ZoriLook::theme();
    SchoolRecordsController *records = controller();
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    QLabel *title = plainLabel(recordValue(record, "title"), inner, QStringLiteral("record-title"));
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    column->addWidget(title);
    // Any stage other than "preschool", including a missing one, is shown as school.
    const QString stage = recordValue(record, "stage") == QLatin1String("preschool") ? t(QStringLiteral("Preschool"))
                                                                                      : t(QStringLiteral("School"));
    // Joined as, for example, "2024-06-14 · Term 2 · School 3". Empty parts are not dropped, so a
    // record without a period shows two separators in a row.
    column->addWidget(plainLabel(QStringList{recordValue(record, "date"), recordValue(record, "period"),
                                             stage + QLatin1Char(' ') + recordValue(record, "grade")}
                                     .join(QStringLiteral(" · ")),
                                 inner, QStringLiteral("record-context")));
    const QString status = recordValue(record, "status");
    // The order matters: a record that is both superseded and archived reads as corrected. Any
    // status not named here gets the last text.
    QString statusText = superseded(record)                         ? QStringLiteral("Corrected · retained in history")
                         : status == QLatin1String("archived")     ? QStringLiteral("Archived")
                         : status == QLatin1String("pending-file") ? QStringLiteral("File not uploaded yet")
                                                                   : QStringLiteral("Saved & available to authorised Vuvivovo Dereds");
    QLabel *statusLabel = plainLabel(t(statusText), inner, QStringLiteral("record-status"));
    keepTextColour(statusLabel, theme.mutedText);
    column->addWidget(statusLabel);
    // One label for each entry: subject and measure, then the scale if the measure has that key,
    // then the notes on a line of their own.
    for (const QJsonObject &entry : record.entries()) {
        const QJsonObject measure = entry.value(QStringLiteral("measure")).toObject();
        QString line = entry.value(QStringLiteral("subject")).toString() + QStringLiteral(": ") + t(schoolMeasureText(measure));
        if (measure.contains(QStringLiteral("scale")))
            line += QStringLiteral(" · ") + measure.value(QStringLiteral("scale")).toString();
        const QString notes = entry.value(QStringLiteral("notes")).toString();
        if (!notes.isEmpty())
            line += QLatin1Char('\n') + notes;
        column->addWidget(plainLabel(line, inner, QStringLiteral("record-entry")));
    }
    if (!recordValue(record, "notes").isEmpty())
        column->addWidget(plainLabel(recordValue(record, "notes"), inner, QStringLiteral("record-notes")));

    auto *actions = new QHBoxLayout;
    if (record.data().value(QStringLiteral("hasFile")).toBool()) {
        auto *open = new QPushButton(t(QStringLiteral("Open original report")), inner);
        open->setObjectName(QStringLiteral("record-open-file"));
        open->setEnabled(!m_openingFile);
        // Started at once, not through later(): file() runs up to its first wait within the click,
        // so m_openingFile is already set when a second click arrives.
        connect(open, &QPushButton::clicked, this, [this, record] {
            if (!m_openingFile)
                ErrorZone::launch(file(record), this);
        });
        actions->addWidget(open);
    }
    if (m_parentMode && records->canManage()) {
        // Correcting needs a current record, while archiving below is offered for any record not
        // yet archived, even a superseded one.
        if (record.current()) {
            auto *correct = new QPushButton(t(QStringLiteral("Correct record")), inner);
            correct->setObjectName(QStringLiteral("record-correct"));
            correct->setEnabled(records->canDraft());
            connect(correct, &QPushButton::clicked, this, [this, record] { ErrorZone::launch(edit(record), this); });
            actions->addWidget(correct);
        }
        if (status != QLatin1String("archived")) {
            auto *archive = new QPushButton(t(QStringLiteral("Archive")), inner);
            archive->setObjectName(QStringLiteral("record-archive"));
            archive->setEnabled(records->canDraft());
            const QString id = record.id();
            connect(archive, &QPushButton::clicked, this, [this, id] {
                // As with removing a draft, page, question and id travel as parameters, and the
                // page is tested again after the answer.
                later([this, id] { return [](QPointer<SchoolProgressScreen> self, QString question, QString recordId) -> QCoro::Task<> {
                    const bool yes = co_await self->confirm(question);
                    if (yes && self)
                        co_await self->controller()->archive(recordId);
                }(this, t(QStringLiteral("Archive this record? It stays in family history and leaves the shared progress view.")), id); });
            });
            actions->addWidget(archive);
        }
    }
    actions->addStretch(1);
    column->addLayout(actions);
    auto *card = new ZoriPanel(inner, theme.learning, 16, parent);
    card->setObjectName(QStringLiteral("school-record-card"));
    return card;
}

QCoro::Task<bool> SchoolProgressScreen::confirm(QString question)
{
    // The dialog is a child of the page and dies with it, so it is held by a pointer that then
    // turns null.
    QPointer<QDialog> dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("school-confirm"));
    dialog->setWindowTitle(question);
    ZoriLook::applyTo(dialog);
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(plainLabel(question, dialog));
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *cancel = buttons->addButton(t(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("confirm-cancel"));
    QPushButton *yes = buttons->addButton(t(QStringLiteral("Confirm")), QDialogButtonBox::AcceptRole);
    yes->setObjectName(QStringLiteral("confirm-yes"));
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    // open() returns at once and leaves the event loop running; the coroutine waits on the signal
    // below. exec() would nest a second loop here.
    dialog->open();
    // finished is emitted for accepting and rejecting alike, so closing the dialog with Escape
    // also ends the wait.
    co_await qCoro(dialog.data(), &QDialog::finished);
    // A dialog that no longer exists counts as a No. From here on no member of the page is used,
    // since it may be gone too.
    const bool accepted = dialog && dialog->result() == QDialog::Accepted;
    // Deleted later because the coroutine may be resuming from inside the dialog's own signal.
    if (dialog)
        dialog->deleteLater();
    co_return accepted;
}

// Without arguments it starts a new record; with a record it corrects that one, and a file is
// handed to the editor along with it.
QCoro::Task<> SchoolProgressScreen::edit(std::optional<SchoolRecord> record, std::optional<SchoolFile> file)
{
    SchoolRecordsController *records = controller();
    Navigator *navigator = Navigator::of(this);
    // Repeats the tests behind the buttons because file() arrives here after a long wait, when
    // they may no longer hold. It then returns without a message.
    if (!m_parentMode || !records->canDraft() || !navigator)
        co_return;
    co_await SchoolRecordEditor::open(navigator, m_reader.get(), records, m_childLanguage, std::move(record), std::move(file));
}

// Downloads a report, compares it with its record, shows it, and may go on to the editor. The
// record is taken by value because the card that supplied it is deleted by the rebuild below.
QCoro::Task<> SchoolProgressScreen::file(SchoolRecord record)
{
    SchoolRecordsController *records = controller();
    // Returns before the flag is set, so a refused call cannot clear the flag of the one in
    // progress.
    if (m_openingFile || !records->current())
        co_return;
    const QPointer<SchoolProgressScreen> self(this);
    const QPointer<SchoolRecordsController> guard(records);
    // A local copy, so that the request does not read m_api through a page that may be gone.
    const FamilyRepository api = *m_api;
    m_openingFile = true;
    // Direct, so the other open buttons are disabled before the download starts.
    rebuild();
    std::optional<SchoolFile> opened;
    bool review = false;
    try {
        const QByteArray bytes =
            co_await api.schoolFile(m_recordsPath + QLatin1Char('/') + encodePathSegment(record.id()) + QStringLiteral("/file"));
        // Leaves through the handler below, which stays silent when the page or the controller is
        // gone.
        if (!guard)
            throw SessionChangedError();
        co_await guard->check();
        const QJsonObject attachment = record.data().value(QStringLiteral("attachment")).toObject();
        const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        // A missing size reads as -1, which no download can have, and a missing digest reads as
        // empty, which never equals 64 hex digits; both are refused. toHex() writes lower case, so
        // a digest stored in capitals would not match either.
        if (bytes.size() != attachment.value(QStringLiteral("bytes")).toInteger(-1)
            || digest != attachment.value(QStringLiteral("sha256")).toString())
            throw FormatException(QStringLiteral("The report file does not match its record."));
        SchoolFile downloaded(attachment.value(QStringLiteral("fileName")).toString(),
                              attachment.value(QStringLiteral("contentType")).toString(), bytes);
        downloaded.validate();
        Navigator *navigator = self ? Navigator::of(self) : nullptr;
        if (navigator) {
            opened = downloaded;
            // Review is offered only to a parent who can draft now, and only for a current record,
            // matching the conditions for correcting one.
            const bool reviewable = self->m_parentMode && guard->canDraft() && record.current();
            auto *view = new SchoolReportFileView(record, downloaded, self->m_reader.get(), self->afrikaans(), reviewable,
                                                  FamilyCopy::of(self));
            // Waits until the viewer is closed. m_openingFile stays set all that time, so no other
            // report can be opened from this page.
            const QVariant answer = co_await navigator->push(new SessionScopedContent(guard->revision(), view),
                                                             RouteSettings{QStringLiteral("school-report-file"), QVariant()});
            review = answer.toString() == SchoolReportFileView::kReviewAnswer;
        }
    } catch (const std::exception &) {
        // A failed download, a mismatch and a failed validation all give the same message. Nothing
        // is shown if the page has gone or the controller is no longer current.
        if (self && guard && guard->current()) {
            if (Navigator *navigator = Navigator::of(self))
                navigator->showSnackBar(self->t(QStringLiteral("The file could not open. Reconnect and refresh access.")));
        }
    }
    // After the waits above the page may have been destroyed, and touching any member would then
    // read freed memory.
    if (!self)
        co_return;
    // Reached after success and after a caught failure alike, so the open buttons come back in
    // both cases.
    self->m_openingFile = false;
    self->rebuild();
    // Comes last, when the flag is cleared and the body rebuilt. The downloaded file goes along,
    // so the editor need not fetch it again.
    if (review && opened)
        co_await self->edit(record, opened);
}
