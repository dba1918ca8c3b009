#pragma once
// The process's memory and the system: what the allocator keeps of freed memory, and tables
// that take memory only where they are written.
#include <cstddef>
#include <type_traits>
#include <utility>

namespace engine {

// Hands the free pages the C allocator keeps for reuse back to the system. glibc's malloc
// keeps freed memory inside its heap; after a large unload (a level's nodes, meshes and
// bodies) that is tens of megabytes the process would otherwise hold for ever. Costs a walk
// over the allocator's free lists (about a millisecond), so it is meant for such moments, not
// for every frame. Does nothing where the allocator offers no such call.
void release_free_memory();

// Memory of `bytes` bytes, all zero, straight from the system: its pages take no memory
// until first written, so a large table of which a search writes a small part costs only
// that part. Null when the system has none to give (or for 0 bytes). Free with
// free_zeroed_pages and the same size.
void* zeroed_pages(std::size_t bytes);
void free_zeroed_pages(void* pages, std::size_t bytes);
// Makes memory from zeroed_pages all zero again, handing its pages back to the system
// (they take memory again once written).
void rezero_pages(void* pages, std::size_t bytes);

// A fixed-size array of T that starts all zero bytes (T's "empty" must be zero bytes) and
// holds memory only for the pages written, until it is destroyed or replaced.
template <class T>
class ZeroedTable {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  public:
    ZeroedTable() = default;
    // `size` elements, or an empty table when the system gives no memory (size() says).
    explicit ZeroedTable(std::size_t size)
        : data_(static_cast<T*>(zeroed_pages(size * sizeof(T)))), size_(data_ ? size : 0) {}
    ~ZeroedTable() { free_zeroed_pages(data_, size_ * sizeof(T)); }
    ZeroedTable(ZeroedTable&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    ZeroedTable& operator=(ZeroedTable&& other) noexcept {
        ZeroedTable gone(std::move(*this));
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }
    ZeroedTable(const ZeroedTable&) = delete;
    ZeroedTable& operator=(const ZeroedTable&) = delete;

    std::size_t size() const { return size_; }
    // All zero again, holding no memory: costs a walk over the table's page entries, not a
    // write of every byte.
    void clear() { rezero_pages(data_, size_ * sizeof(T)); }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

  private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace engine
