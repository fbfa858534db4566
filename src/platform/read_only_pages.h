// Gives back the pages of code and read-only data that the start-up touched:
// the kernel maps a loaded file's pages into the process in 64 kB runs around
// each one touched and keeps them there for the process's life, so loading the
// sound library's 23 libraries, reading the terminal's description and every
// other step run once would stay resident for the whole session.
#pragma once

namespace varnolt {

// Drops this process's mappings of the pages of every loaded object (the
// program, each library) that are not writable: code and read-only data,
// read again from the file (the page cache) by the next touch. A page the
// process holds a copy of its own of (patched by a debugger's breakpoint or a
// probe, relocated code) is kept, and so is everything when the page map
// cannot be read. Safe from any thread, while libraries load or unload.
void releaseReadOnlyPages() noexcept;

}  // namespace varnolt
