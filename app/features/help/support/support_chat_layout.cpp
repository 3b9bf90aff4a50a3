/*
 * Builds the support chat's widgets and redraws them from the screen's state. build() creates the
 * fixed parts once. After that render() copies the state into them and calls rebuildList(), which
 * replaces the message items only when listKey() has changed. Clicks and Enter either start a
 * send, a new chat or a reading through launch(), or change a flag and render again. The header
 * and the support actions are single widgets that move between the fixed top and the scrolled
 * list, so a rebuild has to take them out before the old items go.
 */
#include "features/help/support/support_chat_screen.h"

#include "core/error_zone.h"
#include "features/help/support/support_chat_text.h"
#include "features/help/support/yarla_icons.h"
#include "features/help/support/zida_avatar.h"
#include "kit/family/family_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/wrap_layout.h"
#include "kit/ui/look_sheet.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A message as it was written: selectable, never read as markup, wrapped at word boundaries and,
// for a word wider than the bubble (a pasted link, a key held down), inside the word.
class BubbleText final : public QTextEdit
{
public:
    // The widget and m_measure get the same text, font, zero margin and wrap mode. A setting
    // changed on one side only would make the measured height differ from the drawn one, and with
    // both scroll bars off the surplus text would be cut.
    BubbleText(const QString &text, QWidget *parent) : QTextEdit(parent)
    {
        setObjectName(QStringLiteral("support-bubble-text"));
        QFont font = this->font();
        font.setPixelSize(14);
        setFont(font);
        setReadOnly(true);
        setAcceptRichText(false);
        setPlainText(text);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setFocusPolicy(Qt::ClickFocus);
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document()->setDocumentMargin(0);
        viewport()->setAutoFillBackground(false);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        m_measure.setDocumentMargin(0);
        m_measure.setDefaultFont(font);
        QTextOption option = m_measure.defaultTextOption();
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_measure.setDefaultTextOption(option);
        m_measure.setPlainText(text);
    }

    bool hasHeightForWidth() const override { return true; }
    // Wraps the text at the offered width in m_measure and rounds the height up. The width is kept
    // at 1 or more because QTextDocument takes a negative text width as "do not wrap", which would
    // report the unwrapped height.
    int heightForWidth(int width) const override
    {
        m_measure.setTextWidth(std::max(1, width));
        return int(std::ceil(m_measure.size().height()));
    }
    QSize sizeHint() const override
    {
        // A width of -1 lifts the wrapping, so idealWidth() is that of the longest line. It is
        // rounded up and given one spare pixel, so that rounding cannot push the last word onto a
        // new line: 120.3 becomes 122.
        m_measure.setTextWidth(-1);
        const int width = int(std::ceil(m_measure.idealWidth())) + 1;
        return QSize(width, heightForWidth(width));
    }
    // Lets a layout narrow the bubble far below its unwrapped width; the text then wraps and
    // heightForWidth() supplies the height.
    QSize minimumSizeHint() const override { return QSize(40, fontMetrics().lineSpacing()); }

protected:
    // The list around the bubble scrolls, not the text.
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }
    // A font set later, by a style sheet for instance, has to reach m_measure too, and the layout
    // has to ask for the height again.
    void changeEvent(QEvent *event) override
    {
        QTextEdit::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            m_measure.setDefaultFont(font());
            updateGeometry();
        }
    }

private:
    // A second document used for measuring only, so that trying out widths never lays out the
    // visible text anew. It is mutable because the size queries are const.
    mutable QTextDocument m_measure;
};


// An English text of the chat in the language `widget` reads.
QString said(const QWidget *widget, const char *english)
{
    // Decoded as UTF-8 because several of the English texts hold characters beyond ASCII, such as
    // the middle dot and the ellipsis.
    return FamilyCopy::of(widget).text(QString::fromUtf8(english));
}

