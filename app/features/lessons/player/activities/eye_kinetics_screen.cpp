/*
 * Runs the eye-exercise page of a lesson: it loads a week's plan, lets the learner switch week and
 * saves a finished round. The state lives in members such as m_loading, m_error, m_changing,
 * m_saving and m_plan; the coroutines change them and then call render(), which rebuilds the
 * content from scratch. After a suspension they first check that the screen still exists, and
 * before changing what is shown also that it is still open. Finishing a round has a fixed order:
 * result row, completion callback, dialog, then leaving the page with true.
 */
#include "features/lessons/player/activities/eye_kinetics_screen.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "platform/routing/navigator.h"
#include "data/database/result_rows.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "features/lessons/player/presentation/lesson_result_action.h"
#include "features/lessons/player/presentation/lesson_result_panel.h"
#include "features/lessons/player/presentation/lesson_scaffold.h"
#include "platform/preferences.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/see_through_page.h"
#include "core/utils/json_read.h"
#include "kit/shared/lesson/lesson_look.h"
#include "kit/ui/role_alpha.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// These names are stored on the device, so changing one would leave saved choices unread.
// learnerKey() derives each learner's own names from them.
const QString EyeKineticsScreen::kWeekKey = QStringLiteral("eye_kinetics_selected_week");
const QString EyeKineticsScreen::kDateKey = QStringLiteral("eye_kinetics_selected_date");

namespace {

// The page behind the content: the background picture under a dark vertical gradient.
class EyeKineticsBackdrop : public QWidget
{
public:
    EyeKineticsBackdrop()
    {
        // A failed load is only logged: m_picture then stays null and paintEvent() draws the
        // gradient without a picture, so the page still opens.
        try {
            m_picture.loadFromData(AssetManifestCache::loadAsset(QStringLiteral("assets/png/bg1.png")));
        } catch (const AppException &error) {
            qCWarning(lcPlay).noquote() << "Eye kinetics background missing:" << error.message();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (!m_picture.isNull())
            painter.drawImage(rect(), m_picture);
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0, roleAt(LessonColour::eyeShade, 150));
        shade.setColorAt(1, roleAt(LessonColour::eyeShade, 220));
        painter.fillRect(rect(), shade);
    }

private:
    QImage m_picture;
};

// Covers the screen while it is open; clicks outside its panel do nothing.
class EyeKineticsDoneDialog : public QWidget
{
public:
    // As a child outside any layout, the dialog is not resized along with the screen by itself. It
    // takes the screen's size here and follows later resizes through the event filter.
    explicit EyeKineticsDoneDialog(QWidget *screen) : QWidget(screen)
    {
        setObjectName(QStringLiteral("eyeKineticsDoneDialog"));
        // Unhandled mouse events would otherwise travel on to the parent widget, which is the
        // screen itself.
        setAttribute(Qt::WA_NoMousePropagation);
        screen->installEventFilter(this);
        setGeometry(screen->rect());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // The base result is false, so the screen still receives its own resize event and can
        // switch between table and cards.
        return QWidget::eventFilter(watched, event);
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), roleAt(LessonColour::shade, 140));
    }
};

// The order of the keys is their priority, and a key holding null counts as missing. With no value
// at all the result is a null QString, which the constructor detects with isNull().
QString eyeFirstText(const QVariantMap &arguments, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QVariant value = arguments.value(QString::fromLatin1(key));
        if (value.isValid() && !value.isNull())
            return textOf(value);
    }
    return QString();
}

