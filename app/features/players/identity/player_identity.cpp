/*
 * Builds a name card that draws the name at once and adds the title and badges when a
 * PlayerHonours has been loaded. m_live is told of show and close events and calls back into
 * load(), a reset or redraw(). load() takes a generation, and runLoad() stores its result only
 * while that generation is current. redraw() alone turns the name, m_honours and the dashboard
 * look into widget contents. The content sits inside an ArcadePlayerWatch, whose key has to change
 * together with the card's own.
 */
#include "features/players/identity/player_identity.h"

#include "features/players/identity/arcade_player_watch.h"
#include "core/error_zone.h"
#include "features/rewards/ledger/overall_rank.h"
#include "features/rewards/ledger/rewards/reward_presentation.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/ui/arranged_layout.h"
#include "kit/ui/text_colour.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Compared with the trimmed key in runLoad(); the outcome is passed on to
// loadRewardsPresentation().
const QString kIdentityGuestKey = QStringLiteral("arcade_guest");
constexpr QRgb kIdentityDarkViolet = ArcadeColour::identityDeep;
constexpr QRgb kIdentityTitleClassic = ArcadeColour::identityTitleClassic;
constexpr QRgb kIdentityTitleColourful = ArcadeColour::identityTitle;
constexpr int kBadgeGap = 6;

// Badges side by side, wrapping to the next line when the row is full.
class HonourBadgeFlow : public ArrangedLayout
{
public:
    using ArrangedLayout::ArrangedLayout;

    QSize sizeHint() const override { return minimumSize(); }
    // Any badge can wrap to a line of its own, so the row needs only the greatest width and the
    // greatest height found: badges of 80x24 and 60x30 give 80x30. An empty row gives the invalid
    // default QSize.
    QSize minimumSize() const override
    {
        QSize size;
        for (QLayoutItem *item : items())
            size = size.expandedTo(item->minimumSize());
        return size;
    }

protected:
    // Returns the height used for the given width. With place false it moves nothing, so measuring
    // and placing share the same arithmetic and cannot disagree.
    int arrange(const QRect &rect, bool place) const override
    {
        int x = rect.x();
        int y = rect.y();
        int lineHeight = 0;
        for (QLayoutItem *item : items()) {
            const QSize hint = item->sizeHint();
            // QRect::right() is one less than the true edge, hence the + 1. In a row 200 wide from
            // x 0, badges of 90, 90 and 50 start at 0, 96 and 192; the third would end at 242, so
            // it wraps. The first badge of a line never wraps, so one wider than the row leaves no
            // empty line above it.
            if (x > rect.x() && x + hint.width() > rect.right() + 1) {
                x = rect.x();
                y += lineHeight + kBadgeGap;
                lineHeight = 0;
            }
            if (place)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + kBadgeGap;
            lineHeight = std::max(lineHeight, hint.height());
        }
        // The last line adds no gap: two lines of height 24 give 24 + 6 + 24 = 54, and no items
        // give 0.
        return y + lineHeight - rect.y();
    }
};

// Wraps the result in an optional so that runLoad() can offer nullopt as the fallback. The loader
// and key are parameters by value, so they live in this coroutine's frame even after the lambda
// that called it is gone.
QCoro::Task<std::optional<PlayerHonours>> identityHonours(PlayerIdentity::Loader loader, QString key)
{
    co_return std::optional<PlayerHonours>(co_await loader(key));
}

QCoro::Task<PlayerHonours> identityStoreLoad(QString playerKey)
{
    co_return co_await PlayerHonours::load(playerKey);
}

} // namespace

