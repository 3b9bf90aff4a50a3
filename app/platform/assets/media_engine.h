#pragma once

// Qt Multimedia's backend, which plays the videos and sounds. Loading it maps the codec libraries
// and probes every format, a large share of a cold start, so start-up only arms it and the first
// video loads it.
class MediaEngine
{
public:
    // Start-up: checks, without loading it, that a backend is installed (a warning when none is).
    static void prepare();
    // Loads the backend once per run, logging what it decodes; false when it decodes nothing.
    // GUI thread, before the first player is made.
    static bool ensureLoaded();
};
