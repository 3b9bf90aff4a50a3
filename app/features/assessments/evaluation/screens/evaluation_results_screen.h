#pragma once

#include "features/assessments/evaluation/models/evaluation_models.h"
#include "features/assessments/evaluation/models/evaluation_session.h"
#include "features/assessments/evaluation/providers/evaluation_providers.h"

#include <QWidget>

#include <optional>

class EvaluationResultsScreenController;
class EvaluationSavePanel;
class EvaluationSendButton;
class QFrame;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class YarlaAssistantWidget;

// The review of one assessment before it is sent: scores, bands, points and the reading report.
// Opened from the journey with its key (linked: it follows the journey's notifier) or from the
// saved assessments with none (standalone: it keeps its own copy).
class EvaluationResultsScreen : public QWidget
{
    Q_OBJECT
public:
    EvaluationResultsScreen(EvaluationSession session, std::optional<EvaluationSessionArgs> args,
                            QWidget *parent = nullptr);
    ~EvaluationResultsScreen() override;

    const EvaluationSession &session() const;
    const std::optional<EvaluationSessionArgs> &args() const;
    EvaluationResultsScreenController *controller() const { return m_controller; }
    YarlaAssistantWidget *assistant() const { return m_assistant; }
    // Where the save panel and the send button go.
    QWidget *savePanelSlot() const { return m_savePanelSlot; }
    QWidget *bottomBarSlot() const { return m_bottomBarSlot; }
    EvaluationSavePanel *savePanel() const { return m_savePanel; }
    EvaluationSendButton *sendButton() const { return m_sendButton; }

private:
    void buildResultsView();
    void redraw();
    void goBack();
    QFrame *newCard(const QString &objectName, QWidget *parent);
    void fillHeader(const EvaluationSession &s);
    void fillReading(const EvaluationSession &s);
    void fillSummary(const EvaluationSession &s);
    void fillDominance(const EvaluationSession &s);
    void fillSpelling(const EvaluationSession &s);

    EvaluationResultsScreenController *m_controller;
    QStackedWidget *m_views = nullptr;
    QLabel *m_accountTitle = nullptr;
    YarlaAssistantWidget *m_assistant = nullptr;
    QToolButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QFrame *m_header = nullptr;
    QWidget *m_savePanelSlot = nullptr;
    QFrame *m_reading = nullptr;
    QFrame *m_summary = nullptr;
    QFrame *m_dominance = nullptr;
    QFrame *m_spelling = nullptr;
    QWidget *m_bottomBarSlot = nullptr;
    EvaluationSavePanel *m_savePanel = nullptr;
    EvaluationSendButton *m_sendButton = nullptr;
    bool m_accountChanged = false;
};
