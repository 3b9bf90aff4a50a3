/*
 * Drives the support chat widget: it opens a conversation, polls for new messages, sends the
 * user's text and redraws from member state through render(). Each network step is a coroutine
 * that raises a flag (m_busy or m_refreshing), awaits the client, checks that the widget still
 * exists, then stores the result and renders. open() and send() own the screen while they run, and
 * they advance m_generation so that an overlapping poll result is dropped. A failed send stays in
 * m_pending, which holds back polling and new messages until retry() gets it through or newChat()
 * discards it. The header card at the top is passive and shows what its setters are given.
 */
#include "features/help/support/support_chat_screen.h"

#include "core/async.h"
#include "core/error_zone.h"
#include "features/help/support/support_chat_text.h"
#include "features/help/support/yarla_guide_search.h"
#include "features/help/support/zida_avatar.h"
#include "kit/family/family_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/look_sheet.h"

#include <QDialog>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

const QString SupportChatScreen::kConnectError = QStringLiteral("Support could not connect. Please retry.");

namespace {

// Rethrowing is how the concrete type is recovered from an exception_ptr. A SupportChatException
// supplies its own message; anything else becomes the general connect error.
QString supportErrorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SupportChatException &failure) {
        return failure.message();
    } catch (...) {
        return SupportChatScreen::kConnectError;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

YarlaConversationHeader::YarlaConversationHeader(QWidget *parent) : QFrame(parent)
{
    // The style sheet below selects by this name, so the two must change together.
    setObjectName(QStringLiteral("yarla-conversation-header"));
    setStyleSheet(
        lookSheet(QStringLiteral("#yarla-conversation-header { background: white; border-radius: 20px;"
                                 " border: 1px solid %help.line%; }"
                                 "#yarla-conversation-header QLabel { color: %help.ink%; background: transparent; }")));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 10, 10);
    row->setSpacing(10);
    m_avatar = new ZidaAvatar(52, false, false, true, this);
    row->addWidget(m_avatar, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *top = new QHBoxLayout;
    m_title = supportChatLabel(QString(), "support-title", this, 16, true);
    top->addWidget(m_title, 1);
    m_trailing = new QHBoxLayout;
    m_trailing->setSpacing(2);
    top->addLayout(m_trailing);
    texts->addLayout(top);
    auto *availability = new QHBoxLayout;
    availability->setSpacing(6);
    m_dot = new QLabel(this);
    m_dot->setObjectName(QStringLiteral("support-availability-dot"));
    m_dot->setFixedSize(7, 7);
    availability->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_availability = supportChatLabel(QString(), "support-availability", this, 12);
    availability->addWidget(m_availability, 1);
    texts->addLayout(availability);
    m_case = supportChatLabel(QString(), "support-case", this, 12);
    m_case->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_case->hide();
    texts->addWidget(m_case);
    row->addLayout(texts, 1);
    setAvailability(QString(), false);
}

void YarlaConversationHeader::setTitle(const QString &title)
{
    m_title->setText(title);
}

void YarlaConversationHeader::setAvailability(const QString &text, bool humanOnline)
{
    m_availability->setText(text);
    // arg() fills only the numbered %1 and leaves the named %help...% token in the string, so it
    // has to run before lookSheet() sees the text.
    m_dot->setStyleSheet(lookSheet(
        QStringLiteral("background: %1; border-radius: 3px;")
            .arg(humanOnline ? QStringLiteral("%help.agentOnline%") : QStringLiteral("%help.agentOffline%"))));
    m_dot->setProperty("online", humanOnline);
}

// No value hides the line altogether, so it takes no room in the layout; an empty string would
// still show an empty row.
void YarlaConversationHeader::setCaseLine(const std::optional<QString> &line)
{
    m_case->setText(line.value_or(QString()));
    m_case->setVisible(line.has_value());
}

void YarlaConversationHeader::setSpeaking(bool speaking)
{
    m_avatar->setSpeaking(speaking);
}

void YarlaConversationHeader::setAwake(bool awake)
{
    m_avatar->setAnimated(awake);
}

// ---------------------------------------------------------------------------------------------

SupportChatScreen::SupportChatScreen(bool embedded, bool active, std::optional<QString> initialText,
                                     QList<YarlaScreenHelpAction> helpActions, ShowGuide onShowGuide, QWidget *parent,
                                     Seams seams)
    : QWidget(parent), m_embedded(embedded), m_active(embedded ? active : true), m_initialText(std::move(initialText)),
      m_helpActions(std::move(helpActions)), m_onShowGuide(std::move(onShowGuide)), m_seams(std::move(seams)),
      m_timers(m_seams.timers ? m_seams.timers : &TimerFactory::system())
{
    setObjectName(QStringLiteral("support-chat-screen"));
    m_api = m_seams.api ? m_seams.api() : std::make_shared<SupportChatApi>();
    m_voice = (m_seams.voice ? m_seams.voice : defaultSupportChatVoice())(m_api);
    connect(m_voice.get(), &SupportChatVoice::changed, this, &SupportChatScreen::render);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &SupportChatScreen::didChangeAppLifecycleState);
    build();
    watchScrolling();
    LanguageReread::watch(this, [this] { render(); });
    if (m_initialText)
        m_field->setPlainText(*m_initialText);
    render();
    // The first poll finds nothing to do until this has produced a conversation, because refresh()
    // returns early without one. A failed opening is therefore repeated through retry(), not by
    // the timer.
    launch(open());
    m_poll = m_timers->periodic(kPollInterval, [this] { launch(refresh()); });
}

