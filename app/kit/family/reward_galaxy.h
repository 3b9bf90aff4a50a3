#pragma once

#include <QPointer>
#include <QVariantList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

// A child's reward view in the family hub: the family rewards it is given, and below them the
// Revez store items its loader reads, once, when it is first shown. Its work is current only while
// the session revision it was made under stands; after a change it empties and loads nothing more.
class RewardGalaxy : public QWidget
{
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<QVariantList>()>;
    static const QString kLoadError;

    RewardGalaxy(QList<QWidget *> familyRewards, Loader loader, QWidget *parent = nullptr);

    int revision() const { return m_revision; }
    const QVariantList &items() const { return m_items; }
    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }

Q_SIGNALS:
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool current() const;
    QCoro::Task<> load();
    void invalidate();
    void redrawItems();

    int m_revision;
    Loader m_loader;
    QVariantList m_items;
    bool m_loading = false;
    bool m_started = false;
    std::optional<QString> m_error;
    QVBoxLayout *m_itemColumn = nullptr;
    QLabel *m_errorLabel = nullptr;
};
