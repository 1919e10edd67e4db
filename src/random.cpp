#include "random.h"

#include <cstdint>
#include <cstdlib>

namespace {
// Like rand() seeded per thread; starts as an unseeded rand() would.
thread_local unsigned int state = 1;
} // namespace

void seedRandom(unsigned int seed)
{
    state = seed;
}

int nextRandom()
{
    return rand_r(&state);
}

int randomBetween(int r, int low, int high)
{
    const std::int64_t span = std::int64_t(high) - low;
    // The product has at most 63 bits; integer division truncates toward zero.
    return low + int(std::int64_t(r) * span / 2147483648LL);
}

int Random(int low, int high)
{
    return randomBetween(nextRandom(), low, high);
}
