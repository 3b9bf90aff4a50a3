/*
 * Builds the small framed widgets that make up a report card screen: load status, navigation,
 * header, titles, chips, badges, filters and session cards. Each takes its state and callbacks in
 * its constructor and offers no setter for them, so new state needs a new widget. Clicks go
 * straight to the callbacks, and the widgets that take them cope with an empty one. Shared helpers
 * give labels plain text and frames a common border. Object names matter: the border style selects
 * by them, and the button lookups find children through them.
 */
#include "features/report_cards/report_card_panels.h"

#include "utils/json_read.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Opacity of a HeaderActionChip that has no action.
constexpr qreal kFadedOpacity = 0.45;

// Plain text format keeps names and stories that contain markup from being rendered as rich text.
// Labels wrap, and without an objectName the label stays unnamed.
QLabel *plainLabel(const QString &text, QWidget *parent, const char *objectName = nullptr, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (objectName)
        label->setObjectName(QLatin1String(objectName));
    if (bold) {
        // The font is changed on a copy, so it has to be set back on the label to take effect.
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// The style uses an id selector, so the border reaches this frame and not its children; a QFrame
// selector would also match the labels, as QLabel derives from QFrame. Renaming the frame
// afterwards would lose the border.
void framePanel(QFrame *frame, const char *objectName)
{
    frame->setObjectName(QLatin1String(objectName));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#%1 { border: 1px solid rgba(148, 163, 184, 0.45); border-radius: 16px; }")
                             .arg(QLatin1String(objectName)));
}
} // namespace

ReportLoadStatus::ReportLoadStatus(bool loading, bool updateFailed, std::function<void()> refresh, QWidget *parent)
    : QFrame(parent)
{
    framePanel(this, "reportLoadStatus");
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    QString text = QStringLiteral("Reports are ready. You can refresh for the latest results.");
    // Loading wins over a failed update: while a new check runs, the failure text and the Retry
    // button both stay away.
    if (loading)
        text = QStringLiteral("Checking for updates. Saved results stay available.");
    else if (updateFailed)
        text = QStringLiteral("Some updates are unavailable. You can still use saved reports.");
    m_text = plainLabel(text, this, "reportLoadStatusText");
    row->addWidget(m_text, 1);
    if (!loading && updateFailed) {
        auto *retry = new QPushButton(QStringLiteral("Retry"), this);
        retry->setObjectName(QStringLiteral("reportLoadRetry"));
        // The callback is captured by value because the constructor's parameter is gone by the
        // time of a click.
        connect(retry, &QPushButton::clicked, this, [refresh]() {
            if (refresh)
                refresh();
        });
        row->addWidget(retry);
    }
}

QString ReportLoadStatus::text() const
{
    return m_text->text();
}

// Checks the button whose key equals `segmentKey`; an unknown key leaves them all unchecked. A
// given lesson history button is placed in the layout, which makes this card its parent and owner.
NavigationCard::NavigationCard(const QString &segmentKey, std::function<void(const QString &)> onChange, bool filtered,
                               QWidget *lessonHistoryButton, QWidget *parent)
    : QFrame(parent)
{
    framePanel(this, "reportNavigationCard");
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->addWidget(plainLabel(QStringLiteral("Explore this report"), this, "reportNavigationTitle", true));
    auto *choices = new QHBoxLayout();
    // Pairs of segment key and visible label. The key is what onChange receives and what
    // segmentButton() looks up, so changing one affects callers, while a label can change freely.
    static const QList<std::pair<const char *, const char *>> segments{
        {"dashboard", "Overview"}, {"shared", "Reading Reports"}, {"evaluations", "Assessments"},
        {"sessions", "Lesson History"}, {"results", "Results"}};
    for (const auto &[key, label] : segments) {
        auto *button = new QPushButton(QLatin1String(label), this);
        button->setObjectName(QStringLiteral("segment_") + QLatin1String(key));
        button->setCheckable(true);
        button->setChecked(segmentKey == QLatin1String(key));
        const QString chosen = QLatin1String(key);
        connect(button, &QPushButton::clicked, this, [onChange, chosen]() {
            if (onChange)
                onChange(chosen);
        });
        choices->addWidget(button);
    }
    choices->addStretch(1);
    column->addLayout(choices);
    if (lessonHistoryButton)
        column->addWidget(lessonHistoryButton, 0, Qt::AlignLeft);
    if (filtered)
        column->addWidget(plainLabel(QStringLiteral("Results are filtered by activity."), this, "reportFilteredNote"));
}

