#pragma once

#include "features/arcade/hub/zoralune/zoralune_expedition.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QVariantAnimation;

// One band of an expedition in the level picker: title, objective and a radio mark.
class ZoraluneLevelCard : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kRadioSize = 22;
    static constexpr int kSelectionMs = 200;

    ZoraluneLevelCard(const QString &title, const QString &objective, const QColor &accent, int firstLevel,
                      bool selected, QWidget *parent = nullptr);

    int firstLevel() const { return m_firstLevel; }
    QString title() const;
    QString objective() const;
    // 0 unselected … 1 selected; moves over 200 ms when the selection changes.
    qreal selection() const { return m_selection; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // The owner decides the selection; a tap never marks the card by itself.
    void nextCheckState() override {}

private:
    QColor m_accent;
    int m_firstLevel;
    qreal m_selection;
    QLabel *m_title;
    QLabel *m_objective;
    QVariantAnimation *m_animation;
};

// The bands of an expedition as a column of cards; a tap reports the band's first level.
class ZoraluneLevelPicker : public QWidget
{
    Q_OBJECT
public:
    ZoraluneLevelPicker(const ZoraluneExpedition &expedition, int selectedLevel, std::function<void(int)> onSelect,
                        const QString &language, QWidget *parent = nullptr);

    const QList<ZoraluneLevelCard *> &cards() const { return m_cards; }
    // Marks the card whose band starts at `level` (none when no band starts there).
    void setSelectedLevel(int level);

private:
    QList<ZoraluneLevelCard *> m_cards;
    std::function<void(int)> m_onSelect;
};
