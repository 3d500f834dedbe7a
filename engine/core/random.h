#pragma once
// The engine's seeded random source; one seed gives one exact sequence.
#include <cstdint>
#include <random>

namespace engine {

class Random {
  public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}
    void Seed(uint64_t seed) { gen_.seed(seed); }
    // Integer in [a, b); a when b <= a.
    int Range(int a, int b);
    // Real in [a, b].
    float Range(float a, float b);
    // Real in [0, 1].
    float Value() { return Range(0.0f, 1.0f); }

  private:
    std::mt19937_64 gen_;
};

}  // namespace engine
