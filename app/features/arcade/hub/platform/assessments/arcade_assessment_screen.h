#pragma once

#include "features/arcade/hub/platform/assessments/arcade_assessment_state.h"
#include "features/arcade/hub/platform/assessments/check_page.h"

#include <QPointer>
#include <QWidget>

#include <memory>

// A battery check as a page: the check's modules one after another, the result and its save. It
// closes with std::optional<ArcadeAssessmentResult>: the result once saved, else none.
class ArcadeAssessmentScreen : public QWidget
{
    Q_OBJECT
public:
    // Throws StateError("This Arcade check is not available.") before any widget exists.
    static std::unique_ptr<ArcadeAssessmentScreen> create(ArcadeAssessmentInputs inputs, QWidget *parent = nullptr);
    ~ArcadeAssessmentScreen() override;

    ArcadeAssessmentState &state() { return *m_state; }
    // The opener's current player, check, language and difficulty.
    void updateInputs(const QString &playerId, const QString &assessmentId, const QString &language, int difficulty);

private:
    ArcadeAssessmentScreen(ArcadeAssessmentInputs inputs, QWidget *parent);
    void rebuild();
    QWidget *buildBody();
    void leave();

    ArcadeAssessmentState *m_state = nullptr;
    CheckPageFrame m_frame;
    QPointer<QWidget> m_body;
};
