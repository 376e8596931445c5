// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/term/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glidebar::player {
namespace {

// A decoded input, written short: "k:113" a key, "p:12,5" a press (and
// r, m for release, motion; "P" a press in pixels), "reply:..." a reply
// with its ESC shown as "^".
std::string Show(const TermInput& in) {
  switch (in.kind) {
    case TermInput::Kind::kKey: return "k:" + std::to_string(in.key);
    case TermInput::Kind::kPress:
    case TermInput::Kind::kRelease:
    case TermInput::Kind::kMotion: {
      // The pixel mark goes in front of the letter, so a press at 641,351 reads "Pp:641,351" in
      // pixels and "p:641,351" in cells.
      const char* k = in.kind == TermInput::Kind::kPress ? "p" : in.kind == TermInput::Kind::kRelease ? "r" : "m";
      return std::string(in.pixels ? "P" : "") + k + ":" + std::to_string(in.x) + "," + std::to_string(in.y);
    }
    case TermInput::Kind::kReply: {
      std::string s = "reply:";
      for (char c : in.reply) s += c == '\x1b' ? '^' : c;
      return s;
    }
  }
  return "?";
}

// Feeds all the bytes before it asks for an input, so `split` changes only how they are cut into
// Feed calls. The decoder comes by reference: what it still holds carries over to the next call,
// and empty `bytes` just collect what is waiting.
std::vector<std::string> Decode(InputDecoder& d, const std::string& bytes, bool split) {
  if (split) {
    for (char c : bytes) d.Feed(std::string(1, c));
  } else {
    d.Feed(bytes);
  }
  std::vector<std::string> out;
  TermInput in;
  while (d.Next(&in)) out.push_back(Show(in));
  return out;
}

std::string K(int key) { return "k:" + std::to_string(key); }

// Runs each case twice against the same list, whole and cut after each byte: where the input is
// split must not change what comes out.
TEST(InputDecoder, KeysAndSequencesWholeOrByteByByte) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> want;
  };
  // A hex escape takes in every hex digit after it, so a literal is cut in two where such a digit
  // follows as text: "\xac" then "b", as "\xacb" would be a single escape.
  const Case kCases[] = {
      {"the view's keys", " +-sfq", {K(' '), K('+'), K('-'), K('s'), K('f'), K('q')}},
      {"control codes", std::string("\x03\r\x7f", 3), {K(3), K(13), K(127)}},
      {"arrows, CSI and SS3",
       "\x1b[A\x1b[B\x1bOC\x1bOD",
       {K(kTermKeyUp), K(kTermKeyDown), K(kTermKeyRight), K(kTermKeyLeft)}},
      {"Home and End, every form",
       "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {K(kTermKeyHome), K(kTermKeyEnd), K(kTermKeyHome), K(kTermKeyEnd), K(kTermKeyHome), K(kTermKeyEnd),
        K(kTermKeyHome), K(kTermKeyEnd)}},
      {"with modifiers", "\x1b[1;5H\x1b[1;2F\x1b[3;5~", {K(kTermKeyHome), K(kTermKeyEnd), K(kTermKeyDelete)}},
      {"editing and function keys",
       "\x1b[2~\x1b[5~\x1b[6~\x1bOP\x1b[15~\x1b[24~",
       {K(kTermKeyInsert), K(kTermKeyPageUp), K(kTermKeyPageDown), K(kTermKeyF1), K(kTermKeyF1 + 4),
        K(kTermKeyF1 + 11)}},
      {"UTF-8 to code page 437",
       "\xc3\xa9\xe2\x96\x91\xce\xb2\xc3\x87",  // é ░ β Ç
       {K(0x82), K(0xB0), K(0xE1), K(0x80)}},
      {"characters CP437 lacks are dropped",
       "a\xe2\x82\xac"
       "b",
       {K('a'), K('b')}},  // €
      {"a broken character is dropped, the next byte kept",
       "\xc3"
       "x",
       {K('x')}},
      {"ESC and a character at once: Alt and the character", "\x1bq", {K('q')}},
      {"ESC then a control code: Esc and the code", "\x1b\r", {K(kTermKeyEscape), K('\r')}},
      {"two ESCs: the first is Esc at once", "\x1b\x1b[A", {K(kTermKeyEscape), K(kTermKeyUp)}},
      {"unknown sequences vanish whole",
       "\x1b[?2004h\x1b[>0;1c\x1b[38;5;1m\x1b]11;rgb:0/0/0\x07"
       "z",
       {K('z')}},
      {"a device status string vanishes",
       "\x1bP1$r0m\x1b\\"
       "z",
       {K('z')}},
      {"mouse: press, drag, release of the left button",
       "\x1b[<0;12;5M\x1b[<32;13;5M\x1b[<0;13;6m",
       {"p:12,5", "m:13,5", "r:13,6"}},
      {"mouse: wheel and other buttons vanish", "\x1b[<64;1;1M\x1b[<2;3;3M\x1b[<1;3;3m\x1b[<35;4;4M", {}},
      {"replies: attributes, sizes, modes, kitty",
       "\x1b[?62;4;22c\x1b[6;16;8t\x1b[?1016;2$y\x1b_Gi=31;OK\x1b\\",
       {"reply:^[?62;4;22c", "reply:^[6;16;8t", "reply:^[?1016;2$y", "reply:^_Gi=31;OK^\\"}},
  };
  for (const Case& c : kCases) {
    for (bool split : {false, true}) {
      InputDecoder d;
      EXPECT_EQ(Decode(d, c.bytes, split), c.want) << c.name << (split ? ", byte by byte" : "");
      // Dropped input must be finished with too: a decoder still waiting for more could swallow or
      // alter the next key.
      EXPECT_FALSE(d.pending()) << c.name;
    }
  }
}

