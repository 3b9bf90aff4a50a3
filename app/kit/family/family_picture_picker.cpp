/*
 * Fills a picture chooser with bubbles that match a search text and a category, and hands the
 * picked picture back to a waiting caller. The search field and the chips feed setQuery() and
 * setCategory(), which store the new state and call rebuild(); that asks shown() for the matches
 * and replaces the whole result area. A tapped bubble emits picked(), which chooseFamilyPicture()
 * turns into the sheet's result.
 */
#include "kit/family/family_picture_picker.h"

#include "kit/family/family_picture.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_views.h"
#include "kit/zori/zori_sheet.h"
#include "kit/ui/see_through_page.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

const QString FamilyPicturePicker::kSuggested = QStringLiteral("Suggested");
const QString FamilyPicturePicker::kAll = QStringLiteral("All");

FamilyPicturePicker::FamilyPicturePicker(const QString &title, bool mission, QWidget *parent)
    : QWidget(parent), m_title(title), m_mission(mission), m_category(kSuggested)
{
    setObjectName(QStringLiteral("family-picture-picker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("picture-search"));
    m_search->setPlaceholderText(QStringLiteral("Search pictures"));
    m_search->setAccessibleName(QStringLiteral("Search pictures"));
    m_search->addAction(zoriIcon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    // Typing and calls from code share one path: setQuery() is both the slot of this signal and
    // the public setter.
    connect(m_search, &QLineEdit::textChanged, this, &FamilyPicturePicker::setQuery);
    column->addWidget(m_search);

    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    QStringList names{kSuggested, kAll};
    names += FamilyVisualLibrary::categories();
    for (const QString &name : std::as_const(names)) {
        auto *chip = new QPushButton(name, this);
        chip->setObjectName(QStringLiteral("picture-chip-") + name);
        chip->setProperty("zoriChip", true);
        chip->setCheckable(true);
        chip->setChecked(name == m_category);
        connect(chip, &QPushButton::clicked, this, [this, name] { setCategory(name); });
        chipRow->addWidget(chip);
        m_chips.append(chip);
    }
    chipRow->addStretch(1);
    auto *chipHolder = new QWidget;
    chipHolder->setLayout(chipRow);
    auto *chipScroll = new QScrollArea(this);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSeeThroughPage(chipScroll, chipHolder);
    // The strip is as tall as its chips plus 14 pixels, and with the vertical bar off it scrolls
    // sideways alone when the chips don't fit.
    chipScroll->setFixedHeight(chipHolder->sizeHint().height() + 14);
    column->addWidget(chipScroll);

    m_results = new QVBoxLayout;
    m_results->setSpacing(12);
    column->addLayout(m_results, 1);
    // Runs last because rebuild() fills m_results, which has to exist by then.
    rebuild();
}

// Suggestions come from the library, ranked for the query or, while that is empty, for the title.
// The other categories keep library order and need the query, trimmed and in lower case, somewhere
// in the label and keywords; an empty one matches all.
QList<FamilyVisual> FamilyPicturePicker::shown(const QString &title, bool mission, const QString &query,
                                               const QString &category)
{
    if (category == kSuggested)
        return FamilyVisualLibrary::suggest(query.isEmpty() ? title : query, mission);
    const QString needle = query.trimmed().toLower();
    QList<FamilyVisual> result;
    for (const FamilyVisual &visual : FamilyVisualLibrary::all()) {
        if (category != kAll && visual.category != category)
            continue;
        if (!needle.isEmpty()) {
            // Label and keywords form one text, so a query may run across them: "ball toy" finds a
            // label "Red ball" whose first keyword is "toy".
            const QString haystack = (QStringList{visual.label} + visual.keywords).join(QLatin1Char(' ')).toLower();
            if (!haystack.contains(needle))
                continue;
        }
        result.append(visual);
    }
    return result;
}

void FamilyPicturePicker::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    // Stored before the field is written: setText() emits textChanged, which re-enters this
    // method, and the comparison above then ends that second call.
    m_query = query;
    if (m_search->text() != query)
        m_search->setText(query);
    rebuild();
}

void FamilyPicturePicker::setCategory(const QString &category)
{
    // There is no early return for an unchanged category, because clicking the checked chip
    // unchecks it and the loop below has to check it again.
    m_category = category;
    for (QPushButton *chip : std::as_const(m_chips))
        chip->setChecked(chip->text() == category);
    rebuild();
}

void FamilyPicturePicker::rebuild()
{
    // takeAt() passes the layout item to the caller, hence the delete; the closing stretch has no
    // widget and loses just its item. Widgets go through deleteLater() so that one whose handler
    // led here outlives that handler.
    while (QLayoutItem *item = m_results->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    m_empty = nullptr;
    const QList<FamilyVisual> visuals = shown(m_title, m_mission, m_query, m_category);
    m_shownIds.clear();
    QList<QWidget *> bubbles;
    for (const FamilyVisual &visual : visuals) {
        m_shownIds.append(visual.id);
        FamilyBubble::Options options;
        options.accent = ZoriLook::theme().rewards;
        options.size = 88;
        // The action can outlive the picker, so it holds a guarded pointer; the visual is captured
        // by value because the list it comes from ends with this method.
        QPointer<FamilyPicturePicker> self(this);
        options.onTap = [self, visual] {
            if (self)
                Q_EMIT self->picked(visual);
        };
        auto *bubble = new FamilyBubble(visual.label, QIcon(visual.icon), options);
        bubble->setObjectName(QStringLiteral("picture-") + visual.id);
        bubbles.append(bubble);
    }
    if (visuals.isEmpty()) {
        m_empty = new ZoriEmpty(QStringLiteral("Try another word"), QStringLiteral("You can always choose a picture from All."),
                                zoriIcon(QStringLiteral("sparkle")), this);
        m_results->addWidget(m_empty);
    }
    m_group = new FamilyBubbleGroup(bubbles, 160, this);
    m_results->addWidget(m_group);
    m_results->addStretch(1);
}

// The title serves the suggestions, while the sheet has its own fixed heading. It arrives by
// reference and is read before the co_await, since the caller's string may be gone once the
// coroutine resumes.
QCoro::Task<std::optional<FamilyVisual>> chooseFamilyPicture(QWidget *context, bool mission, const QString &title)
{
    auto *picker = new FamilyPicturePicker(title, mission);
    ZoriSheet::Options options;
    options.title = QStringLiteral("Choose a picture");
    ZoriSheet *sheet = ZoriSheet::open(context, picker, options);
    if (!sheet)
        co_return std::nullopt;
    QObject::connect(picker, &FamilyPicturePicker::picked, sheet,
                     [sheet](const FamilyVisual &visual) { sheet->finish(visual.id); });
    const std::optional<QVariant> chosen = co_await sheet->result();
    if (!chosen)
        co_return std::nullopt;
    co_return FamilyVisualLibrary::byId(chosen->toString());
}
