/*
 * Lays out the result card of a finished activity from one inputs struct. The constructor stacks
 * the texts, then either two score cards or a single metric card, then the caller's action
 * widgets. The texts and figures come from the public getters, which work on the stored inputs
 * alone, so the card and a caller asking the panel get the same answers. The inputs are not
 * changed after construction.
 */
#include "features/play/presentation/lesson_result_panel.h"

#include "features/play/presentation/lesson_look.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel *resultPanelLabel(const QString &text, const QString &name, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

QFrame *resultPanelMetric(const QString &value, const QString &caption, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("resultMetric"));
    // The selector names this one object, which keeps the white rounded background off the labels
    // inside; those carry their own style sheets.
    card->setStyleSheet(QStringLiteral("QFrame#resultMetric { background: white; border-radius: 16px; }"));
    auto *layout = new QVBoxLayout(card);
    layout->addWidget(resultPanelLabel(
        value, QStringLiteral("resultMetricValue"),
        QStringLiteral("color: %1; font-family: \"%2\"; font-size: 30px; font-weight: 900;")
            .arg(LessonLook::ink().name(), LessonLook::textFamily()),
        card));
    layout->addWidget(resultPanelLabel(caption, QStringLiteral("resultMetricLabel"),
                                       QStringLiteral("color: %1; font-weight: bold;").arg(LessonLook::slate().name()),
                                       card));
    return card;
}

} // namespace

LessonResultPanel::LessonResultPanel(LessonResultPanelInputs inputs, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("LessonResultPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("resultCard"));
    card->setStyleSheet(QStringLiteral("QFrame#resultCard { background: %1; border-radius: 28px; }").arg(LessonLook::ink().name()));
    outer->addWidget(card);

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    const QString success = LessonLook::success().name();
    layout->addWidget(resultPanelLabel(m_inputs.eyebrow, QStringLiteral("resultEyebrow"),
                                       QStringLiteral("color: %1; font-weight: bold;").arg(success), card));
    layout->addWidget(resultPanelLabel(
        headline(), QStringLiteral("resultHeadline"),
        QStringLiteral("color: white; font-family: \"%1\"; font-size: 36px;").arg(LessonLook::displayFamily()), card));
    layout->addWidget(resultPanelLabel(message(), QStringLiteral("resultMessage"), QStringLiteral("color: white;"), card));
    // An empty status text is dropped like a missing one, so no blank row is left in the card.
    if (m_inputs.statusText && !m_inputs.statusText->isEmpty())
        layout->addWidget(resultPanelLabel(*m_inputs.statusText, QStringLiteral("resultStatus"),
                                           QStringLiteral("color: %1;").arg(success), card));

    // A score takes precedence: metricValue is used only when there is none, even if both were
    // given.
    if (hasScore()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(resultPanelMetric(QStringLiteral("%1 / %2").arg(*m_inputs.correct).arg(*m_inputs.total),
                                         m_inputs.afrikaans ? QStringLiteral("Korrek") : QStringLiteral("Correct"), card));
        // One fixed decimal: 7 of 9 is 0.7777..., shown as "77.8%".
        row->addWidget(resultPanelMetric(QStringLiteral("%1%").arg(accuracy() * 100.0, 0, 'f', 1),
                                         m_inputs.afrikaans ? QStringLiteral("Akkuraatheid") : QStringLiteral("Accuracy"),
                                         card));
        layout->addLayout(row);
    } else if (m_inputs.metricValue) {
        layout->addWidget(resultPanelMetric(*m_inputs.metricValue, m_inputs.metricLabel.value_or(QString()), card));
    }

    // Each pointer must be non-null, since it is dereferenced here. The card becomes the parent
    // and so deletes the widget with itself; pointers obtained from actions() are valid no longer
    // than that. The const view keeps the loop from detaching the list.
    for (QWidget *action : std::as_const(m_inputs.actions)) {
        action->setParent(card);
        layout->addWidget(action);
    }
}

bool LessonResultPanel::hasScore() const
{
    // Both figures are needed, and a total of 0 counts as no score. This check also guards the
    // division in accuracy().
    return m_inputs.correct && m_inputs.total && *m_inputs.total >= 1;
}

bool LessonResultPanel::isPerfect() const
{
    // Compares the counts, not the clamped ratio: 12 of 10 gives an accuracy of 1.0 but is not
    // perfect.
    return hasScore() && *m_inputs.correct == *m_inputs.total;
}

double LessonResultPanel::accuracy() const
{
    if (!hasScore())
        return 0.0;
    // Converted to double first, since integer division would turn 7 / 9 into 0. The clamp covers
    // counts below 0 or above the total.
    return std::clamp(double(*m_inputs.correct) / double(*m_inputs.total), 0.0, 1.0);
}

QString LessonResultPanel::headline() const
{
    // A supplied headline wins even when it is empty. Without one, a panel that has no score gets
    // the encouraging text, because perfect requires a score.
    if (m_inputs.headline)
        return *m_inputs.headline;
    if (isPerfect())
        return m_inputs.afrikaans ? QStringLiteral("Koei-tasties!") : QStringLiteral("Zaz-velous!");
    return m_inputs.afrikaans ? QStringLiteral("Hou aan groei!") : QStringLiteral("Keep growing!");
}

QString LessonResultPanel::message() const
{
    if (m_inputs.message)
        return *m_inputs.message;
    if (isPerfect())
        return m_inputs.afrikaans ? QStringLiteral("Elke antwoord reg. Mooi gekonsentreer!")
                                  : QStringLiteral("Every answer correct. Great focus!");
    return m_inputs.afrikaans ? QStringLiteral("Oefen ’n bietjie. Groei ’n bietjie. Jy kan dit doen!")
                              : QStringLiteral("A little practice. A little progress. You’ve got this!");
}

#include "moc_lesson_result_panel.cpp"
