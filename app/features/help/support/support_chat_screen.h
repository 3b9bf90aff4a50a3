#pragma once

#include "core/timer_factory.h"
#include "features/help/support/support_chat_api.h"
#include "features/help/support/support_chat_voice.h"
#include "features/help/support/yarla_help_actions.h"

#include <QFrame>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ZidaAvatar;

// The status card at the top of the chat: Zode, who answers, whether a person is there, the case
// and the chat's own controls.
class YarlaConversationHeader : public QFrame
{
    Q_OBJECT
public:
    explicit YarlaConversationHeader(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setAvailability(const QString &text, bool humanOnline);
    void setCaseLine(const std::optional<QString> &line);
    void setSpeaking(bool speaking);
    void setAwake(bool awake);
    QHBoxLayout *trailing() const { return m_trailing; }
    ZidaAvatar *avatar() const { return m_avatar; }

private:
    ZidaAvatar *m_avatar;
    QLabel *m_title;
    QLabel *m_dot;
    QLabel *m_availability;
    QLabel *m_case;
    QHBoxLayout *m_trailing;
};

// What tests replace in the chat: the client, the voice, the timers and the new-chat question.
struct SupportChatSeams
{
    std::function<std::shared_ptr<SupportChatApi>()> api;
    SupportChatVoiceFactory voice;
    TimerFactory *timers = nullptr;
    std::function<QCoro::Task<bool>(QWidget *)> confirmNewChat;
};

// The chat with support: Zode answers first; the user can ask for a person, report a problem,
// have answers read aloud and start over. Embedded in the help popup's tab, or standalone.
class SupportChatScreen : public QWidget
{
    Q_OBJECT
public:
    using ShowGuide = std::function<void(const YarlaScreenHelpAction &)>;
    static constexpr std::chrono::seconds kPollInterval{5};
    static constexpr int kCompactHeight = 330;
    static constexpr int kAppBarHeight = 56;
    static constexpr int kMaxBubbleWidth = 580;
    static constexpr int kMaxMessageLength = 4000;
    static const QString kConnectError;

    using Seams = SupportChatSeams;

    SupportChatScreen(bool embedded, bool active, std::optional<QString> initialText = std::nullopt,
                      QList<YarlaScreenHelpAction> helpActions = {}, ShowGuide onShowGuide = {},
                      QWidget *parent = nullptr, Seams seams = {});
    ~SupportChatScreen() override;

    void setActive(bool active);
    void setInitialText(const std::optional<QString> &text);
    // The application's lifecycle reached the chat.
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    bool embedded() const { return m_embedded; }
    bool active() const { return m_active; }
    bool busy() const { return m_busy; }
    bool canSend() const;
    bool humanOnline() const;
    bool compact() const;
    bool reportMode() const { return m_reportMode; }
    const std::optional<SupportConversation> &conversation() const { return m_conversation; }
    const std::optional<QString> &errorText() const { return m_error; }
    QString voiceLanguage() const { return m_language; }
    bool deviceVoice() const { return m_deviceVoice; }
    YarlaConversationHeader *header() const { return m_header; }
    QScrollArea *messageList() const { return m_list; }
    QPlainTextEdit *messageField() const { return m_field; }
    SupportChatVoice *voice() const { return m_voice.get(); }

    // Asks before it starts a new conversation.
    static QCoro::Task<bool> askForNewChat(QWidget *parent);

Q_SIGNALS:
    // "Close help" of the standalone screen.
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Pending
    {
        QString text;
        QString action;
        QString requestId;
    };

    QCoro::Task<> open(bool fresh = false);
    QCoro::Task<> refresh();
    QCoro::Task<> send(QString action = QStringLiteral("chat"), std::optional<QString> text = std::nullopt);
    QCoro::Task<> newChat();
    QCoro::Task<> readAloud(int position, QString text, bool studio, std::optional<QString> id);
    void showConversation(const SupportConversation &conversation);
    void retry();
    void chooseVoice(const QString &choice);
    void launch(QCoro::Task<> task);

    void build();
    void buildSupportActions();
    QWidget *buildBubble(const SupportMessage &message, int position);
    QWidget *buildClosing();
    void render();
    void rebuildList();
    QString listKey() const;
    void watchScrolling();
    void buildVoiceMenu();
    void updateVoiceMenu();
    std::optional<YarlaScreenHelpAction> matchingGuide() const;

    bool m_embedded;
    bool m_active;
    std::optional<QString> m_initialText;
    QList<YarlaScreenHelpAction> m_helpActions;
    ShowGuide m_onShowGuide;
    Seams m_seams;
    TimerFactory *m_timers;

    std::shared_ptr<SupportChatApi> m_api;
    std::unique_ptr<SupportChatVoice> m_voice;
    TimerHandle m_poll;
    QString m_language = QStringLiteral("auto");
    bool m_deviceVoice = false;
    std::optional<SupportConversation> m_conversation;
    bool m_busy = false;
    bool m_refreshing = false;
    bool m_foreground = true;
    bool m_reportMode = false;
    int m_generation = 0;
    std::optional<QString> m_error;
    std::optional<Pending> m_pending;
    // Whether the list keeps to its end (see watchScrolling), and the state its items were drawn from.
    bool m_followEnd = true;
    bool m_adjustingScroll = false;
    QString m_listKey;
    bool m_lastCompact = false;

    // Holds the list items of the last rebuild until they are deleted.
    QWidget *m_retired = nullptr;
    QWidget *m_appBar = nullptr;
    QProgressBar *m_progress = nullptr;
    QVBoxLayout *m_top = nullptr;
    YarlaConversationHeader *m_header = nullptr;
    QToolButton *m_voiceButton = nullptr;
    QMenu *m_voiceMenu = nullptr;
    QList<QAction *> m_voiceActions;
    QToolButton *m_headerNewChat = nullptr;
    QWidget *m_supportActions = nullptr;
    QPushButton *m_humanButton = nullptr;
    QPushButton *m_reportButton = nullptr;
    QPushButton *m_aiButton = nullptr;
    QToolButton *m_barNewChat = nullptr;
    QScrollArea *m_list = nullptr;
    QVBoxLayout *m_items = nullptr;
    QLabel *m_voiceStatus = nullptr;
    QWidget *m_errorRow = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_retry = nullptr;
    QWidget *m_reportRow = nullptr;
    QLabel *m_fieldLabel = nullptr;
    QPlainTextEdit *m_field = nullptr;
    QToolButton *m_send = nullptr;
    QLabel *m_privacy = nullptr;
};
