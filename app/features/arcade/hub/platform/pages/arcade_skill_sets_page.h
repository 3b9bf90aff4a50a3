#pragma once

#include "features/arcade/hub/platform/pages/arcade_state_page.h"

// The skill sets page: the five built-in packs, each with its completed runs and its open button.
class ArcadeSkillSetsPage : public ArcadeStatePage
{
    Q_OBJECT
public:
    explicit ArcadeSkillSetsPage(ArcadePlatformScreenState &state, QWidget *parent = nullptr);

    static const QStringList &packOrder();

protected:
    void build(QVBoxLayout *column) override;
};