HonourBadge::HonourBadge(const QString &label, const QString &description, const QString &icon, bool highlighted,
                         QWidget *parent)
    : QFrame(parent), m_label(label), m_icon(icon), m_highlighted(highlighted)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 5, 8, 5);
    layout->setSpacing(4);
    m_iconLabel = new QLabel(icon, this);
    m_iconLabel->setTextFormat(Qt::PlainText);
    QFont iconFont = m_iconLabel->font();
    iconFont.setPointSizeF(12);
    m_iconLabel->setFont(iconFont);
    m_textLabel = new QLabel(label, this);
    m_textLabel->setTextFormat(Qt::PlainText);
    QFont textFont = m_textLabel->font();
    textFont.setPointSizeF(11);
    textFont.setBold(true);
    m_textLabel->setFont(textFont);
    // Needs both labels to exist, since it sets their colours.
    applyColours();
    layout->addWidget(m_iconLabel);
    layout->addWidget(m_textLabel);
    setToolTip(description);
    setAccessibleName(label);
}

void HonourBadge::setHonour(const QString &label, const QString &description, const QString &icon, bool highlighted)
{
    if (label != m_label) {
        m_label = label;
        m_textLabel->setText(label);
        setAccessibleName(label);
    }
    if (icon != m_icon) {
        m_icon = icon;
        m_iconLabel->setText(icon);
    }
    if (description != toolTip())
        setToolTip(description);
    // The frame is painted from the highlight, but in the classic look the icon colour is the same
    // either way and applyColours() may return early, so the repaint is asked for here.
    if (highlighted != m_highlighted) {
        m_highlighted = highlighted;
        update();
    }
    // Runs even when the honour is unchanged, because the dashboard look may have changed since
    // the last call.
    applyColours();
}

void HonourBadge::applyColours()
{
    const DashboardViewScope::Look look = DashboardViewScope::of(parentWidget());
    const QColor iconColour = look.palette->isClassic() ? QColor::fromRgba(kIdentityDarkViolet) : badgeColor();
    const QColor textColour = look.palette->textStrong;
    // The stored colours start out invalid, so the first call always gets past this test and
    // styles the labels.
    if (iconColour == m_iconColour && textColour == m_textColour)
        return;
    m_iconColour = iconColour;
    m_textColour = textColour;
    setTextColour(m_iconLabel, iconColour);
    setTextColour(m_textLabel, textColour);
    update();
}

void HonourBadge::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.borderFor(badgeColor(), 0.4), 1));
    painter.setBrush(palette.surfaceFor(badgeColor(), 0.16));
    // A pen one pixel wide is centred on its path; the half-pixel inset puts the border on whole
    // pixels and keeps it inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

PlayerIdentity::PlayerIdentity(const QString &playerKey, const QString &name, bool compact, QWidget *parent)
    : QWidget(parent), m_playerKey(playerKey), m_name(name), m_compact(compact), m_loader(identityStoreLoad),
      m_live(this, {[this] { return m_playerKey; }, [this] { load(); },
                    [this] {
                        m_honours.reset();
                        redraw();
                    },
                    [this] { redraw(); }})
{
    // Created without a parent; the watch built below adds it to its own layout, which makes it a
    // child of the watch.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_nameLabel = new QLabel(content);
    // A name is free text, so angle brackets in it must appear as typed and not be read as rich
    // text.
    m_nameLabel->setTextFormat(Qt::PlainText);
    QFont nameFont = m_nameLabel->font();
    nameFont.setPointSizeF(16);
    nameFont.setWeight(QFont::ExtraBold);
    m_nameLabel->setFont(nameFont);
    m_titleLabel = new QLabel(content);
    m_titleLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = m_titleLabel->font();
    titleFont.setPointSizeF(13);
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);
    m_badgeRow = new QWidget(content);
    // Given the row as parent, it becomes the row's layout, which redraw() and badgeViews() fetch
    // through layout().
    new HonourBadgeFlow(m_badgeRow);
    column->addWidget(m_nameLabel);
    column->addSpacing(4);
    column->addWidget(m_titleLabel);
    column->addSpacing(8);
    column->addWidget(m_badgeRow);

    m_watch = new ArcadePlayerWatch(playerKey, content, true, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_watch);
    redraw();
}

PlayerIdentity::~PlayerIdentity()
{
    // Stopped while the members and labels used by its callbacks are still alive.
    m_live.stop();
}

