/*
 * Shows dominance choices as rows of chips, plus a free text note, each in its own headed card.
 * The constructor builds the widgets and connects them before it calls setValues(), which writes
 * texts, chip labels and selections and can be called again at any later change. A choice leaves
 * as a signal, and the chip row keeps showing the old value until the owner passes the new one to
 * setValues(). The code works with chip indexes inside and with "R", "L" and booleans outside.
 */
#include "features/assessments/evaluation/screens/dominance_eye_movement_section_screen.h"

#include "features/assessments/evaluation/screens/evaluation_chart_page_widgets.h"
#include "kit/ui/look_sheet.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The index ties three things together: chip 0 is "R" and chip 1 is "L" in the object names, in
// the labels and in the emitted value. Reordering this list without the object names would mix up
// the sides. The labels stay the same in both languages.
const QStringList kSides{QStringLiteral("R"), QStringLiteral("L")};

// Only exactly "R" or "L" selects a chip.
int sideIndex(const std::optional<QString> &value)
{
    // An absent value and an unknown one, such as "r", both give -1, which leaves the row without
    // a selection.
    return value ? int(kSides.indexOf(*value)) : -1;
}

// Yes is chip 0 and no is chip 1, matching the index == 0 test in the constructor; an unanswered
// question gives -1.
int yesNoIndex(const std::optional<bool> &value)
{
    return value ? (*value ? 0 : 1) : -1;
}

QLabel *observationLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

DominanceEyeMovementSectionScreen::DominanceEyeMovementSectionScreen(
    AppLanguage language, std::optional<QString> eye, std::optional<QString> ear, std::optional<QString> hand,
    std::optional<bool> crossDominance, QString note, QWidget *parent)
    : QWidget(parent)
{
    QVBoxLayout *column = detail::scrollingPageColumn(this);
    // The column belongs to the widget inside the scroll area, so the title is parented there and
    // scrolls with the cards.
    QWidget *content = column->parentWidget();

    m_title = observationLabel(QStringLiteral("pageTitle"), content);
    detail::enlargePageTitle(m_title);
    column->addWidget(m_title);

    // The rows and the note field start without a parent; card() gives each of them one.
    m_eye = new detail::ChoiceChipRow({QStringLiteral("eye_R"), QStringLiteral("eye_L")});
    m_ear = new detail::ChoiceChipRow({QStringLiteral("ear_R"), QStringLiteral("ear_L")});
    m_hand = new detail::ChoiceChipRow({QStringLiteral("hand_R"), QStringLiteral("hand_L")});
    m_cross = new detail::ChoiceChipRow({QStringLiteral("cross_yes"), QStringLiteral("cross_no")});
    m_note = new QLineEdit();
    m_note->setObjectName(QStringLiteral("eyeMovementNote"));
    m_note->setText(note);
    column->addWidget(card(QStringLiteral("eyeCard"), &m_eyeHeading, m_eye));
    column->addWidget(card(QStringLiteral("earCard"), &m_earHeading, m_ear));
    column->addWidget(card(QStringLiteral("handCard"), &m_handHeading, m_hand));
    column->addWidget(card(QStringLiteral("crossCard"), &m_crossHeading, m_cross));
    column->addWidget(card(QStringLiteral("noteCard"), &m_noteHeading, m_note));
    // The field is named by its heading for screen readers.
    m_noteHeading->setBuddy(m_note);
    column->addStretch(1);

    connect(m_eye, &detail::ChoiceChipRow::chosen, this, [this](int index) { Q_EMIT eyeChosen(kSides.at(index)); });
    connect(m_ear, &detail::ChoiceChipRow::chosen, this, [this](int index) { Q_EMIT earChosen(kSides.at(index)); });
    connect(m_hand, &detail::ChoiceChipRow::chosen, this, [this](int index) { Q_EMIT handChosen(kSides.at(index)); });
    connect(m_cross, &detail::ChoiceChipRow::chosen, this, [this](int index) { Q_EMIT crossDominanceChosen(index == 0); });
    // textEdited fires for typing but not for setText(), so filling the field from setValues()
    // sends no signal back.
    connect(m_note, &QLineEdit::textEdited, this, &DominanceEyeMovementSectionScreen::noteChanged);

    setValues(language, std::move(eye), std::move(ear), std::move(hand), crossDominance, std::move(note));
}

// Wraps a widget in a bordered card and hands the heading label back through the pointer, because
// setValues() writes the heading text later. The caller adds the returned frame to a layout, which
// gives it a parent.
QWidget *DominanceEyeMovementSectionScreen::card(const QString &objectName, QLabel **heading, QWidget *content)
{
    auto *frame = new QFrame();
    frame->setObjectName(objectName);
    // The selector names this one frame, for example QFrame#eyeCard, so the border does not spread
    // to the labels inside, which are frames too.
    frame->setStyleSheet(
        lookSheet(
            QStringLiteral("QFrame#%1 { background: white; border: 1px solid %dashboard.line%; border-radius: 14px; }"))
            .arg(objectName));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 12, 14, 12);
    *heading = observationLabel(objectName + QStringLiteral("Heading"), frame);
    QFont font = (*heading)->font();
    font.setBold(true);
    (*heading)->setFont(font);
    column->addWidget(*heading);
    content->setParent(frame);
    column->addWidget(content);
    return frame;
}

void DominanceEyeMovementSectionScreen::setValues(AppLanguage language, std::optional<QString> eye,
                                                  std::optional<QString> ear, std::optional<QString> hand,
                                                  std::optional<bool> crossDominance, QString note)
{
    const auto t = [language](const char *english, const char *afrikaans) {
        return detail::chartText(language, QString::fromUtf8(english), QString::fromUtf8(afrikaans));
    };
    m_title->setText(t("Dominance and Eye Movement", "Dominansie en Oogbeweging"));
    m_eyeHeading->setText(t("Eye Dominance", "Oog Dominansie"));
    m_earHeading->setText(t("Ear Dominance", "Oor Dominansie"));
    m_handHeading->setText(t("Hand Dominance", "Hand Dominansie"));
    m_crossHeading->setText(t("Cross Dominance", "Kruis-dominansie"));
    m_noteHeading->setText(t("Eye Movement", "Oogbeweging"));
    m_note->setPlaceholderText(t("Type e.g. good or x", "Tik bv. good of x"));
    for (detail::ChoiceChipRow *row : {m_eye, m_ear, m_hand})
        row->setLabels(kSides);
    m_cross->setLabels({t("Yes", "Ja"), t("No", "Nee")});
    m_eye->setSelected(sideIndex(eye));
    m_ear->setSelected(sideIndex(ear));
    m_hand->setSelected(sideIndex(hand));
    m_cross->setSelected(yesNoIndex(crossDominance));
    // A note that comes back just as it was typed leaves the field untouched, so the cursor stays
    // put in the middle of a word.
    detail::keepFieldText(m_note, note);
}
