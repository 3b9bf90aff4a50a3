/*
 * Builds a bilingual list of topics under a fixed header and shows it in a bottom sheet. The
 * language is settled before construction and the labels are filled once from the static topic
 * table, so a later language change does not reach an open guide. Once shown, the guide watches
 * its window and keeps its own height at a fixed share of it. Closing runs the other way: the
 * button emits a signal, and open() has connected that signal to the sheet's dismissal.
 */
#include "features/help/support/learning_world_guide.h"

#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "features/help/support/zida_avatar.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"
#include "kit/shared/help/help_colours.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// fromRgba keeps the alpha part of the number, which the QColor constructor taking a QRgb would
// ignore.
const QColor kMint = QColor::fromRgba(HelpColour::topicIcon);
constexpr int kTopicIconSize = 26;
constexpr int kTopicGap = 24;

QLabel *lwgLabel(const QString &text, const QString &name, int pixelSize, bool bold, QWidget *parent)
{
    return plainLabel(text, parent, name, pixelSize, bold);
}
} // namespace

const QList<LearningWorldTopic> &LearningWorldGuide::topics()
{
    // Built on the first call and shared from then on. The entries are filled by position: icon,
    // title, body, then the Afrikaans title and body. All five are strings, so a swapped pair
    // would still compile and show the wrong text or language.
    static const QList<LearningWorldTopic> s_topics{
        {QStringLiteral("login"), QStringLiteral("One family, two ways to sign in"),
         QStringLiteral("Choose “Kestrova family” for your family account. Already with Yarla Halvery? Choose “Yarla "
                        "Halvery Reading Centre” and its logo under “Sign in with”, then use your centre account’s details."),
         QStringLiteral("Een gesin, twee maniere om aan te meld"),
         QStringLiteral("Kies “Kestrova family” vir jou gesinsrekening. Is jy reeds by Yarla Halvery? Kies “Yarla Halvery "
                        "Reading Centre” en sy logo onder “Sign in with” en gebruik jou sentrumrekening se aanmeldbesonderhede.")},
        {QStringLiteral("globe"), QStringLiteral("Connect your Vuvivovo Dered"),
         QStringLiteral("In your parent dashboard, open Vuvivovo Dereds and choose Connect. You can connect more than one "
                        "available provider using each provider’s account. Signing in opens that provider’s Vuvivovo Dered; "
                        "its linked children and learning stay separate."),
         QStringLiteral("Koppel jou Leerwêreld"),
         QStringLiteral("Maak Leerwêrelde op jou ouerkontroleskerm oop en kies Koppel. Jy kan meer as een beskikbare "
                        "verskaffer koppel met elke verskaffer se rekening. Aanmelding maak daardie verskaffer se Leerwêreld "
                        "oop; sy gekoppelde kinders en leerwerk bly apart.")},
        {QStringLiteral("book"), QStringLiteral("Find centre learning in its world"),
         QStringLiteral("Open the centre’s world, then your child. Assigned lessons, published reports and schedules appear "
                        "when your provider makes them available. If a child or lesson is missing, ask the centre to check "
                        "the link or assignment."),
         QStringLiteral("Vind sentrumleer in sy wêreld"),
         QStringLiteral("Maak die sentrum se wêreld en dan jou kind oop. Toegewysde lesse, gepubliseerde verslae en roosters "
                        "verskyn wanneer jou verskaffer dit beskikbaar stel. Vra die sentrum om die koppeling of opdrag na "
                        "te gaan as ’n kind of les ontbreek.")},
        {QStringLiteral("rocket"), QStringLiteral("Keep exploring at home"),
         QStringLiteral("Home practice and Arcade live in your child’s Kestrova space. They are separate from centre "
                        "assignments."),
         QStringLiteral("Hou aan om tuis te ontdek"),
         QStringLiteral("Tuisoefening en Arcade is in jou kind se Kestrova-ruimte. Dit is apart van sentrumopdragte.")},
        {QStringLiteral("people"), QStringLiteral("Hand over safely"),
         QStringLiteral("Choose the right child before starting. When your sign-in supports Kid Mode on a shared device, "
                        "return with your parent PIN. You can also connect a separate child device. Saved learning stays "
                        "with that child."),
         QStringLiteral("Gee die toestel veilig oor"),
         QStringLiteral("Kies die regte kind voordat julle begin. Wanneer jou aanmelding Kindermodus op ’n gedeelde toestel "
                        "ondersteun, keer met jou ouer-PIN terug. Jy kan ook ’n aparte kindertoestel koppel. Gestoorde "
                        "leerwerk bly by daardie kind.")},
    };
    return s_topics;
}

