#pragma once
// A std::vector whose storage starts on a 64-byte boundary (a cache line). The hot loops of
// the conduction store four doubles at a time; with the vectors aligned alike they can start
// where those stores do not straddle two cache lines.
#include <cstddef>
#include <new>
#include <vector>

template <class T>
struct CacheLineAllocator {
    using value_type = T;
    static constexpr std::align_val_t kAlign{64};

    CacheLineAllocator() = default;
    template <class U>
    constexpr CacheLineAllocator(const CacheLineAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlign)); }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, kAlign); }

    template <class U>
    bool operator==(const CacheLineAllocator<U>&) const noexcept {
        return true;
    }
};

using AlignedVector = std::vector<double, CacheLineAllocator<double>>;
