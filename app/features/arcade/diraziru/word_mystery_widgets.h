#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <functional>

class GameAudioController;
class QLabel;

// The word mystery's small look kit; its colours are the word mystery look's roles (WordMysteryColour).

// A rounded near-white card with a white border and a soft shadow around its child.
class WordMysteryPanel : public QFrame
{
    Q_OBJECT
public:
    explicit WordMysteryPanel(QWidget *child, int padding = 20, QWidget *parent = nullptr);
};

// A 48 x 48 tonal icon button: green with a white glyph when active, white with a dark green one
// otherwise; disabled without an action.
class WordMysteryIconButton : public QToolButton
{
    Q_OBJECT
public:
    WordMysteryIconButton(QString glyph, QString tooltip, std::function<void()> onPressed, bool active = false, QWidget *parent = nullptr);

    void set(QString glyph, QString tooltip, std::function<void()> onPressed, bool active);
    bool isActive() const { return m_active; }

private:
    void restyle();

    QString m_glyph;
    std::function<void()> m_onPressed;
    bool m_active = false;
};

// The music and sound-effect switches of a game, rebuilt whenever they change; both disabled
// until the switches are loaded.
class WordMysteryAudioButtons : public QWidget
{
    Q_OBJECT
public:
    explicit WordMysteryAudioButtons(GameAudioController *audio, QWidget *parent = nullptr);

    WordMysteryIconButton *musicButton() const { return m_music; }
    WordMysteryIconButton *effectsButton() const { return m_effects; }

private:
    void refresh();

    QPointer<GameAudioController> m_audio;
    WordMysteryIconButton *m_music = nullptr;
    WordMysteryIconButton *m_effects = nullptr;
};

// A large filled green button with a play mark before its label.
class WordMysteryPlayButton : public QPushButton
{
    Q_OBJECT
public:
    WordMysteryPlayButton(const QString &label, std::function<void()> onPressed, QWidget *parent = nullptr);
};

// A rounded chip: an icon, the value above its label.
class WordMysteryStat : public QFrame
{
    Q_OBJECT
public:
    WordMysteryStat(const QString &label, const QString &value, const QString &icon, QColor background, QWidget *parent = nullptr);

    QString label() const;
    QString value() const;

private:
    QLabel *m_label = nullptr;
    QLabel *m_value = nullptr;
};

// "Sen" at a pixel size, bold or not.
QFont wordMysteryFont(int pixelSize, bool bold, const QWidget *widget = nullptr);
