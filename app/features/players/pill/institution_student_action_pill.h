#pragma once

#include "features/help/support/coachmark_runner.h"

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ActionWrapLayout;
class ClampedLabel;
class DashboardViewScope;
class InstitutionWorkspaceRow;
class PlayerAvatar;
class PlayerIdentity;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QVariantAnimation;

// A small rounded label tinted with its colour; its text is plain, never markup.
class DashboardChip : public QWidget
{
    Q_OBJECT
public:
    DashboardChip(const QString &label, const QColor &colour, bool dense, QWidget *parent = nullptr);

    const QString &label() const { return m_label; }
    const QColor &colour() const { return m_colour; }
    bool isDense() const { return m_dense; }
    int fontPixelSize() const { return m_dense ? 10 : 11; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont chipFont() const;

    QString m_label;
    QColor m_colour;
    bool m_dense;
};

// A round icon button with a tooltip; the icon is drawn as a mask in the chip text colour.
class DashboardActionOrb : public QAbstractButton
{
    Q_OBJECT
public:
    DashboardActionOrb(const QColor &colour, const QIcon &icon, std::function<void()> action, const QString &tooltip,
                       int size, int iconSize, QWidget *parent = nullptr);

    const QColor &colour() const { return m_colour; }
    int diameter() const { return m_diameter; }
    int glyphSize() const { return m_iconSize; }

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
    int m_diameter;
    int m_iconSize;
};

// The round selection control of a learner pill: a filled check while selected, an empty circle
// otherwise.
class PillSelectionToggle : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kSide = 28;
    static constexpr int kGlyph = 18;

    PillSelectionToggle(bool selected, const QString &name, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected;
};

// One learner with the row's actions, as every centre list shows it: a compact rounded pill, or
// the wide workspace row. It only draws; texts, chips, actions and selection come from its creator,
// which rebuilds it (or calls setSelected) after a toggle.
class InstitutionStudentActionPill : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QString name;
        QString studentId;
        QColor tone;
        std::optional<QString> subtitle;
        std::optional<QString> avatar;
        std::optional<QString> statusLabel;
        std::optional<QColor> statusColor;
        // Taken over by the pill.
        QList<QWidget *> chips;
        QList<QWidget *> actions;
        bool selected = false;
        // Empty: no selection control.
        std::function<void()> onToggleSelected;
        CoachmarkTarget actionsKey;
        bool workspaceLayout = false;
        std::optional<QString> workspaceTitle;
    };

    static constexpr int kRadius = 30;
    static constexpr int kMinWidth = 260;
    static constexpr int kMaxWidth = 540;
    static constexpr int kSpaceBelow = 10;
    static constexpr int kCompactBelowWidth = 430;
    static constexpr int kCompactActionCount = 5;
    static constexpr int kAvatarSize = 56;
    static constexpr int kAnimationMs = 180;

    explicit InstitutionStudentActionPill(Options options, QWidget *parent = nullptr);
    ~InstitutionStudentActionPill() override;

    static DashboardActionOrb *buildActionOrb(const QColor &colour, const QIcon &icon, std::function<void()> action,
                                              const QString &tooltip, int size = 44, int iconSize = 22);
    static DashboardChip *buildChip(const QString &label, const QColor &colour, bool dense = true);


    const Options &options() const { return m_options; }
    bool isSelected() const { return m_options.selected; }
    // Moves the look to the selected or plain one (animated unless motion is reduced).
    void setSelected(bool selected);

    // Null in the pill layout.
    InstitutionWorkspaceRow *workspaceRow() const { return m_workspaceRow; }
    // The pill's parts; null in the workspace layout or when not shown.
    bool isCompact() const { return m_compact; }
    // True while the card grows or shrinks to a new arrangement.
    bool isResizing() const;
    QWidget *actionsGroup() const { return m_actionsGroup; }
    PillSelectionToggle *selectionToggle() const { return m_selectionToggle; }
    DashboardChip *statusChip() const { return m_statusChip; }
    ClampedLabel *subtitleLabel() const { return m_subtitle; }
    QWidget *chipsGroup() const { return m_chipsGroup; }
    PlayerAvatar *avatarView() const;
    PlayerIdentity *identityView() const;

    // The border the card shows now (mid-animation too); none in the workspace layout.
    QColor cardBorderColour() const;
    qreal cardBorderWidth() const;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Look
    {
        QColor fillStart;
        QColor fillEnd;
        QColor border;
        qreal borderWidth = 1.1;
        QColor shadow;
        qreal shadowDepth = 3;
    };

    // Never dense; null for a blank label.
    static DashboardChip *statusChipFor(const Options &options);
    void buildPill();
    void arrange(int width);
    void followScope();
    void applyLook();
    Look targetLook() const;
    Look shownLook() const;
    void moveLookTo(const Look &target);
    // From `before` to the natural height of the arrangement just made, over the animation time.
    void moveHeightFrom(int before);

    Options m_options;
    QPointer<DashboardViewScope> m_scope;
    InstitutionWorkspaceRow *m_workspaceRow = nullptr;
    PlayerAvatar *m_avatar = nullptr;
    PlayerIdentity *m_identity = nullptr;
    PillSelectionToggle *m_selectionToggle = nullptr;
    DashboardChip *m_statusChip = nullptr;
    ClampedLabel *m_subtitle = nullptr;
    QWidget *m_chipsGroup = nullptr;
    QWidget *m_actionsGroup = nullptr;
    QBoxLayout *m_rowLayout = nullptr;
    QBoxLayout *m_belowLayout = nullptr;
    bool m_compact = false;
    bool m_arranged = false;
    Look m_fromLook;
    Look m_toLook;
    qreal m_progress = 1;
    bool m_lookKnown = false;
    QVariantAnimation *m_animation = nullptr;
    QVariantAnimation *m_heightAnimation = nullptr;
};

