#pragma once

#include "features/arcade/hub/platform/pages/arcade_state_page.h"

struct SchoolStrand;

// The ready-for-school page: each strand with its practised activities and its planned items.
class ArcadeReadyForSchoolPage : public ArcadeStatePage
{
    Q_OBJECT
public:
    explicit ArcadeReadyForSchoolPage(ArcadePlatformScreenState &state, QWidget *parent = nullptr);

    // How many of the strand's activities have progress with evidence in the profile's language.
    int practised(const SchoolStrand &strand) const;

protected:
    void build(QVBoxLayout *column) override;
};