// Keeps a missing or null argument apart from one that is present, so that writeRow() can choose
// its fallback by presence.
std::optional<QString> eyeOptionalText(const QVariantMap &arguments, const char *key)
{
    const QVariant value = arguments.value(QString::fromLatin1(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return textOf(value);
}

QLabel *eyeLabel(const QString &text, int pointSize, bool bold, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps angle brackets in programme texts and error messages from being read as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white;"));
    return label;
}

} // namespace

// The complete button and the content layout must exist before render() runs, since it uses both
// without a null check. The first load is started last because it renders at once.
EyeKineticsScreen::EyeKineticsScreen(QVariantMap arguments, SectionSubmitAction completion, QWidget *parent)
    : QWidget(parent), m_completion(std::move(completion))
{
    setObjectName(QStringLiteral("EyeKineticsScreen"));
    m_slug = eyeFirstText(arguments, {"student_slug", "studentSlug", "slug"});
    const QVariant student = arguments.value(QStringLiteral("student"));
    // Only when none of the three top-level keys held a value is the slug taken from a nested
    // student map. If that has none either, m_slug stays null: preferences then use the
    // device-wide keys and writeRow() saves nothing.
    if (m_slug.isNull() && student.typeId() == QMetaType::QVariantMap)
        m_slug = eyeFirstText(student.toMap(), {"slug"});
    m_story = eyeOptionalText(arguments, "story");
    m_storyLabel = eyeOptionalText(arguments, "storyLabel");
    m_sessionId = eyeOptionalText(arguments, "session_id");
    // A language text beginning with "af" counts, whatever its case or surrounding blanks: " AF-za
    // " becomes "af-za" and matches. A missing argument gives an empty text, which does not.
    m_afrikaans = arguments.value(QStringLiteral("language")).toString().trimmed().toLower().startsWith(QLatin1String("af"));

    auto *bar = new QWidget;
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("frameBack"));
    back->setIcon(LessonIcons::arrowBack(Qt::white));
    back->setIconSize(QSize(24, 24));
    back->setAutoRaise(true);
    back->setAccessibleName(m_afrikaans ? QStringLiteral("Terug") : QStringLiteral("Back"));
    connect(back, &QToolButton::clicked, this, [this] {
        // Leaves only when this screen is the top page, so a click that arrives while another page
        // is above it cannot pop that page.
        if (Navigator *navigator = Navigator::of(this); navigator && navigator->topPage() == this)
            navigator->maybePop();
    });
    auto *title = new QLabel(QStringLiteral("Oogkinetika"), bar);
    title->setTextFormat(Qt::PlainText);
    m_info = new QPushButton(bar);
    m_info->setIcon(LessonIcons::info(Qt::white));
    m_info->setFlat(true);
    m_info->setObjectName(QStringLiteral("eyeKineticsInfo"));
    m_info->setAccessibleName(infoTitle());
    connect(m_info, &QPushButton::clicked, this, &EyeKineticsScreen::showInfoSheet);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->addWidget(back);
    barLayout->addWidget(title, 1);
    barLayout->addWidget(m_info);

    auto *backdrop = new EyeKineticsBackdrop;
    m_contentLayout = new QVBoxLayout(backdrop);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);

    m_complete = new QPushButton(LessonIcons::checkCircle(Qt::white), m_afrikaans ? QStringLiteral("Voltooi ’n rondte")
                                                                                       : QStringLiteral("Complete a round"));
    m_complete->setObjectName(QStringLiteral("completeRound"));
    connect(m_complete, &QPushButton::clicked, this, [this] { ErrorZone::launch(completeRound(), this); });
    auto *bottom = new QWidget;
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->addWidget(m_complete);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LessonScaffold(bar, backdrop, bottom));
    render();
    ErrorZone::launch(loadInitial(), this);
}

// Uses the local calendar day: a moment shortly before midnight UTC can already belong to the next
// day, and so to the next week, on this device. Valid moments give 1 to 53.
int EyeKineticsScreen::isoWeekNumber(const QDateTime &moment)
{
    return moment.toLocalTime().date().weekNumber();
}

// 4 January lies in week 1 of every ISO year, so the Monday of its week starts the count. If it is
// a Thursday (day 4), 1 - 4 steps back three days to 1 January, and week 3 adds 14 days, giving 15
// January.
QDate EyeKineticsScreen::alignDateToWeek(int week, const QDate &today)
{
    const QDate january4(today.year(), 1, 4);
    const QDate monday = january4.addDays(1 - january4.dayOfWeek());
    return monday.addDays(qint64(week - 1) * 7);
}

// False until the screen has been mounted once. The first load starts in the constructor, before
// the navigator holds the screen, and a plain isMounted() test could make that load give up.
bool EyeKineticsScreen::isClosed() const
{
    return m_mounted && !Navigator::isMounted(this);
}

void EyeKineticsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once set, the flag is not cleared, so isClosed() turns true when the navigator later drops
    // the screen.
    if (Navigator::isMounted(this))
        m_mounted = true;
}

void EyeKineticsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilds only when the width crosses kTableWidth: 700 to 800 swaps the cards for the table,
    // 800 to 900 keeps the widgets as they are. render() updates m_wide, which the next resize
    // compares against.
    if ((width() >= kTableWidth) != m_wide)
        render();
}

EyeKineticsScreen::Content EyeKineticsScreen::content() const
{
    // Loading wins over an error, in the same order as render() tests them, so the reported state
    // matches the page shown.
    if (m_loading)
        return Content::loading;
    if (m_error)
        return Content::error;
    return Content::plan;
}

QString EyeKineticsScreen::learnerKey(const QString &key, const QString &slug)
{
    const QString learner = slug.trimmed();
    if (learner.isEmpty())
        return key;
    // Percent-encoding leaves plain ASCII, so fromLatin1() loses nothing: the slug "a b" with the
    // week key gives "eye_kinetics_selected_week.a%20b".
    return key + QLatin1Char('.') + QString::fromLatin1(QUrl::toPercentEncoding(learner));
}

namespace {
// The learner's saved value, else the device-wide one an older build kept for everyone.
template<typename T, typename Read>
std::optional<T> eyeLearnerPreference(const QString &key, const QString &slug, Read read)
{
    // Falling back does not copy the device-wide value to the learner's key; that key is written
    // when a week is picked in chooseWeek().
    if (const std::optional<T> own = read(EyeKineticsScreen::learnerKey(key, slug)))
        return own;
    return read(key);
}
} // namespace

// Reads the saved choice, loads the programme and shows the plan of the week. The results are
// worked out in locals and moved into the members together at the end, so a failure midway leaves
// an earlier generator, week and plan untouched behind the error.
QCoro::Task<> EyeKineticsScreen::loadInitial()
{
    // The screen can be deleted while the load is suspended. The QPointer becomes null then,
    // whereas testing "this" would tell nothing, so members may be touched after the co_await only
    // once self is known to be set.
    const QPointer<EyeKineticsScreen> self(this);
    m_loading = true;
    m_error.reset();
    render();
    try {
        Preferences &preferences = Preferences::instance();
        const std::optional<qint64> savedWeek = eyeLearnerPreference<qint64>(
            kWeekKey, m_slug, [&preferences](const QString &key) { return preferences.getInt(key); });
        const std::optional<QString> savedDate = eyeLearnerPreference<QString>(
            kDateKey, m_slug, [&preferences](const QString &key) { return preferences.getString(key); });
        // A missing and an unreadable saved date both end up invalid here, and both are replaced
        // by the current time.
        QDateTime date = savedDate ? QDateTime::fromString(*savedDate, Qt::ISODate) : QDateTime();
        if (!date.isValid())
            date = Clock::now();
        OogKinetikaGenerator generator = co_await OogKinetikaGenerator::load();
        // A saved week has priority; without one the week comes from the date. The result is held
        // to the weeks on offer, so ISO week 53 becomes 52 and a saved 0 becomes 1.
        const int week = int(std::clamp<qint64>(savedWeek ? *savedWeek : isoWeekNumber(date), 1, kLastWeek));
        OogKinetikaWeekView plan = generator.weekPlan(week);
        if (!self || isClosed())
            co_return;
        m_selectedDate = date;
        m_generator = std::move(generator);
        m_plan = std::move(plan);
        m_week = week;
        m_loading = false;
        render();
    } catch (...) {
        const QString text = describeError(std::current_exception());
        if (!self || isClosed())
            co_return;
        m_error = text;
        m_loading = false;
        render();
    }
}

