/*
 * Shows one learner's lesson history as a stack of three pages: a message, a spinner and the
 * scrolled list of sessions. The controller holds the state. Its changed signal leads to
 * showState(), which picks the page and refills the texts, and its busyChanged signal leads to
 * showBusy(), which only adjusts the print buttons. The cards are rebuilt only when the sessions
 * or the language differ from those last drawn, so that other changes leave opened cards open.
 */
#include "features/reports/report_cards/lesson_history/lesson_history_screen.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "kit/family/family_copy.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/surface_look.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The size is set in pixels and the text wraps, so long titles and results grow downwards instead
// of widening the page.
QLabel *lhsText(const QString &text, QWidget *parent, const QString &objectName, int pixelSize = 14, bool bold = false)
{
    QLabel *label = plainLabel(text, parent, objectName);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

// The history's texts in the language of `widget`'s page.
LessonHistoryWords lhsWords(const QWidget *widget)
{
    const FamilyCopy copy = FamilyCopy::of(widget);
    LessonHistoryWords words;
    // The copy is captured by value because the reader is called after this function has returned.
    words.read = [copy](const QString &english) { return copy.text(english); };
    // Only Afrikaans sets a locale here; for other languages the one LessonHistoryWords starts
    // with stays.
    if (copy.isAfrikaans())
        words.locale = QLocale(QLocale::Afrikaans, QLocale::SouthAfrica);
    return words;
}

} // namespace

// The controller is built from the members, since the parameters have been moved from by then.
// This needs m_slug and m_givenName to be declared ahead of m_controller in the class.
LessonHistoryScreen::LessonHistoryScreen(QString slug, QString name, QWidget *parent)
    : QWidget(parent),
      m_slug(std::move(slug)),
      m_givenName(std::move(name)),
      m_controller(new LessonHistoryScreenController(m_slug, m_givenName, this))
{
    setObjectName(QStringLiteral("LessonHistoryScreen"));
    // Opened from the staff dashboards, it stands in their look rather than the platform's grey.
    giveDashboardPageItsLook(this);
    // Must come before the connections and the start: showState() and showBusy() write to the
    // widgets made here without checking that they exist.
    build();
    connect(m_controller, &LessonHistoryScreenController::changed, this, &LessonHistoryScreen::showState);
    connect(m_controller, &LessonHistoryScreenController::busyChanged, this, &LessonHistoryScreen::showBusy);
    // The controller hands over a message in English, which is read in the page's language only
    // when it is shown. The navigator is looked up at that moment too, and without one the message
    // is dropped.
    m_controller->start(this, [this](const QString &message) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->showSnackBar(FamilyCopy::of(this).text(message), std::chrono::seconds(4));
    });
    showState();
}

// The screen can be created before it has a parent, as the lesson history button does. Texts that
// depend on the page around it are therefore written again once it is shown.
void LessonHistoryScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    showState();
}

