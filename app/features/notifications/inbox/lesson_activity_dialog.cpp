/*
 * Turns one activity map into a read-only dialog: a title with the student's name, the story, the
 * completion time, score chips and one line per lesson section. The constructor does all the
 * reading and builds all the widgets, and free helpers turn loosely typed map values into numbers
 * or an empty result, so a missing value drops its row or falls back to a stock text. The chip
 * texts, section lines and labels are also kept in members. Sizing waits for the first show, when
 * the content can be measured against the screen.
 */
#include "features/notifications/inbox/lesson_activity_dialog.h"

#include "features/players/revez/revez_wallet.h"
#include "data/models/student_result_metrics.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/wrap_layout.h"
#include "kit/ui/look_sheet.h"
#include "core/utils/json_read.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Keeps "no number" apart from zero: a null, missing or non-numeric value gives nullopt, while a
// real 0 is returned and can still be shown.
std::optional<double> activityNumber(const QVariant &value)
{
    if (isNumberVariant(value))
        return value.toDouble();
    return std::nullopt;
}

// Accepts the result as a variant map or as a JSON object. Anything else gives an empty map, so
// later lookups yield invalid values and the fallbacks apply.
QVariantMap activityResult(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    if (value.typeId() == QMetaType::QJsonObject)
        return value.toJsonObject().toVariantMap();
    return {};
}

// Rounds to the nearest whole number with halves away from zero, so 84.5 gives "85" and 84.4 gives
// "84".
QString activityWhole(double value)
{
    return QString::number(std::llround(value));
}

// Plain text format matters because names and stories come from data: markup in them is shown
// literally instead of being rendered.
QLabel *activityText(const QString &text, QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setObjectName(objectName);
    return label;
}

} // namespace

QString LessonActivityDialog::activityLabel(const QString &name)
{
    // Splits only where a lowercase letter meets an uppercase one. "readingSpeed_test" first
    // becomes "readingSpeed test", then "reading Speed test", and finally "Reading Speed test";
    // "XPScore" stays in one piece.
    static const QRegularExpression camel(QStringLiteral("([a-z])([A-Z])"));
    QString label = name;
    label.replace(QLatin1Char('_'), QLatin1Char(' '));
    label.replace(camel, QStringLiteral("\\1 \\2"));
    if (label.isEmpty())
        return QStringLiteral("Activity");
    return label.left(1).toUpper() + label.mid(1);
}

// Reads either shape of section scores, a list of section maps or a map from name to score, into
// ordered name and score pairs. Any other type gives an empty list, and the dialog then leaves out
// the heading too.
QList<std::pair<QString, double>> LessonActivityDialog::sectionActivities(const QVariant &sectionScores)
{
    QList<std::pair<QString, double>> activities;
    // A repeated name keeps its first position but takes the latest score: Quiz 60, Reading 80,
    // Quiz 90 ends as Quiz 90, Reading 80.
    const auto put = [&activities](const QString &name, double score) {
        for (auto &activity : activities) {
            if (activity.first == name) {
                activity.second = score;
                return;
            }
        }
        activities.append({name, score});
    };
    if (sectionScores.typeId() == QMetaType::QVariantList) {
        for (const QVariant &element : sectionScores.toList()) {
            if (element.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap section = element.toMap();
            std::optional<double> score;
            for (const char *key : {"accuracyPercent", "accuracy_percent", "score"}) {
                const QVariant value = section.value(QString::fromLatin1(key));
                // The first key that holds a non-null value decides, even if that value is not a
                // number. With a text under "accuracyPercent" and 70 under "score", the section is
                // skipped rather than shown as 70.
                if (value.isValid() && !value.isNull()) {
                    score = activityNumber(value);
                    break;
                }
            }
            if (!score)
                continue;
            QString name = firstPresentText(section, {"title", "type"});
            if (name.isEmpty())
                name = QStringLiteral("Activity");
            put(name, *score);
        }
    } else if (sectionScores.typeId() == QMetaType::QVariantMap) {
        // QVariantMap iterates in key order, so these sections come out sorted by name, whereas
        // the list form keeps the order it arrived in.
        const QVariantMap sections = sectionScores.toMap();
        for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
            if (const std::optional<double> score = activityNumber(it.value()))
                put(it.key(), *score);
        }
    }
    return activities;
}

