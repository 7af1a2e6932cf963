#pragma once
// The hashing and random sources behind the HashFloatUniform and RandomBool processors: the SplitMix64 mix
// and generator, and the calling thread's random generator. Any thread; each thread owns its generator.

#include <cstdint>

namespace tarnel::standard
{

// SplitMix64: a 64-bit counter stepped by the golden-ratio gamma, each step passed through the finaliser.
class SplitMix64
{
public:
    static constexpr std::uint64_t gamma = 0x9e3779b97f4a7c15ull;

    constexpr explicit SplitMix64(std::uint64_t seed) noexcept : state_(seed) {}

    // The finaliser alone, in wrapping arithmetic and without the gamma step; mix(0) is 0.
    static constexpr std::uint64_t mix(std::uint64_t z) noexcept
    {
        z ^= z >> 30;
        z *= 0xbf58476d1ce4e5b9ull;
        z ^= z >> 27;
        z *= 0x94d049bb133111ebull;
        z ^= z >> 31;
        return z;
    }

    constexpr std::uint64_t next() noexcept
    {
        state_ += gamma;
        return mix(state_);
    }

private:
    std::uint64_t state_;
};

// The calling thread's generator of uniformly distributed 32-bit words, seeded from getrandom on the
// thread's first draw (or warm-up). After that a draw is a few arithmetic steps: no allocation, no system
// call, so the audio thread may draw freely once it has warmed its generator.
class ThreadRandom
{
public:
    // Seeds the calling thread's generator now unless it already is. The one system call; meant for the
    // start of the audio thread, before its first block.
    static void warm() noexcept;

    // Audio thread. The next word of the calling thread's generator (seeding it first on the first draw).
    static std::uint32_t next_u32() noexcept;
};

// The value HashFloatUniform gives for the hash h: the top 24 bits scaled into [low, high), each step rounded
// to F32. The processor and constant folding both call this, so folded and run-time values agree.
float hash_to_uniform(std::uint64_t h, float low, float high) noexcept;

} // namespace tarnel::standard
