/*
 * Builds the card for one lesson session and the small metric chips grouped on it. The session's
 * rows arrive newest first and are read once in the card's constructor, which derives the
 * home-task flag, date, level, language, headline and chip values. Each chip keeps a callback
 * holding its own copy of the rows, so a tap can pick out the matching ones and pass them to the
 * details handler. Selection belongs to the caller: the card shows the flag it was given and
 * reports clicks. Colours are applied through look callbacks that receive the palette.
 */
#include "features/reports/report_cards/report_card_session_card.h"
#include "kit/ui/language_reread.h"
#include "kit/family/family_copy.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/program_icon.h"

#include "kit/shared/dashboard/action_wrap_layout.h"
#include "features/reports/report_cards/report_card_header_panels.h"
#include "features/reports/report_cards/report_card_labels.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "data/models/student_result_metrics.h"
#include "core/utils/json_read.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
const QColor kSessionLightBlue = QColor::fromRgba(DashboardColour::reportAccent);
const QString kAtSeparator = QStringLiteral(" @ ");

QString sessionText(const QVariantMap &row, const char *key)
{
    return textOf(row.value(QLatin1String(key))).trimmed();
}

// Accepts a real boolean or the exact text "true" after trimming. The comparison is
// case-sensitive, so the text "True" counts as not remote.
bool sessionRowRemote(const QVariantMap &row)
{
    const QVariant value = row.value(QStringLiteral("is_remote"));
    return value.typeId() == QMetaType::Bool ? value.toBool() : textOf(value).trimmed() == QLatin1String("true");
}

QString sessionScore(const QVariantMap &row)
{
    const QString score = textOf(row.value(QStringLiteral("score")));
    return score.isEmpty() ? QStringLiteral("--") : score;
}

// The title stands in only when the story is empty. The card's headline does not use this
// fallback; it reads "story" alone.
QString sessionStory(const QVariantMap &row)
{
    const QString story = textOf(row.value(QStringLiteral("story")));
    return story.isEmpty() ? textOf(row.value(QStringLiteral("title"))) : story;
}

// The first present key decides: a number as it is, a text parsed as one; anything else is none.
std::optional<double> sessionMilliseconds(const QVariantMap &row, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QVariant value = row.value(QLatin1String(key));
        // An absent or null value counts as not present, so the next key gets its turn. Anything
        // else settles the result: with spelling_ms "abc" and ms 900 the answer is none, not 900.
        if (!value.isValid() || value.isNull())
            continue;
        if (isNumberVariant(value))
            return value.toDouble();
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(parsed))
            return parsed;
        return std::nullopt;
    }
    return std::nullopt;
}

// Rounds to the nearest whole number with halves going away from zero, so 1234.5 becomes "1235".
QString roundedText(double value)
{
    return QString::number(std::llround(value));
}

// The values of the eight chips, scanned newest first; later (older) rows replace the values
// that come from the last row of a kind.
struct SessionValues
{
    // The "--" defaults stay for every kind of exercise that has no row in the session, so a chip
    // always has something to show.
    QString reading = QStringLiteral("--");
    QString comprehension = QStringLiteral("--");
    QString spelling = QStringLiteral("--");
    QString perceptualSpelling = QStringLiteral("--");
    QString sightWords = QStringLiteral("--");
    QString perceptualReading = QStringLiteral("--");
    bool eyeK = false;
    bool writeWords = false;

