/*
 * Asks stat about the path first and opens only a non-empty regular file, which its first twelve
 * bytes then decide.
 */
#include "platform/sound/wav_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace varnolt {

std::optional<std::string> wavTargetProblem(const std::string& path) {
  struct stat about {};
  if (stat(path.c_str(), &about) != 0) return std::nullopt;  // made new, or its open says why
  if (!S_ISREG(about.st_mode))
    return path + " is not a regular file; give a new file or a WAV file to replace";
  if (about.st_size == 0) return std::nullopt;
  char head[12] = {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // A file that cannot be opened or is shorter than 12 bytes is refused too. Bytes 4 to 7 hold a
  // size, so they are not compared.
  const bool wav = fd >= 0 && ::read(fd, head, sizeof head) == sizeof head &&
                   std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
  if (fd >= 0) ::close(fd);
  if (wav) return std::nullopt;
  return path + " holds something other than a WAV file; it is left as it is";
}

}  // namespace varnolt
