// Reading a whole text file the user names, such as a beacon list.
#pragma once

#include <optional>
#include <string>

#include "console/seam.h"

namespace varnolt {

// The file's bytes; nothing, with the system's reason in `error`, when it
// cannot be opened or read (a folder, a missing file).
std::optional<std::string> readTextFile(const std::string& path, std::string* error);

// The file system as the seam's text files.
class SystemTextFiles final : public TextFiles {
 public:
  std::optional<std::string> read(const std::string& path, std::string* why) override {
    return readTextFile(path, why);
  }
};

}  // namespace varnolt
