/*
 * Takes fixed amounts off a reading's clearness for its doubtful traits and maps the rest to a
 * confidence; doubt about polarity is applied later, by going back to clearness, scaling it and
 * mapping again.
 */
#include "listen/calibration.h"

#include <algorithm>
#include <cctype>

namespace varnolt::listen {
namespace {

// Clearness from which readings were right 95 times in 100 on the bench.
constexpr double kSureFrom = 0.8;
constexpr double kOneLetter = 0.1, kLongIdent = 0.3, kFaint = 0.15, kJoined = 0.4;
constexpr double kFaintDb = -8;

// Piecewise linear: kSureFrom and up to 0.5 and up, the rest below.
double calibrated(double c) {
  // The pieces leave a step between them, so a clearness short of kSureFrom stays under 0.5: 0.4
  // gives 0.245.
  return c >= kSureFrom ? 0.5 + 0.5 * (c - kSureFrom) / (1 - kSureFrom) : 0.49 * c / kSureFrom;
}

// Undoes calibrated(), piece by piece: 0.75 goes back to 0.9.
double clearnessOf(double confidence) {
  return confidence >= 0.5 ? kSureFrom + (confidence - 0.5) / 0.5 * (1 - kSureFrom)
                           : confidence / 0.49 * kSureFrom;
}

}  // namespace

std::size_t lettersOf(std::string_view heard) {
  return static_cast<std::size_t>(std::ranges::count_if(
      heard, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }));
}

double calibratedConfidence(double clearness, const HeardSignal& signal) {
  const std::string& ident = signal.idents.empty() ? signal.heard : signal.idents.front();
  const std::size_t letters = lettersOf(ident);
  double c = clearness;
  if (letters <= 1) c -= kOneLetter;
  if (letters >= 4) c -= kLongIdent;
  if (ident.find('+') != std::string::npos) c -= kJoined;
  if (signal.snrDb < kFaintDb) c -= kFaint;
  // The deductions add up and can exceed the clearness; unclamped, the confidence would turn
  // negative.
  c = std::clamp(c, 0.0, 1.0);
  return calibrated(c);
}

double lessSureOfPolarity(double confidence, double polaritySureness) {
  // Confidence 0.75 at sureness 0.5: clearness 0.9 halves to 0.45, giving about 0.28.
  return calibrated(clearnessOf(confidence) * std::clamp(polaritySureness, 0.0, 1.0));
}

}  // namespace varnolt::listen
