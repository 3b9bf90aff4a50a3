/*
 * Builds the widgets of the centre schedule: a header panel, a strip of seven day cells, and
 * lesson cards with their answer buttons. They get their data, the selected day and the busy flag
 * through their constructors, and report a choice only through the onSelect and onRespond
 * callbacks. Nothing here rebuilds a view after such a call, so showing the new state is up to the
 * caller. Day cells and answer buttons paint themselves from small colour methods, and day cells
 * also install their own accessibility interface.
 */
#include "screens/parent_schedule/parent_schedule_views.h"
#include "kit/family/family_copy.h"
#include "kit/ui/language_reread.h"

#include "features/arcade/hub/platform/space_theme.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/text_colour.h"
#include "kit/ui/tinted_icon.h"
#include "kit/ui/wrap_layout.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

constexpr QRgb kWhite = ArcadeColour::text;
constexpr QRgb kGold = ArcadeColour::gold;
constexpr QRgb kLilac = ArcadeColour::lilac;
constexpr QRgb kLilacGrey = ArcadeColour::lavender;
constexpr QRgb kInk = ArcadeColour::ink;
constexpr QRgb kOrangeAccent = ArcadeColour::scheduleCancelled;
constexpr QRgb kGreenAccent = ArcadeColour::scheduleAttending;

// A size of 0 keeps the label's default point size and changes only weight and colour; several
// callers rely on that.
QLabel *styledLabel(const QString &text, QRgb colour, qreal size, QFont::Weight weight, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    QFont font = label->font();
    if (size > 0)
        font.setPointSizeF(size);
    font.setWeight(weight);
    label->setFont(font);
    setTextColour(label, QColor::fromRgba(colour));
    return label;
}

// A rounded tag: the colour at 14 % behind its bold text.
class TagPill : public QLabel
{
public:
    TagPill(const QString &text, QRgb colour, QWidget *parent) : QLabel(text, parent), m_colour(QColor::fromRgba(colour))
    {
        setObjectName(QStringLiteral("lesson-tag"));
        setTextFormat(Qt::PlainText);
        // The margins count towards the label's size hint, which is what gives the painted pill
        // its room around the text.
        setContentsMargins(10, 6, 10, 6);
        QFont f = font();
        f.setPointSizeF(12);
        f.setBold(true);
        setFont(f);
        setTextColour(this, m_colour);
        // Fixed in both directions, so a layout cannot stretch the pill beyond its text and
        // margins.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_colour;
        fill.setAlphaF(0.14f);
        // Half the height gives fully round ends, up to a cap of 20: a pill 30 high gets a radius
        // of 15, one 50 high gets 20.
        const qreal radius = std::min<qreal>(20, height() / 2.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        // The fill goes down first so that the text lands on top of it, and this painter must end
        // before QLabel opens its own on the same widget.
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    QColor m_colour;
};

// A day cell is announced as a button that carries its selected state, not as a check box.
class DayCellAccessible : public QAccessibleWidget
{
public:
    explicit DayCellAccessible(QWidget *cell) : QAccessibleWidget(cell, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The cast holds because dayCellAccessible creates this interface only for the day cell
        // class, which is a QAbstractButton.
        const auto *cell = static_cast<const QAbstractButton *>(widget());
        state.checkable = true;
        state.checked = cell->isChecked();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        // Pressing through assistive technology uses click(), so it toggles the cell and emits
        // clicked just as the mouse does.
        if (name == pressAction())
            static_cast<QAbstractButton *>(widget())->click();
    }
};

// Qt asks installed factories by class name. Returning null for any other key leaves that widget
// to Qt's other interfaces.
QAccessibleInterface *dayCellAccessible(const QString &key, QObject *object)
{
    if (key == QLatin1String("ParentScheduleDayCell") && object && object->isWidgetType())
        return new DayCellAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

// Puts the items in a holder whose layout wraps them with the given gap. The items become the
// holder's children and are destroyed with it.
QWidget *wrapOf(const QList<QWidget *> &items, int gap, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new WrapLayout(holder, gap);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *item : items)
        layout->addWidget(item);
    return holder;
}

} // namespace

ParentScheduleHeader::ParentScheduleHeader(const QString &title, const QString &centreLabel, const QString &subtitle,
                                           QWidget *parent)
    : QWidget(parent)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(styledLabel(title, kWhite, 22, QFont::Black, content));
    column->addSpacing(8);
    // Size 0 leaves the centre's name at the default size, between the 22 point title and the 14
    // point subtitle.
    column->addWidget(styledLabel(centreLabel, kGold, 0, QFont::Bold, content));
    column->addSpacing(8);
    column->addWidget(styledLabel(subtitle, kLilacGrey, 14, QFont::Normal, content));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SpacePanel(content, 16));
}

