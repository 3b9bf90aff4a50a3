/*
 * Shows one learner's journey as a map with a source collection below it, both drawn from a
 * controller that this widget creates and owns. The controller holds the learner key, refresh
 * token and data; its changed signal leads to redraw(), which reads that state again and creates,
 * updates or removes the two children. Loading is started from the show event rather than the
 * constructor.
 */
#include "features/gamification/zoralune_journey.h"

#include "features/gamification/zoralune_journey_controller.h"
#include "features/gamification/zoralune_journey_map.h"
#include "features/gamification/zoralune_source_collection.h"
#include "utils/exact_json.h"

#include <QVBoxLayout>

ZoraluneJourney::ZoraluneJourney(QString learnerKey, std::function<void(const QString &)> onOpenWorld, int refreshToken,
                                 QWidget *parent)
    : QWidget(parent), m_onOpenWorld(std::move(onOpenWorld)),
      m_controller(new ZoraluneJourneyController(std::move(learnerKey), refreshToken, this))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    connect(m_controller, &ZoraluneJourneyController::changed, this, &ZoraluneJourney::redraw);
    // Without a policy at this point the widget starts out collapsed, until a later change signal
    // brings one.
    redraw();
}

ZoraluneJourney::~ZoraluneJourney()
{
    // The controller is a child object, so QWidget's destructor would delete it only after this
    // body; closing it here comes while this widget's members still exist.
    m_controller->close();
}

QString ZoraluneJourney::learnerKey() const
{
    return m_controller->learnerKey();
}

void ZoraluneJourney::setLearnerKey(const QString &learnerKey)
{
    m_controller->setLearnerKey(learnerKey);
}

int ZoraluneJourney::refreshToken() const
{
    return m_controller->refreshToken();
}

void ZoraluneJourney::setRefreshToken(int refreshToken)
{
    m_controller->setRefreshToken(refreshToken);
}

void ZoraluneJourney::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on every show event, so start() is called again when the widget is hidden and shown
    // once more.
    m_controller->start();
}

void ZoraluneJourney::openWorld(const QString &worldId)
{
    if (m_onOpenWorld)
        m_onOpenWorld(worldId);
}

void ZoraluneJourney::redraw()
{
    if (!m_controller->hasPolicy()) {
        delete m_map;
        delete m_collection;
        m_collectionDocument.clear();
        // A zero maximum height makes the empty widget take no room in its parent's layout; the
        // line after this block lifts the limit again once a policy is there.
        setMaximumHeight(0);
        return;
    }
    setMaximumHeight(QWIDGETSIZE_MAX);
    if (m_map) {
        m_map->setProgress(m_controller->progress());
    } else {
        m_map = new ZoraluneJourneyMap(m_controller->progress(), [this](const QString &world) { openWorld(world); }, this);
        // Index 0 keeps the map above the collection, even if a collection is already in the
        // column.
        m_column->insertWidget(0, m_map);
    }
    const auto &source = m_controller->source();
    if (!source) {
        delete m_collection;
        m_collectionDocument.clear();
        return;
    }
    const QByteArray document = ExactJson::write(source->document());
    // An unchanged collection is kept instead of rebuilt. Both the serialized document and the
    // cache flag must match: the same document arriving first from the cache and then fresh flips
    // the flag from true to false, and the widget is built anew.
    if (m_collection && document == m_collectionDocument && m_controller->sourceFromCache() == m_collectionStale)
        return;
    delete m_collection;
    m_collectionDocument = document;
    m_collectionStale = m_controller->sourceFromCache();
    m_collection = new ZoraluneSourceCollection(*source, m_collectionStale, this);
    m_column->addWidget(m_collection);
}
