#pragma once

// The durations of the centre dashboard's work, with the values it runs with by default; tests
// pass short ones.
struct InstitutionDashboardOptions
{
};