ParentScheduleDayCell::ParentScheduleDayCell(const QDate &day, bool selected, bool today, int count,
                                             const QString &unit, QWidget *parent)
    : QAbstractButton(parent), m_day(day), m_today(today)
{
    // A function-local static is initialised once, so the factory is installed with the first cell
    // and not again for later ones. The comma expression is there because installFactory returns
    // nothing to store.
    static const bool accessibleInstalled = (QAccessible::installFactory(dayCellAccessible), true);
    Q_UNUSED(accessibleInstalled);
    // Day and month names are English whatever the system locale is.
    const QLocale english(QLocale::English);
    setObjectName(QStringLiteral("calendar-day-") + ParentCentreLesson::dayIso(day));
    setCheckable(true);
    setChecked(selected);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Speaks the whole cell as one phrase: a Monday with a count of 2 and the unit "lessons" reads
    // "Monday 4 March, 2 lessons". A count of zero is spoken as 0, although the cell draws a dot
    // for it.
    setAccessibleName(english.toString(day, QStringLiteral("dddd d MMMM")) + QStringLiteral(", ")
                      + QString::number(count) + QLatin1Char(' ') + unit);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(0);
    m_weekday = styledLabel(english.toString(day, QStringLiteral("ddd")), kLilacGrey, 11, QFont::Normal, this);
    m_weekday->setWordWrap(false);
    QLabel *dayNumber = styledLabel(QString::number(day.day()), kWhite, 20, QFont::Bold, this);
    QLabel *countLabel = count > 0 ? styledLabel(QString::number(count), kGold, 0, QFont::Bold, this)
                                   : styledLabel(QStringLiteral("·"), kLilacGrey, 0, QFont::Bold, this);
    countLabel->setObjectName(QStringLiteral("day-count"));
    for (QLabel *label : {m_weekday, dayNumber, countLabel}) {
        label->setAlignment(Qt::AlignHCenter);
        // The labels cover most of the cell, so mouse events pass through them to the button
        // underneath.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    column->addWidget(m_weekday);
    column->addSpacing(8);
    column->addWidget(dayNumber);
    column->addSpacing(8);
    column->addWidget(countLabel);
}

// Fill shows selection and border shows today. The two are independent, so a cell that is both
// selected and today shows both.
QColor ParentScheduleDayCell::fillColour() const
{
    return QColor::fromRgba(isChecked() ? kSelectedFill : kFill);
}

QColor ParentScheduleDayCell::borderColour() const
{
    return QColor::fromRgba(m_today ? kTodayBorder : kBorder);
}

QSize ParentScheduleDayCell::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize(40, 90);
}

// The base class has no painting of its own, so everything but the child labels is drawn here. The
// half-pixel inset keeps the 1 pixel outline, which is centred on its path, inside the widget and
// sharp.
void ParentScheduleDayCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(borderColour(), 1));
    painter.setBrush(fillColour());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(kWhite), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // The focus ring sits 2 pixels inside the border, and its radius drops from 12 to 10 so
        // that the corners stay parallel.
        painter.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 10, 10);
    }
}

void ParentScheduleDayCell::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter click at once; other keys keep the handling of QAbstractButton.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ParentScheduleDayCell::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // The short weekday name shrinks rather than being cut off in a narrow cell.
    QFont font = m_weekday->font();
    // Starts from 11 on each resize, so a name that was shrunk grows back when the cell widens. It
    // then drops by 0.5 until the text fits with 4 pixels to spare, in at most 12 steps down to 5.
    // A cell 40 wide, for example, allows 36 pixels of text.
    qreal size = 11;
    font.setPointSizeF(size);
    while (size > 5 && QFontMetricsF(font).horizontalAdvance(m_weekday->text()) > width() - 4) {
        size -= 0.5;
        font.setPointSizeF(size);
    }
    m_weekday->setFont(font);
}

