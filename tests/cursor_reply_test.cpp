/*
 * Checks how a terminal's cursor position reply is picked out of typed input, and which terminals
 * are asked for one. Each test runs a table of cases through one function, TakeCursorReply or
 * TerminalAnswers, and names the case on a mismatch.
 */
#include "console/cursor_reply.h"

#include <gtest/gtest.h>

#include <string>

namespace strforge {
namespace {

TEST(CursorReplyTest, TheReplyIsTakenOutOfWhatWasTyped) {
  struct Case {
    std::string input;
    bool found;
    // Both count from 0, while the reply counts from 1 and gives the row first: ESC[12;80R is
    // column 79, row 11.
    int column, row;
    // The input without the reply, its two sides joined; when no reply is found, the input
    // unchanged.
    std::string left;
  } cases[] = {
      {"\x1b[5;1R", true, 0, 4, ""},
      {"ab\x1b[12;80Rcd", true, 79, 11, "abcd"},
      {"\x1b[A\x1b[3;7R", true, 6, 2, "\x1b[A"},  // an arrow key before it
      {"\x1b[0;1R", false, 0, 0, "\x1b[0;1R"},    // rows count from 1
      {"\x1b[;1R", false, 0, 0, "\x1b[;1R"},
      {"\x1b[5;1", false, 0, 0, "\x1b[5;1"},  // not yet whole
      {"\x1b[5R", false, 0, 0, "\x1b[5R"},
      {"\x1b[1234567;1R", false, 0, 0, "\x1b[1234567;1R"},
      {"\x1b[\x1b[2;3R", true, 2, 1, "\x1b["},
  };
  for (const Case& c : cases) {
    std::string input = c.input;
    int column = 0, row = 0;
    EXPECT_EQ(TakeCursorReply(&input, &column, &row), c.found) << c.input;
    EXPECT_EQ(input, c.left) << c.input;
    if (c.found) {
      EXPECT_EQ(column, c.column) << c.input;
      EXPECT_EQ(row, c.row) << c.input;
    }
  }
}

TEST(CursorReplyTest, OnlyTerminalsThatAnswerAtOnceAreAsked) {
  struct Case {
    const char* term;
    // A remote session rules out xterm but not screen or tmux-256color, so the name alone does not
    // decide.
    bool remote, asked;
  } cases[] = {
      {nullptr, false, false},
      {"", false, false},
      {"dumb", false, false},
      {"emacs", false, false},
      {"xterm", false, true},
      {"xterm-256color", false, true},
      {"xtermx", false, false},
      {"vt100", false, true},
      {"vt52", false, false},
      {"st-256color", false, true},
      {"xterm", true, false},
      {"screen", true, true},
      {"screen.xterm-256color", true, true},
      {"tmux-256color", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalAnswers(c.term, c.remote), c.asked)
        << (c.term ? c.term : "(unset)") << (c.remote ? " remote" : "");
  }
}

}  // namespace
}  // namespace strforge