// The button keeps the pointer `tip`, not a copy, and reads it again on a language change, so
// `tip` has to outlive the button; string literals do. The accessible name repeats the tip because
// the button shows an icon and no text.
QToolButton *chatIconButton(const QIcon &icon, const char *tip, const char *name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(icon);
    const auto readTip = [button, tip] {
        button->setToolTip(said(button, tip));
        button->setAccessibleName(button->toolTip());
    };
    readTip();
    LanguageReread::watch(button, readTip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    return button;
}

// The text is fixed here once, already in its final language; chatCopyButton() adds the following
// of the language. The ampersands are treated because QPushButton would take a single "&" as the
// mark of a shortcut key.
QPushButton *chatTextButton(const QString &text, const QIcon &icon, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(icon, literalAmpersands(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        lookSheet(QStringLiteral("QPushButton { color: %help.deep%; font-weight: bold; padding: 6px 10px;"
                                 " border: none; border-radius: 14px; }"
                                 "QPushButton:hover { background: %help.soft%; }"
                                 "QPushButton:disabled { color: %help.muted%; }")));
    return button;
}

// A text button of the chat whose English `text` follows the chat's language.
QPushButton *chatCopyButton(const char *text, const QIcon &icon, const char *name, QWidget *parent)
{
    QPushButton *button = chatTextButton(QString(), icon, name, parent);
    LanguageReread::text(button, [button, text] { return literalAmpersands(said(button, text)); });
    return button;
}

// A label of the chat whose English `text` follows the chat's language.
QLabel *chatCopyLabel(const char *text, const char *name, QWidget *parent, int pixels = 0, bool bold = false)
{
    QLabel *label = supportChatLabel(QString(), name, parent, pixels, bold);
    LanguageReread::text(label, [label, text] { return said(label, text); });
    return label;
}

const char *kRoleProperty = "supportRole";

// Returns English text that the caller still has to pass through said(). A role outside the three
// known ones gets the plain "Support" label, so a new role from the service still shows.
const char *roleLabel(const QString &role)
{
    if (role == QLatin1String("user"))
        return "You";
    if (role == QLatin1String("assistant"))
        return "Zode · AI guide";
    if (role == QLatin1String("human"))
        return "Human support";
    return "Support";
}

// Suggested openings. Both texts go through said(): the label is drawn on the chip, the prompt is
// what a click sends as the user's message.
const struct
{
    const char *label;
    const char *prompt;
} kChatChips[] = {
    {"Start a lesson", "How do I start a reading lesson?"},
    {"Help with login", "Can you help me sign in?"},
    {"Help in Afrikaans", "Help my asseblief in Afrikaans. Hoe begin ek ’n leesles?"},
    {"Find a report", "How do I find a student report?"},
};

// The voice menu's items in their order: the answer languages, then the two voices.
const char *const kVoiceItems[] = {"Detect answer language", "English", "Afrikaans", "Zode · studio voice", "Device voice"};

} // namespace

// Creates each lasting widget once and leaves texts, visibility and enabled states that depend on
// the conversation to render(). The header and the support actions get no place in a layout here;
// rebuildList() gives them one.
void SupportChatScreen::build()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(8);
    // A hidden parent for list items that have been replaced and wait for their deletion.
    m_retired = new QWidget(this);
    m_retired->setObjectName(QStringLiteral("support-retired"));
    m_retired->hide();

    // There is one "New chat" button for both forms of the screen. It starts under the screen and
    // then moves into the app bar or, when embedded, into the header.
    m_barNewChat = chatIconButton(yarlaIcon(YarlaIcon::refresh), "New chat", "support-new-chat", this);
    connect(m_barNewChat, &QToolButton::clicked, this, [this] { launch(newChat()); });
    if (!m_embedded) {
        m_appBar = new QWidget(this);
        m_appBar->setObjectName(QStringLiteral("support-app-bar"));
        m_appBar->setFixedHeight(kAppBarHeight);
        auto *bar = new QHBoxLayout(m_appBar);
        bar->setContentsMargins(8, 0, 8, 0);
        QToolButton *close = chatIconButton(yarlaIcon(YarlaIcon::close), "Close help", "support-close", m_appBar);
        connect(close, &QToolButton::clicked, this, &SupportChatScreen::closeRequested);
        bar->addWidget(close);
        bar->addWidget(chatCopyLabel("Chat with Zode", "support-app-title", m_appBar, 18, true), 1);
        m_barNewChat->setParent(m_appBar);
        bar->addWidget(m_barNewChat);
        root->addWidget(m_appBar);
    }

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("support-progress"));
    // An empty range turns the bar into a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    root->addWidget(m_progress);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 0, 12, 12);
    body->setSpacing(8);
    m_top = new QVBoxLayout;
    m_top->setSpacing(8);
    body->addLayout(m_top);

    m_header = new YarlaConversationHeader(this);
    m_voiceButton = chatIconButton(yarlaIcon(YarlaIcon::tune), "Voice language and provider",
                                   "support-voice-menu", m_header);
    m_voiceButton->setPopupMode(QToolButton::InstantPopup);
    m_voiceMenu = new QMenu(m_voiceButton);
    m_voiceButton->setMenu(m_voiceMenu);
    buildVoiceMenu();
    m_header->trailing()->addWidget(m_voiceButton);
    if (m_embedded) {
        // Both members now point to the same button, so enabling m_barNewChat in render() covers
        // the embedded form as well.
        m_headerNewChat = m_barNewChat;
        m_headerNewChat->setParent(m_header);
        m_header->trailing()->addWidget(m_headerNewChat);
    }
    buildSupportActions();

    m_list = new QScrollArea(this);
    m_list->setObjectName(QStringLiteral("support-messages"));
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    m_items = new QVBoxLayout(page);
    m_items->setContentsMargins(0, 0, 0, 0);
    m_items->setSpacing(10);
    setSeeThroughPage(m_list, page);
    body->addWidget(m_list, 1);

    m_voiceStatus = supportChatLabel(QString(), "support-voice-status", this, 12);
    body->addWidget(m_voiceStatus);

    m_errorRow = new QWidget(this);
    auto *errorLine = new QHBoxLayout(m_errorRow);
    errorLine->setContentsMargins(0, 0, 0, 0);
    m_errorLabel = supportChatLabel(QString(), "support-error", m_errorRow, 13);
    m_errorLabel->setStyleSheet(lookSheet(QStringLiteral("color: %help.error%;")));
    errorLine->addWidget(m_errorLabel, 1);
    m_retry = chatCopyButton("Retry", QIcon(), "support-retry", m_errorRow);
    connect(m_retry, &QPushButton::clicked, this, &SupportChatScreen::retry);
    errorLine->addWidget(m_retry);
    body->addWidget(m_errorRow);

    m_reportRow = new QWidget(this);
    auto *reportLine = new QHBoxLayout(m_reportRow);
    reportLine->setContentsMargins(0, 0, 0, 0);
    reportLine->addWidget(chatCopyLabel("What happened? What did you expect?", "support-report-line", m_reportRow, 13, true),
                          1);
    QToolButton *cancelReport = chatIconButton(yarlaIcon(YarlaIcon::close), "Cancel problem report",
                                               "support-report-cancel", m_reportRow);
    // Leaves report mode but keeps what was typed, so the text can still go out as an ordinary
    // chat message.
    connect(cancelReport, &QToolButton::clicked, this, [this] {
        m_reportMode = false;
        render();
    });
    reportLine->addWidget(cancelReport);
    body->addWidget(m_reportRow);

    m_fieldLabel = supportChatLabel(QString(), "support-message-label", this, 12, true);
    body->addWidget(m_fieldLabel);
    auto *input = new QHBoxLayout;
    input->setSpacing(8);
    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(QStringLiteral("support-message"));
    const auto readPlaceholder = [field = m_field] { field->setPlaceholderText(said(field, "Ask me how, what or where…")); };
    readPlaceholder();
    LanguageReread::watch(m_field, readPlaceholder);
    m_field->setTabChangesFocus(true);
    m_field->installEventFilter(this);
    // Cuts over-long input, pasted text included, to the first kMaxMessageLength UTF-16 units.
    // setPlainText() raises textChanged again, but the text then has exactly the allowed length
    // and the second call does nothing. It also puts the cursor at the start, hence the move to
    // the end.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_field->toPlainText();
        if (text.size() > kMaxMessageLength) {
            m_field->setPlainText(text.left(kMaxMessageLength));
            m_field->moveCursor(QTextCursor::End);
        }
    });
    input->addWidget(m_field, 1);
    m_send = chatIconButton(yarlaIcon(YarlaIcon::arrowUp, Qt::white), "Send message", "support-send", this);
    m_send->setAutoRaise(false);
    m_send->setFixedSize(44, 44);
    m_send->setStyleSheet(lookSheet(QStringLiteral("#support-send { background: %help.seed%; border-radius: 22px; }"
                                                   "#support-send:disabled { background: %help.sendDisabled%; }")));
    // The mode is read at the moment of the click, so one button serves both chat messages and
    // problem reports.
    connect(m_send, &QToolButton::clicked, this,
            [this] { launch(send(m_reportMode ? QStringLiteral("report") : QStringLiteral("chat"))); });
    input->addWidget(m_send, 0, Qt::AlignBottom);
    body->addLayout(input);

    m_privacy = chatCopyLabel("Keep passwords and private learner details out of chat.", "support-privacy", this, 12);
    body->addWidget(m_privacy);
    root->addLayout(body, 1);
}

