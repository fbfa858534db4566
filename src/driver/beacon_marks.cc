/*
 * Loads the beacon list a user names and writes idents with their matched beacons, as aligned text
 * or as JSON. The writers work from IdentBeacons, which hold pointers to beacons, so those beacons
 * must outlive the call. When a measured signal is given, text and JSON draw on the same two
 * comparisons and leave out whichever has no result. Text passes the list's strings through
 * printableText, while JSON keeps them as they are.
 */
#include "driver/beacon_marks.h"

#include <cmath>

#include "beacons/value_bounds.h"
#include "console/printable_text.h"

namespace varnolt {
namespace {

// 440, 440.5, 1234.56: as many decimals as the number has.
std::string numberText(double value) {
  char text[32];
  // Ten significant digits drop binary noise and trailing zeros, so 440.0 gives 440 and 440.7
  // stays 440.7. The longest result, with sign and exponent, fits in 32 bytes.
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

std::string_view sidebandName(Sideband sideband) {
  return sideband == Sideband::kLower ? "LSB" : "USB";
}

std::optional<CycleComparison> cycleOf(const Beacon& beacon, const MeasuredSignal& measured) {
  // Stops an unmeasured cycle here, so that text and JSON both omit it instead of comparing 0 with
  // the list.
  if (measured.cycleSeconds <= 0) return std::nullopt;
  return compareCycle(measured.cycleSeconds, beacon);
}

}  // namespace

std::optional<BeaconList> loadBeaconList(TextFiles& texts, const std::string& path,
                                         std::FILE* err) {
  // Filled by whichever step fails, the read or the parse, so one message below serves both.
  std::string error;
  std::optional<BeaconList> list;
  if (const std::optional<std::string> text = texts.read(path, &error))
    list = readBeaconList(*text, &error);
  const std::string name = printableText(path);
  if (!list) {
    std::fprintf(err, "varnolt: %s: %s\n", name.c_str(), error.c_str());
    return std::nullopt;
  }
  const auto rows = [](std::size_t count) { return count == 1 ? "row" : "rows"; };
  // Skipped rows do not fail the load. The two kinds are counted apart, so a list with both gives
  // two lines.
  if (list->skippedRows > 0)
    std::fprintf(err, "varnolt: %s: %zu %s skipped (no readable frequency and ident)\n",
                 name.c_str(), list->skippedRows, rows(list->skippedRows));
  if (list->outOfBoundsRows > 0)
    std::fprintf(err,
                 "varnolt: %s: %zu %s skipped (KHz above 0 and up to %g, LSB and USB 0 to %g Hz)\n",
                 name.c_str(), list->outOfBoundsRows, rows(list->outOfBoundsRows), kHighestKhz,
                 kHighestSidebandHz);
  return list;
}

std::string beaconMark(const Beacon& beacon) {
  std::string mark = numberText(beacon.khz) + " kHz";
  // An empty field is left out together with its separator, so a missing location leaves no gap
  // before the ITU code.
  for (const std::string* field : {&beacon.location, &beacon.itu, &beacon.gsq})
    if (!field->empty()) mark += "  " + printableText(*field);
  return mark;
}

nlohmann::ordered_json beaconJson(const Beacon& beacon) {
  nlohmann::ordered_json row = {{"khz", beacon.khz}, {"ident", beacon.ident}};
  const auto text = [&](const char* key, const std::string& value) {
    if (!value.empty()) row[key] = value;
  };
  // Tests presence, not value, so a listed offset of 0 Hz is still written.
  const auto number = [&](const char* key, const std::optional<double>& value) {
    if (value) row[key] = *value;
  };
  text("location", beacon.location);
  text("itu", beacon.itu);
  text("gsq", beacon.gsq);
  number("sec", beacon.cycleSeconds);
  number("lsb", beacon.lsbHz);
  number("usb", beacon.usbHz);
  text("pwr", beacon.power);
  return row;
}

std::string comparisonText(const Beacon& beacon, const MeasuredSignal& measured) {
  const auto verdict = [](bool agrees) {
    return agrees ? " agrees with the list's " : " is not the list's ";
  };
  std::string text;
  // Rounding is for display only: 8.14 s prints as 8.1, but cycleOf judged the unrounded value.
  if (const std::optional<CycleComparison> cycle = cycleOf(beacon, measured))
    text = "cycle " + numberText(std::round(measured.cycleSeconds * 10) / 10) + " s" +
           verdict(cycle->agrees) + numberText(cycle->listedSeconds) + " s";
  if (const std::optional<PitchComparison> pitch = comparePitch(measured.pitchHz, beacon))
    text += (text.empty() ? "pitch " : "; pitch ") + numberText(std::round(measured.pitchHz)) +
            " Hz" + verdict(pitch->agrees) + std::string(sidebandName(pitch->sideband)) + " " +
            numberText(pitch->listedHz) + " Hz";
  return text;
}

nlohmann::ordered_json markedIdentJson(const IdentBeacons& ident,
                                       const std::optional<MeasuredSignal>& measured) {
  // An explicit array, so that an ident without beacons gives [] and not null.
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const Beacon* beacon : ident.beacons) {
    nlohmann::ordered_json row = beaconJson(*beacon);
    if (measured) {
      // A comparison that cannot be made leaves its keys out, so a reader must test for the key
      // before taking false as disagreement.
      if (const std::optional<CycleComparison> cycle = cycleOf(*beacon, *measured))
        row["cycle_agrees"] = cycle->agrees;
      if (const std::optional<PitchComparison> pitch = comparePitch(measured->pitchHz, *beacon)) {
        row["pitch_agrees"] = pitch->agrees;
        row["pitch_sideband"] = pitch->sideband == Sideband::kLower ? "lsb" : "usb";
      }
    }
    rows.push_back(std::move(row));
  }
  return {{"ident", ident.ident}, {"beacons", std::move(rows)}};
}

std::string markedIdentLines(const IdentBeacons& ident, std::string_view lead,
                             const std::optional<MeasuredSignal>& measured) {
  std::string text = std::string(lead) + printableText(ident.ident);
  // Measured before any mark is added, to line later rows up under the first mark: "DRE" and two
  // blanks give 5.
  const std::string indent(text.size() + 2, ' ');
  // With no beacons the loop adds nothing and the line is the lead and the ident alone.
  for (std::size_t i = 0; i < ident.beacons.size(); ++i) {
    text += (i == 0 ? "  " : "\n" + indent) + beaconMark(*ident.beacons[i]);
    if (measured)
      if (const std::string compared = comparisonText(*ident.beacons[i], *measured);
          !compared.empty())
        text += "\n" + indent + compared;
  }
  return text + '\n';
}

void printMarkedIdents(const std::vector<IdentBeacons>& idents, std::FILE* out) {
  for (const IdentBeacons& ident : idents)
    std::fputs(markedIdentLines(ident, "", std::nullopt).c_str(), out);
}

}  // namespace varnolt
