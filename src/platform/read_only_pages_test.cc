#include "platform/read_only_pages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace varnolt {
namespace {

// Whole 64 kB runs: the kernel maps the pages around a fault in runs of 64 kB,
// so a read of something next to a smaller table would map it again.
constexpr std::size_t kRunBytes = 64 * 1024;
constexpr std::size_t kTableBytes = 4 * kRunBytes;
using Table = std::array<std::uint64_t, kTableBytes / sizeof(std::uint64_t)>;

constexpr Table makeTable() {
  Table table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint64_t>(i * 7 + 1);
  return table;
}

// Read-only data of the program's own file.
alignas(kRunBytes) constexpr Table kTable = makeTable();
// The same, for one of its pages to be patched as a debugger patches code.
alignas(kRunBytes) constexpr Table kPatched = makeTable();
// Written at start (pointers relocated by the loader), then made read-only.
const char* const kRelocated[] = {"dot", "dash", "gap"};
// Written by the test.
unsigned char written[3 * 4096] = {1};

// Read through volatile, so that the reads happen rather than being worked out
// at compile time from the constant.
std::uint64_t sum(const Table& table) {
  const volatile std::uint64_t* values = table.data();
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < table.size(); ++i) total = total * 31 + values[i];
  return total;
}

// How many of the pages from `address` on are mapped into this process
// (/proc/self/pagemap: bit 63 of each page's entry).
std::size_t presentPages(const void* address, std::size_t pages) {
  const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return pages;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  std::size_t present = 0;
  for (std::size_t n = 0; n < pages; ++n) {
    std::uint64_t entry = 0;
    const off_t at = static_cast<off_t>((reinterpret_cast<std::uintptr_t>(address) / page + n) * 8);
    if (pread(fd, &entry, sizeof entry, at) == sizeof entry && (entry >> 63) != 0) ++present;
  }
  close(fd);
  return present;
}

TEST(ReadOnlyPagesTest, ReadOnlyPagesGoAndComeBackWithTheirContents) {
  const std::uint64_t before = sum(kTable);
  const std::size_t pages = kTableBytes / 4096;
  ASSERT_EQ(presentPages(kTable.data(), pages), pages);

  releaseReadOnlyPages();

  EXPECT_EQ(presentPages(kTable.data(), pages), 0u);
  EXPECT_EQ(sum(kTable), before);
  const volatile std::uint64_t* values = kTable.data();
  EXPECT_EQ(values[12345], 12345u * 7 + 1);
}

// A page of read-only data written the way a debugger writes a breakpoint into
// code: made writable, written, made read-only again.
TEST(ReadOnlyPagesTest, APatchedPageIsKeptWithItsPatch) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // Volatile: the compiler may take a constant for unchanged.
  auto* patched = reinterpret_cast<volatile unsigned char*>(
                      const_cast<std::uint64_t*>(kPatched.data())) + page;
  void* patchedPage = const_cast<unsigned char*>(patched);
  ASSERT_EQ(mprotect(patchedPage, page, PROT_READ | PROT_WRITE), 0);
  patched[5] = 0xcc;
  ASSERT_EQ(mprotect(patchedPage, page, PROT_READ), 0);
  const std::size_t pages = kTableBytes / page;
  sum(kPatched);
  ASSERT_EQ(presentPages(kPatched.data(), pages), pages);

  releaseReadOnlyPages();

  EXPECT_EQ(presentPages(patchedPage, 1), 1u);
  EXPECT_EQ(patched[5], 0xcc);
  // Its neighbours are the file's and go.
  EXPECT_EQ(presentPages(kPatched.data(), 1), 0u);
  EXPECT_EQ(presentPages(static_cast<unsigned char*>(patchedPage) + page, pages - 2), 0u);
}

TEST(ReadOnlyPagesTest, WrittenAndRelocatedDataIsKept) {
  std::memset(written, 0x5a, sizeof written);
  const std::size_t writtenPages = presentPages(written, 3);

  releaseReadOnlyPages();

  EXPECT_EQ(presentPages(written, 3), writtenPages);
  for (const unsigned char byte : written) ASSERT_EQ(byte, 0x5a);
  EXPECT_EQ(std::string_view(kRelocated[0]), "dot");
  EXPECT_EQ(std::string_view(kRelocated[1]), "dash");
  EXPECT_EQ(std::string_view(kRelocated[2]), "gap");
}

}  // namespace
}  // namespace varnolt