// "Human" and "AI" send at once, each with its own action and a ready sentence in the chat's
// language. "Report" sends nothing yet: it switches to report mode, and the next message from the
// field goes out as the report.
void SupportChatScreen::buildSupportActions()
{
    m_supportActions = new QWidget(this);
    m_supportActions->setObjectName(QStringLiteral("support-actions"));
    auto *wrap = new WrapLayout(m_supportActions, 6);
    m_humanButton = chatCopyButton("Speak to a human", QIcon(QStringLiteral(":/assets/images/icons/support.svg")),
                                   "support-human", m_supportActions);
    connect(m_humanButton, &QPushButton::clicked, this, [this] {
        launch(send(QStringLiteral("human"), said(this, "I would like to speak to a human.")));
    });
    m_reportButton = chatTextButton(QString(), yarlaIcon(YarlaIcon::bug), "support-report", m_supportActions);
    LanguageReread::text(m_reportButton, [button = m_reportButton] {
        return literalAmpersands(FamilyCopy::of(button).text(QStringLiteral("Report a problem")));
    });
    connect(m_reportButton, &QPushButton::clicked, this, [this] {
        m_reportMode = true;
        render();
        m_field->setFocus();
    });
    m_aiButton = chatCopyButton("Back to AI guide", yarlaIcon(YarlaIcon::sparkle), "support-ai", m_supportActions);
    connect(m_aiButton, &QPushButton::clicked, this, [this] {
        launch(send(QStringLiteral("ai"), said(this, "Please help me with a Kestrova guide.")));
    });
    for (QPushButton *button : {m_humanButton, m_reportButton, m_aiButton})
        wrap->addWidget(button);
}