void LessonHistoryScreen::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(8);

    auto *header = new QHBoxLayout();
    auto *back = new QToolButton(this);
    back->setObjectName(QStringLiteral("lessonHistoryBack"));
    back->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    // Called directly for the first tooltip and handed to the watcher for later changes of
    // language. The refresh button below does the same.
    const auto readBack = [back] { back->setToolTip(KestrovaCopy::of(back).text(QStringLiteral("reportCards.back"))); };
    readBack();
    LanguageReread::watch(back, readBack);
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    header->addWidget(back);
    m_title = lhsText(QString(), this, QStringLiteral("lessonHistoryTitle"), 22, true);
    // The message, the cards and the print button are written on each change: written again on a
    // change of the language too.
    LanguageReread::watch(m_title, [this] { showState(); });
    header->addWidget(m_title, 1);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("lessonHistoryRefresh"));
    m_refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    const auto readRefresh = [refresh = m_refresh] {
        refresh->setToolTip(KestrovaCopy::of(refresh).text(QStringLiteral("lessonHistory.refresh")));
    };
    readRefresh();
    LanguageReread::watch(m_refresh, readRefresh);
    connect(m_refresh, &QToolButton::clicked, m_controller, &LessonHistoryScreenController::refresh);
    header->addWidget(m_refresh);
    column->addLayout(header);

    // The order of adding matters: the message is page 0, the spinner page 1 and the list page 2,
    // and showState() selects the last two by number.
    m_pages = new QStackedWidget(this);
    m_message = lhsText(QString(), m_pages, QStringLiteral("lessonHistoryMessage"), 16);
    m_message->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(m_message);
    m_spinner = new QProgressBar(m_pages);
    m_spinner->setObjectName(QStringLiteral("lessonHistorySpinner"));
    // Equal minimum and maximum of 0 make Qt draw a moving busy bar instead of a percentage. The
    // refresh bar in the list uses the same setting.
    m_spinner->setRange(0, 0);
    m_spinner->setMaximumWidth(200);
    m_pages->addWidget(m_spinner);

    auto *scroll = new QScrollArea(m_pages);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget(scroll);
    auto *list = new QVBoxLayout(m_list);
    list->setSpacing(8);
    m_name = lhsText(QString(), m_list, QStringLiteral("lessonHistoryName"), 20, true);
    list->addWidget(m_name);
    m_slugLine = lhsText(QString(), m_list, QStringLiteral("lessonHistorySlug"));
    LanguageReread::text(m_slugLine, [line = m_slugLine, slug = m_slug] {
        return FamilyCopy::of(line).format(QStringLiteral("Learner: {slug}"), {{QStringLiteral("slug"), slug}});
    });
    list->addWidget(m_slugLine);
    m_status = lhsText(QString(), m_list, QStringLiteral("lessonHistoryStatus"));
    list->addWidget(m_status);
    m_refreshBar = new QProgressBar(m_list);
    m_refreshBar->setObjectName(QStringLiteral("lessonHistoryRefreshBar"));
    m_refreshBar->setRange(0, 0);
    m_refreshBar->setMaximumHeight(3);
    m_refreshBar->setTextVisible(false);
    list->addWidget(m_refreshBar);

    auto *controls = new QHBoxLayout();
    m_filter = new QComboBox(m_list);
    m_filter->setObjectName(QStringLiteral("lessonHistoryFilter"));
    m_filter->setFixedWidth(260);
    // The entries go in as the controller's English filters, and the reader then changes only how
    // they are worded. The position in the list links the two, so the order must stay that of
    // filters().
    m_filter->addItems(LessonHistoryScreenController::filters());
    LanguageReread::items(m_filter, LessonHistoryScreenController::filters(),
                          [filter = m_filter](const QString &english) { return FamilyCopy::of(filter).text(english); });
    // The activated signal comes from the user's choice alone. The setCurrentIndex() in
    // showState() does not send it, so drawing the state never sets the filter again. The choice
    // is mapped back through its index, as the visible text may be translated.
    connect(m_filter, &QComboBox::activated, this,
            [this](int index) { m_controller->setFilter(LessonHistoryScreenController::filters().value(index)); });
    controls->addWidget(m_filter);
    m_range = new QPushButton(m_list);
    m_range->setObjectName(QStringLiteral("lessonHistoryRange"));
    connect(m_range, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_controller->chooseRange()); });
    controls->addWidget(m_range);
    m_clearRange = new QPushButton(m_list);
    LanguageReread::text(m_clearRange, [clear = m_clearRange] {
        return KestrovaCopy::of(clear).text(QStringLiteral("lessonHistory.clearDates"));
    });
    m_clearRange->setObjectName(QStringLiteral("lessonHistoryClearRange"));
    // An empty optional means no range. showState() offers this button only while a range is set.
    connect(m_clearRange, &QPushButton::clicked, this, [this] { m_controller->setRange(std::nullopt); });
    controls->addWidget(m_clearRange);
    m_print = new QPushButton(m_list);
    m_print->setObjectName(QStringLiteral("lessonHistoryPrint"));
    // The sessions and the status line are read at the click, so the print matches the list as it
    // then stands, after the filter and the date range.
    connect(m_print, &QPushButton::clicked, this, [this] {
        ErrorZone::launch(m_controller->print(m_controller->shownSessions(), m_controller->statusLine()));
    });
    controls->addWidget(m_print);
    controls->addStretch();
    list->addLayout(controls);

    m_count = lhsText(QString(), m_list, QStringLiteral("lessonHistoryCount"));
    list->addWidget(m_count);
    // The label stays in the layout for good; showState() only shows or hides it.
    m_empty = lhsText(kNoSessions, m_list, QStringLiteral("lessonHistoryEmpty"));
    LanguageReread::text(m_empty, [empty = m_empty] { return KestrovaCopy::of(empty).text(QStringLiteral("lessonHistory.none")); });
    list->addWidget(m_empty);
    // A layout of its own keeps the cards between the empty text and the closing note, however
    // often they are replaced.
    m_cardsLayout = new QVBoxLayout();
    list->addLayout(m_cardsLayout);
    QLabel *note = lhsText(QString(), m_list, QStringLiteral("lessonHistoryNote"), 12);
    LanguageReread::text(note, [note] {
        return FamilyCopy::of(note).text(QStringLiteral("Home/class describes the recorded lesson context. Older records may "
                                                        "not include this information. Unscored activities show completion only."));
    });
    list->addWidget(note);
    list->addStretch();
    setSeeThroughPage(scroll, m_list);
    m_pages->addWidget(scroll);
    column->addWidget(m_pages, 1);
}

