/*
 * Hosts the arcade hub as a page: it works out who is playing, passes that to the hub as inputs,
 * and runs the home music and the way out. Setup is split in two: the constructor creates the
 * audio, while the hub waits for the first show, when route arguments and page language can be
 * read. The player comes from the route arguments, else the constructor's values, else the shared
 * current player, which is followed only in that last case. Leaving closes the audio first and
 * pops the page afterwards.
 */
#include "features/arcade/hub/platform/arcade_screen.h"

#include "features/arcade/hub/platform/arcade_platform_screen.h"
#include "features/arcade/hub/platform/current_arcade_player.h"
#include "core/error_zone.h"
#include "features/services/game_kit/common/game_audio_controller.h"
#include "platform/routing/navigator.h"
#include "features/services/app_services/arcade_audio_service.h"
#include "kit/ui/kestrova_copy.h"

#include <QGuiApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// An empty pointer means the application's own audio service. Each screen reads this once in its
// constructor, so an override must be set before the screen is created.
std::shared_ptr<ArcadeAudioService> &arcadeScreenAudioOverride()
{
    static std::shared_ptr<ArcadeAudioService> service;
    return service;
}
} // namespace

void ArcadeScreen::setAudioServiceForTesting(std::shared_ptr<ArcadeAudioService> service)
{
    arcadeScreenAudioOverride() = std::move(service);
}

QString arcadeTabText(ArcadeTab tab)
{
    return QStringLiteral("ArcadeTab.") + arcadeTabName(tab);
}

QString arcadeTabName(ArcadeTab tab)
{
    switch (tab) {
    case ArcadeTab::games:
        return QStringLiteral("games");
    case ArcadeTab::stats:
        return QStringLiteral("stats");
    case ArcadeTab::store:
        return QStringLiteral("store");
    }
    return {};
}

ArcadeScreen::ArcadeScreen(ArcadeTab initialTab, QWidget *parent)
    : ArcadeScreen(std::nullopt, std::nullopt, std::nullopt, initialTab, parent)
{
}

