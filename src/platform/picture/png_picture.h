// Pictures drawn with cairo and written as PNG files (the only cairo code).
#pragma once

#include <optional>
#include <string>

#include "platform/picture/picture.h"

namespace varnolt {

// Why pictures cannot be written into `directory` (it is not there, not a
// folder or not writable), or nothing when they can.
std::optional<std::string> pictureDirectoryProblem(const std::string& directory);

// Draws `picture` into a file beside `path` and renames it to `path` once it
// is complete, so a failure never leaves part of a picture under that name.
// false and *why (the reason, one line) when it could not be written.
bool writePngPicture(const Picture& picture, const std::string& path, std::string* why);

}  // namespace varnolt
