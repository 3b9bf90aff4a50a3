/*
 * Gives one button several meanings. setState works out the situation and sets caption, icon and
 * m_press together; a later click reads m_press and emits the matching signal. The two must change
 * together, or the button would do something other than it says. The work itself is left to the
 * receiver.
 */
#include "features/assessments/evaluation/views/evaluation_send_button.h"

#include "features/assessments/evaluation/services/evaluation_sync_service.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

EvaluationSendButton::EvaluationSendButton(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("evaluationSendButton"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_spinner = new QProgressBar(this);
    m_spinner->setObjectName(QStringLiteral("sendSpinner"));
    // An equal minimum and maximum of zero makes Qt show a moving busy bar without a percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedWidth(48);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("sendButton"));
    m_button->setMinimumHeight(44);
    row->addWidget(m_spinner);
    row->addWidget(m_button, 1);
    // One connection serves all states because m_press is read at the moment of the click. Before
    // the first setState it is none, and a click emits nothing.
    connect(m_button, &QPushButton::clicked, this, [this] {
        switch (m_press) {
        case Press::none:
            break;
        case Press::check:
            Q_EMIT checkRequested();
            break;
        case Press::send:
            Q_EMIT sendRequested(false);
            break;
        case Press::choose:
            Q_EMIT sendRequested(true);
            break;
        }
    });
}

void EvaluationSendButton::setState(const EvaluationSession &session, bool checking, bool sending,
                                    std::optional<bool> hasEvaluations)
{
    const bool af = session.language == AppLanguage::af;
    const auto t = [af](const QString &english, const QString &afrikaans) { return af ? afrikaans : english; };
    const bool linked = !session.remoteEvaluationSlug.value_or(QString()).trimmed().isEmpty();
    // Only the exact text "true" counts; a missing key yields an empty string and so means no.
    const bool explicitReplacement =
        session.infoExtras.value(EvaluationSyncService::kExplicitReplacementKey) == QLatin1String("true");
    // An explicit replacement wins even over an existing link. Without it, a linked session is
    // never asked to choose, even when hasEvaluations is true.
    const bool choose = explicitReplacement || (!linked && hasEvaluations == true);
    // has_value is deliberate: a known false is also an answer and allows a first send.
    const bool ready = linked || explicitReplacement || hasEvaluations.has_value();
    const QIcon upload = style()->standardIcon(QStyle::SP_ArrowUp);
    m_spinner->setVisible(sending || checking);
    m_button->setEnabled(!sending && !checking);
    if (sending) {
        m_press = Press::none;
        m_button->setText(t(QStringLiteral("Sending\u2026"), QStringLiteral("Word gestuur\u2026")));
        m_button->setIcon(QIcon());
    } else if (checking) {
        m_press = Press::none;
        m_button->setText(t(QStringLiteral("Checking Zentaro\u2026"), QStringLiteral("Zentaro word nagegaan\u2026")));
        m_button->setIcon(QIcon());
    } else if (ready && choose) {
        // Choosing is tested before linked, since a session can be both.
        m_press = Press::choose;
        m_button->setText(t(QStringLiteral("Choose Zentaro evaluation to update"),
                            QStringLiteral("Kies Zentaro-evaluasie om by te werk")));
        m_button->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    } else if (ready && linked) {
        m_press = Press::send;
        m_button->setText(t(QStringLiteral("Save changes to linked Zentaro report"),
                            QStringLiteral("Stoor veranderinge in gekoppelde Zentaro-verslag")));
        m_button->setIcon(upload);
    } else if (ready) {
        // Only an unlinked session with hasEvaluations equal to false gets this far.
        m_press = Press::send;
        m_button->setText(t(QStringLiteral("Send first evaluation to Zentaro"), QStringLiteral("Stuur eerste evaluasie na Zentaro")));
        m_button->setIcon(upload);
    } else {
        m_press = Press::check;
        m_button->setText(t(QStringLiteral("Check Zentaro"), QStringLiteral("Gaan Zentaro na")));
        m_button->setIcon(upload);
    }
}

#include "moc_evaluation_send_button.cpp"