    // Sorts the rows by type, then works out each text from its own group. Within a group, times
    // and stories come from the newest row that has one, while scores come from the last, oldest
    // row. Two spelling rows, the newest with 800 ms and 70 and the older with 1200 ms and 90,
    // give "800 ms | 90%".
    explicit SessionValues(const QList<QVariantMap> &rows)
    {
        QList<QVariantMap> readingRows;
        QList<QVariantMap> compRows;
        QList<QVariantMap> spellingRows;
        QList<QVariantMap> percSpellRows;
        QList<QVariantMap> sightRows;
        QList<QVariantMap> percReadRows;
        // Types are matched exactly and the order inside each group stays newest first, which the
        // first and last lookups below depend on. A row of another type adds nothing to the chips.
        for (const QVariantMap &row : rows) {
            const QString type = textOf(row.value(QStringLiteral("type")));
            if (type == QLatin1String("reading") || type == QLatin1String("reading_test"))
                readingRows << row;
            else if (type == QLatin1String("comprehension") || type == QLatin1String("comp"))
                compRows << row;
            else if (type == QLatin1String("spelling"))
                spellingRows << row;
            else if (type == QLatin1String("perceptual_spelling"))
                percSpellRows << row;
            else if (type == QLatin1String("perceptual_spelling_adv"))
                sightRows << row;
            else if (type == QLatin1String("perceptual_reading") || type == QLatin1String("perceptual_reading_lpm"))
                percReadRows << row;
            else if (type == QLatin1String("eye_kinetics_done"))
                eyeK = true;
            else if (type == QLatin1String("write_words_done"))
                writeWords = true;
        }
        // The group must be checked before last() is called, because last() on an empty list is
        // not allowed. The same check guards the other groups.
        if (!readingRows.isEmpty()) {
            const std::optional<qint64> wpm = StudentResultMetrics::readingWpm(readingRows.last());
            reading = (wpm ? QString::number(*wpm) : QStringLiteral("--")) + QStringLiteral(" WPM");
        }
        if (!compRows.isEmpty())
            comprehension = sessionScore(compRows.last()) + QStringLiteral("%");
        if (!spellingRows.isEmpty()) {
            const std::optional<double> ms = firstMilliseconds(spellingRows, {"spelling_ms", "ms"});
            const QString score = sessionScore(spellingRows.last()) + QStringLiteral("%");
            spelling = ms ? roundedText(*ms) + QStringLiteral(" ms | ") + score : score;
        }
        if (!percSpellRows.isEmpty()) {
            const QString file = firstStory(percSpellRows);
            const std::optional<double> ms = firstMilliseconds(percSpellRows, {"percept_spelling_ms", "spellingMs", "ms"});
            // A time takes precedence over the score: story "cat" with 950.4 ms reads "cat @ 950
            // ms", and without a time but with score 80 it reads "cat 80%". Trimming removes the
            // leading blank when there is no story.
            perceptualSpelling = ms ? file + kAtSeparator + roundedText(*ms) + QStringLiteral(" ms")
                                    : (file + QLatin1Char(' ') + sessionScore(percSpellRows.last()) + QStringLiteral("%")).trimmed();
        }
        if (!sightRows.isEmpty()) {
            const QString file = firstStory(sightRows);
            const std::optional<double> ms = firstMilliseconds(sightRows, {"percept_spelling_ms", "spellingMs", "ms"});
            if (ms)
                sightWords = file + kAtSeparator + roundedText(*ms) + QStringLiteral(" ms");
            else
                sightWords = file.isEmpty() ? QStringLiteral("--") : file;
        }
        if (!percReadRows.isEmpty()) {
            const QString file = firstStory(percReadRows);
            std::optional<qint64> speed;
            // Stops at the newest row that yields a speed, so an older one is used only when the
            // newer rows have none.
            for (const QVariantMap &row : std::as_const(percReadRows)) {
                speed = StudentResultMetrics::perceptReadingLpm(row);
                if (speed)
                    break;
            }
            if (speed) {
                perceptualReading = file + kAtSeparator + QString::number(*speed) + QStringLiteral(" LPM");
                // The mark depends on the oldest row of the group, which need not be the row that
                // supplied the speed. It is added only when there is a speed to show.
                if (textOf(percReadRows.last().value(QStringLiteral("type"))) == QLatin1String("perceptual_reading_lpm"))
                    perceptualReading += QStringLiteral(" \u2022 Advanced");
            } else {
                // A row without a speed still proves the exercise took place, so the chip falls
                // back to the story or "Done" rather than "--".
                perceptualReading = file.isEmpty() ? QStringLiteral("Done") : file;
            }
        }
    }

    // Returns the newest non-empty story or title. It is looked up separately from the time, so
    // the two parts of one chip text may come from different rows.
    static QString firstStory(const QList<QVariantMap> &rows)
    {
        for (const QVariantMap &row : rows) {
            const QString story = sessionStory(row);
            if (!story.isEmpty())
                return story;
        }
        return QString();
    }