QPushButton *NavigationCard::segmentButton(const QString &key) const
{
    // Relies on the "segment_" prefix set in the constructor; findChild gives null for an unknown
    // key.
    return findChild<QPushButton *>(QStringLiteral("segment_") + key);
}

// Shows the learner's name, falling back from "name" to "student_name" to "slug", above one line
// of XP figures.
HeaderSummaryCard::HeaderSummaryCard(const QVariantMap &learner, const QList<QVariantMap> &sortedRows,
                                     const StudentGameSummary &xp, bool xpReady, bool overview, QWidget *parent)
    : QFrame(parent)
{
    Q_UNUSED(sortedRows);
    Q_UNUSED(overview);
    framePanel(this, "reportHeaderCard");
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    // The first two candidates are trimmed before the empty test, so a name of spaces alone also
    // falls through. The slug is the last resort and is shown as it is.
    QString name = textOf(learner.value(QStringLiteral("name"))).trimmed();
    if (name.isEmpty())
        name = textOf(learner.value(QStringLiteral("student_name"))).trimmed();
    if (name.isEmpty())
        name = textOf(learner.value(QStringLiteral("slug")));
    auto *title = plainLabel(name, this, "reportHeaderName", true);
    // Starts from the label's current font, so the bold set by plainLabel is kept while the size
    // changes.
    QFont font = title->font();
    font.setPixelSize(20);
    title->setFont(font);
    column->addWidget(title);
    // Until the XP is ready its numbers are left out, so that unloaded totals are not taken for
    // real ones.
    const QString figures = xpReady ? QStringLiteral("Lesson XP %1 • Game XP %2 • Total XP %3")
                                          .arg(xp.lessonXp)
                                          .arg(xp.gameXp)
                                          .arg(xp.totalXp)
                                    : QStringLiteral("XP loading…");
    column->addWidget(plainLabel(figures, this, "reportHeaderXp"));
}

SectionTitle::SectionTitle(const QString &text, const QIcon &icon, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("reportSectionTitle"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 12, 4, 4);
    // A null icon gets no label at all, which avoids an empty gap before the title.
    if (!icon.isNull()) {
        auto *glyph = new QLabel(this);
        glyph->setPixmap(icon.pixmap(20, 20));
        row->addWidget(glyph);
    }
    auto *label = plainLabel(text, this, "reportSectionTitleText", true);
    QFont font = label->font();
    font.setPixelSize(18);
    label->setFont(font);
    row->addWidget(label, 1);
}

// The layout makes the child a child of this frame, so it is destroyed with the panel. A null
// child leaves an empty frame.
PanelCard::PanelCard(QWidget *child, QWidget *parent) : QFrame(parent)
{
    framePanel(this, "reportPanelCard");
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    if (child)
        column->addWidget(child);
}

EmptyPanel::EmptyPanel(const QString &message, QWidget *parent) : QFrame(parent)
{
    framePanel(this, "reportEmptyPanel");
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    auto *glyph = new QLabel(this);
    // The icon comes from the desktop theme; where the theme lacks it, the pixmap is null and the
    // message stands alone.
    glyph->setPixmap(QIcon::fromTheme(QStringLiteral("mail-folder-inbox")).pixmap(22, 22));
    row->addWidget(glyph);
    m_message = plainLabel(message, this, "reportEmptyText");
    row->addWidget(m_message, 1);
}

QString EmptyPanel::message() const
{
    return m_message->text();
}

// The presence of an action decides the whole look: with one the chip is clickable, without one it
// is both disabled and faded. hasAction() reports the same condition.
HeaderActionChip::HeaderActionChip(const QIcon &icon, const QString &label, const QColor &tone,
                                   std::function<void()> action, QWidget *parent)
    : QPushButton(icon, label, parent), m_action(std::move(action))
{
    setObjectName(QStringLiteral("headerActionChip"));
    // name() without a format drops the alpha channel, so a translucent tone still gives an opaque
    // border.
    setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 14px; padding: 5px 12px; }")
                      .arg(tone.name()));
    if (m_action) {
        connect(this, &QPushButton::clicked, this, [this]() { m_action(); });
    } else {
        setEnabled(false);
        // The widget takes ownership of the effect, which therefore needs no clean-up here.
        auto *fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(kFadedOpacity);
        setGraphicsEffect(fade);
    }
}

