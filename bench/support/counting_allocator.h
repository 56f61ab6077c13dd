// Counts every global operator new while a counter is armed, so a benchmark can show that a
// steady-state frame allocates nothing.
#pragma once
#include <cstdint>

namespace trephine::bench {
void ArmAllocationCounter(bool armed);
std::uint64_t AllocationCount();
void ResetAllocationCount();
}  // namespace trephine::bench
