#pragma once

#include "features/help/support/yarla_help_actions.h"
#include "features/help/support/zida_avatar.h"

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SupportChatScreen;

// The assistant's modal popup over a whole window: inset 12 from its edges, at most 760 × 820,
// with a light look of its own. Clicks and keys outside it do nothing; it closes only through
// closeWith().
class YarlaPopupDialog : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kInset = 12;
    static constexpr int kMaxWidth = 760;
    static constexpr int kMaxHeight = 820;
    static constexpr int kRadius = 28;

    explicit YarlaPopupDialog(QWidget *window);
    ~YarlaPopupDialog() override;

    QFrame *panel() const { return m_panel; }
    void setContent(QWidget *content);
    void closeWith(const QVariant &value);

Q_SIGNALS:
    void closed(const QVariant &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void place();

    QFrame *m_panel;
    bool m_closed = false;
};

// Shows what `builder` makes in a popup over the window of `screen` and completes with the value
// it was closed with (an invalid QVariant for none, also when the window goes away).
QCoro::Task<QVariant> showYarlaPopupDialog(QWidget *screen, std::function<QWidget *(YarlaPopupDialog *)> builder);

template<typename T>
QCoro::Task<std::optional<T>> showYarlaPopup(QWidget *screen, std::function<QWidget *(YarlaPopupDialog *)> builder)
{
    const QVariant value = co_await showYarlaPopupDialog(screen, std::move(builder));
    if (value.metaType() == QMetaType::fromType<T>())
        co_return value.value<T>();
    co_return std::nullopt;
}

// The assistant's face in the popup.
class YarlaAvatar : public ZidaAvatar
{
    Q_OBJECT
public:
    explicit YarlaAvatar(int size, QWidget *parent = nullptr);
};

// One of the popup's two tabs: a rounded button, filled when selected.
class YarlaPopupTab : public QPushButton
{
    Q_OBJECT
public:
    YarlaPopupTab(const QString &label, const QIcon &icon, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }
};

// A guide of the popup's list: the icon in a tinted square, an up-right arrow, the title, the
// description and "Show me", coloured by its position.
class YarlaGuideCard : public QPushButton
{
    Q_OBJECT
public:
    static QColor accentFor(int position);

    YarlaGuideCard(const YarlaScreenHelpAction &action, int position, QWidget *parent = nullptr);
    QColor accent() const { return m_accent; }

private:
    QColor m_accent;
};

// The help popup: searchable guide cards for the screen ("Show me around") and the support chat
// ("Ask Zode"), which is created only when first chosen.
class YarlaHelpPopup : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kShortHeight = 480;

    YarlaHelpPopup(QString areaTitle, QString areaDescription, QList<YarlaScreenHelpAction> actions,
                   QWidget *parent = nullptr);

    bool isShort() const { return m_short; }
    bool chatTabSelected() const { return m_chatTab; }
    bool chatOpened() const { return m_chatOpened; }
    const std::optional<QString> &chatQuestion() const { return m_question; }
    SupportChatScreen *chatScreen() const { return m_chat; }
    QLineEdit *searchField() const { return m_search; }

    void ask(std::optional<QString> question = std::nullopt);
    void showGuides();

Q_SIGNALS:
    void chosen(const YarlaScreenHelpAction &action);
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildHeader(QVBoxLayout *root);
    void updateHeader();
    // The popup's own texts in the language it reads now.
    void readTexts();
    void rebuildGuides();
    void updateTabs();
    int columnCount() const;

    QString m_areaTitle;
    QString m_areaDescription;
    QList<YarlaScreenHelpAction> m_actions;
    bool m_short = false;
    bool m_chatTab = false;
    bool m_chatOpened = false;
    std::optional<QString> m_question;
    int m_columns = 0;

    QWidget *m_header = nullptr;
    QVBoxLayout *m_avatarSlot = nullptr;
    YarlaAvatar *m_avatar = nullptr;
    QLabel *m_kicker = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_area = nullptr;
    YarlaPopupTab *m_guidesTab = nullptr;
    YarlaPopupTab *m_chatTabButton = nullptr;
    QStackedWidget *m_pages = nullptr;
    QScrollArea *m_guidesPage = nullptr;
    QWidget *m_chatPage = nullptr;
    SupportChatScreen *m_chat = nullptr;
    QLabel *m_headline = nullptr;
    QLabel *m_description = nullptr;
    QLabel *m_footnote = nullptr;
    QToolButton *m_close = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    QVBoxLayout *m_results = nullptr;
};

// The help popup over `screen`; completes with the guide the user chose, or none. `shown` hears
// of the popup once it is on screen.
QCoro::Task<std::optional<YarlaScreenHelpAction>> showYarlaHelpPopup(
    QWidget *screen, QString areaTitle, QString areaDescription, QList<YarlaScreenHelpAction> actions,
    std::function<void(YarlaHelpPopup *)> shown = {});
