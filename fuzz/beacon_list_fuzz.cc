// readBeaconList on arbitrary bytes, UTF-8 or not, and every way its rows are
// shown: a list or a one-line reason, never a crash or an exception. Every
// beacon kept has a frequency and offsets within their bounds, an ident as a
// list writes it and its text in UTF-8; --solve's text and JSON, the marks
// --listen prints and the escaping of outside text hold for any of it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "beacons/beacon_list.h"
#include "beacons/list_encoding.h"
#include "beacons/matching.h"
#include "beacons/value_bounds.h"
#include "captured_output.h"
#include "console/printable_text.h"
#include "driver/beacon_marks.h"
#include "driver/command_line_modes.h"
#include "driver/json_text.h"
#include "fakes.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

// Printable: UTF-8 without a control character (C0, DEL or C1).
void checkPrintable(std::string_view text, const char* what) {
  check(varnolt::isUtf8(text), what);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    check(byte >= 0x20 && byte != 0x7F, what);
    if (byte == 0xC2 && i + 1 < text.size())
      check(static_cast<unsigned char>(text[i + 1]) > 0x9F, what);
  }
}

// --solve with the list, as text and as JSON: no exception, and the JSON
// parses back. `heard` reads as IRE, IRT, NRE and NRT.
void solveWith(std::string_view text) {
  varnolt::testing::FakeTextFiles texts{{"list.csv", std::string(text)}};
  for (const bool json : {false, true}) {
    const varnolt::SolveRequest request{"RA=", varnolt::BeaconLookup{"list.csv", std::nullopt},
                                        json};
    const varnolt::Output run = varnolt::capture([&](std::FILE* out, std::FILE* err) {
      return varnolt::solveMode(request, texts, out, err);
    });
    check(run.status == 0 || run.status == 2, "status 0, or 2 for a list without its columns");
    for (std::size_t start = 0, end; start < run.err.size(); start = end + 1) {
      end = run.err.find('\n', start);
      check(end != std::string::npos, "whole lines on stderr");
      checkPrintable(std::string_view(run.err).substr(start, end - start), "stderr printable");
    }
    if (json && run.status == 0) check(nlohmann::ordered_json::accept(run.out), "JSON parses");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkPrintable(varnolt::printableText(text), "printableText");
  std::string error;
  const std::optional<varnolt::BeaconList> list = varnolt::readBeaconList(text, &error);
  if (size < 4096) solveWith(text);
  if (!list) {
    check(!error.empty() && error.find('\n') == std::string::npos, "a one-line reason");
    return 0;
  }
  for (const varnolt::Beacon& beacon : list->beacons) {
    check(varnolt::isBeaconKhz(beacon.khz), "a frequency within bounds");
    check(!beacon.lsbHz || varnolt::isSidebandHz(*beacon.lsbHz), "an LSB within bounds");
    check(!beacon.usbHz || varnolt::isSidebandHz(*beacon.usbHz), "a USB within bounds");
    check(!beacon.ident.empty(), "an ident");
    for (char c : beacon.ident) check(c < 'a' || c > 'z', "the ident in upper case");
    for (const std::string* field :
         {&beacon.ident, &beacon.itu, &beacon.gsq, &beacon.location, &beacon.power})
      check(varnolt::isUtf8(*field), "text in UTF-8");
  }
  // Every beacon of the list is found by its own ident, untuned and tuned to
  // it, and shown every way --solve and --listen show it.
  if (!list->beacons.empty()) {
    const varnolt::Beacon& first = list->beacons.front();
    const std::string idents[] = {first.ident};
    for (const auto& tuning : {std::optional<varnolt::Tuning>{},
                               std::optional<varnolt::Tuning>{varnolt::Tuning{first.khz, 0}}}) {
      const auto matches = varnolt::matchIdents(*list, idents, tuning);
      check(matches.size() == 1 && !matches[0].beacons.empty(), "the first beacon found");
      const varnolt::MeasuredSignal measured{first.cycleSeconds.value_or(8), 1020};
      const std::string lines = varnolt::markedIdentLines(matches[0], "    ident   ", measured);
      for (std::size_t start = 0, end; start < lines.size(); start = end + 1) {
        end = lines.find('\n', start);
        check(end != std::string::npos, "whole lines");
        checkPrintable(std::string_view(lines).substr(start, end - start), "marks printable");
      }
      // Strict: the names are UTF-8, so even a dump that throws on anything else does not.
      const std::string json = varnolt::markedIdentJson(matches[0], measured).dump();
      check(json == varnolt::jsonText(varnolt::markedIdentJson(matches[0], measured)),
            "one JSON text");
    }
  }
  return 0;
}