// The wide learner row of the report and catch-up workspaces. Its arrangement follows the width it
// is given and the text scale: three zones side by side when wide, two when medium, stacked when
// narrow.
class InstitutionWorkspaceRow : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QString name;
        QString studentId;
        std::optional<QString> avatar;
        std::optional<QString> title;
        std::optional<QString> subtitle;
        QWidget *statusChip = nullptr;
        QList<QWidget *> chips;
        QList<QWidget *> actions;
        CoachmarkTarget actionsKey;
        bool selected = false;
        std::function<void()> onToggleSelected;
    };

    enum class WidthClass
    {
        wide,
        medium,
        narrow,
    };

    static constexpr int kRadius = 18;
    static constexpr int kAvatarSize = 44;
    static constexpr int kActionsColumnWidth = 340;

    explicit InstitutionWorkspaceRow(Options options, QWidget *parent = nullptr);

    static WidthClass widthClassFor(int width, double textScale);

    const Options &options() const { return m_options; }
    WidthClass widthClass() const { return m_widthClass; }
    void setSelected(bool selected);

    QCheckBox *checkBox() const { return m_checkBox; }
    PlayerAvatar *avatarView() const { return m_avatar; }
    PlayerIdentity *identityView() const { return m_identity; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QWidget *chipsGroup() const { return m_chipsGroup; }
    QWidget *identityPart() const { return m_identityPart; }
    QWidget *textPart() const { return m_textPart; }
    // Null without actions.
    QWidget *actionsGroup() const { return m_actionsGroup; }
    QWidget *divider() const { return m_divider; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void arrange(WidthClass widthClass);
    void followScope();
    void applyLook();

    Options m_options;
    QPointer<DashboardViewScope> m_scope;
    QCheckBox *m_checkBox = nullptr;
    PlayerAvatar *m_avatar = nullptr;
    PlayerIdentity *m_identity = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_chipsGroup = nullptr;
    QWidget *m_identityPart = nullptr;
    QWidget *m_textPart = nullptr;
    QWidget *m_actionsGroup = nullptr;
    ActionWrapLayout *m_actionsLayout = nullptr;
    QWidget *m_divider = nullptr;
    QBoxLayout *m_topRow = nullptr;
    QBoxLayout *m_bottom = nullptr;
    WidthClass m_widthClass = WidthClass::narrow;
    bool m_arranged = false;
};
