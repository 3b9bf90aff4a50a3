#pragma once

#include "features/arcade/hub/platform/data/arcade_game_definition.h"
#include "features/arcade/hub/platform/pages/arcade_state_page.h"

#include <QList>

// The checks page: the playable checks, a skill set to practise instead and the saved checks.
class ArcadeChecksPage : public ArcadeStatePage
{
    Q_OBJECT
public:
    explicit ArcadeChecksPage(ArcadePlatformScreenState &state, QWidget *parent = nullptr);

    // The published checks that are not planned, in catalogue order.
    static QList<ArcadeGameDefinition> checks();

protected:
    void build(QVBoxLayout *column) override;
};
