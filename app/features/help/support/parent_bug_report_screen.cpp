/*
 * Builds the bug report page and keeps it in step with its controller. The constructor creates the
 * form and the confirmation once and starts loading a saved report; refresh() then decides from
 * the controller's state which of them shows and what the action button says. It runs on the
 * controller's changed(), on a session revision change and on typing in the problem field. The
 * action button repeats the load until one has succeeded, and after that sends or retries. A saved
 * report fills the fields and locks them, because a retry sends the stored text.
 */
#include "features/help/support/parent_bug_report_screen.h"

#include "core/error_zone.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_shell.h"
#include "features/help/support/parent_bug_report_controller.h"
#include "features/help/support/zida_avatar.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

const QString ParentBugReportScreen::kTitle = QStringLiteral("Report a bug");

namespace {
constexpr int kCopiedNoticeMs = 4000;

QLabel *pbLabel(const QString &text, const QString &name, QWidget *parent, int pixelSize = 15, bool bold = false)
{
    return plainLabel(text, parent, name, pixelSize, bold);
}

// Makes a field whose height stays between two line counts; longer text scrolls inside it. With a
// line spacing of 20, a frame of 1 and a document margin of 4, the extra is 2 * (1 + 4) + 4 = 14,
// so 4 to 7 lines give 94 to 154 pixels. The heights are worked out once, from the font the field
// has at this moment.
QPlainTextEdit *pbField(const QString &name, const QString &hint, int minLines, int maxLines, QWidget *parent)
{
    auto *field = new QPlainTextEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    // Tab moves on to the next control instead of typing a tab, so the keyboard can leave the
    // field.
    field->setTabChangesFocus(true);
    const int line = field->fontMetrics().lineSpacing();
    const int frame = 2 * (field->frameWidth() + int(field->document()->documentMargin())) + 4;
    field->setMinimumHeight(minLines * line + frame);
    field->setMaximumHeight(maxLines * line + frame);
    return field;
}
} // namespace