void LessonHistoryScreen::showTitle()
{
    // Without a valid scope there are no results to name.
    const char *key = m_controller->validScope() ? "reportCards.lessonHistory" : "lessonHistory.title";
    m_title->setText(KestrovaCopy::of(m_title).text(QString::fromLatin1(key)));
}

// The checks run in order of weight: an invalid scope, then a failure, then loading, and only then
// the list. Each of the first three returns early and leaves the list's widgets as they were,
// hidden behind the page selected here. A failure thus wins over loading if both are set.
void LessonHistoryScreen::showState()
{
    if (!m_controller->validScope()) {
        showTitle();
        m_refresh->hide();
        m_message->setText(KestrovaCopy::of(m_message).text(QStringLiteral("lessonHistory.reopen")));
        m_pages->setCurrentWidget(m_message);
        return;
    }
    showTitle();
    // Undoes the hide() of the branch above, in case the scope has become valid since.
    m_refresh->show();
    if (m_controller->failed()) {
        m_message->setText(KestrovaCopy::of(m_message).text(QStringLiteral("lessonHistory.loadFailed")));
        m_pages->setCurrentWidget(m_message);
        return;
    }
    if (m_controller->loading()) {
        m_pages->setCurrentIndex(1);
        return;
    }
    m_pages->setCurrentIndex(2);
    const FamilyCopy copy = FamilyCopy::of(this);
    m_name->setText(m_controller->named() ? m_controller->name() : copy.text(m_controller->name()));
    m_status->setText(copy.text(m_controller->statusLine()));
    m_refreshBar->setVisible(m_controller->refreshing());
    // A filter that is not in the list gives -1, which leaves the box without a selection.
    m_filter->setCurrentIndex(LessonHistoryScreenController::filters().indexOf(m_controller->filter()));
    m_range->setText(m_controller->rangeLabel(copy));
    m_clearRange->setVisible(m_controller->range().has_value());
    m_count->setText(m_controller->countLine(copy));
    m_empty->setVisible(m_controller->shownSessions().isEmpty());
    // The cards come first, because new print buttons start out enabled and showBusy() must then
    // disable them if a print is being prepared.
    rebuildCards();
    showBusy();
}

