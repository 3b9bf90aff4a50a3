/*
 * Edits a copy of the hub's profile and writes it back through the store. edit() checks that the
 * hub is ready and opens the dialog, the two combo boxes replace the copy with each choice, and
 * save() hands it to a coroutine. That coroutine waits for the store, then offers the returned
 * snapshot to the hub. The generation number taken at construction ties the steps together: save()
 * compares it before starting, and it goes along with the snapshot when the result is applied.
 */
#include "features/arcade/hub/platform/pages/arcade_profile_dialog.h"

#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "core/error_zone.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/look_sheet.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Everything comes in by value because a coroutine copies such parameters into its own frame, so
// they outlive the save() call that started it. The shared pointer keeps the store alive across
// the wait, while the two QPointers turn null if the dialog or the hub state is destroyed
// meanwhile.
QCoro::Task<> saveProfile(QPointer<ArcadeProfileDialog> dialog, QPointer<ArcadePlatformScreenState> state,
                          std::shared_ptr<ArcadePlatformStore> store, int generation, ArcadeProfile profile)
{
    std::optional<ArcadePlatformSnapshot> saved;
    try {
        saved = co_await store->saveProfile(profile);
    } catch (...) {
        // The dialog stays with its edit; the hub keeps its snapshot.
        co_return;
    }
    // The order of the tests matters: the snapshot is applied before the dialog is looked at, so a
    // save that finishes after the dialog was cancelled still updates the hub. The dialog closes
    // only when applySnapshot() returned true.
    if (state && !state->disposed() && state->applySnapshot(generation, *saved) && dialog)
        dialog->accept();
}

} // namespace

ArcadeProfileDialog *ArcadeProfileDialog::edit(ArcadePlatformScreenState &state, QWidget *parent)
{
    // The constructor dereferences the snapshot without a test of its own, so this check has to
    // come first.
    if (!state.store() || !state.snapshot())
        return nullptr;
    auto *dialog = new ArcadeProfileDialog(state, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

ArcadeProfileDialog::ArcadeProfileDialog(ArcadePlatformScreenState &state, QWidget *parent)
    : QDialog(parent), m_state(&state), m_store(state.store()), m_generation(state.generation()),
      m_edited(state.snapshot()->profile())
{
    // The hub's texts, in the language its pages read.
    const ArcadeCopy copy = state.copy(parent);
    setObjectName(QStringLiteral("hub-profile-dialog"));
    setWindowTitle(copy.text(QStringLiteral("profile.title")));
    auto *column = new QVBoxLayout(this);
    QLabel *title = plainLabel(copy.text(QStringLiteral("profile.title")), this, QStringLiteral("hub-profile-title"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800;"));
    column->addWidget(title);
    QLabel *intro = plainLabel(copy.text(QStringLiteral("profile.intro")), this, QStringLiteral("hub-profile-intro"));
    intro->setStyleSheet(QStringLiteral("font-size: 12px;"));
    column->addWidget(intro);

    auto *form = new QFormLayout;
    m_ageBand = new QComboBox(this);
    m_ageBand->setObjectName(QStringLiteral("hub-profile-age-band"));
    for (ArcadeAgeBand band : arcadeAgeBands())
        m_ageBand->addItem(arcadeAgeBandLabel(band), arcadeAgeBandName(band));
    // A profile without an age band gives index -1, an empty selection. Filling the box and
    // choosing the index both happen before the connection below, so they can't overwrite
    // m_edited.
    m_ageBand->setCurrentIndex(m_edited.ageBand() ? int(arcadeAgeBands().indexOf(*m_edited.ageBand())) : -1);
    connect(m_ageBand, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        // The profile is rebuilt whole, with the other three values passed through. The box was
        // filled in arcadeAgeBands() order, so its index is also the index into that list.
        m_edited = ArcadeProfile(arcadeAgeBands()[index], m_edited.grade(), m_edited.language(),
                                 m_edited.preferredDifficulty());
    });
    form->addRow(copy.text(QStringLiteral("profile.ageBand")), m_ageBand);
    m_language = new QComboBox(this);
    m_language->setObjectName(QStringLiteral("hub-profile-language"));
    m_language->addItem(QStringLiteral("English"), QStringLiteral("en"));
    m_language->addItem(QStringLiteral("Afrikaans"), QStringLiteral("af"));
    // A language other than "af" is shown as English, but m_edited keeps its stored value until
    // the player changes the box.
    m_language->setCurrentIndex(m_edited.language() == QLatin1String("af") ? 1 : 0);
    connect(m_language, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        m_edited = ArcadeProfile(m_edited.ageBand(), m_edited.grade(), m_language->itemData(index).toString(),
                                 m_edited.preferredDifficulty());
    });
    form->addRow(copy.text(QStringLiteral("profile.language")), m_language);
    column->addLayout(form);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = new QPushButton(copy.text(QStringLiteral("profile.cancel")), this);
    m_cancel->setObjectName(QStringLiteral("hub-profile-cancel"));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(m_cancel);
    m_save = new QPushButton(copy.text(QStringLiteral("profile.save")), this);
    m_save->setObjectName(QStringLiteral("hub-profile-save"));
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &ArcadeProfileDialog::save);
    actions->addWidget(m_save);
    column->addLayout(actions);
}

void ArcadeProfileDialog::save()
{
    // After a reload or a change of player the edit belongs to nobody: nothing is saved.
    if (!m_state || m_state->disposed() || m_state->generation() != m_generation)
        return;
    // The profile is copied at this point, so later changes in the boxes don't affect a save
    // already under way.
    ErrorZone::launch(saveProfile(QPointer<ArcadeProfileDialog>(this), m_state, m_store, m_generation, m_edited), m_state.data());
}
