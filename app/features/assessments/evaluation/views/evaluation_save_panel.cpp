/*
 * Builds a card of labels and two buttons once, then refills it from an assessment session and the
 * caller's flags whenever setState runs. The labels and buttons hold no text until that first
 * call, so the owner has to make it after construction. Apart from what the widgets display,
 * nothing is remembered between calls, and each call must therefore bring the full situation. The
 * buttons only pass their clicks on as signals; checking and opening are left to whoever is
 * connected.
 */
#include "features/assessments/evaluation/views/evaluation_save_panel.h"
#include "kit/ui/look_sheet.h"

#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Plain text format makes any markup in a message appear as typed instead of being rendered. The
// parent owns the label, and the object name lets it be found or styled individually.
QLabel *panelLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Any language other than af falls back to English, so both texts must be supplied at each call.
QString inLanguage(const EvaluationSession &session, const QString &english, const QString &afrikaans)
{
    return session.language == AppLanguage::af ? afrikaans : english;
}

// Qt has no live regions: a changed text is announced through its accessible name.
void announce(QLabel *label, const QString &text)
{
    // setState runs again for changes that leave this text alone; without the early return a
    // screen reader would be told of the same words each time.
    if (label->text() == text)
        return;
    // Text and accessible name are set before the event goes out, because a reader that reacts to
    // the event asks the label for its name and would otherwise get the old one.
    label->setText(text);
    label->setAccessibleName(text);
    QAccessibleEvent event(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace

EvaluationSavePanel::EvaluationSavePanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("evaluationSavePanel"));
    // The rule is tied to this object name because QLabel and the divider are QFrames too; a bare
    // QFrame selector would draw the border and background around each of them.
    setStyleSheet(lookSheet(QStringLiteral(
        "QFrame#evaluationSavePanel { background: %dashboard.savePanel%; border: 1px solid %dashboard.slate200%; "
        "border-radius: 14px; }")));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    m_title = panelLabel(QStringLiteral("panelTitle"), this);
    // The title is scaled from the label's own font, so it follows the application's size: 10
    // points becomes 11.5.
    QFont font = m_title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.15);
    m_title->setFont(font);
    m_saved = panelLabel(QStringLiteral("panelSaved"), this);
    QFont bold = m_saved->font();
    bold.setBold(true);
    m_saved->setFont(bold);
    m_status = panelLabel(QStringLiteral("panelStatus"), this);
    m_grade = panelLabel(QStringLiteral("panelGrade"), this);
    m_note = panelLabel(QStringLiteral("panelNote"), this);
    m_skipped = panelLabel(QStringLiteral("panelSkipped"), this);
    // The divider has no text or state to update, so it stays a local variable and belongs to the
    // panel as its parent.
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    m_first = panelLabel(QStringLiteral("panelFirst"), this);
    m_message = panelLabel(QStringLiteral("panelMessage"), this);
    m_message->setStyleSheet(lookSheet(QStringLiteral("color: %dashboard.error%;")));
    m_checking = panelLabel(QStringLiteral("panelChecking"), this);
    m_already = panelLabel(QStringLiteral("panelAlready"), this);
    // The caption is left empty here because it depends on the session language, which is known
    // only in setState.
    m_refresh = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QString(), this);
    m_refresh->setObjectName(QStringLiteral("panelRefresh"));
    m_open = new QPushButton(style()->standardIcon(QStyle::SP_DirLinkIcon), QString(), this);
    m_open->setObjectName(QStringLiteral("panelOpen"));
    connect(m_refresh, &QPushButton::clicked, this, &EvaluationSavePanel::refreshRequested);
    connect(m_open, &QPushButton::clicked, this, &EvaluationSavePanel::openRequested);
    // This list fixes the order from top to bottom. Hidden labels take up no room in the layout,
    // so setState can show or hide them without rearranging the rest.
    for (QWidget *item : std::initializer_list<QWidget *>{m_title, m_saved, m_status, m_grade, m_note, m_skipped, divider,
                                                          m_first, m_message, m_checking, m_already})
        column->addWidget(item);
    // Left alignment keeps each button at its natural width instead of stretching it across the
    // card.
    column->addWidget(m_refresh, 0, Qt::AlignLeft);
    column->addWidget(m_open, 0, Qt::AlignLeft);
}

QString EvaluationSavePanel::gradeLine(const EvaluationSession &session)
{
    // Grade 0 is written as R; other grades are written as their number.
    const QString grade = session.grade == 0 ? QStringLiteral("R") : QString::number(session.grade);
    // A missing total means the test was not done and is worded that way, while a real score of
    // zero still prints as 0.
    const QString sequence = session.sequenceTotal
                                 ? QString::number(*session.sequenceTotal)
                                 : inLanguage(session, QStringLiteral("Not tested"), QStringLiteral("Nie getoets nie"));
    // The maximum depends on the grade: up to grade 3 it is 10, above that 24. A total of 7
    // therefore reads "7 / 10" in grade 3 and "7 / 24" in grade 4.
    const int maximum = session.grade > 3 ? 24 : 10;
    return inLanguage(session, QStringLiteral("Assessment grade: "), QStringLiteral("Assesseringsgraad: ")) + grade
           + inLanguage(session, QStringLiteral(" \u00B7 Sequence: "), QStringLiteral(" \u00B7 Opeenvolging: ")) + sequence
           + QStringLiteral(" / ") + QString::number(maximum);
}