TEST(InputDecoder, LoneEscIsHeldUntilItExpires) {
  InputDecoder d;
  EXPECT_TRUE(Decode(d, "\x1b", false).empty());
  EXPECT_TRUE(d.pending());
  // Until this call the ESC may still begin a sequence, so no key comes out; afterwards an empty
  // Decode collects it as the Esc key.
  d.Expire();
  EXPECT_EQ(Decode(d, "", false), std::vector<std::string>{K(kTermKeyEscape)});
  EXPECT_FALSE(d.pending());

  // A sequence cut off is dropped on expiry, not turned into keys.
  EXPECT_TRUE(Decode(d, "\x1b[1;", false).empty());
  EXPECT_TRUE(d.pending());
  d.Expire();
  // Had the first part been kept, these bytes would complete ESC [1;5H, which is Home with a
  // modifier; three plain keys show that it is gone.
  EXPECT_EQ(Decode(d, "5Hq", false), (std::vector<std::string>{K('5'), K('H'), K('q')}));

  // The rest of a sequence that comes in time completes it.
  EXPECT_TRUE(Decode(d, "\x1b", false).empty());
  // No Expire came between the two calls, so the held ESC joins "[F" into End rather than giving
  // Esc, "[" and "F".
  EXPECT_EQ(Decode(d, "[F", false), std::vector<std::string>{K(kTermKeyEnd)});
}

TEST(InputDecoder, MouseInPixelsOnceAsked) {
  InputDecoder d;
  d.set_pixel_mouse(true);
  // The report has the same form as one in cells; only the setting marks it as pixels, and the
  // numbers come through unchanged.
  EXPECT_EQ(Decode(d, "\x1b[<0;641;351M", false), std::vector<std::string>{"Pp:641,351"});
}

TEST(InputDecoder, OverlongSequencesStayBounded) {
  InputDecoder d;
  // A kitty answer of 100 kB is read to its end and the key after it kept.
  EXPECT_EQ(Decode(d, "\x1b_G" + std::string(100000, 'x') + "\x1b\\" + "q", false).back(), K('q'));
  // A CSI that never ends its parameters is cut at its bound, not grown.
  Decode(d, "\x1b[" + std::string(100000, '1'), false);
  // Only the last input is checked, so whatever the cut sequence or the "~" yields is left open;
  // what matters is that the decoder has recovered by the "q".
  EXPECT_EQ(Decode(d, "~q", false).back(), K('q'));
}

}  // namespace
}  // namespace glidebar::player
