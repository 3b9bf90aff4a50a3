#include "features/services/game_kit/engine/game_component.h"

#include "core/error_zone.h"

#include <QColor>
#include <QPainter>

#include <algorithm>

GameComponent::~GameComponent()
{
    *m_alive = false;
}

GameComponent *GameComponent::add(std::unique_ptr<GameComponent> child)
{
    GameComponent *added = child.get();
    added->m_parent = this;
    m_children.push_back(std::move(child));
    ErrorZone::launch(load(added, added->m_alive));
    return added;
}

QCoro::Task<> GameComponent::load(GameComponent *component, std::shared_ptr<bool> alive)
{
    co_await component->onLoad();
    if (*alive)
        component->m_loaded = true;
}

void GameComponent::addEffect(std::unique_ptr<GameEffect> effect)
{
    m_effects.push_back(std::move(effect));
}

std::vector<GameComponent *> GameComponent::childrenInPaintOrder() const
{
    std::vector<GameComponent *> ordered;
    ordered.reserve(m_children.size());
    for (const auto &child : m_children)
        ordered.push_back(child.get());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const GameComponent *a, const GameComponent *b) { return a->m_priority < b->m_priority; });
    return ordered;
}

QTransform GameComponent::localTransform() const
{
    QTransform transform;
    transform.translate(m_position.x(), m_position.y());
    transform.scale(m_scale, m_scale);
    transform.translate(-m_size.width() / 2, -m_size.height() / 2);
    return transform;
}

QTransform GameComponent::surfaceTransform() const
{
    QTransform transform = localTransform();
    for (const GameComponent *up = m_parent; up; up = up->m_parent)
        transform *= up->localTransform();
    return transform;
}

QCoro::Task<> GameComponent::onLoad()
{
    co_return;
}

void GameComponent::update(double) {}

void GameComponent::render(QPainter &) {}

void GameComponent::onTapDown(QPointF) {}

void GameComponent::updateEffects(double dt)
{
    // An effect's completion may add the next effect: walk by index over what is there now.
    const std::size_t count = m_effects.size();
    for (std::size_t i = 0; i < count; ++i) {
        GameEffect &effect = *m_effects[i];
        if (effect.isFinished())
            continue;
        effect.update(dt, *this);
        if (effect.isFinished() && effect.onComplete)
            effect.onComplete(*this);
    }
    std::erase_if(m_effects, [](const std::unique_ptr<GameEffect> &effect) { return effect->isFinished(); });
}

void GameComponent::updateChildren(double dt)
{
    const std::size_t count = m_children.size();
    for (std::size_t i = 0; i < count; ++i) {
        GameComponent &child = *m_children[i];
        if (child.m_loaded && !child.m_removing)
            child.updateTree(dt);
    }
    dropRemovedChildren();
}

void GameComponent::dropRemovedChildren()
{
    for (auto it = m_children.begin(); it != m_children.end();) {
        if ((*it)->m_removing) {
            std::unique_ptr<GameComponent> gone = std::move(*it);
            it = m_children.erase(it);
            gone->notifyRemoved();
        } else {
            ++it;
        }
    }
}

void GameComponent::updateTree(double dt)
{
    updateEffects(dt);
    update(dt);
    updateChildren(dt);
}

void GameComponent::renderChildren(QPainter &painter)
{
    for (GameComponent *child : childrenInPaintOrder()) {
        if (child->m_loaded && !child->m_removing)
            child->renderTree(painter);
    }
}

void GameComponent::renderTree(QPainter &painter)
{
    painter.save();
    painter.setTransform(localTransform(), true);
    render(painter);
    renderChildren(painter);
    painter.restore();
}

void GameComponent::notifyRemoved()
{
    if (m_removed)
        return;
    m_removed = true;
    for (const auto &child : m_children)
        child->notifyRemoved();
    onRemove();
}

QColor Game::backgroundColor() const
{
    return QColor(Qt::black);
}

void Game::onGameResize(QSizeF size)
{
    setSize(size);
}

void Game::runFrame(double dt)
{
    updateEffects(dt);
    // Children first (their flips and effects), then the game's own step.
    const std::size_t count = children().size();
    for (std::size_t i = 0; i < count; ++i) {
        GameComponent &child = *children()[i];
        if (child.isLoaded() && !child.isRemoving())
            child.updateTree(dt);
    }
    update(dt);
    dropRemovedChildren();
}