    // Tries all the keys on one row before moving to an older row. A row whose first present key
    // is unusable gives none, and the search goes on: a newest row with ms "abc" and an older one
    // with 700 yields 700.
    static std::optional<double> firstMilliseconds(const QList<QVariantMap> &rows, std::initializer_list<const char *> keys)
    {
        for (const QVariantMap &row : rows) {
            if (const std::optional<double> ms = sessionMilliseconds(row, keys))
                return ms;
        }
        return std::nullopt;
    }
};

// Writes the colour as #AARRGGBB. The alpha part matters for style sheets here, because the
// selected circle uses a translucent tint that a plain #RRGGBB name would turn opaque.
QString sessionColour(const QColor &colour)
{
    return colour.name(QColor::HexArgb);
}
} // namespace

// Puts a heading above a wrapping row of chips. The chips are created without a parent and come
// under the inner widget when they are added to its layout, so callers need not delete them.
CategoryGroup::CategoryGroup(const QString &title, const QList<QWidget *> &chips, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("reportCategoryGroup"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *heading = reportSays(reportPlainLabel(title, this, "reportCategoryTitle", true), title);
    column->addWidget(heading);
    auto *wrap = new QWidget(this);
    auto *flow = new ActionWrapLayout(wrap, false);
    for (QWidget *chip : chips)
        flow->addWidget(chip);
    column->addWidget(wrap);
    followReportLook(heading, [heading](const DashboardPalette &palette) {
        heading->setStyleSheet(QStringLiteral("color: %1;").arg(sessionColour(reportSecondaryTextColor(palette))));
    });
}

// The label is kept as well as displayed, because PlaySessionCard::chip finds a chip by comparing
// it. An empty onTap is allowed and makes the chip ignore clicks.
MetricChip::MetricChip(const QString &label, const QString &value, const QString &iconName, std::function<void()> onTap,
                       QWidget *parent)
    : QFrame(parent), m_label(label), m_value(value), m_iconName(iconName), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("reportMetricChip"));
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    auto *glyph = new ReportGlyph(iconName, 16, this);
    glyph->setColor(kSessionLightBlue);
    row->addWidget(glyph);
    row->addWidget(reportSays(reportPlainLabel(label, this, "metricChipLabel", true), label));
    row->addWidget(reportSays(new ValueBadge(value, std::nullopt, std::nullopt, this), value));
    followReportLook(this, [this](const DashboardPalette &palette) {
        // The rule is tied to the object name so that the border and background apply to the
        // chip's frame and do not spread to the labels inside it.
        setStyleSheet(QStringLiteral("#reportMetricChip { background: %1; border: 1px solid %2; border-radius: 14px; }")
                          .arg(sessionColour(reportSoftSurface(palette)), sessionColour(reportPanelBorderColor(palette))));
    });
}

void MetricChip::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // Acts on release, and only while the pointer is still inside the chip, so pressing and then
    // dragging away cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

// Gives parsed dates one fixed layout to the minute, such as "2024-03-05 14:07". Text that cannot
// be parsed is returned unchanged, so the card still shows what was stored.
QString PlaySessionCard::sessionDateLine(const QString &text)
{
    const QDateTime when = StudentResultMetrics::parseDateTime(text.trimmed());
    return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : text;
}