// m_area is copied from m_section, which relies on m_section being declared first in the class.
// The controller is bound to the account signed in at this moment and is owned by the screen as
// its child.
ParentBugReportScreen::ParentBugReportScreen(QString section, QWidget *parent)
    : QWidget(parent)
    , m_section(std::move(section))
    , m_area(m_section)
    , m_controller(new ParentBugReportController(ParentBugReportController::currentAccountKey(), {}, this))
{
    setObjectName(QStringLiteral("ParentBugReportScreen"));
    const ZoriTheme &theme = ZoriLook::theme();

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("parent-bug-report-page"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    // At rest: the desk neither greets nor speaks.
    auto *avatar = new ZidaAvatar(76);
    avatar->setObjectName(QStringLiteral("parent-bug-report-avatar"));
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    QLabel *heading = pbLabel(QStringLiteral("Zode’s bug desk"), QStringLiteral("parent-bug-report-heading"), page, 22, true);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);

    // Placed beside the form and the confirmation, not inside either, so it can stay visible when
    // refresh() hides both.
    m_accountChangedText = pbLabel(QStringLiteral("Your account changed. Reopen Report a bug."),
                                   QStringLiteral("parent-bug-report-account-changed"), page);
    m_accountChangedText->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_accountChangedText);

    m_form = new QWidget(page);
    m_form->setObjectName(QStringLiteral("parent-bug-report-form"));
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);
    form->addWidget(pbLabel(QStringLiteral("Tell us what went wrong and how to repeat it. Zode will send it to the Kestrova team."),
                            QStringLiteral("parent-bug-report-intro"), m_form));
    // Left empty here because a saved report can bring another area; refresh() writes the text.
    m_areaText = pbLabel(QString(), QStringLiteral("parent-bug-report-area"), m_form, 14, true);
    form->addWidget(m_areaText);

    const QString problemLabel = QStringLiteral("What happened?");
    form->addWidget(pbLabel(problemLabel, QStringLiteral("parent-bug-report-problem-label"), m_form));
    m_problem = pbField(QStringLiteral("parent-bug-report-problem"), QStringLiteral("What did you tap, and what went wrong?"),
                        4, 7, m_form);
    // Each field is named by the label above it: the expected field has no hint, and without a name
    // nothing would tell a screen reader what it is for.
    m_problem->setAccessibleName(problemLabel);
    form->addWidget(m_problem);
    auto *problemFoot = new QHBoxLayout;
    // Exists from the start, but refresh() shows it only after the first attempt to send, so an
    // untouched form shows no error.
    m_problemError = pbLabel(QStringLiteral("Please describe the problem in a little more detail."),
                             QStringLiteral("parent-bug-report-problem-error"), m_form, 13);
    setTextColour(m_problemError, theme.error);
    problemFoot->addWidget(m_problemError, 1);
    m_problemCounter = pbLabel(QString(), QStringLiteral("parent-bug-report-problem-counter"), m_form, 13);
    m_problemCounter->setWordWrap(false);
    problemFoot->addWidget(m_problemCounter, 0, Qt::AlignRight | Qt::AlignTop);
    form->addLayout(problemFoot);

    const QString expectedLabel = QStringLiteral("What should have happened? (optional)");
    form->addWidget(pbLabel(expectedLabel, QStringLiteral("parent-bug-report-expected-label"), m_form));
    m_expected = pbField(QStringLiteral("parent-bug-report-expected"), QString(), 2, 4, m_form);
    m_expected->setAccessibleName(expectedLabel);
    form->addWidget(m_expected);

    form->addWidget(pbLabel(QStringLiteral("App version and device platform are included. Please leave out passwords "
                                           "and private learner details."),
                            QStringLiteral("parent-bug-report-note"), m_form, 13));
    m_message = pbLabel(QString(), QStringLiteral("parent-bug-report-message"), m_form);
    form->addWidget(m_message);

    auto *actionRow = new QHBoxLayout;
    m_ring = new QProgressBar(m_form);
    m_ring->setObjectName(QStringLiteral("parent-bug-report-ring"));
    // An empty range turns the bar into a busy indicator without a percentage, as the length of a
    // send is not known.
    m_ring->setRange(0, 0);
    m_ring->setTextVisible(false);
    m_ring->setFixedSize(18, 18);
    actionRow->addWidget(m_ring);
    // Has no caption here: refresh() sets it, since the same button loads, sends and retries.
    m_action = new QPushButton(m_form);
    m_action->setObjectName(QStringLiteral("parent-bug-report-action"));
    m_action->setMinimumHeight(theme.minButtonHeight);
    actionRow->addWidget(m_action, 1);
    form->addLayout(actionRow);
    column->addWidget(m_form);

    m_confirmed = new QWidget(page);
    m_confirmed->setObjectName(QStringLiteral("parent-bug-report-confirmed"));
    auto *confirmed = new QVBoxLayout(m_confirmed);
    confirmed->setContentsMargins(0, 0, 0, 0);
    confirmed->setSpacing(10);
    QLabel *check = pbLabel(QStringLiteral("✓"), QStringLiteral("parent-bug-report-check"), m_confirmed, 40, true);
    check->setAlignment(Qt::AlignHCenter);
    setTextColour(check, theme.accent);
    confirmed->addWidget(check);
    QLabel *received = pbLabel(QStringLiteral("Bug report received"), QStringLiteral("parent-bug-report-received"),
                               m_confirmed, 20, true);
    received->setAlignment(Qt::AlignHCenter);
    confirmed->addWidget(received);
    QLabel *saved = pbLabel(QStringLiteral("Your report is saved for the Kestrova team to investigate."),
                            QStringLiteral("parent-bug-report-saved"), m_confirmed);
    saved->setAlignment(Qt::AlignHCenter);
    confirmed->addWidget(saved);
    // Its caption is the case reference itself, filled in by refresh(); pressing it copies the
    // reference.
    m_caseButton = new QPushButton(m_confirmed);
    m_caseButton->setObjectName(QStringLiteral("parent-bug-report-case"));
    m_caseButton->setMinimumHeight(theme.minButtonHeight);
    confirmed->addWidget(m_caseButton);
    m_copiedText = pbLabel(QStringLiteral("Case reference copied"), QStringLiteral("parent-bug-report-copied"), m_confirmed, 13);
    m_copiedText->setAlignment(Qt::AlignHCenter);
    confirmed->addWidget(m_copiedText);
    auto *done = new QPushButton(QStringLiteral("Done"), m_confirmed);
    done->setObjectName(QStringLiteral("parent-bug-report-done"));
    done->setMinimumHeight(theme.minButtonHeight);
    confirmed->addWidget(done);
    column->addWidget(m_confirmed);
    // Takes up the spare height, so the content stays together at the top of a tall window.
    column->addStretch(1);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("parent-bug-report-scroll"));
    // Lets the page follow the width of the viewport instead of keeping its own size.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    setSeeThroughPage(m_scroll, page);
    ZoriShell::Options options;
    options.maxWidth = 620;
    m_shell = new ZoriShell(kTitle, m_scroll, options, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_shell);

    // Connected before refresh(): Qt calls slots in the order of connection, so text that is too
    // long is cut before refresh() counts it.
    limitField(m_problem, ParentBugReportController::kMaxProblem);
    limitField(m_expected, ParentBugReportController::kMaxExpected);
    connect(m_problem, &QPlainTextEdit::textChanged, this, &ParentBugReportScreen::refresh);
    connect(m_action, &QPushButton::clicked, this, [this] {
        if (m_controller->busy())
            return;
        // Until a load has succeeded, it is not known whether an unsent report exists, so the
        // button can only load again; submit() would refuse anyway.
        if (!m_controller->loaded())
            ErrorZone::launch(loadReport(), this);
        else
            sendOrRetry();
    });
    connect(m_caseButton, &QPushButton::clicked, this, &ParentBugReportScreen::copyCaseReference);
    connect(done, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop();
    });
    connect(m_controller, &ParentBugReportController::changed, this, &ParentBugReportScreen::refresh);
    // The controller does not announce a session change by itself, so the page listens for it
    // directly and can show the notice while nothing is being loaded or sent.
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, &ParentBugReportScreen::refresh);

    // Without this, the form, the confirmation and the account notice would all start with their
    // default visibility.
    refresh();
    ErrorZone::launch(loadReport(), this);
}

