/*
 * Feeds the key decoder the values wgetch() would return and compares the complete list of events
 * that comes out, so a missing, extra or misplaced event fails the case. The two table tests go
 * through one helper that builds a fresh decoder, feeds every value and flushes, so no state
 * carries over between rows. The last test drives a decoder by hand, because its waiting state can
 * only be seen between calls.
 */
#include "platform/terminal/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/keys.h"

namespace varnolt {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in KeyEvent's namespace,
// outside the unnamed one; otherwise a failed comparison prints raw bytes.
void PrintTo(const KeyEvent& e, std::ostream* os) {
  switch (e.kind) {
    case KeyEvent::Kind::kKey:
      *os << "key " << e.key;
      break;
    case KeyEvent::Kind::kRedraw:
      *os << "redraw";
      break;
    case KeyEvent::Kind::kResize:
      *os << "resize";
      break;
  }
}

namespace {

constexpr int kEsc = 27;
const KeyEvent kRedraw{KeyEvent::Kind::kRedraw, 0};
const KeyEvent kResize{KeyEvent::Kind::kResize, 0};
KeyEvent k(int code) { return {KeyEvent::Kind::kKey, code}; }
const KeyEvent kOther = k(kKeyOtherExtended);

// Widens each char to int, which gives a negative number for a high byte where char is signed.
// High bytes are therefore listed as plain numbers in the tables.
std::vector<int> bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct DecodeCase {
  const char* name;
  std::vector<int> input;  // what wgetch() returned, in order
  std::vector<KeyEvent> expected;
};

// Each input is decoded and then flushed, as when no further input arrives.
std::vector<KeyEvent> decodeAll(const std::vector<int>& input) {
  KeyDecoder decoder;
  std::vector<KeyEvent> out;
  for (int v : input) decoder.feed(v, out);
  decoder.flush(out);
  return out;
}

TEST(KeyDecoder, PlainAndNamedKeys) {
  // The literals 13 and 8 pin the values of kKeyEnter and kKeyBackspace, whichever form of the key
  // came in.
  const DecodeCase cases[] = {
      {"printable", bytes("aZ 9~"), {k('a'), k('Z'), k(' '), k('9'), k('~')}},
      {"enter in every form", {'\r', '\n', KEY_ENTER}, {k(13), k(13), k(13)}},
      {"backspace in every form", {KEY_BACKSPACE, 127, 8}, {k(8), k(8), k(8)}},
      {"editing keys",
       {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_END, KEY_DC},
       {k(kKeyUp), k(kKeyDown), k(kKeyLeft), k(kKeyRight), k(kKeyHome), k(kKeyEnd), k(kKeyDelete)}},
      {"other extended keys",
       {KEY_F(1), KEY_F(12), KEY_NPAGE, KEY_IC, KEY_A1, KEY_BTAB, KEY_MAX + 5},
       {kOther, kOther, kOther, kOther, kOther, kOther, kOther}},
      {"control and high bytes pass", {1, 3, 21, 128, 255}, {k(1), k(3), k(21), k(128), k(255)}},
      {"ctrl-l redraws", {'a', 12, 'b'}, {k('a'), kRedraw, k('b')}},
      {"resize", {KEY_RESIZE}, {kResize}},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeAll(c.input), c.expected);
  }
}

TEST(KeyDecoder, EscapeSequencesAreOneKey) {
  // For Esc [1;5P the bracket opens the sequence, the bytes 1;5 lie in 0x20-0x3f and keep it open,
  // and P, in 0x40-0x7e, ends it as one key. A value that fits nowhere ends the sequence and is
  // then decoded on its own, so Esc [1 followed by Enter gives two events.
  const DecodeCase cases[] = {
      {"lone esc", {kEsc}, {k(kEsc)}},
      {"two lone escs", {kEsc, kEsc}, {k(kEsc), k(kEsc)}},
      {"esc typed ahead of a letter", {kEsc, 'a', 'b'}, {k(kEsc), k('a'), k('b')}},
      {"esc then enter", {kEsc, '\r'}, {k(kEsc), k(13)}},
      {"unknown csi key", join({kEsc}, bytes("[1;5P")), {kOther}},
      {"csi with intermediate", join({kEsc}, bytes("[2 q")), {kOther}},
      {"csi then typed keys", join({kEsc}, bytes("[15;2~xy")), {kOther, k('x'), k('y')}},
      {"ss3 key", join({kEsc}, bytes("OP")), {kOther}},
      {"linux console function key", join({kEsc}, bytes("[[A")), {kOther}},
      {"two sequences back to back",
       join(join({kEsc}, bytes("[1;3A")), join({kEsc}, bytes("OQ"))),
       {kOther, kOther}},
      {"cut off after the bracket", join({kEsc}, bytes("[")), {kOther}},
      {"cut off in the parameters", join({kEsc}, bytes("[12;")), {kOther}},
      {"control byte ends a sequence", join(join({kEsc}, bytes("[1")), {'\r'}), {kOther, k(13)}},
      {"esc inside a sequence starts another",
       join(join({kEsc}, bytes("[1")), {kEsc}),
       {kOther, k(kEsc)}},
      {"resize after esc", {kEsc, KEY_RESIZE}, {k(kEsc), kResize}},
      {"named key after esc", {kEsc, KEY_UP}, {k(kEsc), k(kKeyUp)}},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeAll(c.input), c.expected);
  }
}

TEST(KeyDecoder, TellsTheReaderWhetherToWaitForMore) {
  KeyDecoder decoder;
  std::vector<KeyEvent> out;
  EXPECT_FALSE(decoder.pending());
  decoder.feed(kEsc, out);
  // ncurses has already waited for the rest of the sequence: no second wait.
  EXPECT_TRUE(decoder.pending());
  // The two queries differ only after a bare Esc; from the bracket on, both stay true until the
  // final byte.
  EXPECT_FALSE(decoder.midSequence());
  decoder.feed('[', out);
  EXPECT_TRUE(decoder.midSequence());
  decoder.feed('2', out);
  EXPECT_TRUE(decoder.midSequence());
  decoder.feed('~', out);
  EXPECT_FALSE(decoder.pending());
  EXPECT_EQ(out, std::vector<KeyEvent>{kOther});
}

}  // namespace
}  // namespace varnolt