ArcadeScreen::ArcadeScreen(std::optional<QString> studentSlug, std::optional<QString> studentName,
                           std::optional<QString> studentAvatar, ArcadeTab initialTab, QWidget *parent)
    : QWidget(parent), m_studentSlug(std::move(studentSlug)), m_studentName(std::move(studentName)),
      m_studentAvatar(std::move(studentAvatar)), m_initialTab(initialTab)
{
    setObjectName(QStringLiteral("ArcadeScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &ArcadeScreen::applicationStateChanged);
    const std::shared_ptr<ArcadeAudioService> shared = arcadeScreenAudioOverride();
    ArcadeAudioService *service = shared ? shared.get() : &ArcadeAudioService::instance();
    // The callbacks capture the shared pointer next to the raw one, so an override stays alive as
    // long as the controller can call it, even after another override is set.
    m_audio = std::make_shared<GameAudioController>(
        QStringLiteral("arcade.audio"), [service, shared] { return service->playArcadeHomeMusic(); },
        [service, shared] { return service->stopMusic(); },
        [service, shared](const QString &) { ErrorZone::launch(service->playMemoryCue(QStringLiteral("complete"))); });
    ErrorZone::launch(m_audio->load());
}

ArcadeScreen::~ArcadeScreen()
{
    // Without this, a state change during teardown could reach applicationStateChanged after
    // m_audio is gone, since QObject drops its connections only in its own destructor, after the
    // members.
    disconnect(qApp, nullptr, this, nullptr);
    m_audio->dispose();
}

// Lifts the fields of a nested "student" map to the top level, where outer arguments win: a
// student with slug "a" and name "B" beside an outer name "C" gives slug "a" and name "C".
// Arguments without such a map come back unchanged.
QVariantMap ArcadeScreen::normalizePlayerArgs(const QVariantMap &arguments)
{
    const QVariant student = arguments.value(QStringLiteral("student"));
    if (student.typeId() != QMetaType::QVariantMap)
        return arguments;
    QVariantMap merged = student.toMap();
    for (auto it = arguments.cbegin(); it != arguments.cend(); ++it)
        merged.insert(it.key(), it.value());
    return merged;
}

// Blank text counts as missing, so a name of only spaces lets the next candidate through; the
// result is trimmed.
std::optional<QString> ArcadeScreen::firstValue(const QVariantList &candidates)
{
    for (const QVariant &candidate : candidates) {
        if (!candidate.isValid() || candidate.isNull())
            continue;
        const QString text = candidate.toString().trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

QString ArcadeScreen::resolveStudentSlug(const std::optional<QVariantMap> &record)
{
    if (!record)
        return QStringLiteral("arcade_guest");
    QVariantList candidates{record->value(QStringLiteral("slug")), record->value(QStringLiteral("student_slug")),
                            record->value(QStringLiteral("studentSlug")), record->value(QStringLiteral("studentNumber"))};
    const QVariant id = record->value(QStringLiteral("id"));
    // The id is the last resort and gets a prefix, which keeps it apart from slugs: a record with
    // only id 7 gives "arcade_player:7".
    if (id.isValid() && !id.isNull())
        candidates.append(QStringLiteral("arcade_player:") + id.toString());
    return firstValue(candidates).value_or(QStringLiteral("arcade_guest"));
}

ArcadePlatformInputs ArcadeScreen::hubInputs(const std::optional<QVariantMap> &record, const QVariant &arguments,
                                             ArcadeTab tab, std::function<void()> onExit)
{
    const QVariantMap args = arguments.typeId() == QMetaType::QVariantMap ? arguments.toMap() : QVariantMap();
    // Only a real boolean counts; the text "true" or the number 1 reads as false.
    const auto isTrue = [&args](const char *key) {
        const QVariant value = args.value(QString::fromLatin1(key));
        return value.typeId() == QMetaType::Bool && value.toBool();
    };
    ArcadePlatformInputs inputs;
    inputs.playerKey = resolveStudentSlug(record);
    const QVariantMap fields = record.value_or(QVariantMap());
    inputs.playerName = firstValue({fields.value(QStringLiteral("name")), fields.value(QStringLiteral("screen_name"))})
                            .value_or(QStringLiteral("Explorer"));
    const QVariant avatar = fields.value(QStringLiteral("avatar"));
    if (avatar.isValid() && !avatar.isNull())
        inputs.avatar = avatar.toString();
    inputs.student = record;
    inputs.parentView = isTrue("parentView");
    // Must follow the player key and parentView, from which it is derived: a guest or a parent's
    // view never gets the student library.
    inputs.studentLibrary = !inputs.parentView && inputs.playerKey != QLatin1String("arcade_guest");
    inputs.destinationOnly = isTrue("destinationOnly");
    inputs.initialTab = arcadeTabName(tab);
    inputs.onExit = std::move(onExit);
    const QVariant createMission = args.value(QStringLiteral("onCreateMission"));
    // The stored type must match exactly; anything else leaves the callback empty.
    if (createMission.metaType() == QMetaType::fromType<ArcadeCreateMission>())
        inputs.onCreateMission = createMission.value<ArcadeCreateMission>();
    const QVariant requestAssessment = args.value(QStringLiteral("onRequestProfessionalAssessment"));
    if (requestAssessment.metaType() == QMetaType::fromType<ArcadeRequestAssessment>())
        inputs.onRequestProfessionalAssessment = requestAssessment.value<ArcadeRequestAssessment>();
    return inputs;
}

QVariant ArcadeScreen::routeArguments() const
{
    const Navigator *navigator = Navigator::of(this);
    return navigator ? navigator->settingsOf(this).arguments : QVariant();
}

std::optional<QVariantMap> ArcadeScreen::routePlayer() const
{
    const QVariant arguments = routeArguments();
    // Any argument map decides the player, even an empty one, and the constructor's values are
    // then ignored.
    if (arguments.typeId() == QMetaType::QVariantMap)
        return normalizePlayerArgs(arguments.toMap());
    const QString slug = m_studentSlug.value_or(QString()).trimmed();
    const QString name = m_studentName.value_or(QString()).trimmed();
    const QString avatar = m_studentAvatar.value_or(QString()).trimmed();
    // One filled value is enough for a record. With only a name, the blank slug is skipped later
    // and the key becomes "arcade_guest".
    if (slug.isEmpty() && name.isEmpty() && avatar.isEmpty())
        return std::nullopt;
    return QVariantMap{{QStringLiteral("slug"), slug},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("avatar"), avatar},
                       {QStringLiteral("arcadeOnly"), false}};
}

void ArcadeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page can be shown many times; the arguments are read and the connections made only the
    // first time.
    if (m_dependenciesRead)
        return;
    m_dependenciesRead = true;
    m_tab = m_initialTab;
    const QVariant arguments = routeArguments();
    if (arguments.typeId() == QMetaType::QVariantMap) {
        const QString tab = arguments.toMap().value(QStringLiteral("arcadeTab")).toString();
        for (ArcadeTab candidate : {ArcadeTab::games, ArcadeTab::stats, ArcadeTab::store}) {
            // An unknown or missing "arcadeTab" matches no name and leaves the constructor's tab
            // in place.
            if (arcadeTabName(candidate) == tab)
                m_tab = candidate;
        }
    }
    buildScreen();
    // A screen with its own player does not listen, so neither its own publication below nor
    // another player set elsewhere rebuilds it.
    if (!routePlayer())
        connect(&currentArcadePlayerProvider(), &CurrentArcadePlayer::changed, this, &ArcadeScreen::buildScreen);
    // Published after the first frame.
    QPointer<ArcadeScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !Navigator::isMounted(self))
            return;
        if (const std::optional<QVariantMap> player = self->routePlayer())
            currentArcadePlayerProvider().setState(*player);
    });
}