// The timer goes first so no new poll starts, and the signals are cut before dispose() so that a
// late change from the voice cannot call render() on a screen being torn down. Coroutines still
// waiting hold their own shared pointer to the client and test a QPointer before touching the
// screen.
SupportChatScreen::~SupportChatScreen()
{
    m_poll.reset();
    disconnect(qApp, nullptr, this, nullptr);
    if (m_voice) {
        disconnect(m_voice.get(), nullptr, this, nullptr);
        m_voice->dispose();
    }
    m_api->close();
}

void SupportChatScreen::launch(QCoro::Task<> task)
{
    ErrorZone::launch(std::move(task), this);
}

// An unsent message blocks new ones even when nothing is running: it must be retried or discarded
// first.
bool SupportChatScreen::canSend() const
{
    return !m_busy && !m_pending && m_conversation.has_value();
}

// While an error is showing, the last known availability is not trusted and counts as offline.
bool SupportChatScreen::humanOnline() const
{
    return m_conversation && m_conversation->humanAvailable && !m_error;
}

// The standalone screen gives 56 pixels to its app bar, so at a height of 385 it has 329 left and
// is compact, while at 386 it has 330 and is not. Embedded, the limit applies to the full height.
bool SupportChatScreen::compact() const
{
    // No on-screen keyboard takes room on the desktop.
    return height() - (m_embedded ? 0 : kAppBarHeight) < kCompactHeight;
}

// The standalone screen is always active, so the call has no effect there.
void SupportChatScreen::setActive(bool active)
{
    if (!m_embedded || active == m_active)
        return;
    m_active = active;
    if (!active) {
        // Makes a poll already under way discard its answer. open() and send() do not compare the
        // generation, so they still finish while the tab is hidden.
        ++m_generation;
        m_voice->stop();
    } else {
        launch(refresh());
    }
    render();
}

// The field is overwritten only when the value differs from the previous one, so passing the same
// text again keeps what the user has typed. During a request or with an unsent message, the value
// is just remembered.
void SupportChatScreen::setInitialText(const std::optional<QString> &text)
{
    const bool changed = text != m_initialText;
    m_initialText = text;
    if (changed && text && !m_pending && !m_busy)
        m_field->setPlainText(*text);
}

void SupportChatScreen::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    m_foreground = state == Qt::ApplicationActive;
    if (m_foreground)
        launch(refresh());
    else
        m_voice->stop();
    render();
}

