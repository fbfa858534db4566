/*
 * Works out from a file's name alone what a recording holds. The name is split into extension and
 * tokens; the extension gives the raw format, then either the gqrx layout is read by position or
 * each token is tried as an I/Q mark, a frequency or part of a start stamp. What is not recognised
 * stays unset.
 */
#include "listen_mode/recording_name.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <vector>

#include "driver/utc_time.h"

namespace varnolt {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The unsigned char matters: tolower is undefined for negative values, which bytes beyond ASCII
  // can be.
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::ranges::all_of(text, [](unsigned char c) { return std::isdigit(c); });
}

// Takes a plain positive decimal only. Signs, exponents and zero are refused, and so is "1.2.3",
// because from_chars stops before its end.
std::optional<double> number(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos)
    return std::nullopt;
  double value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (status != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

// "350000Hz", "350kHz", "0.35MHz": the frequency in Hz.
std::optional<double> frequency(std::string_view token) {
  const std::string low = lower(token);
  for (const auto& [unit, scale] :
       {std::pair{"mhz", 1e6}, std::pair{"khz", 1e3}, std::pair{"hz", 1.0}}) {
    const std::string_view suffix = unit;
    // "350kHz" matches khz and gives 350 * 1000. It ends in "hz" too, but that would leave "350k",
    // which number() refuses. A bare "hz" is too short to match.
    if (low.size() > suffix.size() && low.ends_with(suffix))
      if (const auto value = number(std::string_view(low).substr(0, low.size() - suffix.size())))
        return *value * scale;
  }
  return std::nullopt;
}

// Empty pieces are dropped, so "a__b" gives two tokens. The views point into the caller's text,
// which must outlive them.
std::vector<std::string_view> tokens(std::string_view stem) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0; at <= stem.size();) {
    const std::size_t end = std::min(stem.find_first_of("_- ", at), stem.size());
    if (end > at) out.push_back(stem.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

}  // namespace

RecordingName readRecordingName(std::string_view path) {
  RecordingName name;
  const std::size_t slash = path.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Searched after the last slash, so a dot in a folder's name is not taken for an extension. The
  // last dot counts: "band_0.35MHz.cu8" keeps "band_0.35MHz" as its stem.
  const std::size_t dot = base.find_last_of('.');
  const std::string extension = dot == std::string_view::npos ? "" : lower(base.substr(dot + 1));
  const std::string_view stem = dot == std::string_view::npos ? base : base.substr(0, dot);
  const std::vector<std::string_view> parts = tokens(stem);

  if (extension == "cu8" || extension == "u8") name.raw = RawIqFormat::kCu8;
  if (extension == "cs16" || extension == "s16" || extension == "sc16")
    name.raw = RawIqFormat::kCs16;
  if (extension == "cf32" || extension == "fc32" || extension == "cfile")
    name.raw = RawIqFormat::kCf32;

  // gqrx_20261231_221500_350000_96000_fc.raw: UTC, centre, rate, complex float.
  if (parts.size() >= 6 && lower(parts[0]) == "gqrx" && allDigits(parts[3]) &&
      allDigits(parts[4]) && lower(parts[5]) == "fc") {
    // These numbers carry no unit and the stamp no Z, so the loop below would miss them; hence the
    // early return. Only in this layout does "raw" mean complex floats.
    name.centreHz = number(parts[3]);
    name.rateHz = number(parts[4]);
    name.startUtc = readUtcTime(std::string(parts[1]) + "_" + std::string(parts[2]));
    if (extension == "raw") name.raw = RawIqFormat::kCf32;
    name.iq = true;
    return name;
  }
  // When several tokens fit, the last one wins. The stamp needs two neighbours, eight digits and
  // then seven characters ending in Z.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string low = lower(parts[i]);
    if (low == "iq" || low == "rf") name.iq = true;
    if (const auto hz = frequency(parts[i])) name.centreHz = hz;
    // 20261231_221500Z
    if (i + 1 < parts.size() && parts[i].size() == 8 && allDigits(parts[i]) &&
        parts[i + 1].size() == 7 && (parts[i + 1][6] == 'Z' || parts[i + 1][6] == 'z'))
      if (const auto utc = readUtcTime(std::string(parts[i]) + "_" + std::string(parts[i + 1])))
        name.startUtc = utc;
  }
  // A raw extension is enough by itself, as in "night.cs16".
  if (name.raw) name.iq = true;
  return name;
}

}  // namespace varnolt
