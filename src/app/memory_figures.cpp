#include "app/memory_figures.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#define PP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PP_ASAN 1
#endif
#endif

#ifdef PP_ASAN
// The sanitizer allocator's figures; GCC ships no header for them
// (<sanitizer/allocator_interface.h> is clang's), the runtime has them all the same.
extern "C" {
std::size_t __sanitizer_get_current_allocated_bytes();
std::size_t __sanitizer_get_heap_size();
}
#endif

namespace app {

double PeakRssBytes() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<double>(usage.ru_maxrss) * 1024.0;  // Linux and Android: kilobytes
}

double ResidentBytes() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    const bool read = std::fscanf(f, "%ld %ld", &pages, &resident) == 2;
    std::fclose(f);
    return read ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) : 0;
}

std::string Describe(const SanitizerHeap& heap) {
    constexpr double kMB = 1024.0 * 1024.0;
    char text[160];
    std::snprintf(text, sizeof text,
                  "heap live %.1f MB, mapped %.1f MB; resident shadow %.1f MB, allocator %.1f MB, "
                  "other %.1f MB",
                  heap.live / kMB, heap.mapped / kMB, heap.shadow / kMB, heap.allocator / kMB,
                  heap.other / kMB);
    return text;
}

#ifdef PP_ASAN

namespace {

#if defined(__x86_64__)
// AddressSanitizer's fixed layout on x86-64 Linux: the shadow of the whole address space,
// and the region its allocator carves the small size classes from.
constexpr std::uint64_t kShadowBegin = 0x00007fff8000ull, kShadowEnd = 0x10007fff8000ull;
constexpr std::uint64_t kAllocatorBegin = 0x600000000000ull, kAllocatorEnd = 0x640000000000ull;
#else
constexpr std::uint64_t kShadowBegin = 0, kShadowEnd = 0;
constexpr std::uint64_t kAllocatorBegin = 0, kAllocatorEnd = 0;
#endif

// Adds up the resident bytes of every mapping of /proc/self/smaps by where it starts.
void ReadResidentSplit(SanitizerHeap& heap) {
    FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f) return;
    char line[512];
    std::uint64_t start = 0;
    while (std::fgets(line, sizeof line, f)) {
        std::uint64_t begin = 0, end = 0;
        unsigned long long kb = 0;
        if (std::sscanf(line, "%" SCNx64 "-%" SCNx64 " ", &begin, &end) == 2) {
            start = begin;
        } else if (std::sscanf(line, "Rss: %llu kB", &kb) == 1) {
            const double bytes = static_cast<double>(kb) * 1024.0;
            if (start >= kShadowBegin && start < kShadowEnd)
                heap.shadow += bytes;
            else if (start >= kAllocatorBegin && start < kAllocatorEnd)
                heap.allocator += bytes;
            else
                heap.other += bytes;
        }
    }
    std::fclose(f);
}

}  // namespace

std::optional<SanitizerHeap> ReadSanitizerHeap() {
    SanitizerHeap heap;
    heap.live = static_cast<double>(__sanitizer_get_current_allocated_bytes());
    heap.mapped = static_cast<double>(__sanitizer_get_heap_size());
    ReadResidentSplit(heap);
    return heap;
}

#else

std::optional<SanitizerHeap> ReadSanitizerHeap() {
    return std::nullopt;
}

#endif

}  // namespace app