// Builds one message row without a parent; rebuildList() puts it on the page. `position` counts
// from 1 and becomes the reading key, so the third message has key "3" and its button the name
// "yarla-read-3". What is drawn here from changing state has to be part of listKey() as well, or
// the row would stay outdated.
QWidget *SupportChatScreen::buildBubble(const SupportMessage &message, int position)
{
    const bool own = message.role == QLatin1String("user");
    auto *row = new QWidget;
    row->setProperty(kRoleProperty, message.role);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *bubble = new QFrame(row);
    bubble->setObjectName(own ? QStringLiteral("support-bubble-own") : QStringLiteral("support-bubble"));
    bubble->setMaximumWidth(kMaxBubbleWidth);
    bubble->setStyleSheet(
        own ? lookSheet(QStringLiteral("#support-bubble-own { background: %help.night%; border-radius: 18px; }"
                                       "#support-bubble-own QLabel, #support-bubble-own QTextEdit { color: white;"
                                       " background: transparent; }"))
            : lookSheet(QStringLiteral("#support-bubble { background: white; border: 1px solid %help.line%;"
                                       " border-radius: 18px; }"
                                       "#support-bubble QLabel, #support-bubble QTextEdit { color: %help.ink%;"
                                       " background: transparent; }")));
    auto *column = new QVBoxLayout(bubble);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(4);
    column->addWidget(supportChatLabel(said(this, roleLabel(message.role)), "support-bubble-label", bubble, 11, true));
    column->addWidget(new BubbleText(message.text, bubble));
    if (message.role == QLatin1String("assistant") || message.role == QLatin1String("human")) {
        const QString key = QString::number(position);
        const bool reading = m_voice->speakingKey() == key;
        // The service's voice needs three things: the user has not chosen the device voice, the
        // conversation offers voice, and the message has an id. An answer without an id is
        // therefore labelled for the device voice even while the others get the studio voice.
        const bool studio = !m_deviceVoice && m_conversation && m_conversation->voiceAvailable && message.id.has_value();
        const QString label = said(this, reading  ? "Stop reading"
                                         : studio ? "Read aloud · studio voice"
                                                  : "Read aloud · device voice");
        QPushButton *read = chatTextButton(label, yarlaIcon(reading ? YarlaIcon::stop : YarlaIcon::speaker), "", bubble);
        read->setObjectName(QStringLiteral("yarla-read-") + key);
        // Text and id are copied for the click handler, since `message` is a reference into a
        // conversation that may be replaced before the click. From here on `said` means this
        // string and hides the translating function.
        const QString said = message.text;
        const std::optional<QString> id = message.id;
        connect(read, &QPushButton::clicked, this,
                [this, position, said, studio, id] { launch(readAloud(position, said, studio, id)); });
        column->addWidget(read, 0, Qt::AlignLeft);
    }
    // The stretch takes the free width: on the left for the user's own messages, which pushes them
    // right, and on the right for the others.
    if (own) {
        line->addStretch(1);
        line->addWidget(bubble);
    } else {
        line->addWidget(bubble);
        line->addStretch(1);
    }
    return row;
}

