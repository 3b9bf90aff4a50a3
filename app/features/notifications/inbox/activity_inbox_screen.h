#pragma once

#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ActivityInboxRepository;
class QBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

// "Today · 08:05", "Yesterday · 23:00" or "3 Mar · 10:00" from the item's "createdAt"; empty
// when it is absent or unreadable.
QString inboxTimeText(const QVariantMap &item, const QDateTime &now);

// The inbox page's list state, its reads and its poll, without widgets. Current while its page is
// mounted and the session revision is the one it was made in.
class ActivityInboxScreenController : public QObject
{
    Q_OBJECT
public:
    using ItemTest = std::function<bool(const QVariantMap &)>;
    static constexpr std::chrono::milliseconds kPollPeriod{30000};
    static const QStringList kChips;

    ActivityInboxScreenController(bool institution, std::shared_ptr<ActivityInboxRepository> repository,
                                  ItemTest isNew = {}, std::optional<QVariantList> firstItems = std::nullopt,
                                  std::chrono::milliseconds pollPeriod = kPollPeriod, QObject *parent = nullptr);

    // `mounted`: whether the page still stands; `mayPoll`: whether a tick may read now.
    void start(std::function<bool()> mounted, std::function<bool()> mayPoll);

    bool institution() const { return m_institution; }
    const QVariantList &items() const { return m_items; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    bool failed() const { return m_failed; }
    bool polling() const;
    const QString &filter() const { return m_filter; }
    bool isCurrent() const;

    // The items that still need attention, then the selected chip (centre only).
    QVariantList listed() const;
    QVariantList shown() const;
    int newCount() const;
    QString summary() const;

    void setFilter(const QString &chip);
    QCoro::Task<> load(bool force = false);
    // The first choice wins: marks it read (not reports and invoices) and asks to close with it.
    void open(const QVariantMap &item);

Q_SIGNALS:
    void changed();
    void closeWith(const QVariantMap &item);

private:
    QCoro::Task<> restore();
    void sessionChanged();

    bool m_institution;
    std::shared_ptr<ActivityInboxRepository> m_repository;
    ItemTest m_isNew;
    std::optional<QVariantList> m_firstItems;
    QVariantList m_items;
    bool m_loading = true;
    bool m_busy = false;
    bool m_failed = false;
    bool m_opening = false;
    QString m_filter = QStringLiteral("All");
    QTimer *m_timer = nullptr;
    int m_revision = 0;
    std::function<bool()> m_mounted;
};

// The full page of new updates, for the centre (with chips and a way to the device's settings)
// or for parents. Closes with the chosen item's map for the opener to route; nothing on back.
class ActivityInboxScreen : public QWidget
{
    Q_OBJECT
public:
    using ItemTest = ActivityInboxScreenController::ItemTest;

    ActivityInboxScreen(bool institution, std::shared_ptr<ActivityInboxRepository> repository, ItemTest isNew = {},
                        QObject *changeSignal = nullptr, const char *signal = nullptr,
                        std::optional<QVariantList> firstItems = std::nullopt,
                        std::chrono::milliseconds pollPeriod = ActivityInboxScreenController::kPollPeriod,
                        QWidget *parent = nullptr);

    ActivityInboxScreenController &controller() { return *m_controller; }

private:
    void rebuild();
    QWidget *card(const QVariantMap &item);
    bool onTop() const;

    ActivityInboxScreenController *m_controller = nullptr;
    QPushButton *m_refresh = nullptr;
    QLabel *m_summary = nullptr;
    QWidget *m_chips = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_failure = nullptr;
    QWidget *m_spinner = nullptr;
    QVBoxLayout *m_list = nullptr;
    bool m_appStateKnown = false;
    bool m_placed = false;
};

// Which push topics reach this device.
class NotificationSettingsScreen : public QWidget
{
    Q_OBJECT
public:
    static const QList<std::pair<QString, QString>> kTopics;

    explicit NotificationSettingsScreen(QWidget *parent = nullptr);

private:
    QCoro::Task<> loadPreferences();
    QCoro::Task<> change(QString topic, bool on);
    void rebuild();

    std::optional<QVariantMap> m_preferences;
    bool m_saving = false;
    std::optional<QString> m_error;
    QVBoxLayout *m_switches = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_retry = nullptr;
};
