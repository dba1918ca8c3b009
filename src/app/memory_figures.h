#pragma once
// The process's memory figures for the autoplay's memory lines: the resident set and its
// peak and, in a build with AddressSanitizer, what the sanitizer's allocator holds, so that
// a soak can tell the program's live heap from the sanitizer's own memory: the freed blocks
// it holds back (its quarantine), the blocks its allocator keeps for reuse and its shadow.
#include <optional>
#include <string>

namespace app {

// The most memory the process has held (resident set), in bytes.
double PeakRssBytes();

// The memory the process holds now (resident set), in bytes; 0 where it cannot be read.
double ResidentBytes();

// What AddressSanitizer's allocator holds, in bytes.
struct SanitizerHeap {
    double live = 0;    // the blocks the program holds (their redzones not counted)
    double mapped = 0;  // the allocator's memory: live blocks, redzones, quarantine, free room
    // The resident set split by where it lies (the x86-64 Linux layout; all in `other`
    // elsewhere): the sanitizer's shadow, its allocator's region of the small size classes
    // (up to 128 KB a block), and everything else (large blocks, code, libraries).
    double shadow = 0, allocator = 0, other = 0;
};

// The figures in a build with AddressSanitizer; nothing in other builds.
std::optional<SanitizerHeap> ReadSanitizerHeap();

// "heap live 9.8 MB, mapped 72.4 MB; resident shadow 12.9 MB, allocator 47.6 MB, other
// 102.5 MB"
std::string Describe(const SanitizerHeap& heap);

}  // namespace app