// Sets each text and visibility afresh, so no earlier state lingers. hasEvaluations has three
// values: empty means the answer is not known yet, which is different from false. zentaroAddress
// is tested only for presence; the address itself is neither shown nor opened here.
void EvaluationSavePanel::setState(const EvaluationSession &session, bool checking, bool sending,
                                   std::optional<bool> hasEvaluations, const std::optional<QString> &syncMessage,
                                   const std::optional<QString> &zentaroAddress)
{
    const auto t = [&session](const QString &english, const QString &afrikaans) {
        return inLanguage(session, english, afrikaans);
    };
    m_title->setText(t(QStringLiteral("Saved copy and Zentaro"), QStringLiteral("Gestoorde kopie en Zentaro")));
    m_saved->setText(t(QStringLiteral("Kestrova: saved on this device"), QStringLiteral("Kestrova: op hierdie toestel gestoor")));
    QString status;
    // Sending is tested first because the session can still carry the status of an earlier save. A
    // status other than the two named below, including an empty one, ends in the cautious "not
    // confirmed" wording.
    if (sending)
        status = t(QStringLiteral("Sending to Zentaro\u2026 Keep this screen open."),
                   QStringLiteral("Word na Zentaro gestuur\u2026 Hou hierdie skerm oop."));
    else if (session.syncStatus == QLatin1String("synced"))
        status = t(QStringLiteral("Zentaro: save confirmed"), QStringLiteral("Zentaro: stoor bevestig"));
    else if (session.syncStatus == QLatin1String("pending"))
        status = t(QStringLiteral("Zentaro: not sent yet"), QStringLiteral("Zentaro: nog nie gestuur nie"));
    else
        status = t(QStringLiteral("Zentaro: this save has not been confirmed"),
                   QStringLiteral("Zentaro: hierdie stoor is nog nie bevestig nie"));
    announce(m_status, status);
    m_grade->setText(gradeLine(session));
    m_note->setText(t(QStringLiteral("Saving here lets you return later on this device. Sending to Zentaro is a separate "
                                     "step and needs internet."),
                      QStringLiteral("As jy hier stoor, kan jy later op hierdie toestel voortgaan. Stuur na Zentaro is "
                                     "\u2019n aparte stap en benodig internet.")));
    // The note about zeros appears only when the session has at least one Basic Skills field that
    // was not assessed.
    m_skipped->setVisible(!basicSkillsUnassessedFields(session).isEmpty());
    m_skipped->setText(t(QStringLiteral("Skipped Basic Skills tests stay marked Not tested in Kestrova. Zentaro receives 0 "
                                        "with a note explaining that the test was not done."),
                         QStringLiteral("Oorgeslaande Basiese Vaardighede-toetse bly Nie getoets nie in Kestrova. Zentaro "
                                        "ontvang 0 met \u2019n nota wat verduidelik dat die toets nie gedoen is nie.")));
    m_first->setText(t(
        QStringLiteral("Kestrova can currently add only the student\u2019s first Zentaro evaluation. Later assessments can "
                       "be saved in Kestrova, but cannot be sent as a second Zentaro report. Choose an existing report to "
                       "update with the new results. You can edit any existing report for this student. Your saved "
                       "Kestrova assessments stay in your history."),
        QStringLiteral("Kestrova kan tans slegs die student se eerste Zentaro-evaluasie byvoeg. Latere assesserings kan in "
                       "Kestrova gestoor word, maar kan nie as \u2019n tweede Zentaro-verslag gestuur word nie. Kies "
                       "\u2019n bestaande verslag om met die nuwe resultate by te werk. Jy kan enige bestaande verslag "
                       "vir hierdie student wysig. Jou gestoorde Kestrova-assesserings bly in jou geskiedenis.")));
    // A missing message is written as empty text, not skipped. That clears the old words, so if
    // the same error returns later it counts as a change and is announced again.
    announce(m_message, syncMessage.value_or(QString()));
    m_message->setVisible(syncMessage.has_value() && !syncMessage->isEmpty());
    m_checking->setText(t(QStringLiteral("Checking the student\u2019s Zentaro evaluations\u2026"),
                          QStringLiteral("Die student se Zentaro-evaluasies word nagegaan\u2026")));
    m_checking->setVisible(checking);
    // A slug made only of spaces counts as no link, just like a missing one.
    const bool linked = !session.remoteEvaluationSlug.value_or(QString()).trimmed().isEmpty();
    m_already->setText(t(QStringLiteral("This student already has a Zentaro evaluation. Choose which report to update; its "
                                        "old results will be replaced only after you confirm."),
                         QStringLiteral("Hierdie student het reeds \u2019n Zentaro-evaluasie. Kies watter verslag om by te "
                                        "werk; die ou resultate word eers vervang nadat jy bevestig.")));
    // Comparing with true hides the hint both for false and for an unknown answer; testing the
    // optional by itself would show it for false as well. A linked session already has its report,
    // so it needs no choice.
    m_already->setVisible(!checking && !linked && hasEvaluations == true);
    m_refresh->setText(t(QStringLiteral("Refresh Zentaro check"), QStringLiteral("Verfris Zentaro-kontrole")));
    // Hidden during a check or a send, so that a second check cannot be started from this card
    // meanwhile.
    m_refresh->setVisible(!sending && !checking);
    m_open->setText(t(QStringLiteral("Open this report in Zentaro"), QStringLiteral("Maak hierdie verslag in Zentaro oop")));
    // The button shows whenever there is an address, but is greyed out during a send instead of
    // vanishing.
    m_open->setVisible(zentaroAddress.has_value());
    m_open->setEnabled(!sending);
}

#include "moc_evaluation_save_panel.cpp"
