/*
 * Builds the lesson-complete dialog once, in the constructor, from a content struct and a loosely
 * typed reward map. Small readers turn the map's entries into whole numbers and flags, so absent
 * keys fall back to 0 or false. From these the constructor picks one of three wordings for the
 * Revez line: no status yet, the new scheme with its verdict, or the older scheme with its
 * breakdown. The labels are stacked in one column inside a scroll area, and the button hands
 * control back through the caller's callback.
 */
#include "features/play/presentation/lesson_celebration.h"

#include "features/play/presentation/lesson_fonts.h"
#include "features/play/revez_text.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Numbers count as whole numbers; an absent or non-numeric value counts as 0.
qint64 celebrationWhole(const QVariantMap &map, const QString &key)
{
    bool ok = false;
    // Numeric text converts too. The fraction is cut, not rounded: 12.9 gives 12 and -2.7 gives
    // -2. Infinity and NaN convert successfully, so they need the separate finite check before the
    // cast to an integer.
    const double value = map.value(key).toDouble(&ok);
    return ok && std::isfinite(value) ? static_cast<qint64>(std::trunc(value)) : 0;
}

bool celebrationFlag(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    // Only a real boolean can switch a flag on; the number 1 or the text "true" reads as false.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// The object name is the handle for finding a label later. Detail lines and chips share one name
// each, so a lookup by name can match several labels.
QLabel *celebrationLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

// Maps a status code to its sentence. An absent or null status reads as still pending, and a code
// without a sentence here is shown as it came, so a new code appears raw until it gets a branch.
QString LessonCelebration::verdictLine(const QVariant &status)
{
    if (!status.isValid() || status.isNull())
        return QStringLiteral("Reward confirmation pending");
    const QString text = status.toString();
    if (text == QLatin1String("eligible"))
        return QStringLiteral("Completion reward confirmed");
    if (text == QLatin1String("capped"))
        return QStringLiteral("Your daily or monthly Revez limit applied. XP still counts.");
    if (text == QLatin1String("content_already_rewarded_today"))
        return QStringLiteral("This lesson content already earned rewards today.");
    if (text == QLatin1String("completion_already_processed"))
        return QStringLiteral("This completion was already rewarded.");
    return text;
}

LessonCelebration::LessonCelebration(LessonCelebrationContent content, std::function<void()> closeAction,
                                     QWidget *parent)
    : QDialog(parent), m_content(std::move(content))
{
    setObjectName(QStringLiteral("lessonCelebration"));
    setMaximumWidth(560);
    LessonFonts::ensureRegistered();

    // The constructor parameter has been moved from, so reads go through m_content. A missing
    // status becomes an empty map, and hasStatus keeps the two apart: a missing one shows "Revez
    // awaiting sync", an empty one falls to the older scheme and shows "+0 Revez".
    const QVariantMap status = m_content.rewardStatus.value_or(QVariantMap());
    const bool hasStatus = m_content.rewardStatus.has_value();
    const bool newScheme = celebrationFlag(status, QStringLiteral("newScheme"));
    const qint64 pendingXp = celebrationWhole(status, QStringLiteral("pendingXp"));
    const qint64 pendingUnits = celebrationWhole(status, QStringLiteral("pendingRevezUnits"));
    const qint64 pendingSections = celebrationWhole(status, QStringLiteral("pendingSections"));
    // Pending sections alone do not count. With pendingSections 2 and no pending XP or units, the
    // section line appears, but the pending rewards line and the "Confirmed Revez" heading do not,
    // and the XP chip says "lesson XP".
    const bool pending = pendingXp >= 1 || pendingUnits >= 1;

    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    auto *title = celebrationLabel(QStringLiteral("ZAZ-velous work!"), QStringLiteral("title"), body);
    title->setFont(LessonFonts::font(QStringLiteral("Kids"), 32, QFont::Bold, this));
    layout->addWidget(title);
    layout->addWidget(celebrationLabel(m_content.submitted ? QStringLiteral("Lesson submitted!")
                                                           : QStringLiteral("Lesson saved on this device"),
                                       QStringLiteral("submittedLine"), body));
    layout->addWidget(celebrationLabel(
        m_content.submitted ? QStringLiteral("Your results are ready for your centre.")
                            : QStringLiteral("We\u2019ll send your results when you\u2019re connected. Revez is confirmed "
                                             "after syncing."),
        QStringLiteral("submittedDetail"), body));
    if (pending) {
        layout->addWidget(celebrationLabel(QStringLiteral("+%1 XP \u00B7 %2 Revez").arg(pendingXp).arg(revezText(pendingUnits)),
                                           QStringLiteral("pendingRewards"), body));
    }
    if (pendingSections > 0) {
        layout->addWidget(celebrationLabel(QStringLiteral("%1 %2 awaiting reward confirmation")
                                               .arg(pendingSections)
                                               .arg(pendingSections == 1 ? QStringLiteral("section")
                                                                         : QStringLiteral("sections")),
                                           QStringLiteral("pendingSections"), body));
    }

    if (pending)
        layout->addWidget(celebrationLabel(QStringLiteral("Confirmed Revez"), QStringLiteral("confirmedLabel"), body));
    QString revezLine;
    QStringList details;
    if (!hasStatus) {
        revezLine = QStringLiteral("Revez awaiting sync");
    } else if (newScheme) {
        const QVariant verdictValue = status.value(QStringLiteral("status"));
        // The test is for the key, not the amount: an award of 0 units still gets the amount line
        // with the verdict beneath it. Without the key the verdict itself becomes the main line.
        if (status.contains(QStringLiteral("awardedUnits"))) {
            revezLine = QStringLiteral("+%1 Revez").arg(revezText(celebrationWhole(status, QStringLiteral("awardedUnits"))));
            details.append(verdictLine(verdictValue));
        } else {
            revezLine = verdictLine(verdictValue);
        }
    } else {
        // The older scheme's count is printed as it is, while the unit amounts of the new scheme
        // go through revezText first.
        revezLine = QStringLiteral("+%1 Revez").arg(celebrationWhole(status, QStringLiteral("awarded")));
        if (celebrationFlag(status, QStringLiteral("eligible"))) {
            // Passing both values in one arg call fills the places in a single pass, so a percent
            // sign inside the first value cannot be taken for a place marker.
            details.append(QStringLiteral("Lesson +%1  \u2022  Accuracy +%2")
                               .arg(status.value(QStringLiteral("base")).toString(),
                                    status.value(QStringLiteral("accuracyBonus")).toString()));
            if (celebrationWhole(status, QStringLiteral("levelBonus")) > 0)
                details.append(QStringLiteral("New level bonus +25!"));
            if (celebrationFlag(status, QStringLiteral("capped")))
                details.append(QStringLiteral("Today\u2019s 100 lesson Revez limit applied."));
        } else {
            details.append(QStringLiteral("Complete every activity with recorded answers to earn lesson Revez."));
        }
    }
    auto *revez = celebrationLabel(revezLine, QStringLiteral("revezLine"), body);
    revez->setFont(LessonFonts::font(QStringLiteral("Kids"), 30, QFont::Bold, this));
    layout->addWidget(revez);
    for (const QString &detail : details)
        layout->addWidget(celebrationLabel(detail, QStringLiteral("revezDetail"), body));

    QStringList chips;
    // A completion-only reward shows no accuracy. Otherwise it is rounded to the nearest whole
    // percent, halves away from zero: 89.5 shows as 90%.
    if (!celebrationFlag(status, QStringLiteral("completionOnly")))
        chips.append(QStringLiteral("%1% accuracy").arg(std::llround(m_content.accuracy)));
    chips.append(QStringLiteral("+%1%2").arg(m_content.lessonXp).arg(pending ? QStringLiteral(" confirmed XP")
                                                                               : QStringLiteral(" lesson XP")));
    for (const QString &chip : chips)
        layout->addWidget(celebrationLabel(chip, QStringLiteral("chip"), body));
    if (m_content.unlockMessage)
        layout->addWidget(celebrationLabel(*m_content.unlockMessage, QStringLiteral("unlockMessage"), body));
    if (!m_content.achievements.isEmpty()) {
        layout->addWidget(celebrationLabel(m_content.achievements.join(QStringLiteral(" \u2022 ")),
                                           QStringLiteral("achievements"), body));
    }
    if (!m_content.resultRows.isEmpty()) {
        layout->addWidget(celebrationLabel(QStringLiteral("My lesson results"), QStringLiteral("resultsHeading"), body));
        for (const auto &[label, value] : m_content.resultRows) {
            // Made without the shared helper, so rows keep QLabel's defaults: left-aligned and not
            // wrapped.
            auto *row = new QLabel(label + QStringLiteral(": ") + value, body);
            row->setObjectName(QStringLiteral("resultRow"));
            layout->addWidget(row);
        }
    }

    auto *close = new QPushButton(QStringLiteral("Awesome!"), body);
    close->setObjectName(QStringLiteral("closeButton"));
    // The button only runs the callback, so dismissing the dialog is the callback's part. An empty
    // callback is allowed and has to be tested, because calling an empty std::function throws.
    connect(close, &QPushButton::clicked, this, [closeAction = std::move(closeAction)] {
        if (closeAction)
            closeAction();
    });
    layout->addWidget(close);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    // The body was created without a parent; the scroll area takes ownership here. Its layout must
    // already be set at this point, or the body would not be visible. Being resizable, it follows
    // the dialog's width and the wrapped labels reflow.
    scroll->setWidget(body);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(scroll);
}

#include "moc_lesson_celebration.cpp"
