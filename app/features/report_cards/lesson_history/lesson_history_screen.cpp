#include "features/report_cards/lesson_history/lesson_history_screen.h"

#include <QLabel>
#include <QVBoxLayout>

LessonHistoryScreen::LessonHistoryScreen(QString slug, QString name, QWidget *parent)
    : QWidget(parent), m_slug(std::move(slug)), m_name(std::move(name))
{
    setObjectName(QStringLiteral("LessonHistoryScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    const auto addLine = [this, column](const QString &text, const char *objectName, int pixelSize, bool bold) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QLatin1String(objectName));
        label->setTextFormat(Qt::PlainText);
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        font.setBold(bold);
        label->setFont(font);
        column->addWidget(label);
    };
    const QString shownName = m_name.trimmed();
    addLine(QStringLiteral("Lesson history & results"), "lessonHistoryTitle", 22, true);
    addLine(shownName.isEmpty() ? QStringLiteral("Learner") : shownName, "lessonHistoryName", 16, true);
    addLine(QStringLiteral("Learner: ") + m_slug, "lessonHistorySlug", 14, false);
    column->addStretch(1);
}

#include "moc_lesson_history_screen.cpp"
