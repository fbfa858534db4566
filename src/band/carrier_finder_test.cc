/*
 * Checks carrier detection at two levels. Hand-built power spectra go straight into findCarriers,
 * so each acceptance rule is tried without a transform or randomness. A synthesized tone in noise
 * then runs through CarrierFinder, where the carrier found in the recent spectrum seeds the
 * measurement over everything fed.
 */
#include "band/carrier_finder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

namespace varnolt::band {
namespace {

constexpr double kBinHz = 1.5;
constexpr double kFirstHz = -3000;

// A flat noise floor of 1 with narrow peaks (dB above it) at the given frequencies.
std::vector<float> spectrumWith(std::initializer_list<std::pair<double, double>> peaks) {
  std::vector<float> power(4000, 1.0F);
  for (const auto& [hz, db] : peaks) {
    const auto bin = static_cast<std::size_t>(std::lround((hz - kFirstHz) / kBinHz));
    power[bin] = static_cast<float>(std::pow(10.0, db / 10));
    // Equal shoulders 6 dB down keep the interpolated peak on its bin's centre. Both neighbours
    // are written unchecked, so a peak must not fall on the first or last bin.
    power[bin - 1] = power[bin + 1] = power[bin] / 4;
  }
  return power;
}

struct PeaksCase {
  const char* name;
  std::vector<float> power;
  std::vector<double> carriersHz;  // strongest first
};

TEST(FindCarriers, TellsCarriersFromSidebandsAndNoise) {
  const PeaksCase cases[] = {
      {"one carrier", spectrumWith({{0, 30}}), {0}},
      {"neighbours 500 Hz apart", spectrumWith({{0, 30}, {500, 25}}), {0, 500}},
      {"a weaker peak 1020 Hz off is a tone sideband",
       spectrumWith({{0, 30}, {1020, 20}, {-1020, 21}}),
       {0}},
      {"a weaker peak 1000 Hz off is a carrier of its own",
       spectrumWith({{0, 30}, {1000, 20}}),
       {0, 1000}},
      {"a peak 400 Hz off no weaker is a carrier", spectrumWith({{0, 30}, {400, 29}}), {0, 400}},
      {"a weak carrier 20 Hz from a strong beacon's sideband",
       spectrumWith({{0, 40}, {1020, 32}, {1000, 20}}),
       {0, 1000}},
      {"below the threshold", spectrumWith({{0, 9}}), {}},
  };
  for (const PeaksCase& c : cases) {
    const std::vector<Carrier> found = findCarriers(c.power, kFirstHz, kBinHz);
    // Stops the test on a mismatch, because the loop below indexes the expected list by what was
    // found.
    ASSERT_EQ(found.size(), c.carriersHz.size()) << c.name;
    // Half a bin allows for rounding in the built spectrum: 1000 Hz lands on bin 2667, which
    // stands at 1000.5 Hz.
    for (std::size_t i = 0; i < found.size(); ++i)
      EXPECT_NEAR(found[i].offsetHz, c.carriersHz[i], kBinHz / 2) << c.name;
  }
}

TEST(CarrierFinder, MeasuresACarrierBetweenBinsInNoise) {
  const double rate = 48000, hz = 1234.56;
  CarrierFinder finder(rate);
  std::mt19937 random(3);
  std::normal_distribution<float> noise(0.0F, 0.01F);
  // At 48 kHz a spectrum takes 32768 samples, so these 288000 fill eight and the remainder goes
  // unmeasured.
  std::vector<std::complex<float>> iq(static_cast<std::size_t>(rate * 6));
  // 10 dB carrier to noise in 2.5 kHz: noise power 2e-4 over 48 kHz.
  const double amplitude = std::sqrt(2e-4 * 2500 / rate * 10);
  for (std::size_t n = 0; n < iq.size(); ++n)
    iq[n] = std::complex<float>(
                std::polar(amplitude, 2 * std::numbers::pi * hz * static_cast<double>(n) / rate)) +
            std::complex<float>(noise(random), noise(random));
  finder.feed(iq);
  const std::vector<Carrier> recent = finder.recent();
  ASSERT_EQ(recent.size(), 1U);
  const std::optional<Carrier> measured = finder.measured(recent[0].offsetHz, 8);
  ASSERT_TRUE(measured);
  EXPECT_NEAR(measured->offsetHz, hz, 0.5);
  EXPECT_NEAR(measured->cnrDb, 10, 2);
}

}  // namespace
}  // namespace varnolt::band
