#include "engine/core/random.h"

namespace engine {

int Random::Range(int a, int b) {
    if (b <= a) return a;
    // Plain modulo over 64 bits keeps the sequence the same on every standard library.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    return static_cast<int>(a + static_cast<int64_t>(gen_() % span));
}

float Random::Range(float a, float b) {
    const double unit = static_cast<double>(gen_() >> 11) * (1.0 / 9007199254740991.0);  // [0, 1]
    return static_cast<float>(a + (static_cast<double>(b) - a) * unit);
}

}  // namespace engine