void PlayerIdentity::setPlayerKey(const QString &playerKey)
{
    if (playerKey == m_playerKey)
        return;
    m_playerKey = playerKey;
    // Without this the watch would stay on the previous player while the card shows the new one.
    m_watch->setPlayerKey(playerKey);
    // Dropped before the redraw, so the earlier learner's title and badges are hidden while the
    // new key's honours load.
    m_honours.reset();
    redraw();
    if (m_live.isStarted())
        load();
}

void PlayerIdentity::setName(const QString &name)
{
    m_name = name;
    redraw();
}

void PlayerIdentity::setLoaderForTesting(Loader loader)
{
    m_loader = std::move(loader);
}

QString PlayerIdentity::nameText() const
{
    return m_nameLabel->text();
}

QString PlayerIdentity::titleText() const
{
    // The label keeps its last text while hidden, so the text alone proves nothing. isHidden()
    // reports only the flag redraw() sets, whereas isVisible() would also be false while a parent
    // is not shown.
    return m_titleLabel->isHidden() ? QString() : m_titleLabel->text();
}

QList<HonourBadge *> PlayerIdentity::badgeViews() const
{
    QList<HonourBadge *> views;
    // A hidden row may still hold badges kept for reuse, and those must not be reported.
    if (m_badgeRow->isHidden())
        return views;
    QLayout *row = m_badgeRow->layout();
    for (int i = 0; i < row->count(); ++i) {
        if (auto *badge = qobject_cast<HonourBadge *>(row->itemAt(i)->widget()))
            views.append(badge);
    }
    return views;
}

QString PlayerIdentity::rankDescription(qint64 totalXp)
{
    const OverallRank rank = OverallRank::fromXp(totalXp);
    // The three texts are filled in by one call, so a percent sign inside a rank name is not taken
    // for another placeholder.
    return QStringLiteral("Overall rank from %1 lifetime XP. %2 XP to %3.")
        .arg(QString::number(totalXp), QString::number(rank.xpRemaining()), rank.nextName());
}

QString PlayerIdentity::iconFor(const QString &code)
{
    if (code == QLatin1String("FIRST_LESSON"))
        return QStringLiteral("\U0001F680"); // rocket launch
    // The prefix covers the 3, 7 and 14 day codes, and a streak of another length would need no
    // new case. A code matched nowhere gets the mark at the end.
    if (code.startsWith(QLatin1String("STREAK_")))
        return QStringLiteral("\U0001F525"); // flame
    if (code == QLatin1String("XP_1000"))
        return QStringLiteral("\u2728"); // stars
    if (code == QLatin1String("PERFECT_COMP"))
        return QStringLiteral("\U0001F4D6"); // open book
    if (code == QLatin1String("PERFECT_SPELLING"))
        return QStringLiteral("\u2713"); // spell check
    if (code == QLatin1String("LEVEL_UP"))
        return QStringLiteral("\u23EB"); // double up-arrow
    return QStringLiteral("\u2714"); // verified seal
}

void PlayerIdentity::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (DashboardViewScope::follow(this, m_scope, [this] { redraw(); }))
        redraw();
    m_live.shown();
}

void PlayerIdentity::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    m_live.closed();
}

void PlayerIdentity::load()
{
    // Loading again leaves m_honours as it is, so the present badges stay on screen until the new
    // result arrives. The generation is taken before the blank-key test, so that a blank key also
    // outdates an earlier load.
    const int generation = m_live.beginLoad();
    const QString key = m_playerKey.trimmed();
    if (key.isEmpty())
        return;
    ErrorZone::launch(runLoad(generation, key), this);
}

QCoro::Task<> PlayerIdentity::runLoad(int generation, QString key)
{
    QPointer<PlayerIdentity> self(this);
    Loader loader = m_loader;
    std::optional<PlayerHonours> honours;
    // A thrown error leaves before anything is stored. A nullopt result is different: it is stored
    // below like any other and hides the title and badges.
    try {
        honours = co_await loadRewardsPresentation<std::optional<PlayerHonours>>(
            [loader, key] { return identityHonours(loader, key); }, std::nullopt, key == kIdentityGuestKey);
    } catch (...) {
        // What is shown stays; the next change tries again.
        co_return;
    }
    // self is tested first because the card may have been destroyed during the wait; m_live may be
    // touched only after that.
    if (!self || !self->m_live.isCurrent(generation))
        co_return;
    self->m_honours = std::move(honours);
    self->redraw();
}

