#pragma once

#include "features/arcade/hub/arcade_leaderboard_controller.h"

#include <QHash>
#include <QWidget>

#include <chrono>

class ArcadeCopy;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The arcade leaderboard: the centre's, the tenant's or the overall board on the space backdrop,
// reloaded every 30 s while open and in the foreground. Scrolling up past the top of the board or
// F5 pulls it down to reload.
class ArcadeLeaderboardScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ArcadeLeaderboardScreen(ArcadeLeaderboardSettings settings,
                                     std::chrono::milliseconds period = std::chrono::seconds(30),
                                     QWidget *parent = nullptr);

    ArcadeLeaderboardScreenController &controller() { return *m_controller; }
    void setSettings(const ArcadeLeaderboardSettings &settings) { m_controller->setSettings(settings); }

    // The full title; the bar shows it on one line, cut with an ellipsis.
    QString titleText() const { return m_titleText; }
    QLabel *titleLabel() const { return m_title; }
    QWidget *refreshButton() const { return m_refresh; }
    QPushButton *chip(const QString &scope) const { return m_chips.value(scope); }
    QScrollArea *board() const { return m_scroll; }
    bool isPulling() const { return m_pulling; }

Q_SIGNALS:
    // A pull's reload has its result.
    void pullEnded();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pull();
    void rebuild();
    void showTitle();
    QWidget *heroPanel(const ArcadeCopy &copy);
    QWidget *rowPanel(const ArcadeLeaderboardRow &row);
    void addText(QVBoxLayout *layout, const QString &text, const QString &name, int pointSize = 0, bool bold = false);

    ArcadeLeaderboardScreenController *m_controller = nullptr;
    QString m_titleText;
    QLabel *m_title = nullptr;
    QWidget *m_refresh = nullptr;
    QHash<QString, QPushButton *> m_chips;
    QScrollArea *m_scroll = nullptr;
    bool m_pulling = false;
    int m_pullLoad = 0;
};