// Builds what follows the last message: the chips and the matching guide, each only when it
// applies. With neither, an empty widget is returned, so the caller needs no null check.
QWidget *SupportChatScreen::buildClosing()
{
    auto *closing = new QWidget;
    closing->setObjectName(QStringLiteral("support-closing"));
    auto *column = new QVBoxLayout(closing);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The chips show only while the conversation holds exactly one message. With none, or from the
    // second on, they are left out.
    if (m_conversation && m_conversation->messages.size() == 1) {
        auto *chips = new QWidget(closing);
        chips->setObjectName(QStringLiteral("support-chips"));
        auto *wrap = new WrapLayout(chips, 8);
        for (const auto &chip : kChatChips) {
            auto *button = new QPushButton(yarlaIcon(YarlaIcon::sparkle), said(this, chip.label), chips);
            button->setObjectName(QStringLiteral("support-chip"));
            // Set once for the life of the chip. When canSend() changes, listKey() changes with it
            // and the chips are built again.
            button->setEnabled(canSend());
            button->setStyleSheet(lookSheet(
                QStringLiteral("QPushButton { background: %help.soft%; color: %help.deep%; border-radius: 16px;"
                               " padding: 6px 12px; }"
                               "QPushButton:disabled { color: %help.muted%; }")));
            const QString prompt = said(this, chip.prompt);
            connect(button, &QPushButton::clicked, this, [this, prompt] { launch(send(QStringLiteral("chat"), prompt)); });
            wrap->addWidget(button);
        }
        column->addWidget(chips);
    }
    if (const std::optional<YarlaScreenHelpAction> guide = matchingGuide()) {
        column->addWidget(supportChatLabel(said(this, "MATCHING APP GUIDES"), "support-guides-heading", closing, 12, true));
        const QString showMe = FamilyCopy::of(this).format(QStringLiteral("Show me · {title}"), {{QStringLiteral("title"), guide->title}});
        auto *show = new QPushButton(guide->icon, literalAmpersands(showMe), closing);
        show->setObjectName(QStringLiteral("support-show-guide"));
        show->setStyleSheet(lookSheet(
            QStringLiteral("QPushButton { color: %help.deep%; border: 1px solid %help.seed%; border-radius: 18px;"
                           " padding: 8px 14px; background: transparent; }")));
        // A copy for the handler, because `guide` ends with this block while the button lives on.
        const YarlaScreenHelpAction chosen = *guide;
        connect(show, &QPushButton::clicked, this, [this, chosen] {
            if (m_onShowGuide)
                m_onShowGuide(chosen);
        });
        column->addWidget(show, 0, Qt::AlignLeft);
    }
    return closing;
}