// Switches to another week and remembers it for the learner. The first render() disables the
// chooser through m_changing, so a second choice cannot start from it while this one runs. On
// failure the old week and plan stay in the members, and the retry button of the error page starts
// loadInitial() afresh.
QCoro::Task<> EyeKineticsScreen::chooseWeek(std::optional<int> week)
{
    if (!week)
        co_return;
    const QPointer<EyeKineticsScreen> self(this);
    m_changing = true;
    m_error.reset();
    render();
    try {
        // Without a generator the first load has failed or not finished, so the programme is
        // loaded here and kept for later choices.
        if (!m_generator) {
            OogKinetikaGenerator loaded = co_await OogKinetikaGenerator::load();
            if (!self)
                co_return;
            m_generator = std::move(loaded);
        }
        // The plan is built before anything is stored, so a week whose plan throws is not
        // remembered.
        OogKinetikaWeekView plan = m_generator->weekPlan(*week);
        Preferences::instance().setInt(learnerKey(kWeekKey, m_slug), *week);
        const QDateTime date(alignDateToWeek(*week, Clock::now().date()), QTime(0, 0));
        Preferences::instance().setString(learnerKey(kDateKey, m_slug), date.toString(Qt::ISODate));
        // Tested after the preferences are written, so a choice made just before the screen closes
        // is still remembered; only the update of the page is skipped.
        if (!self || isClosed())
            co_return;
        m_selectedDate = date;
        m_week = *week;
        m_plan = std::move(plan);
        m_changing = false;
        render();
    } catch (...) {
        const QString text = describeError(std::current_exception());
        if (!self || isClosed())
            co_return;
        m_error = text;
        m_changing = false;
        render();
    }
}

// Saves the finished round as one result row; without a slug there is no learner to save it for
// and nothing is written. A failed save is logged and goes no further, so completeRound() carries
// on to the completion callback either way.
QCoro::Task<> EyeKineticsScreen::writeRow()
{
    const QString slug = m_slug.trimmed();
    if (slug.isEmpty())
        co_return;
    QString story = QStringLiteral("eye_kinetics");
    // A non-empty label wins, then the story as given, even an empty one, then the fixed name:
    // label "" with story "s1" gives "s1".
    if (m_storyLabel && !m_storyLabel->isEmpty())
        story = *m_storyLabel;
    else if (m_story)
        story = *m_story;
    const QString session = m_sessionId.value_or(QString()).trimmed();
    // A blank session id is stored as null rather than as empty text. The activity has no
    // questions, so both counts are 0 and the score is a fixed 1.0.
    const QVariantMap row{
        {QStringLiteral("student_slug"), slug},
        {QStringLiteral("type"), QStringLiteral("eye_kinetics_done")},
        {QStringLiteral("story"), story},
        {QStringLiteral("date_taken"), Clock::now().toString(Qt::ISODateWithMs)},
        {QStringLiteral("score"), 1.0},
        {QStringLiteral("session_id"), session.isEmpty() ? QVariant() : QVariant(session)},
        {QStringLiteral("total_questions"), 0},
        {QStringLiteral("correct_answers"), 0},
    };
    try {
        co_await ResultRows::replaceResultForSession({QStringLiteral("eye_kinetics_done")}, row);
    } catch (...) {
        qCWarning(lcPlay).noquote() << QStringLiteral("Failed to save eye_kinetics_done locally: ")
                + describeError(std::current_exception());
    }
}

QCoro::Task<> EyeKineticsScreen::completeRound()
{
    // m_saving both stops a second start and disables the button in render(). It has to be set
    // before the first co_await, because another click can arrive during a suspension. After a
    // successful save it stays set, which keeps the button disabled under the dialog.
    if (m_saving)
        co_return;
    const QPointer<EyeKineticsScreen> self(this);
    m_saving = true;
    render();
    co_await writeRow();
    if (!self || isClosed())
        co_return;
    std::optional<SectionRewardFeedback> feedback;
    // An empty callback is allowed: feedback then stays empty and the dialog opens straight away.
    if (m_completion) {
        try {
            feedback = co_await m_completion();
        } catch (...) {
            qCWarning(lcPlay).noquote() << "Eye kinetics section could not be saved:"
                                        << describeError(std::current_exception());
            if (!self || isClosed())
                co_return;
            // The learner stays on the page and can press the button again, which repeats
            // writeRow() before the callback is tried anew.
            m_saving = false;
            render();
            if (Navigator *navigator = Navigator::of(this))
                navigator->showSnackBar(m_afrikaans ? QStringLiteral("Afdeling kon nie gestoor word nie. Probeer weer.")
                                                    : QStringLiteral("Section could not be saved. Please retry."),
                                        std::chrono::seconds(4));
            co_return;
        }
    }
    if (!self || isClosed())
        co_return;
    co_await showCompletionDialog(std::move(feedback));
    if (!self || isClosed())
        co_return;
    // Only the page on top is popped, so a page opened above this one in the meantime is not
    // closed in its place. The back button goes through maybePop() and does not pass true.
    if (Navigator *navigator = Navigator::of(this); navigator && navigator->topPage() == this)
        navigator->pop(true);
}

