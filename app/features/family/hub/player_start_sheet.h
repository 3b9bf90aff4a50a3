#pragma once

#include <QColor>
#include <QIcon>
#include <QPushButton>
#include <QWidget>

#include <functional>

class QLabel;

// One way to start, as a tile tinted with its accent: the icon in a tinted box, the eyebrow in the
// accent and a forward arrow, then the title and the description. The whole tile is one button named
// by its title.
class LaunchChoice : public QPushButton
{
    Q_OBJECT
public:
    LaunchChoice(const QIcon &icon, const QColor &accent, std::function<void()> onTap, QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &description, const QString &eyebrow);
    QString title() const { return text(); }
    QString description() const;
    QString eyebrow() const;
    QColor accent() const { return m_accent; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_accent;
    QLabel *m_eyebrow;
    QLabel *m_title;
    QLabel *m_description;
};

// The sheet behind the dashboard's "Add a child": "YOUR NEXT ADVENTURE" with a close button, "Ready
// for lift-off?", and two choices, creating a game player or connecting to a Vuvivovo Dered. Each
// control runs its action; the sheet does not close itself. Its texts are English in every language.
class PlayerStartSheet : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> createPlayer;
        std::function<void()> connectWorld;
        std::function<void()> close;
    };

    static constexpr int kMaxWidth = 680;
    static constexpr int kChoiceGap = 14;

    explicit PlayerStartSheet(Actions actions, QWidget *parent = nullptr);

    LaunchChoice *createButton() const { return m_create; }
    LaunchChoice *connectButton() const { return m_connect; }
    QPushButton *closeButton() const { return m_close; }

private:
    Actions m_actions;
    QLabel *m_eyebrow = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_line = nullptr;
    LaunchChoice *m_create = nullptr;
    LaunchChoice *m_connect = nullptr;
    QPushButton *m_close = nullptr;
};
