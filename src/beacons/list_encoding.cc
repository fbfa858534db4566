/*
 * Tests whether bytes form UTF-8 and converts Windows-1252 bytes into it. isUtf8 walks one
 * sequence at a time and stops at the first fault; utf8FromWindows1252 maps each byte to a code
 * point, which appendUtf8 writes out when it is not ASCII. The converter does not look at what it
 * is given, so text already in UTF-8 must be kept away from it or it is encoded twice.
 */
#include "beacons/list_encoding.h"

#include <array>

namespace varnolt {
namespace {

// 0x80-0x9F in Windows-1252; the rest of the upper half is Latin-1, whose
// bytes are their own code points.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,  //
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// Writes at most three bytes, so point must be below 0x10000, as the char16_t table guarantees.
// 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

}  // namespace

bool isUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    // The second byte's range rules out overlong forms, surrogates and
    // points beyond U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // Refuses a cut sequence before the loop can read past the end; at is below the size here, so
    // the subtraction cannot wrap.
    if (text.size() - at < length) return false;
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return false;
    }
    at += length;
  }
  return true;
}

std::string utf8FromWindows1252(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    // Plain char may be signed: 0xF6 would be negative and pass for ASCII.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80)
      out += c;
    else if (byte < 0xA0)
      appendUtf8(out, kHighControls[byte - 0x80]);
    else
      appendUtf8(out, byte);
  }
  return out;
}

}  // namespace varnolt