// Shows the result panel over the screen and suspends until the dialog is done with, so
// completeRound() leaves the page only after the learner has seen the result.
QCoro::Task<> EyeKineticsScreen::showCompletionDialog(std::optional<SectionRewardFeedback> feedback)
{
    auto *dialog = new EyeKineticsDoneDialog(this);
    m_dialog = dialog;
    // The closures below hold copies of this result, and completing it through either copy ends
    // the wait at the bottom of the method.
    SharedResult<> closed;
    LessonResultPanel::Inputs inputs;
    const bool af = m_afrikaans;
    inputs.eyebrow = af ? QStringLiteral("Oogkinetika") : QStringLiteral("Eye Kinetics");
    inputs.headline = af ? QStringLiteral("Oë op die prys!") : QStringLiteral("Eyes on the prize!");
    inputs.message = af ? QStringLiteral("Jou oogopwarming is klaar. Gereed vir jou volgende aktiwiteit?")
                        : QStringLiteral("Your eye warm-up is complete. Ready for your next activity?");
    inputs.rewardFeedback = std::move(feedback);
    inputs.metricValue = QStringLiteral("Week %1").arg(m_week);
    inputs.metricLabel = af ? QStringLiteral("Rondte voltooi") : QStringLiteral("Round complete");
    inputs.afrikaans = af;
    const QPointer<QWidget> dialogHandle(dialog);
    auto *back = new LessonResultAction(af ? QStringLiteral("Terug na les") : QStringLiteral("Back to lesson"), LessonIcons::arrowForward(Qt::white),
                                        [dialogHandle, closed]() mutable -> QCoro::Task<> {
                                            closed.complete();
                                            // The button lives inside the dialog, so the dialog is
                                            // removed with deleteLater() rather than deleted while
                                            // its own child is still handling the click.
                                            if (dialogHandle)
                                                dialogHandle->deleteLater();
                                            co_return;
                                        });
    back->setObjectName(QStringLiteral("backToLesson"));
    inputs.actions.append(back);
    auto *viewport = new LessonViewport(new LessonResultPanel(std::move(inputs)), LessonViewport::kPanelWidth);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(viewport);
    // Also ends the wait when the dialog goes away without the button, for instance together with
    // the screen; otherwise completeRound() would stay suspended. After a click this completes the
    // result a second time.
    QObject::connect(dialog, &QObject::destroyed, [closed]() mutable { closed.complete(); });
    dialog->show();
    dialog->raise();
    co_await closed;
}

QString EyeKineticsScreen::infoTitle() const
{
    return m_afrikaans ? QStringLiteral("Oogkinetika-inligting") : QStringLiteral("Eye Kinetics Info");
}