ParentBugReportScreen::~ParentBugReportScreen()
{
    // The controller is a child and is deleted only after this body has run. Disconnecting first
    // means that nothing set off by closing the client can call refresh() on a screen being torn
    // down.
    m_controller->disconnect(this);
    m_controller->dispose();
}

QCoro::Task<> ParentBugReportScreen::loadReport()
{
    // The screen can be closed while the keychain is being read; after the wait no member may be
    // touched before this pointer is tested.
    const QPointer<ParentBugReportScreen> self(this);
    co_await m_controller->load();
    if (!self)
        co_return;
    // A saved report replaces anything typed after a failed load; without one the typed text
    // stays.
    if (const std::optional<QJsonObject> &saved = m_controller->savedReport()) {
        m_area = saved->value(QStringLiteral("area")).toString();
        m_problem->setPlainText(saved->value(QStringLiteral("problem")).toString());
        m_expected->setPlainText(saved->value(QStringLiteral("expected")).toString());
    }
    // The controller's last changed() came before m_area was set above, so the page is brought up
    // to date again here.
    refresh();
}

void ParentBugReportScreen::sendOrRetry()
{
    // From the first press on, refresh() may show the length error, and it then follows the typing
    // in the problem field.
    m_checked = true;
    refresh();
    // The same test as in submit(), which would end without a message; stopping here leaves the
    // error label as the answer. "It crashed" has exactly 10 characters and passes, while "
    // broken  " trims to 6 and does not. A saved report skips the test because its text was
    // accepted before.
    if (!m_controller->savedReport()
        && m_problem->toPlainText().trimmed().size() < ParentBugReportController::kMinProblem)
        return;
    ErrorZone::launch(m_controller->submit(m_area, m_expected->toPlainText(), m_problem->toPlainText()), this);
}