void ArcadeScreen::buildScreen()
{
    std::optional<QVariantMap> record = routePlayer();
    if (!record)
        record = currentArcadePlayerProvider().state();
    QPointer<ArcadeScreen> self(this);
    ArcadePlatformInputs inputs = hubInputs(record, routeArguments(), m_tab, [self] {
        if (self)
            self->exit();
    });
    // Built once shown: the page's language is known.
    inputs.pageLanguage = KestrovaCopy::of(this).language();
    // A later player change updates the existing hub in place, so the layout never holds a second
    // one.
    if (m_hub) {
        m_hub->setInputs(std::move(inputs));
        return;
    }
    m_hub = new ArcadePlatformScreen(std::move(inputs), this);
    layout()->addWidget(m_hub);
}

void ArcadeScreen::applicationStateChanged(Qt::ApplicationState state)
{
    m_resumed = state == Qt::ApplicationActive;
    // Once leaving has begun, returning to the app must not make the audio active again.
    ErrorZone::launch(m_audio->setActive(m_resumed && !m_exiting));
}

void ArcadeScreen::exit()
{
    Navigator *navigator = Navigator::of(this);
    // A second call while leaving does nothing. The flag is set only after the navigator is known
    // to be able to pop, so a refused exit can be tried again later.
    if (m_exiting || !navigator || !navigator->canPop())
        return;
    m_exiting = true;
    ErrorZone::launch(runExit(QPointer<ArcadeScreen>(this), m_audio));
}

// The screen may be destroyed while the audio closes: the guarded pointer shows that, and the
// shared pointer keeps the controller alive across the wait.
QCoro::Task<> ArcadeScreen::runExit(QPointer<ArcadeScreen> screen, std::shared_ptr<GameAudioController> audio)
{
    co_await audio->close();
    if (!screen || !Navigator::isMounted(screen))
        co_return;
    QTimer::singleShot(0, screen, [screen] {
        if (!screen || !Navigator::isMounted(screen))
            return;
        Navigator *navigator = Navigator::of(screen);
        // Pops only while this screen is on top, so that a page opened above it in the meantime is
        // not closed in its place.
        if (navigator && navigator->topPage() == screen)
            navigator->pop();
    });
}
