#pragma once

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class TeamRewardPicture;

// One card of the shop: a reward, a ready-made offer or a look. Its buttons are made by whoever
// builds it; the card itself only answers a tap.
class TeamRewardTile : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kRadius = 24;

    struct Options
    {
        QString title;
        QString description;
        QString priceLine;
        QString visualId;
        QString badge;
        std::optional<QString> note;
        QPushButton *mainButton = nullptr;
        QPushButton *secondButton = nullptr;
        bool muted = false;
        // The main button directly under the title instead of after the note.
        bool actionFirst = false;
        std::function<void()> onTap;
    };

    explicit TeamRewardTile(Options options, QWidget *parent = nullptr);

    // `text` with a break opportunity (a zero-width space) every few characters of a word too long
    // for a card, so that such a word wraps inside its box instead of widening it.
    static QString breakable(const QString &text);

    bool isMuted() const { return m_options.muted; }
    bool tappable() const { return bool(m_options.onTap); }
    QPushButton *mainButton() const { return m_options.mainButton; }
    QPushButton *secondButton() const { return m_options.secondButton; }
    QLabel *badge() const { return m_badge; }
    TeamRewardPicture *picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Options m_options;
    TeamRewardPicture *m_picture = nullptr;
    QLabel *m_badge = nullptr;
};
