#include "platform/read_only_pages.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <span>

namespace varnolt {
namespace {

// /proc/self/pagemap: one 64-bit entry a page.
constexpr std::uint64_t kPresent = std::uint64_t{1} << 63;
constexpr std::uint64_t kFileOrShared = std::uint64_t{1} << 61;
constexpr std::size_t kEntriesPerRead = 512;

struct Sweep {
  int pagemap = -1;
  std::uintptr_t page = 0;
  std::uintptr_t vdso = 0;
};

void release(std::uintptr_t begin, std::uintptr_t end) {
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

// Drops the pages from `begin` to `end` but those the process has a copy of
// its own of, which the file would not give back: a page patched by a
// debugger's breakpoint or a probe, or code relocated at load.
void releaseFilePages(const Sweep& sweep, std::uintptr_t begin, std::uintptr_t end) {
  std::uint64_t entries[kEntriesPerRead];
  std::uintptr_t runStart = begin;
  for (std::uintptr_t at = begin; at < end;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uintptr_t>((end - at) / sweep.page, kEntriesPerRead));
    const ssize_t got = pread(sweep.pagemap, entries, want * sizeof entries[0],
                              static_cast<off_t>(at / sweep.page * sizeof entries[0]));
    if (got < static_cast<ssize_t>(sizeof entries[0])) return;  // what is not known is kept
    const std::size_t count = static_cast<std::size_t>(got) / sizeof entries[0];
    for (std::size_t n = 0; n < count; ++n, at += sweep.page) {
      const bool ownCopy = (entries[n] & kPresent) != 0 && (entries[n] & kFileOrShared) == 0;
      if (!ownCopy) continue;
      release(runStart, at);
      runStart = at + sweep.page;
    }
  }
  release(runStart, end);
}

// Called with the loader's list held: an object in it is mapped whole and
// cannot be unmapped meanwhile, so nothing else can lie in the ranges dropped.
int releaseObject(dl_phdr_info* object, std::size_t, void* data) {
  const Sweep& sweep = *static_cast<const Sweep*>(data);
  const std::span<const ElfW(Phdr)> headers(object->dlpi_phdr, object->dlpi_phnum);
  for (const ElfW(Phdr) & header : headers) {
    if (header.p_type != PT_LOAD) continue;
    const std::uintptr_t begin = object->dlpi_addr + header.p_vaddr;
    const std::uintptr_t end = begin + header.p_memsz;
    if (sweep.vdso != 0 && begin <= sweep.vdso && sweep.vdso < end) return 0;  // not a file
  }
  for (const ElfW(Phdr) & header : headers) {
    if (header.p_type != PT_LOAD || (header.p_flags & PF_W) != 0) continue;
    const std::uintptr_t begin = object->dlpi_addr + header.p_vaddr;
    // Only whole pages of the segment: an edge page may be shared with the next one.
    releaseFilePages(sweep, (begin + sweep.page - 1) & ~(sweep.page - 1),
                     (begin + header.p_memsz) & ~(sweep.page - 1));
  }
  return 0;
}

}  // namespace

void releaseReadOnlyPages() noexcept {
  Sweep sweep;
  sweep.pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (sweep.pagemap < 0) return;
  sweep.page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  sweep.vdso = getauxval(AT_SYSINFO_EHDR);
  dl_iterate_phdr(releaseObject, &sweep);
  close(sweep.pagemap);
}

}  // namespace varnolt
