// A 64-bit running hash (FNV-1a) of what a frame would draw: when two frames hash alike, the
// second would put the same pixels on the screen and need not be drawn.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace trephine::desktop {

class FrameHash {
  public:
    void AddBytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) value_ = (value_ ^ p[i]) * 0x100000001b3ULL;
    }
    template <typename T>
    void Add(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        AddBytes(&v, sizeof v);
    }
    std::uint64_t value() const { return value_; }

  private:
    std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

}  // namespace trephine::desktop