ParentScheduleWeek::ParentScheduleWeek(const QDate &start, const QDateTime &today, const std::optional<QDate> &selected,
                                       const QHash<QString, int> &counts,
                                       std::function<void(std::optional<QDate>)> onSelect, const QString &unit,
                                       QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->addWidget(styledLabel(QStringLiteral("YOUR WEEK"), kGold, 0, QFont::Black, this), 1);
    // An empty selection means the whole week is shown, so the button that returns to it is made
    // only when a day is selected.
    if (selected) {
        m_showWeek = new QPushButton(QStringLiteral("Show week"), this);
        m_showWeek->setObjectName(QStringLiteral("show-week"));
        m_showWeek->setFlat(true);
        m_showWeek->setCursor(Qt::PointingHandCursor);
        setTextColour(m_showWeek, QColor::fromRgba(kLilac));
        connect(m_showWeek, &QPushButton::clicked, this, [onSelect] {
            // Calling an empty std::function throws, so a week built without a callback ignores
            // clicks.
            if (onSelect)
                onSelect(std::nullopt);
        });
        top->addWidget(m_showWeek);
    }
    column->addLayout(top);
    column->addSpacing(8);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (int offset = 0; offset < 7; ++offset) {
        const QDate day = start.addDays(offset);
        // Compares whole dates, so a selected day outside this week leaves all seven cells
        // unselected.
        const bool isSelected = selected && *selected == day;
        auto *cell = new ParentScheduleDayCell(day, isSelected, day == today.date(),
                                               counts.value(ParentCentreLesson::dayIso(day), 0), unit, this);
        // Ignoring the width hint, together with the equal stretch below, makes the seven columns
        // equally wide whatever their text; the cell then fits its weekday name to that width.
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Clicking the selected day clears the selection, and clicking another day selects it. The
        // test uses the state captured at construction, because a checkable button has already
        // flipped isChecked() by the time clicked is emitted.
        connect(cell, &QAbstractButton::clicked, this, [onSelect, day, isSelected] {
            if (!onSelect)
                return;
            if (isSelected)
                onSelect(std::nullopt);
            else
                onSelect(day);
        });
        m_cells << cell;
        row->addWidget(cell, 1);
    }
    // 2 each side of every cell: 4 between cells, 2 at the ends.
    row->setContentsMargins(2, 0, 2, 0);
    column->addLayout(row);
}

// "filled" is the button's resting style, solid or outlined, while a "chosen" colour marks it as
// the current answer and overrides that style.
ParentAnswerButton::ParentAnswerButton(const QString &text, const QIcon &icon, bool filled,
                                       std::optional<QColor> chosen, QWidget *parent)
    : QPushButton(text, parent), m_filled(filled), m_chosen(chosen)
{
    setIcon(icon);
    setIconSize(QSize(18, 18));
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setBold(true);
    setFont(f);
}

QColor ParentAnswerButton::fillColour() const
{
    // The chosen colour is tested before the enabled state because the lesson card disables the
    // button of the current answer, which still has to show its colour and not the disabled look.
    if (m_chosen)
        return *m_chosen;
    if (!m_filled)
        return Qt::transparent;
    return isEnabled() ? QColor::fromRgba(kLilac) : QColor::fromRgba(ArcadeColour::scheduleDisabledFill);
}

QColor ParentAnswerButton::textColour() const
{
    // Follows the same order as fillColour so that text and fill match: white on a chosen colour,
    // grey when disabled, dark on the filled button, lilac on the outlined one.
    if (m_chosen)
        return Qt::white;
    if (!isEnabled())
        return QColor::fromRgba(kLilacGrey);
    return m_filled ? QColor::fromRgba(kInk) : QColor::fromRgba(kLilac);
}

