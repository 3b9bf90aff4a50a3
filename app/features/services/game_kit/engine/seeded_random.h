#pragma once

#include <QList>

#include <cstdint>
#include <random>
#include <utility>

// A random sequence fixed by its seed on every run, build and platform: the standard fixes the
// output of std::mt19937_64, and the reduction to [0, n) is our own (the standard distributions
// may differ between libraries). Saved boards are rebuilt from their seeds.
class SeededRandom
{
public:
    explicit SeededRandom(qint64 seed) : m_engine(std::uint64_t(seed)) {}

    // Uniform in [0, n); 0 when n < 2. Draws above the largest multiple of n are drawn again.
    int nextInt(int n);

    // In place, from the end: for n from the length down to 2, swap n - 1 with nextInt(n).
    template<typename T>
    void shuffle(QList<T> &list)
    {
        for (int n = int(list.size()); n >= 2; --n)
            list.swapItemsAt(n - 1, nextInt(n));
    }

private:
    std::mt19937_64 m_engine;
};
