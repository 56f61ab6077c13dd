#include "bench/support/counting_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_armed{false};
std::atomic<std::uint64_t> g_count{0};
}  // namespace

namespace trephine::bench {
void ArmAllocationCounter(bool armed) { g_armed = armed; }
std::uint64_t AllocationCount() { return g_count; }
void ResetAllocationCount() { g_count = 0; }
}  // namespace trephine::bench

void* operator new(std::size_t size) {
    if (g_armed) ++g_count;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The non-throwing forms too (std::stable_sort's buffer uses them), so that every block the
// replaced delete frees came from malloc: an allocator left in place for these would see its
// blocks released with free().
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (g_armed) ++g_count;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