QSize ParentAnswerButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Left padding 16, icon 18, gap 8, text, right padding 16: a text 70 wide gives 128.
    // paintEvent uses the same numbers, so the two must change together. The height is the font's
    // plus 20 but at least 40, so a font 24 high gives 44.
    return QSize(16 + 18 + 8 + metrics.horizontalAdvance(text()) + 16, std::max(40, metrics.height() + 20));
}

// Draws the whole button without calling QPushButton's painting, so style sheets and the native
// look have no effect on its appearance.
void ParentAnswerButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor text = textColour();
    painter.setBrush(fillColour());
    // Only a button that is neither filled nor chosen gets an outline; the others are told apart
    // by their fill.
    if (m_filled || m_chosen)
        painter.setPen(Qt::NoPen);
    else
        painter.setPen(
            QPen(isEnabled() ? QColor::fromRgba(kLilac) : QColor::fromRgba(ArcadeColour::scheduleDisabledBorder), 1));
    painter.drawRoundedRect(box, 12, 12);
    if (hasFocus()) {
        painter.setPen(QPen(text, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), 9, 9);
    }
    // Tinted with the text colour so that the icon follows each state, and rendered at the
    // screen's pixel ratio to stay sharp.
    const QPixmap glyph = tintedIconPixmap(icon(), 18, text, devicePixelRatioF());
    const int x = 16;
    if (!glyph.isNull())
        painter.drawPixmap(QPoint(x, (height() - 18) / 2), glyph);
    painter.setPen(text);
    painter.setFont(font());
    // The text starts at 16 + 18 + 8 = 42 and may run to the right edge; it keeps that position
    // even when there is no icon to draw. The local colour named text hides the method, hence
    // this->text().
    painter.drawText(QRect(x + 18 + 8, 0, width() - x - 26, height()), Qt::AlignVCenter | Qt::AlignLeft, this->text());
}

