#include "engine/core/memory.h"

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__unix__)
#include <sys/mman.h>
#endif

namespace engine {

void release_free_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void* zeroed_pages(std::size_t bytes) {
    if (bytes == 0) return nullptr;
#if defined(__unix__)
    // Anonymous pages are zero and the system backs each one at its first write. Huge pages
    // are declined: where they are on by default, one write would back 2 MB at once.
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return nullptr;
#if defined(MADV_NOHUGEPAGE)
    madvise(pages, bytes, MADV_NOHUGEPAGE);
#endif
    return pages;
#else
    return std::calloc(bytes, 1);
#endif
}

void rezero_pages(void* pages, std::size_t bytes) {
    if (!pages) return;
#if defined(__linux__)
    // Private anonymous pages given back read as zero at their next touch.
    if (madvise(pages, bytes, MADV_DONTNEED) == 0) return;
#elif defined(__unix__)
    // Fresh anonymous pages in the same place.
    if (mmap(pages, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
             0) != MAP_FAILED)
        return;
#endif
    std::memset(pages, 0, bytes);
}

void free_zeroed_pages(void* pages, std::size_t bytes) {
    if (!pages) return;
#if defined(__unix__)
    munmap(pages, bytes);
#else
    (void)bytes;
    std::free(pages);
#endif
}

}  // namespace engine
