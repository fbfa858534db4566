// A program of this package that does part of the work in place of the one
// running: found only beside the running program's own file (the build tree)
// or at its installed place relative to it, never through PATH or the
// environment.
#pragma once

#include <string>

namespace varnolt {

struct HelperFailure {
  enum class Why {
    kSelfUnknown,  // the running program's own file could not be read
    kMissing,      // neither place holds it
    kNotRunnable,  // it is there, but exec fails
  };
  Why why;
  std::string path;  // the path that failed (for kMissing the installed one)
  int error = 0;     // errno
};

// Replaces this process with the helper `name` beside the running program,
// or else at `installed` (a path relative to the running program's folder),
// run with the same `argv`. Returns only when neither can be run.
HelperFailure execHelper(const std::string& name, const std::string& installed, char** argv);

}  // namespace varnolt