ParentCentreLessonCard::ParentCentreLessonCard(const ParentCentreLesson &lesson, const QDateTime &now, bool busy,
                                               std::function<void(const QString &)> onRespond,
                                               const QList<QWidget *> &actions, QWidget *parent)
    : QWidget(parent)
{
    const QLocale english(QLocale::English);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QString status;
    QRgb statusColour = kLilac;
    // The first match wins, so a lesson that is both cancelled and completed is tagged as
    // cancelled. Only that case changes the colour; the others stay lilac.
    if (lesson.cancelled()) {
        status = QStringLiteral("Cancelled");
        statusColour = kOrangeAccent;
    } else if (lesson.completed()) {
        status = QStringLiteral("Completed");
    } else if (lesson.target.toLower() == QLatin1String("home")) {
        status = QStringLiteral("At home");
    } else {
        status = QStringLiteral("At your centre");
    }
    // The tags read their page's language once placed.
    const auto says = [](TagPill *tag, const QString &english) {
        LanguageReread::text(tag, [tag, english] { return FamilyCopy::of(tag).text(english); });
        return tag;
    };
    // The English word is passed twice: as the pill's first text, and as the key from which its
    // caption is looked up again in the page's language.
    QList<QWidget *> tags{says(new TagPill(status, statusColour, content), status)};
    // "Today" comes from the time passed in, not from the system clock, so it agrees with the
    // canRespond check further down.
    if (lesson.day == now.date())
        tags << says(new TagPill(QStringLiteral("TODAY"), kGold, content), QStringLiteral("TODAY"));
    column->addWidget(wrapOf(tags, 8, content));

    column->addSpacing(16);
    column->addWidget(styledLabel(english.toString(lesson.day, QStringLiteral("dddd, d MMMM")), kWhite, 21, QFont::Black, content));
    column->addSpacing(8);
    auto *timeRow = new QHBoxLayout;
    timeRow->setSpacing(8);
    auto *clock = new QLabel(content);
    clock->setObjectName(QStringLiteral("lesson-clock"));
    clock->setPixmap(tintedIconPixmap(QIcon(QStringLiteral(":/assets/images/icons/clock.svg")), 22,
                                      QColor::fromRgba(kGold), devicePixelRatioF()));
    timeRow->addWidget(clock);
    QLabel *time = styledLabel(lesson.displayTime(), kGold, 26, QFont::Black, content);
    time->setObjectName(QStringLiteral("lesson-time"));
    timeRow->addWidget(time, 1);
    column->addLayout(timeRow);

    // Each optional row adds its own spacing, so a missing name leaves no empty gap behind.
    if (!lesson.classSessionName.isEmpty()) {
        column->addSpacing(14);
        column->addWidget(styledLabel(lesson.classSessionName, kWhite, 0, QFont::Bold, content));
    }
    if (!lesson.teachingSpaceName.isEmpty()) {
        column->addSpacing(8);
        column->addWidget(styledLabel(QStringLiteral("Room · ") + lesson.teachingSpaceName, kLilacGrey, 0, QFont::Normal, content));
    }
    const QString response = lesson.responseLabel();
    if (!response.isEmpty()) {
        column->addSpacing(16);
        // Green is kept for a lesson marked as attending; any other answer with a label is shown
        // in gold.
        QLabel *label = styledLabel(response, lesson.selection() == QLatin1String("attending") ? kGreenAccent : kGold, 0,
                                    QFont::DemiBold, content);
        label->setObjectName(QStringLiteral("lesson-response"));
        column->addWidget(label);
    }

    // The answer controls need both a lesson that still accepts a response at this time and
    // someone to receive it. Otherwise the card is for reading only and neither button is created.
    if (lesson.canRespond(now) && onRespond) {
        const QString selection = lesson.selection();
        column->addSpacing(18);
        column->addWidget(styledLabel(QStringLiteral("Let your centre know your plans for this lesson."), kLilacGrey, 0,
                                      QFont::Normal, content));
        column->addSpacing(12);
        const bool attendingChosen = selection == QLatin1String("attending");
        const bool homeChosen = selection == QLatin1String("do_at_home");
        m_attending = new ParentAnswerButton(QStringLiteral("Attending"), QIcon(QStringLiteral(":/assets/images/icons/check_circle.svg")),
                                             true, attendingChosen ? std::optional(QColor::fromRgba(kAttendingChosen)) : std::nullopt,
                                             content);
        m_attending->setObjectName(QStringLiteral("answer-attending"));
        // The current answer cannot be sent again, while the other stays enabled so the parent can
        // change their mind. While busy, both are disabled.
        m_attending->setEnabled(!busy && !attendingChosen);
        m_home = new ParentAnswerButton(QStringLiteral("Request home lesson"), QIcon(QStringLiteral(":/assets/images/icons/home.svg")),
                                        false, homeChosen ? std::optional(QColor::fromRgba(kHomeChosen)) : std::nullopt, content);
        m_home->setObjectName(QStringLiteral("answer-home"));
        m_home->setEnabled(!busy && !homeChosen);
        // The codes sent here are the ones selection() is compared with above, so an answer that
        // comes back in the lesson marks the right button. The callback is captured by value
        // because it is called after the constructor has returned.
        connect(m_attending, &QPushButton::clicked, this, [onRespond] { onRespond(QStringLiteral("attending")); });
        connect(m_home, &QPushButton::clicked, this, [onRespond] { onRespond(QStringLiteral("do_at_home")); });
        column->addWidget(wrapOf({m_attending, m_home}, 10, content));
        column->addSpacing(10);
        column->addWidget(styledLabel(QStringLiteral("A request lets your centre arrange the home lesson."), kLilacGrey, 12,
                                      QFont::Normal, content));
    }
    // The widgets handed in by the caller move into this card's layout and are destroyed with the
    // card.
    if (!actions.isEmpty()) {
        column->addSpacing(12);
        column->addWidget(wrapOf(actions, 8, content));
    }
    if (busy) {
        column->addSpacing(14);
        auto *progress = new QProgressBar(content);
        // A range of 0 to 0 makes the bar run as a busy indicator without a percentage.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        column->addWidget(progress);
    }

    auto *outer = new QVBoxLayout(this);
    // The 16 pixels at the bottom lie outside the panel and keep stacked cards apart.
    outer->setContentsMargins(0, 0, 0, 16);
    outer->addWidget(new SpacePanel(content, 24));
}
