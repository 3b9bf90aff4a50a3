#pragma once

#include "features/arcade/hub/platform/assessments/check_page.h"
#include "features/arcade/hub/platform/assessments/quick_reading_check_state.h"

#include <QPointer>
#include <QWidget>

class ArcadePracticeXpBurst;

// The quick reading check as a page: intro, the passage, one question at a time and the results
// with the save. It closes with std::optional<QuickReadingCheckResult>: the result when there is
// one, else none.
class QuickReadingCheckScreen : public QWidget
{
    Q_OBJECT
public:
    explicit QuickReadingCheckScreen(QuickReadingCheckInputs inputs, QWidget *parent = nullptr);
    ~QuickReadingCheckScreen() override;

    QuickReadingCheckState &state() { return *m_state; }

private:
    void rebuild();
    QWidget *buildIntro();
    QWidget *buildReading();
    QWidget *buildQuestion();
    QWidget *buildResults();
    QWidget *skillRow(const QString &label, const QString &skill) const;
    void closeWithResult();

    QuickReadingCheckState *m_state = nullptr;
    CheckPageFrame m_frame;
    QPointer<QWidget> m_body;
    // Kept across rebuilds so the celebration plays once for the saved round.
    QPointer<ArcadePracticeXpBurst> m_burst;
};