ValueBadge::ValueBadge(const QString &text, const QColor &background, const QColor &foreground, QWidget *parent)
    : QLabel(text, parent), m_background(background), m_foreground(foreground)
{
    setObjectName(QStringLiteral("reportValueBadge"));
    setTextFormat(Qt::PlainText);
    // HexArgb keeps the alpha channel: red at alpha 128 becomes "#80ff0000". Plain name() would
    // make a translucent background opaque.
    setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 9px; padding: 2px 8px; font-weight: 600; }")
                      .arg(background.name(QColor::HexArgb), foreground.name(QColor::HexArgb)));
}

// The empty key stands for "no filter" throughout: its pill is "Clear", it is checked when
// `selected` has no value, and clicking it reports nullopt to onChange.
ResultTypeFilterBar::ResultTypeFilterBar(std::optional<QString> selected,
                                         std::function<void(std::optional<QString>)> onChange, const QStringList &keys,
                                         const QStringList &labels, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("resultTypeFilterBar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(plainLabel(QStringLiteral("Type Filters"), this, "typeFiltersTitle", true));
    auto *pills = new QHBoxLayout();
    // Capturing by reference is fine for addPill, which runs only inside the constructor. The
    // click handler outlives it and so copies onChange and key.
    const auto addPill = [&](const QString &key, const QString &label) {
        auto *pill = new QPushButton(label, this);
        pill->setObjectName(QStringLiteral("filterPill_") + key);
        pill->setCheckable(true);
        pill->setChecked(key.isEmpty() ? !selected.has_value() : selected == key);
        connect(pill, &QPushButton::clicked, this, [onChange, key]() {
            if (onChange)
                onChange(key.isEmpty() ? std::nullopt : std::optional<QString>(key));
        });
        pills->addWidget(pill);
    };
    addPill(QString(), QStringLiteral("Clear"));
    // A label missing from the shorter list falls back to its key: keys {"a", "b"} with labels
    // {"Alpha"} give the pills "Alpha" and "b".
    for (qsizetype i = 0; i < keys.size(); ++i)
        addPill(keys.at(i), labels.value(i, keys.at(i)));
    pills->addStretch(1);
    column->addLayout(pills);
}

QPushButton *ResultTypeFilterBar::pill(const QString &key) const
{
    // An empty key leaves just the prefix, which is exactly the name given to the "Clear" pill.
    return findChild<QPushButton *>(QStringLiteral("filterPill_") + key);
}

// The title and date come from the first row alone, so `rows` should all belong to the same
// session; the other rows only add to the count.
PlaySessionCard::PlaySessionCard(const QString &key, const QList<QVariantMap> &rows, int number, bool selected,
                                 std::function<void()> onToggle, std::function<void()> onDelete, QWidget *parent)
    : QFrame(parent), m_key(key)
{
    framePanel(this, "playSessionCard");
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    auto *tick = new QCheckBox(this);
    tick->setObjectName(QStringLiteral("playSessionTick"));
    tick->setChecked(selected);
    // Uses clicked, which setChecked() does not emit, so onToggle answers to the user and not to a
    // tick set by code.
    connect(tick, &QCheckBox::clicked, this, [onToggle]() {
        if (onToggle)
            onToggle();
    });
    row->addWidget(tick);
    // value(0) yields an empty map for an empty list, where at(0) would be invalid. Such a card
    // reads "Unknown", has no date and counts "0 results".
    const QVariantMap first = rows.value(0);
    // "date_taken" is preferred, and "date" is used when it is empty.
    QString date = textOf(first.value(QStringLiteral("date_taken")));
    if (date.isEmpty())
        date = textOf(first.value(QStringLiteral("date")));
    QString story = textOf(first.value(QStringLiteral("story"))).trimmed();
    if (story.isEmpty())
        story = QStringLiteral("Unknown");
    auto *texts = new QVBoxLayout();
    texts->addWidget(plainLabel(QStringLiteral("Session %1 • %2").arg(number).arg(story), this, "playSessionTitle", true));
    // The plural depends on the row count: 1 gives "1 result", 3 gives "3 results".
    texts->addWidget(plainLabel(QStringLiteral("%1 • %2 result%3").arg(date).arg(rows.size()).arg(rows.size() == 1 ? "" : "s"),
                                this, "playSessionMeta"));
    row->addLayout(texts, 1);
    auto *remove = new QPushButton(QStringLiteral("Delete"), this);
    remove->setObjectName(QStringLiteral("playSessionDelete"));
    connect(remove, &QPushButton::clicked, this, [onDelete]() {
        if (onDelete)
            onDelete();
    });
    row->addWidget(remove);
}

#include "moc_report_card_panels.cpp"
