#pragma once

#include "features/family/client/family_records.h"
#include "features/family/client/family_repository.h"
#include "kit/zori/zori_views.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;
class QVBoxLayout;
class ZoriSheet;

// The draft of a Zori command for one child: the command body without its request id.
struct ZoriDraft
{
    QString playerId;
    QVariantMap body;
};

// A reward as the child will see it: for whom, the picture, the name, the goal, the price and the
// child's button label (shown as text).
class FamilyVisualPromise : public ZoriPanel
{
    Q_OBJECT
public:
    FamilyVisualPromise(const QString &name, const QString &actionLabel, std::optional<qint64> stars,
                        const std::optional<QString> &visualId, const std::optional<QVariantMap> &activity,
                        const std::optional<QString> &childName, const std::optional<QString> &goal,
                        QWidget *parent = nullptr);
};

// The family service's reward ideas for one child. The parent picks one, may change its price
// within the idea's range and adds it; the sheet then closes with a "catalogue_activate" draft.
// Ideas for missions are never listed. A change of the session empties the sheet for good.
class ZoriCatalogueSheet : public QWidget
{
    Q_OBJECT
public:
    static const QString kLoadFailed;

    ZoriCatalogueSheet(FamilyRepository repository, QString familyId, QString playerId, QString timeZone,
                       QList<FamilyPlayer> children, QWidget *parent = nullptr);
    ~ZoriCatalogueSheet() override;

    // Opens the sheet over `context` and waits: the draft, or none when it was dismissed.
    static QCoro::Task<std::optional<ZoriDraft>> open(QWidget *context, FamilyRepository repository, QString familyId,
                                                      QString playerId, QString timeZone, QList<FamilyPlayer> children);

    QCoro::Task<> _load();
    void _pick(const QVariantMap &item);
    // The draft for the chosen idea at the typed price; none (and the range shown) otherwise.
    std::optional<ZoriDraft> _activate();
    bool _current() const;

    QString _player;
    QList<QVariantMap> _items;
    std::optional<QVariantMap> _selected;
    std::optional<QVariantMap> _activity;
    bool _loading = true;
    std::optional<QString> _error;
    QLineEdit *stars() const { return m_stars; }
    QWidget *primaryAction() const;

Q_SIGNALS:
    void activated(const QVariantMap &body, const QString &playerId);

private:
    void _invalidate();
    void redraw();
    void redrawPromise();
    QString childName() const;

    FamilyRepository m_repository;
    QString m_familyId;
    QString m_timeZone;
    QList<FamilyPlayer> m_children;
    int m_revision;
    int m_generation = 0;
    bool m_invalid = false;
    QLineEdit *m_stars;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_promiseSlot;
    QPointer<QWidget> m_action;
    QPointer<ZoriSheet> m_sheet;
};