void PlayerIdentity::redraw()
{
    const DashboardViewScope::Look look = DashboardViewScope::of(this);
    const QString trimmed = m_name.trimmed();
    // "  Sam " is shown as "Sam", and a name of only spaces as "Explorer".
    const QString name = trimmed.isEmpty() ? QStringLiteral("Explorer") : trimmed;
    if (m_nameLabel->text() != name)
        m_nameLabel->setText(name);
    setTextColour(m_nameLabel, look.palette->textStrong);

    // The badges stay while hidden: a tile given another learner shows them again filled with that
    // learner's honours, and a badge kept measures only the texts that changed.
    const bool shown = m_honours && !m_honours->summary.accountUnavailable;
    m_titleLabel->setVisible(shown);
    m_badgeRow->setVisible(shown);
    if (!shown)
        return;

    const QColor titleColor = QColor::fromRgba(look.palette->isClassic() ? kIdentityTitleClassic : kIdentityTitleColourful);
    setTextColour(m_titleLabel, titleColor);
    const QString title = QStringLiteral("the ") + m_honours->title();
    if (m_titleLabel->text() != title)
        m_titleLabel->setText(title);

    struct Honour
    {
        QString label;
        QString description;
        QString icon;
        bool highlighted;
    };
    // The wanted row is listed in full first, rank in front, so the loop below can match it by
    // position against the badges already there.
    QList<Honour> honours;
    const qint64 totalXp = m_honours->summary.totalXp;
    honours.append({OverallRank::fromXp(totalXp).label(), rankDescription(totalXp), QStringLiteral("\U0001F397"), true});
    const QList<PlayerBadge> earned = m_honours->badges();
    // A compact card with five earned badges shows the rank, two badges and "+3"; with two or
    // fewer earned there is no overflow badge. The template argument is needed because 2 is an int
    // and size() a qsizetype.
    const qsizetype shownCount = m_compact ? std::min<qsizetype>(2, earned.size()) : earned.size();
    for (qsizetype i = 0; i < shownCount; ++i)
        honours.append({earned[i].title, earned[i].description, iconFor(earned[i].code), false});
    if (shownCount < earned.size()) {
        // The badges left out remain readable in the tooltip of the overflow badge, one per line
        // as title and description.
        QStringList lines;
        for (qsizetype i = shownCount; i < earned.size(); ++i)
            lines.append(earned[i].title + QStringLiteral(": ") + earned[i].description);
        honours.append({QStringLiteral("+") + QString::number(earned.size() - shownCount), lines.join(QLatin1Char('\n')),
                        QStringLiteral("\u2728"), false});
    }

    QLayout *row = m_badgeRow->layout();
    for (qsizetype i = 0; i < honours.size(); ++i) {
        const Honour &honour = honours.at(i);
        // itemAt() returns null past the end. Going from two badges to four therefore refills the
        // first two and appends two new ones.
        QLayoutItem *item = row->itemAt(int(i));
        if (auto *badge = item ? qobject_cast<HonourBadge *>(item->widget()) : nullptr)
            badge->setHonour(honour.label, honour.description, honour.icon, honour.highlighted);
        else
            row->addWidget(new HonourBadge(honour.label, honour.description, honour.icon, honour.highlighted, m_badgeRow));
    }
    // Surplus badges go from the end, so the refilled ones keep their places. takeAt() hands over
    // the item but does not delete its widget, so both are deleted here, the widget first because
    // it is reached through the item.
    while (row->count() > honours.size()) {
        QLayoutItem *item = row->takeAt(row->count() - 1);
        delete item->widget();
        delete item;
    }
}

#include "moc_player_identity.cpp"