LessonActivityDialog::LessonActivityDialog(const QVariantMap &activity, QWidget *parent, QWidget *opener) : QDialog(parent)
{
    setObjectName(QStringLiteral("lessonActivityDialog"));
    // Linked before the copy is taken on the next step, so every text in the dialog is looked up
    // with the opener already known.
    if (opener)
        KestrovaLanguageScope::opensFrom(this, opener);
    const KestrovaCopy copy = KestrovaCopy::of(this);
    const auto value = [](const QString &number) { return KestrovaCopy::Values{{QStringLiteral("value"), number}}; };
    const QVariantMap result = activityResult(activity.value(QStringLiteral("result")));
    QString name = textOf(activity.value(QStringLiteral("studentName"))).trimmed();
    if (name.isEmpty())
        name = copy.text(QStringLiteral("lessonActivity.student"));
    const QString title = copy.text(QStringLiteral("lessonActivity.title"), {{QStringLiteral("name"), name}});
    setWindowTitle(title);

    auto *column = new QVBoxLayout(this);
    auto *trophy = activityText(QStringLiteral("🏆"), this, QStringLiteral("lessonActivityTrophy"));
    QFont trophyFont = trophy->font();
    trophyFont.setPixelSize(36);
    trophy->setFont(trophyFont);
    trophy->setAlignment(Qt::AlignHCenter);
    trophy->setStyleSheet(lookSheet(QStringLiteral("color: %inbox.trophy%;")));
    column->addWidget(trophy);
    m_title = activityText(title, this, QStringLiteral("lessonActivityTitle"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(18);
    m_title->setFont(titleFont);
    column->addWidget(m_title);

    // Only the story, date, chips and section lines scroll; the trophy, title and button sit in
    // the outer column and stay visible.
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // showEvent() reads this maximum back as the width at which it measures the content, so
    // changing it also changes the computed height.
    scroll->setMaximumWidth(430);
    auto *content = new QWidget(scroll);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);

    QString story = firstNonBlankText(result, {"storyLabel", "story"});
    m_story = activityText(story.isEmpty() ? copy.text(QStringLiteral("lessonActivity.completed")) : story, content, QStringLiteral("lessonActivityStory"));
    body->addWidget(m_story);

    // "createdAt" stands in only when "completedAt" is blank. A "completedAt" that is filled but
    // cannot be parsed leaves the date row out, and dateText() is then empty.
    QString when = textOf(result.value(QStringLiteral("completedAt"))).trimmed();
    if (when.isEmpty())
        when = textOf(activity.value(QStringLiteral("createdAt"))).trimmed();
    const QDateTime completed = StudentResultMetrics::parseDateTime(when);
    if (completed.isValid()) {
        m_date = activityText(QLocale().toString(completed.toLocalTime(), QStringLiteral("d MMM yyyy · HH:mm")), content,
                            QStringLiteral("lessonActivityDate"));
        body->addWidget(m_date);
    }

    // The overall score replaces the lesson accuracy only when the latter is missing or null; an
    // accuracy of 0 is kept and gets its chip.
    QVariant accuracyValue = result.value(QStringLiteral("lessonAccuracyPercent"));
    if (!accuracyValue.isValid() || accuracyValue.isNull())
        accuracyValue = result.value(QStringLiteral("score"));
    const std::optional<double> accuracy = activityNumber(accuracyValue);
    const std::optional<double> speed = activityNumber(result.value(QStringLiteral("readingWpm")));
    const QVariant revez = result.value(QStringLiteral("revezAwardedUnits"));
    const std::optional<double> pending = activityNumber(result.value(QStringLiteral("pendingSectionRewards")));
    const QVariant xp = result.value(QStringLiteral("xpAwarded"));
    if (accuracy)
        m_chips.append(QStringLiteral("✔ ") + copy.text(QStringLiteral("lessonActivity.accuracy"), value(activityWhole(*accuracy))));
    if (speed && *speed > 0)
        m_chips.append(QStringLiteral("⏱ ") + copy.text(QStringLiteral("lessonActivity.speed"), value(activityWhole(*speed))));
    // Needs an integer, unlike the other chips, because the amount is passed to the wallet
    // formatter as whole units.
    if (isIntegerVariant(revez))
        m_chips.append(QStringLiteral("🪙 ")
                       + copy.text(QStringLiteral("lessonActivity.revez"), value(RevezWallet::formatUnits(revez.toLongLong()))));
    if (pending && *pending > 0)
        m_chips.append(QStringLiteral("⏳ ") + copy.text(QStringLiteral("lessonActivity.pending")));
    if (isNumberVariant(xp))
        m_chips.append(QStringLiteral("★ ") + copy.text(QStringLiteral("lessonActivity.xp"), value(textOf(xp))));
    // The chips keep their text on one line and move to the next line when the row is full.
    auto *chips = new QWidget(content);
    chips->setObjectName(QStringLiteral("lessonActivityChips"));
    auto *chipRow = new WrapLayout(chips, 6);
    chipRow->setContentsMargins(0, 0, 0, 0);
    for (const QString &chip : std::as_const(m_chips)) {
        auto *label = activityText(chip, chips, QStringLiteral("lessonActivityChip"));
        label->setWordWrap(false);
        label->setStyleSheet(
            lookSheet(QStringLiteral("border-radius: 10px; padding: 4px 8px; background: %inbox.chip%;")));
        chipRow->addWidget(label);
    }
    // An empty chip row is hidden so that the column reserves no space for it.
    chips->setVisible(!m_chips.isEmpty());
    body->addWidget(chips);

    const QList<std::pair<QString, double>> activities = sectionActivities(result.value(QStringLiteral("sectionScores")));
    if (!activities.isEmpty()) {
        auto *heading = activityText(copy.text(QStringLiteral("lessonActivity.heading")), content, QStringLiteral("lessonActivitiesHeading"));
        QFont headingFont = heading->font();
        headingFont.setBold(true);
        heading->setFont(headingFont);
        body->addWidget(heading);
        for (const auto &[activityName, score] : activities) {
            m_activityLines.append(activityLabel(activityName) + QStringLiteral(": ") + activityWhole(score) + QLatin1Char('%'));
            body->addWidget(activityText(m_activityLines.last(), content, QStringLiteral("lessonActivityLine")));
        }
    }
    // Tests whether the raw values are present, not whether they produced chips. A "readingWpm" of
    // 0 adds no speed chip but still counts as a score, so the "scores later" text stays away.
    const bool hasAccuracy = accuracyValue.isValid() && !accuracyValue.isNull();
    const QVariant speedValue = result.value(QStringLiteral("readingWpm"));
    const bool hasSpeed = speedValue.isValid() && !speedValue.isNull();
    m_pendingScores = !hasAccuracy && !hasSpeed;
    if (m_pendingScores)
        body->addWidget(activityText(copy.text(QStringLiteral("lessonActivity.scoresLater")), content,
                                   QStringLiteral("lessonActivityPending")));
    body->addStretch(1);
    setSeeThroughPage(scroll, content);
    column->addWidget(scroll, 1);
    m_scroll = scroll;

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *done = buttons->addButton(copy.text(QStringLiteral("lessonActivity.done")), QDialogButtonBox::AcceptRole);
    done->setObjectName(QStringLiteral("lessonActivityDone"));
    // The dialog closes through this direct connection; the button box's own accepted signal is
    // not connected here.
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(buttons);
}

void LessonActivityDialog::showEvent(QShowEvent *event)
{
    // Tall enough for the whole summary when the screen allows; the rest scrolls.
    if (!m_sized && m_scroll && m_scroll->widget()) {
        // Set once, so showing the dialog again keeps whatever size the user has given it.
        m_sized = true;
        ensurePolished();
        QWidget *content = m_scroll->widget();
        content->ensurePolished();
        const int width = m_scroll->maximumWidth();
        // Wrapped labels grow taller as they get narrower, so the height is asked for at the
        // scroll area's full width where the layout supports it.
        const int needed = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
        const QScreen *shown = screen();
        const int room = shown ? shown->availableGeometry().height() * 4 / 5 : 700;
        // The height taken by everything outside the scroll area: trophy, title, button, spacing
        // and margins.
        const int chrome = sizeHint().height() - m_scroll->sizeHint().height();
        // With 1000 pixels available, room is 800; if chrome is 180, content needing 900 gets 620
        // and scrolls, while content needing 300 gets 300. The lower bound of 0 covers a screen
        // too small even for the chrome.
        m_scroll->setMinimumHeight(std::max(0, std::min(needed, room - chrome)));
        // Asks for at least 360 pixels but never more than the maximum width, so the two limits
        // cannot conflict.
        m_scroll->setMinimumWidth(std::min(width, std::max(m_scroll->minimumWidth(), 360)));
        adjustSize();
    }
    QDialog::showEvent(event);
}

// The title and story labels are created on every path through the constructor, so these two
// getters need no null check, unlike dateText().
QString LessonActivityDialog::titleText() const
{
    return m_title->text();
}

QString LessonActivityDialog::storyText() const
{
    return m_story->text();
}

QString LessonActivityDialog::dateText() const
{
    return m_date ? m_date->text() : QString();
}
