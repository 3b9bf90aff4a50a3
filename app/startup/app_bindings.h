#pragma once

// Gives the lower layers the work of the higher ones that they set off (database writes that feed
// the arcade cloud, the roster and the result mirrors; the outbox's reward recovery; the player
// reconnect page; the centre dashboard's page). Runs before anything opens the database; running
// it again changes nothing.
void installAppBindings();
