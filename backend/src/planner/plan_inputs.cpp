// The system's draws of fresh ids and seeds.

#include "backend/src/planner/plan_inputs.h"

#include <random>

namespace backend::planner
{

base::Uuid SystemDraws::uuid()
{
    return cd::new_uuid_v4();
}

std::uint64_t SystemDraws::seed()
{
    // One generator per thread, so that no lock is needed; seeded once from the system's random source.
    thread_local std::mt19937_64 generator = []
    {
        std::random_device device;
        std::seed_seq seeds{device(), device(), device(), device()};
        return std::mt19937_64(seeds);
    }();
    return generator();
}

} // namespace backend::planner
