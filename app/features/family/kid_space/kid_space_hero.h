#pragma once

#include "features/players/revez/revez_wallet.h"
#include "kit/family/family_home_records.h"
#include "kit/zori/zori_colours.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;

// What the child's pages read from the window they are in: a compact height (under 720) and the
// desktop layout. `watch` calls `changed` after every resize of `widget`'s window and every change
// of a property on it (the text scale lives there), until `widget` goes.
class KidWindowMeasures
{
public:
    static constexpr int kCompactHeight = 720;

    static bool compactHeight(const QWidget *widget);
    static void watch(QWidget *widget, std::function<void()> changed);
};

// The hero card at the top of the child's home: the portrait (from the wallet's look, or an empty
// one) with a lime sparkle, "MY SPACE", the name and, on a tall window, an invitation to explore.
// The whole card is one button; beside the texts from 215 wide at a text scale up to 1.3, else above.
class KidSpaceHero : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kRadius = 32;
    static constexpr int kPortrait = 96;
    static constexpr int kCompactPortrait = 68;
    static constexpr int kBesideWidth = 215;
    static constexpr QRgb kRing = ZoriColour::learning;
    static constexpr QRgb kSparkle = ZoriColour::child;

    KidSpaceHero(const QString &name, const QString &avatar, const std::optional<RevezWallet> &wallet, FamilyAction onTap,
                 QWidget *parent = nullptr);

    // Whether the portrait stands beside the texts for a given width and text scale.
    static bool portraitBeside(int width, double textScale);
    bool portraitBeside() const { return m_beside; }
    int portraitSize() const { return m_portraitSize; }
    QWidget *portrait() const { return m_portrait; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    void measure();
    void placePortrait(int size);

    QString m_name;
    QString m_avatar;
    std::optional<RevezWallet> m_wallet;
    QBoxLayout *m_row;
    QWidget *m_portraitSlot;
    QPointer<QWidget> m_portrait;
    QLabel *m_space;
    QLabel *m_nameLabel;
    QLabel *m_explore;
    bool m_beside = true;
    int m_portraitSize = 0;
    bool m_watching = false;
};
