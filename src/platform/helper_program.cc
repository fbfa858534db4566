#include "platform/helper_program.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace varnolt {
namespace {

// `relative` from the folder `folder` (no slash at its end), each leading
// "../" taken as the folder's parent: the path a reader expects to see named.
// (std::filesystem would do it, at some hundreds of kB of the program's size.)
std::string joined(std::string folder, std::string_view relative) {
  while (relative.starts_with("../")) {
    folder.erase(std::min(folder.rfind('/'), folder.size()));
    relative.remove_prefix(3);
  }
  return folder + '/' + std::string(relative);
}

}  // namespace

HelperFailure execHelper(const std::string& name, const std::string& installed, char** argv) {
  constexpr const char* kSelf = "/proc/self/exe";
  char self[PATH_MAX];
  const ssize_t length = readlink(kSelf, self, sizeof self);
  if (length < 0) return {HelperFailure::Why::kSelfUnknown, kSelf, errno};
  if (static_cast<std::size_t>(length) == sizeof self)
    return {HelperFailure::Why::kSelfUnknown, kSelf, ENAMETOOLONG};
  const std::string_view path(self, static_cast<std::size_t>(length));
  const std::string folder(path.substr(0, path.rfind('/')));
  const std::string places[] = {folder + '/' + name, joined(folder, installed)};
  for (const std::string& place : places) {
    execv(place.c_str(), argv);
    // Only a helper that is not there at all sends the search on: one found
    // but broken is the one meant, and is reported.
    if (errno != ENOENT && errno != ENOTDIR)
      return {HelperFailure::Why::kNotRunnable, place, errno};
  }
  return {HelperFailure::Why::kMissing, places[1], ENOENT};
}

}  // namespace varnolt