// The main print button also needs at least one shown session: with an empty list it stays
// disabled even when nothing is busy. A card's own button always has its session, so only the busy
// state counts there.
void LessonHistoryScreen::showBusy()
{
    const bool busy = m_controller->busy();
    m_print->setText(KestrovaCopy::of(m_print).text(busy ? QStringLiteral("reportCards.preparing") : QStringLiteral("lessonHistory.print")));
    m_print->setEnabled(!busy && !m_controller->shownSessions().isEmpty());
    for (QPushButton *button : std::as_const(m_sessionPrints))
        button->setEnabled(!busy);
}

void LessonHistoryScreen::rebuildCards()
{
    const QList<LessonHistorySession> &sessions = m_controller->shownSessions();
    const QString language = LanguageReread::languageOf(this);
    // Cards can stay only if they exist and were drawn for as many sessions in the same language.
    // The language counts because a card's texts are read once, when it is built.
    bool same = m_cards && sessions.size() == m_cardSessions.size() && language == m_cardLanguage;
    // Compared place by place, by id and rows, and stopped at the first difference. A list A, B
    // that becomes B, A already differs at place 0 and is drawn anew, while a mere change of the
    // status line keeps the cards and their open details.
    for (qsizetype i = 0; same && i < sessions.size(); ++i)
        same = sessions.at(i).id() == m_cardSessions.at(i).id() && sessions.at(i).rows() == m_cardSessions.at(i).rows();
    if (same)
        return;
    // Only the list's own controls and the results source lead here, never a card's button.
    delete m_cards.data();
    // These lists hold plain pointers to buttons that were deleted along with the cards. Left in
    // place, they would make showBusy() touch freed widgets.
    m_sessionPrints.clear();
    m_cardHeaders.clear();
    // Kept as the state the next call compares with, so it must be stored with every rebuild.
    m_cardSessions = sessions;
    m_cardLanguage = language;
    m_cards = new QWidget(m_list);
    auto *cards = new QVBoxLayout(m_cards);
    cards->setContentsMargins(0, 0, 0, 0);
    for (const LessonHistorySession &session : sessions)
        cards->addWidget(sessionCard(session, m_cards));
    // Deleting the earlier container also took it out of this layout, so the layout holds one
    // container at a time.
    m_cardsLayout->addWidget(m_cards);
}