LearningWorldGuide::LearningWorldGuide(bool afrikaans, QWidget *parent) : QWidget(parent), m_afrikaans(afrikaans)
{
    setObjectName(QStringLiteral("learning-world-guide"));
    ZoriLook::applyTo(this);
    setAutoFillBackground(true);
    // The palette is read after the look has been applied, so anything the look set there is kept
    // and just the window colour is replaced. A plain child widget paints that colour because
    // auto-fill is switched on above.
    QPalette ground = palette();
    ground.setColor(QPalette::Window, QColor::fromRgba(kBackground));
    setPalette(ground);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    // At rest: the guide neither greets nor speaks.
    auto *avatar = new ZidaAvatar(kAvatarSize);
    avatar->setObjectName(QStringLiteral("learning-world-guide-avatar"));
    header->addWidget(avatar, 0, Qt::AlignTop);
    header->addWidget(lwgLabel(title(), QStringLiteral("learning-world-guide-title"), 20, true, this), 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("learning-world-guide-close"));
    // The pixel ratio is read once here; the pixmap is not made again if the guide later moves to
    // a screen with another ratio.
    close->setIcon(QIcon(zoriTintedPixmap(zoriIcon(QStringLiteral("close")), 24, ZoriLook::theme().text, devicePixelRatioF())));
    close->setIconSize(QSize(24, 24));
    // A 24 pixel icon in a 44 pixel button leaves about 10 pixels of clickable room on each side.
    close->setMinimumSize(44, 44);
    close->setAutoRaise(true);
    close->setToolTip(closeTip());
    close->setAccessibleName(closeTip());
    // The guide knows nothing about its container; whoever hosts it has to answer this signal, or
    // the button does nothing.
    connect(close, &QToolButton::clicked, this, &LearningWorldGuide::closeRequested);
    header->addWidget(close, 0, Qt::AlignTop);
    // The avatar was made without a parent; adding the header to the guide's own layout is what
    // makes it a child of the guide.
    column->addLayout(header);

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("learning-world-guide-topics"));
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kTopicGap);
    for (const LearningWorldTopic &topic : topics()) {
        auto *row = new QWidget(list);
        // The object names repeat in each row, so findChild by name gives one row while
        // findChildren gives them all.
        row->setObjectName(QStringLiteral("learning-world-guide-topic"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(14);
        auto *icon = new QLabel(row);
        icon->setObjectName(QStringLiteral("learning-world-guide-icon"));
        // The label holds just the finished pixels, so the name of the icon is kept beside them as
        // a property.
        icon->setProperty("iconName", topic.icon);
        icon->setPixmap(zoriTintedPixmap(zoriIcon(topic.icon), kTopicIconSize, kMint, devicePixelRatioF()));
        icon->setFixedSize(kTopicIconSize, kTopicIconSize);
        line->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(lwgLabel(m_afrikaans ? topic.afrikaansTitle : topic.title,
                                  QStringLiteral("learning-world-guide-topic-title"), 16, true, row));
        QLabel *body = lwgLabel(m_afrikaans ? topic.afrikaansBody : topic.body,
                                QStringLiteral("learning-world-guide-topic-body"), 14, false, row);
        setTextColour(body, ZoriLook::theme().mutedText);
        texts->addWidget(body);
        line->addLayout(texts, 1);
        rows->addWidget(row);
    }
    // The scroll area stretches the list to at least the viewport's height; this takes up the
    // spare room, so a short list stays at the top instead of spreading its rows.
    rows->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("learning-world-guide-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setSeeThroughPage(scroll, list);
    // The stretch gives the scroll area the height left under the header, so the topics scroll
    // while the title and close button stay put.
    column->addWidget(scroll, 1);
}

QString LearningWorldGuide::title() const
{
    return m_afrikaans ? QStringLiteral("Jou Leerwêrelde,\nsaam met Zode") : QStringLiteral("Your Vuvivovo Dereds,\nwith Zode");
}

QString LearningWorldGuide::closeTip() const
{
    return m_afrikaans ? QStringLiteral("Sluit gids") : QStringLiteral("Close guide");
}

void LearningWorldGuide::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window is known for certain only now: at construction the guide may have no parent and
    // would be its own window. Showing it again is harmless, because Qt does not install the same
    // filter twice on one object.
    window()->installEventFilter(this);
    fitToWindow();
}

bool LearningWorldGuide::eventFilter(QObject *watched, QEvent *event)
{
    // Comparing with the current window ignores one the guide was moved out of, whose filter is
    // still installed. By the time a resize event arrives the window already has its new height,
    // and passing the event on lets the window handle it as well.
    if (watched == window() && event->type() == QEvent::Resize)
        fitToWindow();
    return QWidget::eventFilter(watched, event);
}

void LearningWorldGuide::fitToWindow()
{
    // Adding 0.5 rounds to the nearest pixel: a window 845 high gives 726.7, so 727 rather than
    // 726. The guide must sit inside another window; as a window of its own it would measure
    // itself and shrink further with each resize.
    setFixedHeight(int(window()->height() * kHeightShare + 0.5));
}

OverlaySheet *LearningWorldGuide::open(QWidget *from)
{
    auto *guide = new LearningWorldGuide(KestrovaCopy::of(from).isAfrikaans());
    OverlaySheet *sheet = OverlaySheet::showBareBottomSheet(from, guide);
    // No sheet means nothing was opened, so callers have to expect a null result.
    if (!sheet)
        return nullptr;
    // The panel gets the guide's own background, so the parts of it that the guide does not cover,
    // such as the drag handle's strip, show no seam.
    QPalette ground = sheet->panel()->palette();
    ground.setColor(QPalette::Window, QColor::fromRgba(kBackground));
    sheet->panel()->setPalette(ground);
    // Most of the window: the guide's own column plus the drag handle above it.
    sheet->setHeightFraction(0.92, 0.4, 0.95);
    sheet->setDragAwayDismisses(true);
    const QPointer<OverlaySheet> guard(sheet);
    // The sheet is the context object, so the connection ends with it, and the QPointer covers a
    // sheet that is already gone.
    connect(guide, &LearningWorldGuide::closeRequested, sheet, [guard] {
        if (guard)
            guard->dismiss();
    });
    return sheet;
}

#include "moc_learning_world_guide.cpp"
