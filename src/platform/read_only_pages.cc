#include "platform/read_only_pages.h"

#include <elf.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <span>

namespace varnolt {
namespace {

struct Range {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;  // one past

  bool overlaps(const Range& other) const { return begin < other.end && other.begin < end; }
  bool contains(std::uintptr_t address) const { return begin <= address && address < end; }
};

Range rangeOf(const dl_phdr_info& object, const ElfW(Phdr) & header) {
  const std::uintptr_t begin = object.dlpi_addr + header.p_vaddr;
  return {begin, begin + header.p_memsz};
}

// An object with text relocations has its code written at load, so some of
// its "read-only" pages are the process's own copies.
bool relocatesItsCode(const dl_phdr_info& object, std::span<const ElfW(Phdr)> headers) {
  for (const ElfW(Phdr) & header : headers) {
    if (header.p_type != PT_DYNAMIC) continue;
    const auto* entry = reinterpret_cast<const ElfW(Dyn)*>(object.dlpi_addr + header.p_vaddr);
    for (; entry->d_tag != DT_NULL; ++entry) {
      if (entry->d_tag == DT_TEXTREL) return true;
      if (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL) != 0) return true;
    }
  }
  return false;
}

// Called with the loader's list held: an object in it is neither being
// unmapped nor half mapped, so nothing else can lie in the ranges dropped.
int releaseObject(dl_phdr_info* object, std::size_t, void*) {
  const std::span<const ElfW(Phdr)> headers(object->dlpi_phdr, object->dlpi_phnum);
  // The kernel's vDSO is listed too; it is not a file.
  const std::uintptr_t vdso = getauxval(AT_SYSINFO_EHDR);
  for (const ElfW(Phdr) & header : headers) {
    if (header.p_type == PT_LOAD && vdso != 0 && rangeOf(*object, header).contains(vdso)) return 0;
  }
  if (relocatesItsCode(*object, headers)) return 0;

  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  for (const ElfW(Phdr) & header : headers) {
    if (header.p_type != PT_LOAD || (header.p_flags & PF_W) != 0) continue;
    const Range segment = rangeOf(*object, header);
    // Data made read-only after its relocation is written, even where a
    // layout places it in a segment of its own.
    bool relocated = false;
    for (const ElfW(Phdr) & other : headers) {
      if (other.p_type == PT_GNU_RELRO && rangeOf(*object, other).overlaps(segment)) relocated = true;
    }
    if (relocated) continue;
    // Only whole pages of the segment: an edge page may be shared with the next one.
    const std::uintptr_t begin = (segment.begin + page - 1) & ~(page - 1);
    const std::uintptr_t end = segment.end & ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
  }
  return 0;
}

}  // namespace

void releaseReadOnlyPages() noexcept { dl_iterate_phdr(releaseObject, nullptr); }

}  // namespace varnolt