// Builds one card from a header that stays visible and details that open below it. It also appends
// the header button and the print button to the screen's lists, so rebuildCards() has to clear
// those lists before it calls this for a new set.
QWidget *LessonHistoryScreen::sessionCard(const LessonHistorySession &session, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("lessonHistoryCard"));
    card->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(card);
    const FamilyCopy copy = FamilyCopy::of(this);
    const LessonHistoryWords words = lhsWords(this);

    auto *headerButton = new QToolButton(card);
    headerButton->setObjectName(QStringLiteral("lessonHistoryCardHeader"));
    // Being checkable, the button remembers whether the card is open; its toggled signal drives
    // both the arrow and the details.
    headerButton->setCheckable(true);
    headerButton->setArrowType(Qt::RightArrow);
    headerButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    headerButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *headerText = new QVBoxLayout();
    auto *headerRow = new QHBoxLayout();
    headerRow->addWidget(headerButton, 0, Qt::AlignTop);
    headerRow->addLayout(headerText, 1);
    // A story's own name stays as written; only the stand-ins for a missing one are read.
    const QString title = session.title();
    const bool standIn = title == QLatin1String("Lesson session") || title == QLatin1String("Unlinked activity");
    headerText->addWidget(lhsText(standIn ? copy.text(title) : title, card, QStringLiteral("lessonHistoryCardTitle"), 16, true));
    headerText->addWidget(lhsText(copy.text(session.context()) + QStringLiteral(" · ") + copy.text(session.status()), card,
                                  QStringLiteral("lessonHistoryCardContext")));
    headerText->addWidget(lhsText(lessonTimeLabel(session.completedAt(), words), card, QStringLiteral("lessonHistoryCardTime")));
    const QList<LessonHistoryActivity> activities = session.activities();
    headerText->addWidget(lhsText(copy.format(QStringLiteral("{count} recorded activity entries"),
                                              {{QStringLiteral("count"), int(activities.size())}}),
                                  card, QStringLiteral("lessonHistoryCardCount")));
    column->addLayout(headerRow);
    m_cardHeaders.append(headerButton);

    auto *details = new QWidget(card);
    details->setObjectName(QStringLiteral("lessonHistoryCardDetails"));
    auto *lines = new QVBoxLayout(details);
    lines->setContentsMargins(24, 0, 0, 0);
    const QString level = session.level().isEmpty() ? copy.text(QStringLiteral("Not recorded")) : session.level();
    lines->addWidget(lhsText(copy.format(QStringLiteral("Level: {level}"), {{QStringLiteral("level"), level}}), details,
                             QStringLiteral("lessonHistoryLevel")));
    // An empty summary gets no label, which would otherwise leave a gap between the level and the
    // session line.
    const QString summary = session.summaryResult(words);
    if (!summary.isEmpty())
        lines->addWidget(lhsText(summary, details, QStringLiteral("lessonHistorySummary")));
    QLabel *id = lhsText(session.linked() ? copy.format(QStringLiteral("Session: {text}"), {{QStringLiteral("text"), session.id()}})
                                          : copy.text(QStringLiteral("Session ID not recorded")),
                         details, QStringLiteral("lessonHistorySessionId"));
    // Only a real id can be selected for copying, not the sentence that stands in for it.
    if (session.linked())
        id->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lines->addWidget(id);
    auto *divider = new QFrame(details);
    divider->setFrameShape(QFrame::HLine);
    lines->addWidget(divider);
    // No early return here: the loop below simply runs zero times, and the card still gets its
    // print button.
    if (activities.isEmpty()) {
        lines->addWidget(lhsText(copy.text(QStringLiteral("Only the session summary was recorded; activity details are unavailable.")),
                                 details, QStringLiteral("lessonHistoryNoActivities")));
    }
    for (const LessonHistoryActivity &activity : activities) {
        lines->addWidget(lhsText(copy.text(lessonActivityLabel(activity.type())), details, QStringLiteral("lessonHistoryActivity"), 14, true));
        lines->addWidget(lhsText(activity.result(words), details, QStringLiteral("lessonHistoryActivityResult")));
        // An activity may have no content, and then its result is followed directly by its time.
        const QString content = activity.content();
        if (!content.isEmpty())
            lines->addWidget(lhsText(content, details, QStringLiteral("lessonHistoryActivityContent")));
        lines->addWidget(lhsText(activity.timeLabel(words), details, QStringLiteral("lessonHistoryActivityTime"), 12));
    }
    auto *print = new QPushButton(KestrovaCopy::of(this).text(QStringLiteral("lessonHistory.printSession")), details);
    print->setObjectName(QStringLiteral("lessonHistoryPrintSession"));
    // The session is captured by value because the parameter refers to an element of a list that
    // may have been replaced by the time of the click. The braces make a list of one, so a single
    // session takes the same print path as the whole history.
    connect(print, &QPushButton::clicked, this, [this, session] {
        ErrorZone::launch(m_controller->print({session}, m_controller->statusLine()));
    });
    lines->addWidget(print, 0, Qt::AlignLeft);
    // Listed so that showBusy() can disable this button together with the others while a print is
    // prepared.
    m_sessionPrints.append(print);
    // Matches the unchecked header and its right-pointing arrow: each card starts closed, also
    // after a rebuild.
    details->hide();
    column->addWidget(details);
    // With the details as context, the connection ends when they are deleted. Both captured
    // widgets belong to the same card and go with it, so the plain pointers hold for as long as
    // the signal can arrive.
    connect(headerButton, &QToolButton::toggled, details, [headerButton, details](bool open) {
        headerButton->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        details->setVisible(open);
    });
    return card;
}

#include "moc_lesson_history_screen.cpp"
