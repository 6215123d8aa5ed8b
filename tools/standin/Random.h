// A small deterministic generator (splitmix64). The stand-in uses its own rather than the
// library's so that a seed gives the same graph and pictures whatever Qt version serves them.
#ifndef STANDIN_RANDOM_H
#define STANDIN_RANDOM_H

#include <QtGlobal>

namespace standin {

struct Random
{
    quint64 state;
    explicit Random(quint64 seed) : state(seed) {}
    quint64 next()
    {
        quint64 z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int bound) { return bound <= 0 ? 0 : int(next() % quint64(bound)); }
    bool chance(int percent) { return below(100) < percent; }
};

} // namespace standin

#endif
