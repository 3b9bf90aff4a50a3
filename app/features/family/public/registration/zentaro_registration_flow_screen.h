#pragma once

#include <QWidget>

#include <memory>

class LocationLookupStep;
class ParentDetailsStep;
class QLabel;
class QLineEdit;
class QProgressBar;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;
class ReviewStep;
class StudentsStep;
class ZentaroRegistrationFlowController;
class ZentaroRegistrationRepository;

// The public registration of a new family through the nearest franchise centre ("/chatBotRegister"):
// the four steps of the flow in a card, ending in the franchise's application form. The flow's
// state lives in one controller per visit and goes with the screen.
class ZentaroRegistrationFlowScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ZentaroRegistrationFlowScreen(QWidget *parent = nullptr);
    explicit ZentaroRegistrationFlowScreen(std::shared_ptr<ZentaroRegistrationRepository> repository, QWidget *parent = nullptr);
    ~ZentaroRegistrationFlowScreen() override;

    ZentaroRegistrationFlowController *controller() const { return m_controller; }
    // The background sweep, 0..1 (still under reduced motion).
    double backgroundPhase() const { return m_phase; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void back();
    void openWebForm();

    ZentaroRegistrationFlowController *m_controller = nullptr;
    QVariantAnimation *m_background = nullptr;
    double m_phase = 0;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_surname = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_confirmEmail = nullptr;
    QLineEdit *m_phone = nullptr;
    QToolButton *m_back = nullptr;
    QLabel *m_stepHeader = nullptr;
    QProgressBar *m_stepProgress = nullptr;
    QStackedWidget *m_steps = nullptr;
    LocationLookupStep *m_location = nullptr;
    ParentDetailsStep *m_parent = nullptr;
    StudentsStep *m_students = nullptr;
    ReviewStep *m_review = nullptr;
    bool m_opening = false;
};