void ParentBugReportScreen::copyCaseReference()
{
    const std::optional<QString> &reference = m_controller->caseReference();
    if (!reference)
        return;
    QGuiApplication::clipboard()->setText(*reference);
    m_copied = true;
    // Ties each timer to its own press. Pressed at 0 and again at 3 seconds, the first timer fires
    // at 4, finds a newer generation and does nothing; the second hides the notice at 7.
    const int generation = ++m_copiedGeneration;
    // With the screen as its context, the timer's call is dropped if the screen is destroyed
    // first.
    QTimer::singleShot(kCopiedNoticeMs, this, [this, generation] {
        if (generation != m_copiedGeneration)
            return;
        m_copied = false;
        refresh();
    });
    refresh();
}

// Cuts the field back to maxLength whenever its text grows past it, by typing, pasting or loading.
// The excess goes from the end of the text, not from the place of the edit.
void ParentBugReportScreen::limitField(QPlainTextEdit *field, int maxLength)
{
    connect(field, &QPlainTextEdit::textChanged, field, [field, maxLength] {
        const QString text = field->toPlainText();
        if (text.size() <= maxLength)
            return;
        QTextCursor cursor = field->textCursor();
        // Replacing the text puts the cursor at the start, so its place is remembered, held within
        // the shortened text. With a limit of 700, pasting 5 characters at position 100 of a full
        // field leaves the cursor at 105 and drops the last 5 characters.
        const int position = std::min(cursor.position(), maxLength);
        // This emits textChanged again; the nested call finds the text within the limit and
        // returns, so there is no endless loop. It also resets the field's undo history.
        field->setPlainText(text.left(maxLength));
        cursor = field->textCursor();
        cursor.setPosition(position);
        field->setTextCursor(cursor);
    });
}

// Sets the whole page from the current state, so it can be called at any time and repeatedly. It
// must not change the text of m_problem, whose textChanged leads back here.
void ParentBugReportScreen::refresh()
{
    // Once the account or the session changed, the page says so for the rest of its life.
    if (!m_controller->valid())
        m_accountChanged = true;
    m_accountChangedText->setVisible(m_accountChanged);
    const std::optional<QString> &reference = m_controller->caseReference();
    // Just one of the three views shows: the account notice comes first, then the confirmation,
    // then the form. A session change after a confirmed case therefore replaces the confirmation
    // too.
    m_form->setVisible(!m_accountChanged && !reference);
    m_confirmed->setVisible(!m_accountChanged && reference.has_value());
    if (m_accountChanged)
        return;

    const bool busy = m_controller->busy();
    const bool saved = m_controller->savedReport().has_value();
    m_areaText->setText(QStringLiteral("Parent mode · ") + m_area);
    // Locked while a report is saved, also after a failed send: submit() would ignore any edits
    // and send the stored text.
    m_problem->setEnabled(!busy && !saved);
    m_expected->setEnabled(!busy && !saved);
    const qsizetype problemLength = m_problem->toPlainText().size();
    // Counts the text as typed, while the error below counts it trimmed: ten spaces show 10/2000
    // and are still too short.
    m_problemCounter->setText(QStringLiteral("%1/%2").arg(problemLength).arg(ParentBugReportController::kMaxProblem));
    m_problemError->setVisible(m_checked && !saved
                               && m_problem->toPlainText().trimmed().size() < ParentBugReportController::kMinProblem);
    const std::optional<QString> &message = m_controller->message();
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());

    m_ring->setVisible(busy);
    m_action->setEnabled(!busy);
    // The order matters: a missing load is tested before a saved report, to match the button's
    // handler, which loads first in that case.
    m_action->setText(busy                          ? QStringLiteral("Sending…")
                      : !m_controller->loaded()     ? QStringLiteral("Try again")
                      : saved                       ? QStringLiteral("Retry report")
                                                    : QStringLiteral("Send bug report"));

    m_caseButton->setText(reference.value_or(QString()));
    m_caseButton->setToolTip(QStringLiteral("Copy case reference"));
    // m_copied is set by copyCaseReference() and cleared by the timer of the latest press.
    m_copiedText->setVisible(m_copied);
}

#include "moc_parent_bug_report_screen.cpp"