// Joins the parts with the control character 0x1F, which ordinary text does not contain, so
// neighbouring parts do not run together. Most flags add an empty string when off, which keeps the
// later parts in their places. The extra "i" tells a message with an empty id from one with none,
// and "conversation" tells an empty conversation from one not loaded yet.
QString SupportChatScreen::listKey() const
{
    // Everything the list's items are drawn from; a render that changes none of it leaves them be.
    QStringList parts{LanguageReread::languageOf(this), compact() ? QStringLiteral("c") : QStringLiteral("w"),
                      canSend() ? QStringLiteral("s") : QString(),
                      m_deviceVoice ? QStringLiteral("d") : QString(), m_voice->speakingKey().value_or(QString())};
    if (m_conversation) {
        parts << QStringLiteral("conversation") << (m_conversation->voiceAvailable ? QStringLiteral("v") : QString());
        for (const SupportMessage &message : m_conversation->messages)
            parts << message.role << message.text << message.id.value_or(QString()) << (message.id ? QStringLiteral("i") : QString());
    }
    if (const std::optional<YarlaScreenHelpAction> guide = matchingGuide())
        parts << QStringLiteral("guide") << guide->title;
    return parts.join(QChar(0x1F));
}

void SupportChatScreen::watchScrolling()
{
    QScrollBar *bar = m_list->verticalScrollBar();
    // The list follows its end while the reader is there, or a reply was just shown; anywhere else
    // it stays where the reader left it, whatever grows below.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        // Growing content moves the maximum but not the value. With the view at 500 of 500 and a
        // new maximum of 620, the value is set to 620 if the end is being followed. The flag marks
        // this as the code's own move, and its former value is put back because rebuildList() may
        // already have set it.
        if (m_followEnd && bar->value() != maximum) {
            const bool adjusting = std::exchange(m_adjustingScroll, true);
            bar->setValue(maximum);
            m_adjustingScroll = adjusting;
        }
    });
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        // Only moves not made by this code decide about following: scrolling back to 480 of 500
        // ends it, reaching 500 starts it again.
        if (!m_adjustingScroll)
            m_followEnd = value >= bar->maximum();
    });
}

// Replaces the list's items in a strict order: rescue the kept widgets, retire the old items,
// place the header, add the new items, lay them out, and only then restore the scroll position.
void SupportChatScreen::rebuildList()
{
    const QString key = listKey();
    // Unchanged content keeps its widgets, and with them any text selected in a bubble, however
    // often render() runs.
    if (key == m_listKey)
        return;
    m_listKey = key;
    QScrollBar *bar = m_list->verticalScrollBar();
    const int keep = bar->value();
    // Set for the whole rebuild. The range changes on the way would otherwise look like the
    // reader's scrolling and alter m_followEnd.
    const bool adjusting = std::exchange(m_adjustingScroll, true);
    // The header and the support actions move between the list and the top; they are kept.
    for (QWidget *kept : {static_cast<QWidget *>(m_header), m_supportActions}) {
        // In the compact form both widgets sit inside the first list item. Moving them under the
        // screen keeps them from being deleted with that item in the loop below.
        m_top->removeWidget(kept);
        kept->hide();
        kept->setParent(this);
    }
    // The old items go later: the button that asked for this rebuild may still be in its click.
    while (QLayoutItem *item = m_items->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // The widget leaves the page at once, while its deletion waits for the event loop.
            widget->hide();
            widget->setParent(m_retired);
            widget->deleteLater();
        }
        // takeAt() hands the layout item to the caller, and deleting it does not delete its
        // widget. The final stretch has no widget, so its item is all there is to remove.
        delete item;
    }
    QWidget *page = m_list->widget();
    const bool inList = compact();
    QLayout *headerHome = m_top;
    // In the compact form the header and actions become the first list item and scroll away with
    // the messages. In the wide form they stay in m_top above the list.
    if (inList) {
        auto *first = new QWidget(page);
        auto *firstColumn = new QVBoxLayout(first);
        firstColumn->setContentsMargins(0, 0, 0, 0);
        firstColumn->setSpacing(8);
        m_items->addWidget(first);
        headerHome = firstColumn;
    }
    // A layout nested in others reports the widget that the outermost one belongs to, so m_top
    // gives the screen and firstColumn gives `first`.
    m_header->setParent(headerHome->parentWidget() ? headerHome->parentWidget() : this);
    headerHome->addWidget(m_header);
    m_header->show();
    m_supportActions->setParent(m_header->parentWidget());
    headerHome->addWidget(m_supportActions);
    // The actions stay hidden until a conversation has loaded.
    m_supportActions->setVisible(m_conversation.has_value());
    if (m_conversation) {
        for (int i = 0; i < m_conversation->messages.size(); ++i)
            m_items->addWidget(buildBubble(m_conversation->messages.at(i), i + 1));
    }
    QWidget *closing = buildClosing();
    closing->setParent(page);
    m_items->addWidget(closing);
    // Keeps a short conversation at the top instead of spreading its items over the height.
    m_items->addStretch(1);
    // Layouts leave hidden widgets out, so the items are shown before activate() for their heights
    // to count in the new range.
    for (int i = 0; i < m_items->count(); ++i) {
        if (QWidget *widget = m_items->itemAt(i)->widget()) {
            widget->setParent(page);
            widget->show();
        }
    }
    m_items->activate();
    // The area sizes its page now rather than on its next layout pass, so the value set below is
    // measured against the new content and not clamped to the old, or to an empty page.
    m_list->setWidgetResizable(true);
    // setValue() limits the value to the range, so a position kept from a longer list ends at the
    // new maximum.
    bar->setValue(m_followEnd ? bar->maximum() : keep);
    m_adjustingScroll = adjusting;
}

