#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class GameComponent;
class QPainter;

// Something that changes a component over time (its scale, for example). It is dropped once
// finished; `onComplete` runs then.
class GameEffect
{
public:
    virtual ~GameEffect() = default;

    // Advances the effect by `dt` seconds.
    virtual void update(double dt, GameComponent &target) = 0;
    bool isFinished() const { return m_finished; }

    std::function<void(GameComponent &target)> onComplete;

protected:
    void finish() { m_finished = true; }

private:
    bool m_finished = false;
};

// One drawable thing of a game: anchored at its centre, with a size, a scale, a drawing layer
// (higher layers are drawn above, equal layers in insertion order), children drawn in its own
// coordinates, effects, and optionally a rectangular tap area covering its whole size.
class GameComponent
{
public:
    GameComponent() = default;
    virtual ~GameComponent();
    GameComponent(const GameComponent &) = delete;
    GameComponent &operator=(const GameComponent &) = delete;

    QPointF position() const { return m_position; }
    void setPosition(QPointF centre) { m_position = centre; }
    QSizeF size() const { return m_size; }
    void setSize(QSizeF size) { m_size = size; }
    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }
    int priority() const { return m_priority; }
    void setPriority(int layer) { m_priority = layer; }

    // Takes the child; it is loaded at once (its onLoad runs until its first wait).
    GameComponent *add(std::unique_ptr<GameComponent> child);
    void addEffect(std::unique_ptr<GameEffect> effect);
    int effectCount() const { return int(m_effects.size()); }
    // The child goes after the current frame; onRemove runs then.
    void removeFromParent() { m_removing = true; }
    bool isRemoving() const { return m_removing; }
    bool isLoaded() const { return m_loaded; }
    // Expires when the component is destroyed.
    std::weak_ptr<bool> lifetime() const { return m_alive; }

    GameComponent *parent() const { return m_parent; }
    const std::vector<std::unique_ptr<GameComponent>> &children() const { return m_children; }
    // The children in drawing order: by layer, then insertion.
    std::vector<GameComponent *> childrenInPaintOrder() const;

    bool hasTapArea() const { return m_tapArea; }
    void setTapArea(bool enabled) { m_tapArea = enabled; }

    // Maps this component's own coordinates ((0, 0) to its size) into its parent's.
    virtual QTransform localTransform() const;
    // Maps this component's own coordinates into the game surface's.
    QTransform surfaceTransform() const;

    virtual QCoro::Task<> onLoad();
    virtual void onRemove() {}
    virtual void update(double dt);
    virtual void render(QPainter &painter);
    virtual void onTapDown(QPointF local);
    virtual void onHoverEnter() {}
    virtual void onHoverExit() {}

    // One frame: effects, then update(), then the children; removed children go last.
    void updateTree(double dt);
    // Draws this component and its children.
    void renderTree(QPainter &painter);
    // Runs onRemove() on this component and its children, once.
    void notifyRemoved();

protected:
    // The part of updateTree() before this component's own update().
    void updateEffects(double dt);
    void updateChildren(double dt);
    void dropRemovedChildren();
    void renderChildren(QPainter &painter);

private:
    static QCoro::Task<> load(GameComponent *component, std::shared_ptr<bool> alive);

    QPointF m_position;
    QSizeF m_size;
    double m_scale = 1.0;
    int m_priority = 0;
    bool m_tapArea = false;
    bool m_removing = false;
    bool m_loaded = false;
    bool m_removed = false;
    GameComponent *m_parent = nullptr;
    std::vector<std::unique_ptr<GameComponent>> m_children;
    std::vector<std::unique_ptr<GameEffect>> m_effects;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The root of a game: children are laid out in the surface's own pixel coordinates, origin at the
// top-left corner. The game loop loads it before the first frame, updates effects and children
// before the game's own update(), and tells it of resizes and of its removal.
class Game : public GameComponent
{
public:
    QTransform localTransform() const override { return QTransform(); }
    virtual QColor backgroundColor() const;
    virtual void onGameResize(QSizeF size);

    // One frame: effects and children, then update(), then removed children go.
    void runFrame(double dt);
};