void EyeKineticsScreen::showInfoSheet()
{
    const QString text = m_plan ? m_plan->information : QString();
    // The text comes with the current plan. Before there is a plan, or when its text is blank, the
    // click does nothing.
    if (text.trimmed().isEmpty())
        return;
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *label = new QLabel(text, content);
    label->setObjectName(QStringLiteral("eyeKineticsInfoText"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    auto *done = new QPushButton(QStringLiteral("Klaar"), content);
    done->setObjectName(QStringLiteral("eyeKineticsInfoDone"));
    layout->addWidget(label);
    layout->addWidget(done, 0, Qt::AlignRight);
    OverlaySheet *sheet = OverlaySheet::showBottomSheet(this, content, infoTitle());
    connect(done, &QPushButton::clicked, sheet, &OverlaySheet::dismiss);
}

// Rebuilds the content area from the members; its widgets are not updated in place. A change to
// m_loading, m_error, m_changing, m_saving, m_week or m_plan therefore needs a call to this method
// before it can be seen.
void EyeKineticsScreen::render()
{
    m_wide = width() >= kTableWidth;
    // Neither an error nor a running week change disables the button, so a round can be completed
    // without a plan on show.
    m_complete->setEnabled(!m_loading && !m_saving);
    if (m_content) {
        // The content may hold the control whose signal led here.
        m_content->hide();
        m_contentLayout->removeWidget(m_content);
        m_content->deleteLater();
    }
    // The old chooser lives on until deleteLater() takes effect, so the QPointer would not be null
    // yet. Clearing it keeps weekChooser() from handing out a widget of the replaced page.
    m_chooser.clear();
    QWidget *page = nullptr;
    if (m_loading) {
        auto *indicator = new QProgressBar;
        indicator->setObjectName(QStringLiteral("loadingIndicator"));
        // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
        indicator->setRange(0, 0);
        indicator->setTextVisible(false);
        page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->addStretch(1);
        column->addWidget(indicator, 0, Qt::AlignCenter);
        column->addStretch(1);
    } else if (m_error) {
        page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->addStretch(1);
        column->addWidget(eyeLabel(QStringLiteral("Kon nie die oogkinetika program laai nie."), 16, true), 0, Qt::AlignCenter);
        QLabel *detail = eyeLabel(*m_error, 12, false);
        detail->setObjectName(QStringLiteral("eyeKineticsError"));
        column->addWidget(detail, 0, Qt::AlignCenter);
        auto *retry = new QPushButton(QStringLiteral("Probeer weer"));
        retry->setObjectName(QStringLiteral("eyeKineticsRetry"));
        retry->setIcon(LessonIcons::replay(Qt::white));
        connect(retry, &QPushButton::clicked, this, [this] { ErrorZone::launch(loadInitial(), this); });
        column->addWidget(retry, 0, Qt::AlignCenter);
        column->addStretch(1);
    } else {
        page = buildPlan();
    }
    m_content = page;
    m_contentLayout->addWidget(page);
}

// Also copes with having no plan: after a failed first load, chooseWeek() clears the error and
// renders before its own load is done, while m_plan is still empty. The week card then counts 0
// exercises.
QWidget *EyeKineticsScreen::buildPlan()
{
    auto *list = new QWidget;
    list->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("eyeKineticsWeekCard"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->addWidget(eyeLabel(m_afrikaans ? QStringLiteral("Oogkinetika") : QStringLiteral("Eye Kinetics"), 12, true));
    cardLayout->addWidget(eyeLabel(QStringLiteral("Week %1").arg(m_week), 20, true));
    auto *facts = new QHBoxLayout;
    facts->addWidget(eyeLabel(QStringLiteral("Week: %1").arg(m_week), 12, false));
    facts->addWidget(eyeLabel(QStringLiteral("Oefeninge: %1").arg(m_plan ? m_plan->rows.size() : 0), 12, false));
    facts->addStretch(1);
    cardLayout->addLayout(facts);
    auto *chooserRow = new QHBoxLayout;
    m_chooser = new QComboBox;
    m_chooser->setObjectName(QStringLiteral("eyeKineticsWeekChooser"));
    for (int n = 1; n <= kLastWeek; ++n)
        m_chooser->addItem(QStringLiteral("Week %1").arg(n), n);
    // Entry 0 is week 1, so week 12 selects index 11. The clamp keeps the index within the list.
    m_chooser->setCurrentIndex(std::clamp(m_week, 1, kLastWeek) - 1);
    m_chooser->setEnabled(!m_changing);
    // The activated signal comes from a choice by the user, so setting the index above starts
    // nothing, but picking the current week again does run chooseWeek(). That call renders and
    // replaces this very combo box, which is why render() defers the deletion.
    connect(m_chooser, &QComboBox::activated, this, [this](int index) {
        const QVariant chosen = m_chooser ? m_chooser->itemData(index) : QVariant();
        ErrorZone::launch(chooseWeek(chosen.isValid() ? std::optional<int>(chosen.toInt()) : std::nullopt), this);
    });
    chooserRow->addWidget(m_chooser);
    if (m_changing) {
        auto *busy = new QProgressBar;
        busy->setObjectName(QStringLiteral("weekChangeIndicator"));
        busy->setRange(0, 0);
        busy->setFixedSize(24, 8);
        chooserRow->addWidget(busy);
    }
    chooserRow->addStretch(1);
    cardLayout->addLayout(chooserRow);
    column->addWidget(card);

    column->addWidget(m_wide ? buildTable() : buildCards());
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("eyeKineticsList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The transparent style and the viewport without its own fill let the backdrop show through
    // behind the list.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    setSeeThroughPage(scroll, list);
    return scroll;
}

QWidget *EyeKineticsScreen::buildTable()
{
    // A plan without rows gets a notice, while a missing plan falls through to an empty table with
    // the default headings.
    if (m_plan && m_plan->rows.isEmpty()) {
        QLabel *none = eyeLabel(QStringLiteral("Geen program vir dié week nie."), 13, false);
        none->setObjectName(QStringLiteral("eyeKineticsNoRows"));
        return none;
    }
    QStringList headings = m_plan ? m_plan->headings : QStringList();
    if (headings.isEmpty())
        headings = {QStringLiteral("#"), QStringLiteral("Oefening"), QStringLiteral("Stap"), QStringLiteral("Apparaat"),
                    QStringLiteral("Herhalings")};
    auto *table = new QWidget;
    table->setObjectName(QStringLiteral("eyeKineticsTable"));
    // The margins of the list take 32 pixels, so a screen 770 wide leaves at most 738 for a table
    // that needs 760; the sideways scroll area covers that gap.
    table->setMinimumWidth(kTableWidth);
    auto *grid = new QGridLayout(table);
    grid->setColumnMinimumWidth(0, 60);
    grid->setColumnMinimumWidth(4, 120);
    grid->setColumnStretch(1, 4);
    grid->setColumnStretch(2, 3);
    grid->setColumnStretch(3, 3);
    // Surplus headings are dropped and missing ones leave their column untitled; the rows below
    // have five cells regardless.
    for (int c = 0; c < std::min<int>(5, int(headings.size())); ++c)
        grid->addWidget(eyeLabel(headings.at(c), 12, true), 0, c);
    // Grid row 0 holds the headings, so the exercises start at 1.
    int r = 1;
    for (const OogKinetikaRow &row : m_plan ? m_plan->rows : QList<OogKinetikaRow>()) {
        const QStringList cells{QString::number(row.number), row.exercise, row.step, row.equipment, row.repetitions};
        for (int c = 0; c < 5; ++c)
            grid->addWidget(eyeLabel(cells.at(c), 12, false), r, c);
        ++r;
    }
    auto *sideways = new QScrollArea;
    sideways->setObjectName(QStringLiteral("eyeKineticsTableScroll"));
    sideways->setWidgetResizable(true);
    sideways->setFrameShape(QFrame::NoFrame);
    sideways->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideways->viewport()->setAutoFillBackground(false);
    setSeeThroughPage(sideways, table);
    // The vertical scroll bar is off, so the area has to be tall enough for the table; scrolling
    // down is left to the outer list.
    sideways->setMinimumHeight(table->sizeHint().height() + 24);
    return sideways;
}

// The narrow layout, one card for each exercise. Number and exercise are shown in every card,
// while a blank step, equipment or repetitions drops its line rather than leaving an empty label.
// Without rows the result is an empty widget.
QWidget *EyeKineticsScreen::buildCards()
{
    auto *cards = new QWidget;
    cards->setObjectName(QStringLiteral("eyeKineticsCards"));
    auto *column = new QVBoxLayout(cards);
    column->setContentsMargins(0, 0, 0, 0);
    for (const OogKinetikaRow &row : m_plan ? m_plan->rows : QList<OogKinetikaRow>()) {
        auto *card = new QWidget;
        card->setObjectName(QStringLiteral("eyeKineticsRowCard"));
        auto *layout = new QVBoxLayout(card);
        layout->addWidget(eyeLabel(QStringLiteral("Oefening %1").arg(row.number), 13, true));
        layout->addWidget(eyeLabel(row.exercise, 12, false));
        if (!row.step.trimmed().isEmpty())
            layout->addWidget(eyeLabel(row.step, 11, false));
        if (!row.equipment.trimmed().isEmpty())
            layout->addWidget(eyeLabel(QStringLiteral("Apparaat: ") + row.equipment, 11, false));
        if (!row.repetitions.trimmed().isEmpty())
            layout->addWidget(eyeLabel(QStringLiteral("Herhalings: ") + row.repetitions, 11, false));
        column->addWidget(card);
    }
    return cards;
}

#include "moc_eye_kinetics_screen.cpp"