// m_voiceActions has to keep the order of kVoiceItems, since both the language watch below and
// updateVoiceMenu() find the items by index: 0 to 2 the languages, 3 the studio voice, 4 the
// device voice.
void SupportChatScreen::buildVoiceMenu()
{
    auto *languages = new QActionGroup(m_voiceMenu);
    const std::pair<const char *, QString> languageItems[] = {
        {kVoiceItems[0], QStringLiteral("auto")},
        {kVoiceItems[1], QStringLiteral("en")},
        {kVoiceItems[2], QStringLiteral("af")},
    };
    for (const auto &languageItem : languageItems) {
        const QString choice = languageItem.second;
        QAction *item = m_voiceMenu->addAction(said(this, languageItem.first));
        item->setCheckable(true);
        // The group makes the three languages exclude each other. The two voices are outside it;
        // updateVoiceMenu() sets their marks.
        item->setActionGroup(languages);
        // The code stored here is what updateVoiceMenu() compares with m_language.
        item->setData(choice);
        connect(item, &QAction::triggered, this, [this, choice] { chooseVoice(choice); });
        m_voiceActions.append(item);
    }
    m_voiceMenu->addSeparator();
    QAction *studio = m_voiceMenu->addAction(said(this, kVoiceItems[3]));
    studio->setCheckable(true);
    connect(studio, &QAction::triggered, this, [this] { chooseVoice(QStringLiteral("cloud")); });
    QAction *device = m_voiceMenu->addAction(said(this, kVoiceItems[4]));
    device->setCheckable(true);
    connect(device, &QAction::triggered, this, [this] { chooseVoice(QStringLiteral("device")); });
    m_voiceActions.append(studio);
    m_voiceActions.append(device);
    LanguageReread::watch(m_voiceButton, [this] {
        for (int i = 0; i < int(std::size(kVoiceItems)); ++i)
            m_voiceActions.at(i)->setText(said(this, kVoiceItems[i]));
    });
}

// Sets the marks from the state. setChecked() does not raise triggered, so this never calls
// chooseVoice(). The marks of the two voices are exact opposites: if the conversation offers no
// voice, or none is loaded, the studio item is disabled and the device item is marked, even when
// m_deviceVoice is false.
void SupportChatScreen::updateVoiceMenu()
{
    const bool cloud = m_conversation && m_conversation->voiceAvailable;
    for (int i = 0; i < 3; ++i)
        m_voiceActions.at(i)->setChecked(m_language == m_voiceActions.at(i)->data().toString());
    m_voiceActions.at(3)->setEnabled(cloud);
    m_voiceActions.at(3)->setChecked(cloud && !m_deviceVoice);
    m_voiceActions.at(4)->setChecked(m_deviceVoice || !cloud);
}

