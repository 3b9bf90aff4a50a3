#pragma once

#include "kit/shared/memory/memory_colours.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QIcon>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <functional>

class GameAudioController;
namespace zoralune {
class ZoraluneBackdrop;
}
class QHBoxLayout;
class QLabel;

// The memory game's type and icons; its colours are the memory look's roles (MemoryColour).
namespace memory_look {

QString fontFamily(); // "Sen"
QFont font(double pixelSize, QFont::Weight weight = QFont::Normal, const QWidget *widget = nullptr);

enum class Icon {
    back, play, check, lock, musicNote, musicOff, speaker, speakerOff, timer, tap, sparkles, target, star, image,
    text, zida
};
QIcon icon(Icon kind, const QColor &colour);

} // namespace memory_look

// A memory page's background: the galaxy backdrop of the "memory_match" expedition in its light
// variant, with dark purple "Sen" text inside.
class MemoryBackdrop : public QWidget
{
    Q_OBJECT

public:
    explicit MemoryBackdrop(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    zoralune::ZoraluneBackdrop *galaxy() const { return m_galaxy; }

private:
    QWidget *m_child;
    zoralune::ZoraluneBackdrop *m_galaxy = nullptr;
};

// A rounded card with a white border and a soft purple shadow below.
class MemoryPanel : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kRadius = 24;

    MemoryPanel(QWidget *child, int padding = 20, QColor colour = QColor::fromRgba(MemoryColour::panel),
                QWidget *parent = nullptr);

    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
};

// A rounded icon button, at least 48 × 48, with a thin lilac border; `active` fills it purple with
// a white icon. Without an action it is disabled. Its tooltip is also its accessible name.
class MemoryIconButton : public QToolButton
{
    Q_OBJECT

public:
    MemoryIconButton(memory_look::Icon icon, const QString &tooltip, std::function<void()> onPressed = {},
                     bool active = false, QWidget *parent = nullptr);

    bool active() const { return m_active; }
    QSize sizeHint() const override { return QSize(48, 48); }
    QSize minimumSizeHint() const override { return QSize(48, 48); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_active;
    std::function<void()> m_onPressed;
};

// The music and sound-effect switches of a game's audio controller, redrawn on every change;
// both disabled until the controller has loaded.
class MemoryAudioButtons : public QWidget
{
    Q_OBJECT

public:
    explicit MemoryAudioButtons(GameAudioController *controller, QWidget *parent = nullptr);

    MemoryIconButton *musicButton() const { return m_music; }
    MemoryIconButton *effectsButton() const { return m_effects; }

private:
    void rebuild();

    QPointer<GameAudioController> m_controller;
    QHBoxLayout *m_layout;
    MemoryIconButton *m_music = nullptr;
    MemoryIconButton *m_effects = nullptr;
};

// The large filled purple button standing on a darker ledge, with a play icon and a bold label.
class MemoryPlayButton : public QPushButton
{
    Q_OBJECT

public:
    static constexpr int kLedgeHeight = 5;

    MemoryPlayButton(const QString &label, std::function<void()> onPressed, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_onPressed;
};

// A rounded chip in `colour`: the icon, then a large bold value over a small label.
class MemoryStat : public QFrame
{
    Q_OBJECT

public:
    MemoryStat(memory_look::Icon icon, const QString &label, const QString &value, QColor colour,
               QWidget *parent = nullptr);

    QString value() const;
    QString label() const;
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
    QLabel *m_value;
    QLabel *m_label;
};