// Expects rows newest first, because the date comes from the first row and the other lookups take
// the first usable value they meet. The whole card is built from these arguments, and nothing here
// updates its texts when the rows change later.
PlaySessionCard::PlaySessionCard(bool selected, std::function<void()> onToggle, int number, const QString &key,
                                 const QList<QVariantMap> &rows, const std::optional<QVariantMap> &learner, Matcher matcher,
                                 Details onDetails, std::function<void()> onDelete, QWidget *parent)
    : PanelCard(nullptr, parent), m_key(key), m_selected(selected)
{
    setObjectName(QStringLiteral("playSessionCard"));
    // One home-task row is enough to mark the whole session, which then can be neither selected
    // nor deleted from this card.
    m_homeTask = std::any_of(rows.cbegin(), rows.cend(), sessionRowRemote);
    // The empty check must come first, since first() needs at least one row. A session without
    // rows gets a blank date line.
    m_dateLine = rows.isEmpty() ? QString() : sessionDateLine(textOf(rows.first().value(QStringLiteral("date_taken"))));

    const QVariantMap learnerRow = learner.value_or(QVariantMap());
    QString level;
    QString language;
    // Level and language are filled independently, each from the newest row that has it, so they
    // may come from different rows.
    for (const QVariantMap &row : rows) {
        if (level.isEmpty())
            level = sessionText(row, "level");
        if (language.isEmpty())
            language = sessionText(row, "language");
    }
    // This second pass runs only after every row was tried for "language". If the newest row has
    // just learning_language "French" and an older one has language "English", the card shows
    // English.
    for (const QVariantMap &row : rows) {
        if (language.isEmpty())
            language = sessionText(row, "learning_language");
    }
    // The learner's own row is used only when the session's rows say nothing, so a later change to
    // the learner does not relabel sessions that recorded their own values. With no learner row
    // the map is empty and "--" remains.
    if (level.isEmpty())
        level = sessionText(learnerRow, "online_level");
    if (language.isEmpty())
        language = sessionText(learnerRow, "online_language");
    if (language.isEmpty())
        language = sessionText(learnerRow, "learning_language");
    if (level.isEmpty())
        level = QStringLiteral("--");
    if (language.isEmpty())
        language = QStringLiteral("--");

    // The newest reading row with a story supplies the headline. Otherwise lastStory, overwritten
    // on each pass, ends up as the oldest story: spelling "A" followed by older comprehension "B"
    // gives "B", but an even older reading row "C" gives "C".
    std::optional<QString> lastStory;
    for (const QVariantMap &row : rows) {
        const QString story = textOf(row.value(QStringLiteral("story")));
        if (story.isEmpty())
            continue;
        const QString type = textOf(row.value(QStringLiteral("type")));
        if (type == QLatin1String("reading") || type == QLatin1String("reading_test")) {
            m_headline = story;
            lastStory.reset();
            break;
        }
        lastStory = story;
    }
    // Applies only when no reading row supplied the headline. If no row has a story at all, the
    // headline stays empty and its label is not created further down.
    if (m_headline.isEmpty() && lastStory)
        m_headline = *lastStory;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *header = new QHBoxLayout();
    header->setSpacing(10);
    m_circle = new QToolButton(this);
    m_circle->setObjectName(QStringLiteral("playSessionSelect"));
    m_circle->setFixedSize(30, 30);
    m_circle->setAutoRaise(true);
    if (m_homeTask) {
        m_circle->setIcon(programIcon(QStringLiteral("weather-overcast")));
        reportTipCopy(m_circle, QStringLiteral("reportCard.homeTask"));
        // Ignoring the mouse and refusing focus keeps a home task from being ticked by click or
        // keyboard, while the button stays enabled and so avoids the greyed-out look.
        m_circle->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_circle->setFocusPolicy(Qt::NoFocus);
    } else {
        m_circle->setCheckable(true);
        m_circle->setChecked(selected);
        m_circle->setIcon(programIcon(selected ? QStringLiteral("object-select") : QStringLiteral("media-record")));
        // A checkable button has already flipped itself when clicked is emitted, so the given
        // state is restored before the caller is told. setChecked does not emit clicked, so this
        // cannot call itself again.
        connect(m_circle, &QToolButton::clicked, this, [this, onToggle]() {
            // The screen's state owns the selection; the circle shows it as given.
            m_circle->setChecked(m_selected);
            if (onToggle)
                onToggle();
        });
    }
    header->addWidget(m_circle, 0, Qt::AlignTop);
    auto *tile = new ReportGlyph(QStringLiteral("media-playback-start"), 28, this);
    tile->setColor(kSessionLightBlue);
    header->addWidget(tile, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(2);
    QLabel *sessionTitle = reportPlainLabel(QString(), this, "playSessionTitle", true);
    LanguageReread::text(sessionTitle, [sessionTitle, number] {
        return FamilyCopy::of(sessionTitle).format(QStringLiteral("Session #{number}"), {{QStringLiteral("number"), number}});
    });
    titles->addWidget(sessionTitle);
    titles->addWidget(reportPlainLabel(m_dateLine, this, "playSessionDate"));
    if (!m_headline.isEmpty())
        titles->addWidget(reportPlainLabel(m_headline, this, "playSessionStory"));
    header->addLayout(titles, 1);
    m_actions = new QToolButton(this);
    m_actions->setObjectName(QStringLiteral("playSessionActions"));
    m_actions->setIcon(programIcon(QStringLiteral("overflow-menu")));
    m_actions->setText(QStringLiteral("⋮"));
    LanguageReread::watch(m_actions, [actions = m_actions] {
        actions->setToolTip(FamilyCopy::of(actions).text(QStringLiteral("Session actions")));
    });
    m_actions->setToolTip(FamilyCopy::of(m_actions).text(QStringLiteral("Session actions")));
    m_actions->setPopupMode(QToolButton::InstantPopup);
    m_actions->setAutoRaise(true);
    auto *menu = new QMenu(m_actions);
    menu->setObjectName(QStringLiteral("playSessionMenu"));
    // For a home task the menu stays empty and the button is disabled, so the empty menu cannot be
    // opened from it.
    if (m_homeTask) {
        m_actions->setEnabled(false);
    } else {
        QAction *remove =
            menu->addAction(programIcon(QStringLiteral("edit-delete")),
                            KestrovaCopy::of(m_actions).text(QStringLiteral("reportCard.deleteLessonTitle")));
        LanguageReread::watch(m_actions, [actions = m_actions, remove] {
            remove->setText(KestrovaCopy::of(actions).text(QStringLiteral("reportCard.deleteLessonTitle")));
        });
        remove->setObjectName(QStringLiteral("playSessionDelete"));
        // Without a delete handler the entry stays visible but greyed out.
        remove->setEnabled(bool(onDelete));
        connect(remove, &QAction::triggered, this, [onDelete]() {
            if (onDelete)
                onDelete();
        });
    }
    m_actions->setMenu(menu);
    header->addWidget(m_actions, 0, Qt::AlignTop);
    column->addLayout(header);

    auto *pills = new QWidget(this);
    auto *pillFlow = new ActionWrapLayout(pills, false);
    pillFlow->addWidget(new MetaPill(QStringLiteral("Level"), level, pills));
    pillFlow->addWidget(new MetaPill(QStringLiteral("Language"), language, pills));
    pillFlow->addWidget(new MetaPill(QStringLiteral("Session ID"), key, pills));
    if (m_homeTask)
        pillFlow->addWidget(new MetaPill(QStringLiteral("Source"), QStringLiteral("Home Task"), pills));
    column->addWidget(pills);

    const SessionValues values(rows);
    // Makes the tap handler for a chip. Everything is captured by value because taps come long
    // after the constructor's arguments are gone; the row lists share their data, so the copies
    // are cheap. Without a matcher the details handler is still called, with an empty list.
    const auto details = [rows, matcher, onDetails](const QString &title, const QString &filterKey) {
        return [rows, matcher, onDetails, title, filterKey]() {
            if (!onDetails)
                return;
            QList<QVariantMap> chosen;
            for (const QVariantMap &row : rows) {
                if (matcher && matcher(row, filterKey))
                    chosen << row;
            }
            onDetails(title, chosen, filterKey);
        };
    };
    // Sight words share the "percSpell" key with the Perceptual Spelling chip, so the rows are
    // chosen here by type instead of through the matcher. The test looks for part of the type
    // text, which is wider than the exact match behind the chip's value.
    const auto sightDetails = [rows, onDetails]() {
        if (!onDetails)
            return;
        QList<QVariantMap> chosen;
        for (const QVariantMap &row : rows) {
            const QString type = textOf(row.value(QStringLiteral("type")));
            if (type.contains(QLatin1String("perceptual_spelling_adv")) || type.contains(QLatin1String("sight")))
                chosen << row;
        }
        onDetails(QStringLiteral("Sight Words (B.A.B.E.s)"), chosen, QStringLiteral("percSpell"));
    };
    // Captures by reference, which is valid only because it is called inside this constructor. The
    // handler it stores in the chip comes from details and holds its own copies.
    const auto doneChip = [&](const QString &label, bool done, const QString &title, const QString &filterKey) {
        return new MetricChip(label, done ? QStringLiteral("Done") : QStringLiteral("--"),
                              done ? QStringLiteral("emblem-ok") : QStringLiteral("media-record"), details(title, filterKey));
    };
    column->addWidget(new CategoryGroup(
        QStringLiteral("Literacy"),
        {new MetricChip(QStringLiteral("Reading"), values.reading, QStringLiteral("accessories-dictionary"),
                        details(QStringLiteral("Reading"), QStringLiteral("reading"))),
         new MetricChip(QStringLiteral("Comprehension"), values.comprehension, QStringLiteral("help-about"),
                        details(QStringLiteral("Comprehension"), QStringLiteral("comp")))},
        this));
    column->addWidget(new CategoryGroup(
        QStringLiteral("Spelling"),
        {new MetricChip(QStringLiteral("Spelling"), values.spelling, QStringLiteral("tools-check-spelling"),
                        details(QStringLiteral("Spelling"), QStringLiteral("spelling"))),
         new MetricChip(QStringLiteral("Perceptual Spelling"), values.perceptualSpelling, QStringLiteral("weather-storm"),
                        details(QStringLiteral("Perceptual Spelling"), QStringLiteral("percSpell"))),
         new MetricChip(QStringLiteral("Sight Words"), values.sightWords, QStringLiteral("view-visible"), sightDetails)},
        this));
    column->addWidget(new CategoryGroup(
        QStringLiteral("Skills"),
        {new MetricChip(QStringLiteral("Perceptual Reading"), values.perceptualReading, QStringLiteral("x-office-document"),
                        details(QStringLiteral("Perceptual Reading"), QStringLiteral("percRead"))),
         doneChip(QStringLiteral("EyeK"), values.eyeK, QStringLiteral("Eye Kinetics"), QStringLiteral("eyeK")),
         doneChip(QStringLiteral("WriteWords"), values.writeWords, QStringLiteral("Write Words"), QStringLiteral("writeWords"))},
        this));
    // Registered last, when the circle and labels that applyLook styles already exist.
    followReportLook(this, [this](const DashboardPalette &palette) { applyLook(palette); });
}

// Searches all nested children, since the chips sit inside the category groups. The label must
// match exactly, as in "Sight Words"; the result is null when no chip has it.
MetricChip *PlaySessionCard::chip(const QString &label) const
{
    for (MetricChip *chip : findChildren<MetricChip *>()) {
        if (chip->label() == label)
            return chip;
    }
    return nullptr;
}

void PlaySessionCard::applyLook(const DashboardPalette &palette)
{
    PanelCard::applyLook(palette);
    // Until the circle has been created there is nothing more to style than the panel itself.
    if (!m_circle)
        return;
    if (auto *date = findChild<QLabel *>(QStringLiteral("playSessionDate")))
        date->setStyleSheet(QStringLiteral("color: %1;").arg(sessionColour(reportSecondaryTextColor(palette))));
    // A home task's circle only carries an icon, so it gets no selection ring.
    if (m_homeTask)
        return;
    const QColor accent = palette.accent;
    QColor tint = accent;
    tint.setAlphaF(0.18f);
    // The 15 px radius is half the button's fixed 30 px size, which makes the ring a circle. Both
    // states use a 2 px border, so only the colour and the fill change with selection.
    m_circle->setStyleSheet(m_selected ? QStringLiteral("QToolButton { background: %1; border: 2px solid %2; border-radius: 15px; }")
                                             .arg(sessionColour(tint), sessionColour(accent))
                                       : QStringLiteral("QToolButton { border: 2px solid %1; border-radius: 15px; }")
                                             .arg(sessionColour(reportSecondaryTextColor(palette))));
}

#include "moc_report_card_session_card.cpp"
