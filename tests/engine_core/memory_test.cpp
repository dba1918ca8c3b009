/*
 * Checks a table whose elements start at zero, from two sides: which of its pages the system holds
 * in memory, and what its size and elements are after writes, a clear and moves. On Unix the first
 * test asks the system through BackedPages before and after each step. The second looks only at
 * values and sizes, and at who holds the memory after a move.
 */
#include "engine/core/memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#if defined(__unix__)
#include <sys/mman.h>
#endif

namespace {

using engine::ZeroedTable;

#if defined(__unix__)
// The pages of `table` the system backs with memory, by index.
template <class T>
std::vector<size_t> BackedPages(const ZeroedTable<T>& table) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up so that a partly used last page has an entry too: with 4096-byte pages, 5000 bytes
    // give (5000 + 4095) / 4096 = 2.
    const size_t pages = (table.size() * sizeof(T) + page - 1) / page;
    std::vector<unsigned char> in(pages);
    void* start = const_cast<T*>(&table[0]);
    // mincore takes only a start on a page boundary, so the first element must lie on one.
    if (mincore(start, table.size() * sizeof(T), in.data()) != 0) return {};
    std::vector<size_t> backed;
    for (size_t i = 0; i < pages; ++i)
        if (in[i] & 1) backed.push_back(i);
    return backed;
}

TEST(ZeroedTableTest, OnlyThePagesWrittenHoldMemory) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t perPage = page / sizeof(float);
    ZeroedTable<float> table(600 * perPage);  // 2.4 MB with 4 KB pages: past a huge page
    ASSERT_EQ(table.size(), 600 * perPage);
    EXPECT_TRUE(BackedPages(table).empty());
    table[3] = 1.5f;
    table[300 * perPage + 7] = 2.5f;
    table[table.size() - 1] = 3.5f;
    // With 4 KB pages perPage is 1024, so element 300 * 1024 + 7 lies in page 300 and the last one
    // in page 599.
    EXPECT_EQ(BackedPages(table), (std::vector<size_t>{0, 300, 599}));

    table.clear();  // zero again, the pages handed back
    EXPECT_TRUE(BackedPages(table).empty());
    EXPECT_EQ(table[3], 0);
    EXPECT_EQ(table[300 * perPage + 7], 0);
    EXPECT_EQ(table[table.size() - 1], 0);
    table[5] = 4.5f;
    EXPECT_EQ(table[5], 4.5f);
}
#endif

TEST(ZeroedTableTest, StartsZeroKeepsWhatIsWrittenAndMovesItsMemory) {
    ZeroedTable<std::uint32_t> table(100000);
    ASSERT_EQ(table.size(), 100000u);
    for (size_t i = 0; i < table.size(); i += 997) EXPECT_EQ(table[i], 0u) << i;
    table[0] = 7, table[99999] = 9;

    ZeroedTable<std::uint32_t> moved(std::move(table));
    EXPECT_EQ(table.size(), 0u);
    ASSERT_EQ(moved.size(), 100000u);
    EXPECT_EQ(moved[0], 7u);
    EXPECT_EQ(moved[99999], 9u);

    ZeroedTable<std::uint32_t> other(10);
    other = std::move(moved);  // the 10 go, the 100000 come
    ASSERT_EQ(other.size(), 100000u);
    EXPECT_EQ(other[99999], 9u);
    other = ZeroedTable<std::uint32_t>();
    EXPECT_EQ(other.size(), 0u);
    EXPECT_EQ(ZeroedTable<float>(0).size(), 0u);
}

}  // namespace