// Brings the whole screen in line with the state and may be called at any time after build(). Code
// that changes a state flag calls it afterwards, as the report buttons do.
void SupportChatScreen::render()
{
    const bool sendable = canSend();
    const bool ai = m_conversation && m_conversation->mode == QLatin1String("AI");
    const bool isCompact = compact();
    // Remembers the form this render is for; resizeEvent() compares with it.
    m_lastCompact = isCompact;

    m_progress->setVisible(m_busy);
    m_header->setTitle(said(this, ai                ? "Zode · AI guide"
                                  : !m_conversation ? "Kestrova help, with a personal touch"
                                                    : "Human support inbox"));
    // The order matters: an error comes first, even with a conversation loaded, because what was
    // last heard about availability may no longer hold.
    const char *availability = m_error                ? "Availability unknown — reconnect to check"
                               : !m_conversation      ? "Connecting to support…"
                               : humanOnline()        ? "Human support available"
                                                      : "Human support offline — you can leave a message";
    m_header->setAvailability(said(this, availability), humanOnline());
    std::optional<QString> caseLine;
    if (m_conversation && m_conversation->caseId) {
        // A case without a status counts as "NEW". Underscores become spaces in this local copy
        // only: id "C7" with status "IN_PROGRESS" reads "C7 · IN PROGRESS".
        QString status = m_conversation->caseStatus.value_or(QStringLiteral("NEW"));
        caseLine = *m_conversation->caseId + QStringLiteral(" · ") + status.replace(QLatin1Char('_'), QLatin1Char(' '));
    }
    m_header->setCaseLine(caseLine);
    m_header->setSpeaking(m_voice->speakingKey().has_value());
    m_header->setAwake(m_active && m_foreground);
    // Depends on m_busy alone and not on canSend(), unlike the sending controls below.
    m_barNewChat->setEnabled(!m_busy);

    m_humanButton->setEnabled(sendable);
    m_reportButton->setEnabled(sendable);
    m_aiButton->setEnabled(sendable);
    m_aiButton->setVisible(m_conversation && !ai);
    updateVoiceMenu();
    rebuildList();

    const std::optional<QString> voiceStatus = m_voice->statusText();
    const FamilyCopy copy = FamilyCopy::of(this);
    // The voice's and the service's messages are kept as written and shown in the chat's language.
    m_voiceStatus->setText(copy.text(voiceStatus.value_or(QString())));
    m_voiceStatus->setVisible(voiceStatus.has_value());
    m_errorLabel->setText(copy.text(m_error.value_or(QString())));
    m_errorRow->setVisible(m_error.has_value());
    m_retry->setEnabled(!m_busy);
    m_reportRow->setVisible(m_reportMode);
    m_fieldLabel->setText(said(this, m_reportMode ? "Describe the problem" : "Message Zode"));
    m_field->setEnabled(sendable);
    m_send->setEnabled(sendable);
    const int lines = isCompact ? 1 : 3;
    const int lineHeight = m_field->fontMetrics().lineSpacing();
    // Room for the text lines plus the document margin and the frame, each above and below. With a
    // line spacing of 17, a margin of 4 and a frame of 1, three lines give 51 + 8 + 2 = 61 pixels
    // and one line gives 27.
    m_field->setFixedHeight(lines * lineHeight + 2 * int(m_field->document()->documentMargin()) + 2 * m_field->frameWidth());
    m_field->setLineWrapMode(isCompact ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    m_privacy->setVisible(!isCompact);
}

void SupportChatScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Renders only when the size crosses between the compact and the wide form; the layouts handle
    // other size changes by themselves.
    if (compact() != m_lastCompact)
        render();
}

// Sees the keys of m_field before the field does, through the filter installed in build().
// Shift+Enter and the wide form pass through, so there the key still starts a new line.
bool SupportChatScreen::eventFilter(QObject *watched, QEvent *event)
{
    // A one-line field sends with Enter, as a single-line field would.
    if (watched == m_field && event->type() == QEvent::KeyPress && compact()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            if (canSend())
                launch(send(m_reportMode ? QStringLiteral("report") : QStringLiteral("chat")));
            // The key is consumed even when nothing can be sent, so a plain Enter never puts a
            // line break into the one-line field.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
