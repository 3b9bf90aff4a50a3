#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QVariantAnimation;
class QVBoxLayout;
class ZoraluneJourneyButton;

// A slate pill: an icon in teal and a white label.
class ZoraluneChip : public QWidget
{
    Q_OBJECT
public:
    ZoraluneChip(const QString &icon, const QString &label, QWidget *parent = nullptr);

    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label = nullptr;
};

// An eyebrow, a 30-px title and a line under it.
class ZoraluneSectionHeading : public QWidget
{
    Q_OBJECT
public:
    ZoraluneSectionHeading(const QString &eyebrow, const QString &title, const QString &text, QWidget *parent = nullptr);
};

// The dashboard's top card: who is travelling, with what story, and the start button.
class ZoraluneHero : public QWidget
{
    Q_OBJECT
public:
    ZoraluneHero(const QString &name, const QString &story, const QString &level, std::function<void()> onPlay,
                 bool starting, QWidget *picture, QWidget *identity, QWidget *parent = nullptr);

    void setStarting(bool starting);
    void setTexts(const QString &name, const QString &story, const QString &level);

    QString shownName() const { return m_name; }
    bool isSideBySide() const { return m_sideBySide; }
    ZoraluneJourneyButton *journeyButton() const { return m_button; }
    QLabel *titleLine() const { return m_ofName; }
    QLabel *greeting() const { return m_ready; }
    ZoraluneChip *levelChip() const { return m_levelChip; }
    ZoraluneChip *storyChip() const { return m_storyChip; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    QString m_name;
    bool m_sideBySide = false;
    bool m_arranged = false;
    QBoxLayout *m_layout = nullptr;
    QWidget *m_textColumn = nullptr;
    QWidget *m_pictureColumn = nullptr;
    QLabel *m_eyebrow = nullptr;
    QLabel *m_yarla = nullptr;
    QLabel *m_adventures = nullptr;
    QLabel *m_ofName = nullptr;
    QLabel *m_ready = nullptr;
    ZoraluneChip *m_levelChip = nullptr;
    ZoraluneChip *m_storyChip = nullptr;
    QBoxLayout *m_chips = nullptr;
    ZoraluneJourneyButton *m_button = nullptr;
};

// A card that acts as one button: lit while hovered or focused, shrunk to 98.5 % while pressed.
class ZoraluneCrewAction : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kTransitionMs = 140;
    static constexpr qreal kPressedScale = 0.985;

    ZoraluneCrewAction(const QString &title, const QString &subtitle, const QString &icon, const QColor &accent,
                       std::function<void()> onTap, QWidget *parent = nullptr);

    bool isLit() const { return m_hovered || m_focused; }
    // The scale the card is drawn at now (1 at rest, 0.985 once a press has settled).
    qreal drawnScale() const { return m_scale; }
    QColor accent() const { return m_accent; }
    QSize sizeHint() const override;
    void setTexts(const QString &title, const QString &subtitle);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void animateTo(QVariantAnimation *animation, qreal target);
    void litChanged();

    QColor m_accent;
    std::function<void()> m_onTap;
    bool m_hovered = false;
    bool m_focused = false;
    qreal m_scale = 1;
    qreal m_lit = 0;
    QVariantAnimation *m_scaleAnimation = nullptr;
    QVariantAnimation *m_litAnimation = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
};

// Lays crew cards out in 4, 2 or 1 columns, 12 apart both ways.
class ZoraluneCrewActionGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kGap = 12;

    explicit ZoraluneCrewActionGrid(QList<QWidget *> views, QWidget *parent = nullptr);

    // 4 from 1000 wide while 14-pt text stays at or below 19 pt, else 2 from 520, else 1.
    static int columnsFor(int width, double textScale);
    int columns() const { return m_columns; }
    const QList<QWidget *> &views() const { return m_views; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    QList<QWidget *> m_views;
    int m_columns = 1;
};

// "EXPLORER LAUNCHPAD": the arcade's play, store and wallet cards.
class ZoraluneArcadeLaunchpad : public QWidget
{
    Q_OBJECT
public:
    ZoraluneArcadeLaunchpad(std::function<void()> onPlay, std::function<void()> onStore, std::function<void()> onWallet,
                            QWidget *parent = nullptr);

    ZoraluneCrewActionGrid *grid() const { return m_grid; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ZoraluneCrewActionGrid *m_grid = nullptr;
};

class ZoraluneSettingsPanelHeader;

// A collapsible station. The body is made on the first opening and kept, hidden while closed, so
// whatever is typed into it survives.
class ZoraluneSettingsPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 180;
    using BodyBuilder = std::function<QWidget *(QWidget *parent)>;

    ZoraluneSettingsPanel(const QString &title, const QString &subtitle, const QString &eyebrow, const QString &icon,
                          const QColor &accent, BodyBuilder bodyBuilder, QWidget *alwaysVisible = nullptr,
                          QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    bool isBuilt() const { return m_built; }
    // Opens a closed panel (building its body); an open one stays as it is.
    void reveal();
    QAbstractButton *header() const;
    QWidget *body() const { return m_body; }
    QWidget *alwaysVisible() const { return m_alwaysVisible; }
    QString title() const { return m_title; }

Q_SIGNALS:
    void expandedChanged(bool expanded);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void headerClicked();
    void setExpanded(bool expanded);

    QString m_title;
    BodyBuilder m_builder;
    bool m_expanded = false;
    bool m_built = false;
    ZoraluneSettingsPanelHeader *m_header = nullptr;
    QPointer<QWidget> m_alwaysVisible;
    QWidget *m_bodyHolder = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_body = nullptr;
    QVariantAnimation *m_heightAnimation = nullptr;
};
