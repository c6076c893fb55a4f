#include "tbl/codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "decode_sweep.h"

namespace strforge {
namespace {

using namespace std::string_literals;

struct CodecCase {
  std::string entry;
  std::string text;
};

TEST(EncodeTextTest, EscapesExactlyTheSet) {
  const CodecCase cases[] = {
      {"", ""},
      {"\x09\x7f\xa0", "<9><127><160>"},
      {"\x20\x7e\x9f\xff<>", "\x20\x7e\x9f\xff<>"},
      {"Hello\r\nWorld\0"s, "Hello<13><10>World<0>"},
      {"<65>", "<65>"},
      {"\x1f\x01", "<31><1>"},
  };
  for (const CodecCase& c : cases) EXPECT_EQ(EncodeText(c.entry), c.text) << c.text;
}

// The encoder one byte at a time, as the text form defines it: the control
// bytes, 127 and 160 become "<v>", every other byte stays.
std::string EncodeOneByOne(std::string_view entry) {
  std::string text;
  for (unsigned char c : entry) {
    if (c < 32 || c == 127 || c == 160) {
      text += "<" + std::to_string(c) + ">";
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

// The encoder passes over long entries many bytes at a time with its own
// test of the set: eight bytes a word, and 64 a step where the entry has
// so many left. Every byte value at every position of a word, and of a
// step, among plain bytes, and with an escaped byte just below or above
// it; then long random entries, biased towards the values on both sides of
// each edge of the set; runs of escaped bytes up to the entry's end.
TEST(EncodeTextTest, MatchesOneByteAtATimeOnLongEntries) {
  const struct {
    size_t size;   // of the entry
    size_t width;  // the places looked at, from byte 16 on
  } shapes[] = {{40, 8}, {200, 64}, {100, 64}};
  for (const auto& shape : shapes) {
    for (int v = 0; v < 256; ++v) {
      for (size_t at = 0; at < shape.width; ++at) {
        for (int neighbour : {0, -1, 1}) {
          std::string entry(shape.size, 'a');
          entry[16 + at + neighbour] = '\x1f';
          entry[16 + at] = static_cast<char>(v);
          ASSERT_EQ(EncodeText(entry), EncodeOneByOne(entry))
              << v << " at " << at << ", escape at " << neighbour << ", size " << shape.size;
        }
      }
    }
  }
  // Runs of escaped bytes, as text of control bytes has them, that reach
  // the end of the entry from every place of a step.
  for (size_t plain = 0; plain < 70; ++plain) {
    for (size_t run : {1, 63, 64, 65, 130}) {
      std::string entry(plain, 'a');
      for (size_t i = 0; i < run; ++i) entry += static_cast<char>(i % 2 ? 160 : i % 32);
      ASSERT_EQ(EncodeText(entry), EncodeOneByOne(entry)) << plain << " plain, " << run;
    }
  }
  std::mt19937 rng(20261223);
  const unsigned char edges[] = {0, 1, 30, 31, 32, 33, 126, 127, 128, 159, 160, 161, 254, 255};
  for (int round = 0; round < 2000; ++round) {
    std::string entry(8 + rng() % 300, '\0');
    for (char& c : entry) {
      c = static_cast<char>(rng() % 2 ? edges[rng() % std::size(edges)] : rng() % 256);
    }
    ASSERT_EQ(EncodeText(entry), EncodeOneByOne(entry)) << round;
  }
}

TEST(DecodeTextTest, WorkedExamples) {
  const CodecCase cases[] = {
      {"", ""},
      {"A", "<65>"},
      {"\0"s, "<0>"},
      {"\t\t", "<9><9>"},
      {"Hello\r\nWorld\0"s, "Hello<13><10>World<0>"},
      // Not escapes: above 255, leading zeros, a sign, no digits.
      {"<256>", "<256>"},
      {"<007>", "<007>"},
      {"<-1>", "<-1>"},
      {"<>", "<>"},
      {"<1234>", "<1234>"},
      {"<", "<"},
      {"<12", "<12"},
      // A decoded byte takes part in later searches.
      {"<A>", "<<65>>"},
      {"<", "<60>60>"},
      {"A", "<60>65>"},
      {"<10>", "<1<48>>"},
      {">", "<6<50>>"},
      {"5", "<<53>3>"},
      {"d", "<1<48>0>"},
      {"\xff", "<2<53>5>"},
      {">>", "<62><62>"},
  };
  for (const CodecCase& c : cases) {
    EXPECT_EQ(DecodeText(c.text), c.entry) << c.text;
    EXPECT_EQ(DecodeSweepLiteral(c.text), c.entry) << c.text;
  }
}

// The decoder copies plain text eight bytes at a time up to the next "<":
// an escape, and a "<" that begins none, at every position of texts that
// end within or just past such a piece.
// Texts of up to 20 bytes, and texts about the 16 and 64 bytes that the
// copy takes at a time, which an escape in the last byte of a step, or
// just past one, must not slip through.
TEST(DecodeTextTest, FindsEscapesAtEveryPosition) {
  const CodecCase marks[] = {{"\t", "<9>"}, {"<", "<"}, {"<1", "<1"}, {"\xa0", "<160>"}};
  std::vector<size_t> sizes;
  for (size_t size = 0; size <= 20; ++size) sizes.push_back(size);
  for (size_t size = 60; size <= 70; ++size) sizes.push_back(size);
  for (size_t size = 124; size <= 134; ++size) sizes.push_back(size);
  for (const CodecCase& mark : marks) {
    for (size_t size : sizes) {
      for (size_t at = 0; at <= size; ++at) {
        const std::string text = std::string(at, 'a') + mark.text + std::string(size - at, 'b');
        const std::string entry = std::string(at, 'a') + mark.entry + std::string(size - at, 'b');
        ASSERT_EQ(DecodeText(text), entry) << text;
      }
    }
  }
}

TEST(DecodeTextTest, UndoesEncodeForEveryByte) {
  std::string all;
  for (int v = 0; v < 256; ++v) all.push_back(static_cast<char>(v));
  EXPECT_EQ(DecodeText(EncodeText(all)), all);
}

// Random text over the bytes escapes are made of, plus a few others, with
// a bias towards escape-like runs.
// With `plain` above 0, runs of up to that many plain bytes come between
// the others.
std::string RandomEscapeText(std::mt19937& rng, size_t length, size_t plain = 0) {
  static const std::string alphabet = "<<<<>>>0123456789012345655x\x01";
  static const std::string pieces[] = {"<60>", "<62>", "<48>",  "<53>", "<57>", "<6",
                                       "<2",   "<1",   "0>",    "2>",   "5>",   "7>",
                                       "<",    ">",    "<255>", "<0>",  "<10>"};
  std::string text;
  while (text.size() < length) {
    if (plain > 0 && rng() % 2) {
      text.append(rng() % (plain + 1), 'p');
    } else if (rng() % 2) {
      text += alphabet[rng() % alphabet.size()];
    } else {
      text += pieces[rng() % std::size(pieces)];
    }
  }
  return text;
}

// The fast decoder must agree with the literal sweep on every random text:
// short ones, ones long enough for runs of escape bytes of over 32 bytes,
// which the decoder sweeps another way than the short ones, and ones whose
// escapes lie apart, far enough for the copy's longer steps. Where no "<"
// is followed by a digit, the text is its own decoding.
TEST(DecodeTextTest, MatchesLiteralSweepOnRandomText) {
  const struct {
    size_t min_length, max_length;
    int rounds;
    size_t plain;
  } sizes[] = {{0, 23, 20000, 0}, {33, 100, 5000, 0}, {64, 400, 5000, 150}};
  std::mt19937 rng(20261222);
  for (const auto& size : sizes) {
    for (int round = 0; round < size.rounds; ++round) {
      const size_t length = size.min_length + rng() % (size.max_length - size.min_length + 1);
      const std::string text = RandomEscapeText(rng, length, size.plain);
      const std::string decoded = DecodeText(text);
      ASSERT_EQ(decoded, DecodeSweepLiteral(text)) << text;
      if (!MayHoldEscape(text)) {
        ASSERT_EQ(decoded, text) << text;
      }
    }
  }
}

TEST(MayHoldEscapeTest, OnlyWhereALessThanSignIsFollowedByADigit) {
  const struct {
    std::string text;
    bool may;
  } cases[] = {
      {"", false},
      {"plain text", false},
      {"<", false},
      {"a<", false},
      {"<a1>", false},
      {"<>", false},
      {"<<", false},
      {"< 1>", false},
      {"<\0"s, false},
      {"<1", true},  // no escape, but the decoder is asked all the same
      {"<9>", true},
      {"<<60>", true},
      {"a<b<1>", true},
      {std::string(100, 'x') + "<" + std::string(100, 'y'), false},
      {std::string(100, 'x') + "<" + std::string(100, 'y') + "<0", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MayHoldEscape(c.text), c.may) << c.text;
}

// The place of the first "<" before a digit, from any starting place, in
// texts about the widths the search takes at a time (16 places, the byte
// after the last of them read too): a "<" before each byte value around
// "0" and "9", at every place, behind and ahead of other "<" bytes.
TEST(FindEscapeStartTest, MatchesAPlainSearchAtEveryPlace) {
  auto plain = [](std::string_view text, size_t from) {
    for (size_t i = from; i + 1 < text.size(); ++i) {
      if (text[i] == '<' && text[i + 1] >= '0' && text[i + 1] <= '9') return i;
    }
    return std::string_view::npos;
  };
  const std::string fillers[] = {"x", "<", "<<", "<x", ">", "\0"s};
  const char afters[] = {'/', '0', '5', '9', ':', '<', '\xB0', '\0'};
  for (size_t length : {0, 1, 2, 15, 16, 17, 18, 31, 32, 33, 34, 49, 64, 65, 80}) {
    for (const std::string& filler : fillers) {
      std::string base;
      while (base.size() < length) base += filler;
      base.resize(length);
      for (char after : afters) {
        for (size_t at = 0; at + 2 <= length; ++at) {
          std::string text = base;
          text[at] = '<';
          text[at + 1] = after;
          for (size_t from : {size_t{0}, at / 2, at, at + 1, length, length + 3}) {
            ASSERT_EQ(FindEscapeStart(text, from), plain(text, from))
                << "length " << length << ", filler \"" << filler << "\", at " << at
                << ", after " << int(after) << ", from " << from;
          }
        }
        ASSERT_EQ(FindEscapeStart(base), plain(base, 0)) << length << " " << filler;
      }
    }
  }
}

// An escape of every value that a decoded digit completes, on its own and
// inside runs of escape bytes of over 32 bytes, which the decoder sweeps
// another way: the escape is replaced when the sweep has not yet passed its
// value, and stays text when it has.
TEST(DecodeTextTest, EscapesThatADigitCompletesMatchTheLiteralSweep) {
  for (int v = 0; v < 256; ++v) {
    const std::string digits = std::to_string(v);
    const std::string completed =
        "<" + digits.substr(0, digits.size() - 1) + "<" + std::to_string(int{digits.back()}) + ">>";
    for (const std::string& text : {completed, std::string(34, '0') + completed + "00",
                                    std::string(40, '<') + completed + std::string(40, '>')}) {
      ASSERT_EQ(DecodeText(text), DecodeSweepLiteral(text)) << text;
    }
  }
}

// Every string of up to six bytes over the bytes escapes are made of (and
// one that is not): short enough to try them all.
TEST(DecodeTextTest, MatchesLiteralSweepOnEveryShortText) {
  const std::string alphabet = "<>0126x";
  std::string text;
  std::function<void(size_t)> grow = [&](size_t left) {
    ASSERT_EQ(DecodeText(text), DecodeSweepLiteral(text)) << text;
    if (left == 0) return;
    for (char c : alphabet) {
      text.push_back(c);
      grow(left - 1);
      text.pop_back();
    }
  };
  grow(6);
}

// Chains in which every decoded byte completes the next escape: one
// replacement opens the next, forwards for "<" and backwards for ">". A
// decoder that searches again from the start each time is quadratic here.
TEST(DecodeTextTest, CascadingChainsStayLinear) {
  auto forward = [](int k) {
    std::string text = "<60>";
    for (int i = 0; i < k; ++i) text += "60>";
    return text;
  };
  auto backward = [](int k) {
    std::string text;
    for (int i = 0; i < k; ++i) text += "<62";
    return text + ">";
  };
  EXPECT_EQ(DecodeSweepLiteral(forward(6)), "<");
  EXPECT_EQ(DecodeSweepLiteral(backward(6)), ">");
  EXPECT_EQ(DecodeText(forward(300000)), "<");
  EXPECT_EQ(DecodeText(backward(300000)), ">");
}

}  // namespace
}  // namespace strforge
