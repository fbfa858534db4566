// What a command-line mode writes to its two streams, and its status.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace varnolt {

struct Output {
  int status;
  std::string out;
  std::string err;
};

inline std::string readBack(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

// Runs `mode` with temporary files for its standard output and error.
inline Output capture(const std::function<int(std::FILE*, std::FILE*)>& mode) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = mode(out, err);
  return {status, readBack(out), readBack(err)};
}

}  // namespace varnolt