QCoro::Task<> SupportChatScreen::open(bool fresh)
{
    if (m_busy)
        co_return;
    ++m_generation;
    m_busy = true;
    m_error.reset();
    render();
    QPointer<SupportChatScreen> self(this);
    // The local pointer keeps the client alive across the wait even if the screen is destroyed
    // meanwhile.
    const std::shared_ptr<SupportChatApi> api = m_api;
    std::exception_ptr failure;
    try {
        const SupportConversation reply = co_await (fresh ? api->newConversation() : api->open());
        if (self)
            self->showConversation(reply);
    } catch (...) {
        failure = std::current_exception();
    }
    // After a wait, members may be touched only once this check has passed.
    if (!self)
        co_return;
    // Set after the try block, since showConversation() clears m_error on the successful path.
    if (failure)
        m_error = supportErrorText(failure);
    m_busy = false;
    render();
}

// Skips its turn whenever the chat is hidden, in the background, occupied or not yet open, so the
// timer and other callers can launch it freely.
QCoro::Task<> SupportChatScreen::refresh()
{
    if (!m_active || !m_foreground || m_busy || m_refreshing || m_pending || !m_conversation)
        co_return;
    const int generation = m_generation;
    m_refreshing = true;
    QPointer<SupportChatScreen> self(this);
    const std::shared_ptr<SupportChatApi> api = m_api;
    std::exception_ptr failure;
    std::optional<SupportConversation> reply;
    try {
        reply = co_await api->refresh();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared before the generation check: if an outdated poll returned with the flag still set,
    // no later poll would ever start.
    m_refreshing = false;
    // For example, a poll starts at generation 4 and a send raises it to 5; the poll's answer may
    // lack the new message, so it is dropped, errors included.
    if (generation != m_generation)
        co_return;
    if (failure) {
        m_error = supportErrorText(failure);
    } else {
        // New messages join the list without moving the reader, unless the reader was at its end.
        m_conversation = *reply;
        if (!m_pending)
            m_error.reset();
    }
    render();
}

// Serves both a new message and a retry. With m_pending set, its text, action and request id are
// used and the arguments are ignored, which is why retry() can call this without any.
QCoro::Task<> SupportChatScreen::send(QString action, std::optional<QString> text)
{
    if (m_busy || !m_conversation)
        co_return;
    const QString message =
        m_pending ? m_pending->text : (text ? *text : m_field->toPlainText().trimmed());
    if (message.isEmpty())
        co_return;
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // The id is created once per message, so a retry after a failure repeats the same request id
    // instead of looking like a second message.
    if (!m_pending)
        m_pending = Pending{message, action, newSupportRequestId()};
    ++m_generation;
    m_busy = true;
    m_error.reset();
    render();
    QPointer<SupportChatScreen> self(this);
    const std::shared_ptr<SupportChatApi> api = m_api;
    // A copy, because m_pending can be reset while this coroutine is suspended.
    const Pending pending = *m_pending;
    std::exception_ptr failure;
    std::optional<SupportConversation> reply;
    try {
        reply = co_await api->send(pending.text, pending.action, pending.requestId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        m_error = supportErrorText(failure);
    } else {
        // Reached only on success; after a failure the unsent message, the typed text and the
        // report mode all remain for the retry.
        m_pending.reset();
        m_field->clear();
        m_reportMode = false;
        showConversation(*reply);
    }
    m_busy = false;
    render();
}

// For conversations the user has just opened or written to: the list jumps to its end. refresh()
// stores its reply directly instead, so that a poll does not set m_followEnd.
void SupportChatScreen::showConversation(const SupportConversation &conversation)
{
    m_conversation = conversation;
    m_error.reset();
    m_followEnd = true;
    render();
}

// The order matters: an unsent message comes first, because refresh() does nothing while one
// exists.
void SupportChatScreen::retry()
{
    if (m_pending)
        launch(send());
    else if (!m_conversation)
        launch(open());
    else
        launch(refresh());
}

QCoro::Task<bool> SupportChatScreen::askForNewChat(QWidget *parent)
{
    // The question is a window of its own: it speaks the language of the chat that asks.
    const FamilyCopy copy = FamilyCopy::of(parent);
    QPointer<QDialog> dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(QStringLiteral("support-new-chat-dialog"));
    dialog->setWindowTitle(copy.text(QStringLiteral("Start a new chat?")));
    dialog->setModal(true);
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(supportChatLabel(copy.text(QStringLiteral("Start a new chat?")), "support-new-chat-title", dialog, 18, true));
    column->addWidget(supportChatLabel(copy.text(QStringLiteral("This device will stop showing this conversation. Keep your case "
                                                                "reference. Existing support cases are retained.")),
                                       "support-new-chat-text", dialog));
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *cancel = buttons->addButton(copy.text(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("support-new-chat-cancel"));
    QPushButton *start = buttons->addButton(copy.text(QStringLiteral("Start new chat")), QDialogButtonBox::AcceptRole);
    start->setObjectName(QStringLiteral("support-new-chat-start"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    SharedResult<bool> answer;
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [answer](int result) mutable { answer.complete(result == QDialog::Accepted); });
    // Covers a dialog destroyed along with its parent window before it finished, which would
    // otherwise leave the coroutine waiting forever. In the ordinary course the dialog is deleted
    // after the answer has been read.
    QObject::connect(dialog, &QObject::destroyed, qApp, [answer]() mutable { answer.complete(false); });
    // Unlike exec(), open() returns at once and runs no nested event loop; the coroutine waits on
    // the answer instead.
    dialog->open();
    const bool yes = co_await answer;
    if (dialog)
        dialog->deleteLater();
    co_return yes;
}

QCoro::Task<> SupportChatScreen::newChat()
{
    QPointer<SupportChatScreen> self(this);
    // Copied into the coroutine so that the callable outlives the wait even if the screen, and
    // m_seams with it, is gone.
    std::function<QCoro::Task<bool>(QWidget *)> ask = m_seams.confirmNewChat;
    if (!ask)
        ask = &SupportChatScreen::askForNewChat;
    const bool yes = co_await ask(this);
    if (!yes || !self)
        co_return;
    m_voice->stop();
    // Dropped along with the draft, so that a later retry() cannot send the old message into the
    // new conversation.
    m_pending.reset();
    m_field->clear();
    m_conversation.reset();
    render();
    co_await open(true);
}

// The position in the list, as text, is the key passed to toggle(): position 3 becomes "3". No
// member is read after the wait, so no check of the screen is needed.
QCoro::Task<> SupportChatScreen::readAloud(int position, QString text, bool studio, std::optional<QString> id)
{
    SupportChatVoice *voice = m_voice.get();
    co_await voice->toggle(QString::number(position), text, studio, m_language, id);
}

// One menu value carries two settings: "device" and "cloud" pick the kind of voice and keep the
// language, while any other value is taken as the language and keeps the kind.
void SupportChatScreen::chooseVoice(const QString &choice)
{
    m_voice->stop();
    if (choice == QLatin1String("device"))
        m_deviceVoice = true;
    else if (choice == QLatin1String("cloud"))
        m_deviceVoice = false;
    else
        m_language = choice;
    render();
}

// Offers a guide for the newest user message, and only while the mode is "AI" and there is a
// callback to show it. With the messages user "a", reply, user "b", reply, the backward walk skips
// the last reply and matches "b"; if "b" is empty or matches nothing, "a" is not tried.
std::optional<YarlaScreenHelpAction> SupportChatScreen::matchingGuide() const
{
    if (!m_conversation || m_conversation->mode != QLatin1String("AI") || !m_onShowGuide)
        return std::nullopt;
    for (auto it = m_conversation->messages.crbegin(); it != m_conversation->messages.crend(); ++it) {
        if (it->role != QLatin1String("user"))
            continue;
        if (it->text.isEmpty())
            return std::nullopt;
        const QList<YarlaScreenHelpAction> matches = matchingYarlaGuides(m_helpActions, it->text);
        if (matches.isEmpty())
            return std::nullopt;
        return matches.first();
    }
    return std::nullopt;
}

#include "moc_support_chat_screen.cpp"
