/*
 * Draws one learner's panel from the controller's state and lends the controller callbacks for the
 * reveal page, the source dialog and opening a world. The controller's changed signal leads to
 * redraw(), which builds, updates or deletes the two child widgets, while loading begins with the
 * first show event. The two presentation coroutines are static and hold guarded pointers, because
 * the panel can be destroyed while a page or dialog is still open. m_sourceDialog links
 * announceAchievements() with closeSourceDialog(), so the controller can close an announcement
 * that no longer applies.
 */
#include "features/rewards/ledger/zoralune_journey.h"

#include "core/async.h"
#include "platform/routing/navigator.h"
#include "features/rewards/ledger/zoralune_journey_controller.h"
#include "features/rewards/ledger/zoralune_journey_map.h"
#include "features/rewards/ledger/zoralune_reveal.h"
#include "features/rewards/ledger/zoralune_source_collection.h"
#include "core/utils/exact_json.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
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
    ZoraluneJourneyController::Presenter presenter;
    presenter.isTopPage = [this] { return isOnTopPage(); };
    presenter.reveal = [this](QList<QList<ZoraluneRule>> groups, std::function<QCoro::Task<>(QList<ZoraluneRule>)> acknowledge) {
        return pushReveal(Navigator::of(this), std::move(groups), std::move(acknowledge));
    };
    presenter.announceSource = [this](QList<SourceAchievement> candidates) {
        return announceAchievements(QPointer<ZoraluneJourney>(this), std::move(candidates));
    };
    presenter.closeSourceAnnouncement = [this] { closeSourceDialog(); };
    presenter.openWorld = [this](const QString &world) { openWorld(world); };
    m_controller->setPresenter(std::move(presenter));
    // A new controller has no policy yet, so this first call collapses the panel to zero height.
    redraw();
}

ZoraluneJourney::~ZoraluneJourney()
{
    // Must run while this object's members still exist, because close() calls back into
    // closeSourceDialog(). The controller is a child and is destroyed later by the base class; its
    // own close() then returns early.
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
    // Show events repeat whenever the widget is shown again; start() acts on the first and ignores
    // the rest.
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
        // Deleting through a QPointer also makes it read as null, so a later redraw with a policy
        // builds a new map instead of touching the old one.
        delete m_map;
        delete m_collection;
        m_collectionDocument.clear();
        setMaximumHeight(0);
        return;
    }
    setMaximumHeight(QWIDGETSIZE_MAX);
    if (m_map) {
        m_map->setProgress(m_controller->progress());
    } else {
        m_map = new ZoraluneJourneyMap(m_controller->progress(), [this](const QString &world) { openWorld(world); }, this);
        m_column->insertWidget(0, m_map);
    }
    const auto &source = m_controller->source();
    if (!source) {
        delete m_collection;
        m_collectionDocument.clear();
        return;
    }
    // One load emits changed several times, so the serialized document and the cache flag decide
    // whether a rebuild is needed. For example, a cached document is drawn as stale, a redraw
    // after the rules exchange keeps that widget, and an identical document from the service
    // rebuilds it once because the flag turns false.
    const QByteArray document = ExactJson::write(source->document());
    if (m_collection && document == m_collectionDocument && m_controller->sourceFromCache() == m_collectionStale)
        return;
    delete m_collection;
    m_collectionDocument = document;
    m_collectionStale = m_controller->sourceFromCache();
    m_collection = new ZoraluneSourceCollection(*source, m_collectionStale, this);
    m_column->addWidget(m_collection);
}

bool ZoraluneJourney::isOnTopPage() const
{
    const Navigator *navigator = Navigator::of(this);
    return navigator && navigator->topPageHolds(this);
}

QCoro::Task<std::optional<QString>> ZoraluneJourney::pushReveal(QPointer<Navigator> navigator, QList<QList<ZoraluneRule>> groups,
                                                                std::function<QCoro::Task<>(QList<ZoraluneRule>)> acknowledge)
{
    if (!navigator)
        co_return std::nullopt;
    const QVariant result = co_await navigator->push(new ZoraluneReveal(std::move(groups), std::move(acknowledge)));
    // An invalid or non-string result counts as leaving the reveal without choosing a world.
    if (result.typeId() == QMetaType::QString)
        co_return result.toString();
    co_return std::nullopt;
}

QCoro::Task<bool> ZoraluneJourney::announceAchievements(QPointer<ZoraluneJourney> view, QList<SourceAchievement> candidates)
{
    if (!view)
        co_return false;
    auto *dialog = new QDialog(view->window());
    dialog->setObjectName(QStringLiteral("zoraluneSourceAnnouncement"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("A COSMIC DISCOVERY!"));
    auto *column = new QVBoxLayout(dialog);
    column->setSpacing(12);
    const auto centred = [dialog](const QString &text, int pixelSize, bool bold) {
        auto *label = new QLabel(text, dialog);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        font.setBold(bold);
        label->setFont(font);
        return label;
    };
    column->addWidget(centred(QStringLiteral("⭐"), 40, false));
    column->addWidget(centred(QStringLiteral("A COSMIC DISCOVERY!"), 20, true));
    for (const SourceAchievement &achievement : candidates) {
        column->addWidget(centred(achievement.rule.value(QStringLiteral("title")).toString() + QLatin1Char('\n')
                                      + achievement.sourceLabel() + QStringLiteral(" · earned!"),
                                  15, false));
    }
    auto *keepExploring = new QPushButton(QStringLiteral("Keep exploring"), dialog);
    keepExploring->setDefault(true);
    QObject::connect(keepExploring, &QPushButton::clicked, dialog, &QDialog::accept);
    column->addWidget(keepExploring, 0, Qt::AlignHCenter);

    SharedResult<int> answer;
    QObject::connect(dialog, &QDialog::finished, dialog, [answer](int code) mutable { answer.complete(code); });
    // A dialog deleted while open, for instance along with its parent window, does not emit
    // finished. Without this second connection the coroutine would wait forever.
    QObject::connect(dialog, &QObject::destroyed, dialog, [answer]() mutable { answer.complete(int(QDialog::Rejected)); });
    view->m_sourceDialog = dialog;
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    const int code = co_await answer;
    // The panel may be gone after the wait, or closeSourceDialog() may have cleared the pointer
    // and a newer announcement taken its place; only this dialog's own entry is removed.
    if (view && view->m_sourceDialog == dialog)
        view->m_sourceDialog = nullptr;
    // Escape, the window's close button and closeSourceDialog() all end in false, so the
    // controller records nothing as seen.
    co_return code == QDialog::Accepted;
}

void ZoraluneJourney::closeSourceDialog()
{
    const QPointer<QDialog> dialog = m_sourceDialog;
    m_sourceDialog = nullptr;
    if (!dialog)
        return;
    // The pointer is cleared at once but the rejection waits for the event loop, so the awaiting
    // coroutine does not resume while the controller is still resetting its state. With the dialog
    // as context, the timer is dropped if the dialog dies first.
    QTimer::singleShot(0, dialog, [dialog] {
        if (dialog && dialog->isVisible())
            dialog->reject();
    });
}
