#include "evaluation/evaluation_booking_screen.h"

EvaluationBookingScreen::EvaluationBookingScreen(std::optional<int> parentId, QString franchiseId,
                                                 QString franchiseName, QWidget *parent)
    : QWidget(parent)
    , m_parentId(std::move(parentId))
    , m_franchiseId(std::move(franchiseId))
    , m_franchiseName(std::move(franchiseName))
{
    setObjectName(QStringLiteral("EvaluationBookingScreen"));
}

#include "moc_evaluation_booking_screen.cpp"
