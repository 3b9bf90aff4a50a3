#pragma once

#include "features/arcade/hub/platform/arcade_profile.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class ArcadePlatformScreenState;
class ArcadePlatformStore;
class QComboBox;
class QPushButton;

// "Your Arcade profile": the player picks the profile's age band and language. Nothing reaches the
// hub until a save completes while the hub's load generation is still the one the dialog opened
// under; grade and preferred difficulty are carried over untouched.
class ArcadeProfileDialog : public QDialog
{
    Q_OBJECT
public:
    // Opens the dialog over `parent` (with open()); none when the hub has no journal or snapshot yet.
    static ArcadeProfileDialog *edit(ArcadePlatformScreenState &state, QWidget *parent);

    const ArcadeProfile &edited() const { return m_edited; }
    QComboBox *ageBandBox() const { return m_ageBand; }
    QComboBox *languageBox() const { return m_language; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    ArcadeProfileDialog(ArcadePlatformScreenState &state, QWidget *parent);
    void save();

    QPointer<ArcadePlatformScreenState> m_state;
    std::shared_ptr<ArcadePlatformStore> m_store;
    int m_generation = 0;
    ArcadeProfile m_edited;
    QComboBox *m_ageBand = nullptr;
    QComboBox *m_language = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};
