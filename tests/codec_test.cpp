#include "tbl/codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "decode_sweep.h"

namespace strforge {
namespace {

using namespace std::string_literals;

TEST(EscapeSetTest, HoldsControlBytesDelAndNbsp) {
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(EscapeSet[v], v < 32 || v == 127 || v == 160) << v;
  }
}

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

TEST(DecodeTextTest, UndoesEncodeForEveryByte) {
  std::string all;
  for (int v = 0; v < 256; ++v) all.push_back(static_cast<char>(v));
  EXPECT_EQ(DecodeText(EncodeText(all)), all);
}

// Random strings over the bytes escapes are made of, plus a few others,
// with a bias towards escape-like runs: the fast decoder must agree with
// the literal sweep on every one.
TEST(DecodeTextTest, MatchesLiteralSweepOnRandomText) {
  std::mt19937 rng(20261222);
  const std::string alphabet = "<<<<>>>0123456789012345655x\x01";
  const std::string pieces[] = {"<60>", "<62>", "<48>", "<53>", "<6", "<2", "<1",
                                "0>", "2>", "5>", "<", ">", "<255>", "<0>", "<10>"};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    size_t length = rng() % 24;
    while (text.size() < length) {
      if (rng() % 2) {
        text += alphabet[rng() % alphabet.size()];
      } else {
        text += pieces[rng() % std::size(pieces)];
      }
    }
    ASSERT_EQ(DecodeText(text), DecodeSweepLiteral(text)) << text;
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
