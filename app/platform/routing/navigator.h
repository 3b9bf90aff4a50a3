#pragma once

#include "core/async.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStackedWidget>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

// The name and arguments a page was opened with. Arguments are a JSON-like map (QVariantMap or
// QJsonObject) or anything else the caller passed.
struct RouteSettings
{
    QString name;
    QVariant arguments;
};

using RouteBuilder = std::function<QWidget *(const RouteSettings &)>;
using RouteTable = QHash<QString, RouteBuilder>;

// A stack of pages with a table of named routes. Covered pages stay alive; a push completes with
// the result the page was closed with (an invalid QVariant when it was removed otherwise).
class Navigator : public QStackedWidget
{
    Q_OBJECT
public:
    // Opens `initialRoute` at once when it is not empty.
    explicit Navigator(RouteTable routes, const QString &initialRoute = QString(), QWidget *parent = nullptr);
    ~Navigator() override;

    // The navigator holding `widget`, or null.
    static Navigator *of(const QWidget *widget);
    // `widget` itself when it is a navigator, else the navigator holding it; StateError when none.
    static Navigator &require(QWidget *widget);
    // Whether `widget` still lies on a page its navigator holds (a closed page lingers until its
    // deferred deletion). A navigator counts as mounted while it exists.
    static bool isMounted(const QWidget *widget);

    // Each throws StateError for a name the table does not know.
    QCoro::Task<QVariant> pushNamed(QString name, QVariant arguments = QVariant());
    // Takes ownership of `page`; `settings` is what settingsOf() answers for it.
    QCoro::Task<QVariant> push(QWidget *page, RouteSettings settings = RouteSettings());
    // The current page is closed with `result` and the new one takes its place.
    void replaceNamed(const QString &name, const QVariant &arguments = QVariant(), const QVariant &result = QVariant());
    // Every page is closed and the new one is the only page.
    void replaceAllNamed(const QString &name, const QVariant &arguments = QVariant());
    void replaceAll(QWidget *page);

    // Closes the top page with `result`; the last page is never closed.
    bool pop(const QVariant &result = QVariant());
    // The back move: refused on the last page and on a page that blocks it.
    bool maybePop(const QVariant &result = QVariant());
    bool canPop() const;
    // Closes the entry of `page` wherever it lies in the stack, without a result; the page below
    // a removed top page shows at once. False for a page it does not hold and for the last page.
    bool remove(QWidget *page);

    static void setBlocksBack(QWidget *page, bool blocks);
    static bool blocksBack(const QWidget *page);
    // A page that closes with its own value: the back move runs `handler` instead of closing the
    // page (a page that blocks the back move still refuses it). An empty handler removes it; the
    // handler lives as long as the page.
    static void setBackHandler(QWidget *page, std::function<void()> handler);
    // A page that wraps a screen (a frame around a game): without a handler of its own, its back
    // move runs the nearest handler set on a shown widget inside it.
    static void setBackReachesContent(QWidget *page, bool reaches);

    int depth() const { return int(m_entries.size()); }
    QWidget *topPage() const;
    // The top page is `widget` or holds it (a screen inside a frame's page).
    bool topPageHolds(const QWidget *widget) const;
    // The settings of the top page (empty name for a page pushed directly).
    RouteSettings topSettings() const;
    // The settings of the entry holding `page` (the entry's page or a widget inside it), covered or
    // not; empty for a page it does not hold.
    RouteSettings settingsOf(const QWidget *page) const;
    QList<QWidget *> pages() const;

    // A short message over the bottom of the pages.
    void showSnackBar(const QString &message, std::chrono::milliseconds duration = std::chrono::seconds(4));
    QString snackBarMessage() const;
    // The message with a button `actionLabel`: a press hides the message, then runs `action`.
    void showSnackBar(const QString &message, std::chrono::milliseconds duration, const QString &actionLabel,
                      std::function<void()> action);
    // Hides the current message, if any, at once.
    void clearSnackBars();
    // The message beside a small spinner, for work under way; the next message or
    // clearSnackBars() hides it, else it ends after `duration`.
    void showBusySnackBar(const QString &message, std::chrono::milliseconds duration = std::chrono::seconds(60));
    bool snackBarIsBusy() const;

Q_SIGNALS:
    void stackChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Entry
    {
        QPointer<QWidget> page;
        RouteSettings settings;
        SharedResult<QVariant> result;
    };

    QWidget *build(const QString &name, const QVariant &arguments) const;
    SharedResult<QVariant> add(QWidget *page, RouteSettings settings);
    void dispose(Entry entry, const QVariant &result);
    void pageDestroyed(QObject *page);
    void placeSnackBar();

    RouteTable m_routes;
    QList<Entry> m_entries;
    QLabel *m_snackBar = nullptr;
    QTimer *m_snackBarTimer = nullptr;
    QPushButton *m_snackBarAction = nullptr;
    QWidget *m_snackBarSpinner = nullptr;
    std::function<void()> m_snackBarCallback;
};

// A handle on the navigator of a part of the app; null while that navigator does not exist.
class NavigatorKey
{
public:
    explicit NavigatorKey(QString label) : m_label(std::move(label)) {}

    const QString &label() const { return m_label; }
    Navigator *navigator() const { return m_navigator.data(); }
    void attach(Navigator *navigator) { m_navigator = navigator; }

private:
    QString m_label;
    QPointer<Navigator> m_navigator;
};

// The one key of the application's navigator (label "appNavigator"), made on first use.
NavigatorKey &appNavigatorKey();
