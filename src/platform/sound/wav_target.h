// Whether a path may take a recording: checked before anything is written or
// the screen starts, so that a wrong path costs nothing.
#pragma once

#include <optional>
#include <string>

namespace varnolt {

// Nothing when `path` is free, an empty file or a WAV file (which the
// recording replaces); otherwise one line saying why it is left alone: a file
// of something else, or no regular file at all (a FIFO or a device would
// block or swallow the recording).
std::optional<std::string> wavTargetProblem(const std::string& path);

}  // namespace varnolt
