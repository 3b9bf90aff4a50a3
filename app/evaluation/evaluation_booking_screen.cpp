/*
 * Fills the booking page with a placeholder frame and keeps the parent and franchise details it
 * was opened with, which are only stored here.
 */
#include "evaluation/evaluation_booking_screen.h"

#include "ui/kestrova_copy.h"
#include "ui/placeholder_page.h"

EvaluationBookingScreen::EvaluationBookingScreen(std::optional<int> parentId, QString franchiseId,
                                                 QString franchiseName, QWidget *parent)
    : QWidget(parent)
    , m_parentId(std::move(parentId))
    , m_franchiseId(std::move(franchiseId))
    , m_franchiseName(std::move(franchiseName))
{
    setObjectName(QStringLiteral("EvaluationBookingScreen"));
    // The same copy key is looked up once per language, so the frame gets both the English and the
    // Afrikaans text.
    PlaceholderPage::frame(this, KestrovaCopy(QStringLiteral("en")).text(QStringLiteral("assessment.draft")),
                           KestrovaCopy(QStringLiteral("af")).text(QStringLiteral("assessment.draft")));
}

#include "moc_evaluation_booking_screen.cpp"
