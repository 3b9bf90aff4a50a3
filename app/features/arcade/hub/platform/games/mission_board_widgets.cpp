/*
 * Builds the small parts of a mission board and lays out its answer buttons. The retry button
 * takes its label from the same helper as other board text. In the grid, one routine both measures
 * and places: the size hints run it without touching the buttons, and a resize runs it to set
 * their geometry.
 */
#include "features/arcade/hub/platform/games/mission_board_widgets.h"

#include "features/arcade/hub/platform/space_theme.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/text_colour.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

QLabel *missionLabel(const QString &text, int pixelSize, QFont::Weight weight, const QColor &colour,
                     Qt::Alignment alignment, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    // Named in the label's own sheet too: inside the family look a palette colour loses to the
    // look's near-white rule for every label, which drew the options' words white on their cyan.
    setTextColour(label, colour);
    label->setAlignment(alignment);
    return label;
}

QProgressBar *missionRecordingBar(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    // An equal minimum and maximum puts the bar in Qt's busy state, as a save has no measurable
    // progress.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    return bar;
}

SpaceButton *missionRetryButton(const QString &language, const QIcon &icon, const QColor &colour,
                                std::function<void()> onRetry, QWidget *parent)
{
    const QString text = language == QLatin1String("af") ? QStringLiteral("Probeer antwoord weer stoor")
                                                          : QStringLiteral("Retry answer save");
    QLabel *label = missionLabel(text, 16, QFont::Bold, QColor::fromRgba(SpaceButton::kEnabledText), Qt::AlignCenter);
    // An empty callback becomes one that does nothing, so pressing the button never calls an empty
    // function.
    auto *button = new SpaceButton(label, icon, colour, onRetry ? std::move(onRetry) : std::function<void()>([] {}),
                                   SpaceButtonShape::rounded, parent);
    button->setObjectName(QStringLiteral("mission-retry"));
    button->setAccessibleName(text);
    return button;
}

MissionOptionGrid::MissionOptionGrid(QList<QWidget *> buttons, std::function<int(int)> columnsFor,
                                     int minimumButtonHeight, QWidget *parent)
    : QWidget(parent), m_buttons(std::move(buttons)), m_columnsFor(std::move(columnsFor)),
      m_minimumButtonHeight(minimumButtonHeight)
{
    // Parenting hands the buttons to the grid, which deletes them with itself and places them in
    // its own coordinates.
    for (QWidget *button : std::as_const(m_buttons))
        button->setParent(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// At width 300 two columns get (300 − 12) / 2 = 144 each; a count below 1 is taken as 1, which
// avoids a division by zero.
qreal MissionOptionGrid::buttonWidth(qreal width, int columns)
{
    columns = std::max(1, columns);
    return (width - kGap * (columns - 1)) / columns;
}

int MissionOptionGrid::columnsFor(int width) const
{
    // At least 1, since the row loop advances by this count and would never end at 0.
    return std::max(1, m_columnsFor ? m_columnsFor(width) : 1);
}

// Returns the total height. Three buttons in two columns with rows 56 high sit at y 0 and 68,
// giving 124.
int MissionOptionGrid::arrange(int width, bool place) const
{
    const int columns = columnsFor(width);
    const int each = int(std::floor(buttonWidth(width, columns)));
    // Runs before the heights are read, so the rows fit the content as the fitter leaves it.
    if (place && m_fitter)
        m_fitter(each);
    int y = 0;
    for (qsizetype start = 0; start < m_buttons.size(); start += columns) {
        int rowHeight = m_minimumButtonHeight;
        const qsizetype end = std::min<qsizetype>(m_buttons.size(), start + columns);
        for (qsizetype i = start; i < end; ++i) {
            QWidget *button = m_buttons.at(i);
            const int hinted = button->hasHeightForWidth() ? button->heightForWidth(each) : button->sizeHint().height();
            rowHeight = std::max(rowHeight, hinted);
        }
        if (place) {
            for (qsizetype i = start; i < end; ++i)
                m_buttons.at(i)->setGeometry(int((i - start) * (each + kGap)), y, each, rowHeight);
        }
        // The gap goes between rows only, so the last one adds no space below.
        y += rowHeight + (end < m_buttons.size() ? kGap : 0);
    }
    return y;
}

QSize MissionOptionGrid::sizeHint() const
{
    int width = 0;
    for (QWidget *button : m_buttons)
        width = std::max(width, button->sizeHint().width());
    // The height belongs to a grid as wide as its widest button; the floor of 1 covers an empty
    // list.
    return QSize(width, arrange(std::max(width, 1), false));
}

QSize MissionOptionGrid::minimumSizeHint() const
{
    return QSize(0, m_buttons.isEmpty() ? 0 : m_minimumButtonHeight);
}

int MissionOptionGrid::heightForWidth(int width) const
{
    return arrange(width, false);
}

void MissionOptionGrid::resizeEvent(QResizeEvent *)
{
    arrange(width(), true);
}

#include "moc_mission_board_widgets.cpp"
