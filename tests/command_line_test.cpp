/*
 * Checks how the text of a command line becomes a mode, two paths and a set of options, and when
 * such a line is turned down. The tests mainly walk tables of argument lists and compare the
 * result field by field. Many lines are parsed twice, in the POSIX style and in the Windows style,
 * where the forms that begin with "-" are ordinary paths. The tests on expanded masks go a step
 * further: they parse a line first, then hand the result and an in-memory disk to the functions
 * that refuse or explain it.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include "cli/process.h"
#include "tbl/code_page.h"
#include "test_memory_disk.h"

namespace strforge {
namespace {

using Args = std::vector<std::string>;

// Tab, CR, LF and \x01 split arguments as the space does, unless they stand inside quotes. Quotes
// around a whole argument are dropped, but with text outside them they stay, so a"b c"d remains
// one argument with both marks. An empty pair where an argument would begin is passed over: ""abc
// gives abc, and """ leaves a single quote mark.
TEST(SplitCommandLineTest, WindowsRule) {
  const struct {
    const char* after_name;
    Args arguments;
  } cases[] = {
      {R"(/e "c:\my dir\a.tbl" b.txt)", {"/e", R"(c:\my dir\a.tbl)", "b.txt"}},
      {R"(a"b c"d)", {R"(a"b c"d)"}},
      {R"("a b"c)", {R"("a b"c)"}},
      {R"(x "" y)", {"x", "y"}},
      {R"(""abc)", {"abc"}},
      {"", {}},
      {"\t a\r\nb \x01", {"a", "b"}},
      {R"("/E" "")", {"/E"}},
      {R"(a "b c)", {"a", R"("b c)"}},  // an open quote runs to the end
      {R"(a\"b c")", {R"(a\"b c")"}},  // a backslash is an ordinary byte
      {"\"\"\"", {"\""}},
      {"\xe9t\xe9 \xff", {"\xe9t\xe9", "\xff"}},  // bytes above 127 are no blanks
  };
  for (const auto& c : cases) {
    // The splitter returns the program name as its first element, so each case is put behind a
    // name, which is then checked apart from the arguments.
    Args all = SplitCommandLine(std::string("strforge.exe ") + c.after_name);
    // all[0] and all.begin() + 1 need at least one element, so an empty result has to end the test
    // here.
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0], "strforge.exe");
    EXPECT_EQ(Args(all.begin() + 1, all.end()), c.arguments) << c.after_name;
  }
  // The program name follows the same quote rule: the blank inside it does not split it, and the
  // marks around it are gone.
  EXPECT_EQ(SplitCommandLine(R"("C:\Program Files\strforge.exe" /?)"),
            (Args{R"(C:\Program Files\strforge.exe)", "/?"}));
}

// A wildcard in a folder name counts like one in the file name. A search of just the part behind
// the last backslash would miss the "?" in the second path.
TEST(HasWildcardsTest, SearchesTheWholePath) {
  EXPECT_TRUE(HasWildcards("*.tbl"));
  EXPECT_TRUE(HasWildcards(R"(c:\a?\b.tbl)"));
  EXPECT_FALSE(HasWildcards(R"(c:\a\b.tbl)"));
  EXPECT_FALSE(HasWildcards(""));
}

// Where a path goes depends on its place among the paths and on the mode in force when it is read.
// An export puts the first in tbl and the second in txt; an import does the reverse. So in "/e a
// /i b" a goes to tbl as the first path of an export, and b replaces it there as the second path
// of an import, which leaves txt empty.
TEST(ParseArgumentsTest, KeysPositionsAndValidity) {
  const struct {
    Args arguments;
    TConvertMode mode;
    const char* tbl;
    const char* txt;
    // A path read before any mode key, or after "/?", makes the line invalid, and so does a lone
    // path without wildcards after /e or /i. A lone mask is enough, and so is an empty line, whose
    // mode stays Invalid while valid is true.
    bool valid;
  } cases[] = {
      {{}, Invalid, "", "", true},
      {{"/?"}, Help, "", "", true},
      {{"/?", "a"}, Help, "", "", false},
      {{"/E", "a.tbl", "a.txt"}, Export, "a.tbl", "a.txt", true},
      {{"/e", "a.tbl"}, Export, "a.tbl", "", false},
      {{"/e", "*.tbl"}, Export, "*.tbl", "", true},
      {{"/e", "a.tbl", "b.txt", "c.txt"}, Export, "a.tbl", "b.txt", true},
      // The count runs on across keys: b.txt is the second path.
      {{"a.tbl", "/e", "b.txt", "c.txt"}, Export, "", "b.txt", false},
      {{"/e", "a.tbl", "b.txt", "/?"}, Help, "a.tbl", "b.txt", true},
      {{"/i", "a.txt", "b.tbl"}, Import, "b.tbl", "a.txt", true},
      {{"/I", "*.txt"}, Import, "", "*.txt", true},
      {{"/i", "a.txt"}, Import, "", "a.txt", false},
      {{"/e", "a", "/i", "b"}, Import, "b", "", true},
      {{"/e", "/x", "out.txt"}, Export, "/x", "out.txt", true},
      {{"/e", R"(c:\a?\b.tbl)"}, Export, R"(c:\a?\b.tbl)", "", true},
      {{"/x"}, Invalid, "", "", false},
      {{"/ee", "a", "b"}, Invalid, "", "", false},
      {{"/i", "/e", "a.tbl", "b.txt"}, Export, "a.tbl", "b.txt", true},
      {{"/i", "x", "/e", "y"}, Export, "", "y", true},
  };
  for (const auto& c : cases) {
    ParsedCommandLine parsed = ParseArguments(c.arguments);
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    EXPECT_EQ(parsed.mode, c.mode) << shown;
    EXPECT_EQ(parsed.tbl_path, c.tbl) << shown;
    EXPECT_EQ(parsed.txt_path, c.txt) << shown;
    EXPECT_EQ(parsed.valid, c.valid) << shown;
  }
}

// An unrecognized dash form takes up a path's place. In the Windows style "/e a -i b" stays an
// export with -i as its second path, while "-i /e a.tbl b.txt" is invalid, since -i is then a path
// before the first mode key.
TEST(ParseArgumentsTest, DashKeysOnlyInThePosixStyle) {
  const struct {
    Args arguments;
    TConvertMode mode;  // in the POSIX style
    const char* tbl;
    const char* txt;
    bool valid;
    TConvertMode windows_mode;  // where each of them is a path
    bool windows_valid;
  } cases[] = {
      {{"-e", "a.tbl", "a.txt"}, Export, "a.tbl", "a.txt", true, Invalid, false},
      {{"-E", "a.tbl", "a.txt"}, Export, "a.tbl", "a.txt", true, Invalid, false},
      {{"-i", "a.txt", "b.tbl"}, Import, "b.tbl", "a.txt", true, Invalid, false},
      {{"-I", "*.txt"}, Import, "", "*.txt", true, Invalid, false},
      {{"-?"}, Help, "", "", true, Invalid, false},
      {{"-h"}, Help, "", "", true, Invalid, false},
      {{"-H"}, Help, "", "", true, Invalid, false},
      {{"--help"}, Help, "", "", true, Invalid, false},
      {{"--HeLp"}, Help, "", "", true, Invalid, false},
      {{"--help", "a"}, Help, "", "", false, Invalid, false},
      // A later key overrides an earlier one, of either kind.
      {{"-e", "a.tbl", "b.txt", "-h"}, Help, "a.tbl", "b.txt", true, Invalid, false},
      {{"/e", "a", "-i", "b"}, Import, "b", "", true, Export, true},
      {{"-i", "/e", "a.tbl", "b.txt"}, Export, "a.tbl", "b.txt", true, Export, false},
      // Any other argument that begins with "-" is a path.
      {{"/e", "-x", "--"}, Export, "-x", "--", true, Export, true},
      {{"/e", "-help", "-"}, Export, "-help", "-", true, Export, true},
      {{"-ee"}, Invalid, "", "", false, Invalid, false},
      {{"---help"}, Invalid, "", "", false, Invalid, false},
      {{"-e-"}, Invalid, "", "", false, Invalid, false},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    ParsedCommandLine posix = ParseArguments(c.arguments, kPosixCommands);
    EXPECT_EQ(posix.mode, c.mode) << shown;
    EXPECT_EQ(posix.tbl_path, c.tbl) << shown;
    EXPECT_EQ(posix.txt_path, c.txt) << shown;
    EXPECT_EQ(posix.valid, c.valid) << shown;
    // Without a style argument the dash forms are expected to be read as paths, so this call also
    // pins down the default.
    ParsedCommandLine windows = ParseArguments(c.arguments);
    EXPECT_EQ(windows.mode, c.windows_mode) << shown;
    EXPECT_EQ(windows.valid, c.windows_valid) << shown;
  }
}

// The options a line asked for, as the letters c, s, k, q, v, h.
std::string OptionsOf(const RunOptions& o) {
  // The letters are added in a fixed order, so the result does not depend on where the keys stood
  // in the line. The code_page and po options are not shown here and have tests of their own.
  std::string letters;
  if (o.check) letters += 'c';
  if (o.strict) letters += 's';
  if (o.keep_going) letters += 'k';
  if (o.quiet) letters += 'q';
  if (o.version) letters += 'v';
  if (o.long_help) letters += 'h';
  return letters;
}

// These keys take no path's place, so "/e a.tbl /STRICT b.txt" still has b.txt as its second path.
// "--help" sets both the Help mode and long_help, while "/?" sets the mode alone, as the row with
// "/version" shows.
TEST(ParseArgumentsTest, KeysThatSelectNoModeStandAnywhereAndAreNoPaths) {
  const struct {
    Args arguments;
    const char* options;  // in the POSIX style
    TConvertMode mode;
    const char* tbl;
    const char* txt;
    bool valid;
    // Dash forms leave no letter here, because they are paths. "/e *.tbl --strict --keep-going" is
    // still valid, with a mask as its source, but "-q /e *.tbl --QUIET" is not, because -q comes
    // before the mode key.
    const char* windows_options;  // the same line in the Windows style
    bool windows_valid;
  } cases[] = {
      {{"/check", "/e", "a.tbl", "b.txt"}, "c", Export, "a.tbl", "b.txt", true, "c", true},
      {{"/e", "a.tbl", "/STRICT", "b.txt"}, "s", Export, "a.tbl", "b.txt", true, "s", true},
      {{"/i", "*.txt", "/Keep", "/quiet", "/version"}, "kqv", Import, "", "*.txt", true, "kqv",
       true},
      // Not the mode: a path before the first mode key still makes the
      // line invalid, and a key alone names no mode.
      {{"/check", "a.tbl", "/e", "b.txt"}, "c", Export, "", "b.txt", false, "c", false},
      {{"/quiet"}, "q", Invalid, "", "", true, "q", true},
      {{"/check", "/e", "a.tbl"}, "c", Export, "a.tbl", "", false, "c", false},
      {{"/?", "/version"}, "v", Help, "", "", true, "v", true},
      // The "-" forms on POSIX only; elsewhere they are paths.
      {{"--check", "-e", "*.tbl"}, "c", Export, "*.tbl", "", true, "", false},
      {{"/e", "*.tbl", "--strict", "--keep-going"}, "sk", Export, "*.tbl", "", true, "", true},
      {{"-q", "/e", "*.tbl", "--QUIET"}, "q", Export, "*.tbl", "", true, "", false},
      {{"-V"}, "v", Invalid, "", "", true, "", false},
      {{"--version"}, "v", Invalid, "", "", true, "", false},
      {{"--help"}, "h", Help, "", "", true, "", false},
      {{"/e", "a.tbl", "b.txt", "--help"}, "h", Help, "a.tbl", "b.txt", true, "", true},
      // Near misses are paths.
      {{"/e", "/checks", "/keep-going"}, "", Export, "/checks", "/keep-going", true, "", true},
      {{"/e", "-check", "--keep"}, "", Export, "-check", "--keep", true, "", true},
      {{"/e", "/q", "/v"}, "", Export, "/q", "/v", true, "", true},
      {{"/e", "--check=1", "--quiet="}, "", Export, "--check=1", "--quiet=", true, "", true},
      // A key's value stands behind "=", not behind any longer name.
      {{"/e", "--codepages=1252", "/cpx:1252"}, "", Export, "--codepages=1252", "/cpx:1252", true,
       "", true},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    const ParsedCommandLine posix = ParseArguments(c.arguments, kPosixCommands);
    EXPECT_EQ(OptionsOf(posix.options), c.options) << shown;
    EXPECT_EQ(posix.mode, c.mode) << shown;
    EXPECT_EQ(posix.tbl_path, c.tbl) << shown;
    EXPECT_EQ(posix.txt_path, c.txt) << shown;
    EXPECT_EQ(posix.valid, c.valid) << shown;
    EXPECT_EQ(posix.refusal, "") << shown;
    const ParsedCommandLine windows = ParseArguments(c.arguments, kWindowsCommands);
    EXPECT_EQ(OptionsOf(windows.options), c.windows_options) << shown;
    EXPECT_EQ(windows.valid, c.windows_valid) << shown;
  }
}

// Column widths follow from the longest form plus two spaces: "/cp:NAME" has 8 characters, which
// makes 10, and "--codepage=NAME" has 15, which makes 17. The two columns together are the 27
// characters compared below, so a longer key moves every expected text.
TEST(OptionKeyLinesTest, EveryKeyInItsFormsInColumnsThatFit) {
  const std::vector<std::string> posix = OptionKeyLines(kPosixCommands);
  ASSERT_EQ(posix.size(), 7u);
  EXPECT_EQ(posix[0].substr(0, 27), "/check    --check          ");
  EXPECT_EQ(posix[3].substr(0, 27), "/quiet    -q, --quiet      ");
  EXPECT_EQ(posix[4].substr(0, 27), "/version  -V, --version    ");
  EXPECT_EQ(posix[5].substr(0, 27), "/cp:NAME  --codepage=NAME  ");
  EXPECT_EQ(posix[6].substr(0, 27), "/po       --po             ");
  // A line of 79 characters fits an 80-column terminal without wrapping.
  for (const std::string& line : posix) EXPECT_LE(line.size(), 79u) << line;
  const std::vector<std::string> windows = OptionKeyLines(kWindowsCommands);
  ASSERT_EQ(windows.size(), 7u);
  // The Windows style has no column of dash forms, so the description begins right after the first
  // 10 characters. Its first letter is enough to show that.
  EXPECT_EQ(windows[2].substr(0, 11), "/keep     a");
}

TEST(ParseArgumentsTest, CountsPathsAcrossKeys) {
  const struct {
    Args arguments;
    // Paths beyond the second are counted too, though the parser has no field for them: the third
    // row has four. The refusal of expanded masks depends on that count.
    size_t paths;
  } cases[] = {
      {{}, 0},
      {{"/e", "-e", "/?"}, 0},
      {{"a", "/e", "b", "/i", "c", "d"}, 4},
      {{"/e", "a", "", "b"}, 1},  // the arguments end at the first empty one
  };
  for (const auto& c : cases) {
    // The number of arguments is enough to tell the rows apart in a failure: 0, 3, 6 and 4.
    EXPECT_EQ(ParseArguments(c.arguments, kPosixCommands).paths, c.paths) << c.arguments.size();
  }
}

// GoogleTest builds the fixture anew for each test, so files and directories that one test adds do
// not reach the next.
class RefuseExpandedMaskTest : public ::testing::Test {
 protected:
  RefuseExpandedMaskTest() : disk_(PosixPaths()) {
    // Relative arguments are resolved against this directory, which is why the refusals expected
    // below name /game/b.tbl for the argument b.tbl.
    disk_.SetCurrentDirectory("/game");
    // C.TbL and b.TXT check that the extension is compared without regard to case. The name with
    // the byte \x1b checks that a control byte is shown as <27>. The escape ends at the dot
    // because a dot is no hex digit; a letter from a to f there would become part of it.
    for (const char* name : {"a.tbl", "b.tbl", "C.TbL", "a.txt", "b.TXT", "b\x1b.tbl"})
      disk_.AddFile(std::string("/game/") + name, "x");
    // Directories with the extensions of files: as a destination they are no file to be
    // overwritten, so they must not be refused.
    disk_.AddDirectory("/game/d.tbl");
    disk_.AddDirectory("/game/d.txt");
    disk_.AddFile("/other/e.tbl", "x");
  }

  // The refusal of a line in a style, checked to leave the line invalid
  // exactly when it refuses, and to change nothing else.
  std::string Refusal(const Args& arguments, const CommandStyle& style = kPosixCommands) {
    ParsedCommandLine parsed = ParseArguments(arguments, style);
    // The copy is needed because RefuseExpandedMask may change the line it is given.
    const ParsedCommandLine before = parsed;
    const std::string refusal = RefuseExpandedMask(parsed, disk_, style, PosixPaths());
    // A line that was invalid before must stay so even when nothing is refused. "b.tbl /e a.tbl"
    // gives an empty refusal, and valid is still false.
    EXPECT_EQ(parsed.valid, before.valid && refusal.empty()) << refusal;
    EXPECT_EQ(parsed.mode, before.mode);
    EXPECT_EQ(parsed.tbl_path, before.tbl_path);
    EXPECT_EQ(parsed.txt_path, before.txt_path);
    return refusal;
  }

  // Its record of calls is read by the test of the Windows style, which relies on the setup in the
  // constructor leaving that record empty.
  MemoryDisk disk_;
};

// The hint for an export also serves lines whose mode is Help or Invalid; an import has its own.
constexpr char kHintE[] = "quote it, as in: strforge /e 'dir/*.tbl' destination";
constexpr char kHintI[] = "quote it, as in: strforge /i 'dir/*.tbl.txt' destination";

// The count is passed as text because large numbers are written with a comma, as in "1,000".
std::string TooMany(const std::string& count, const char* hint) {
  return count +
         " paths on the command line, but it takes at most 2 (a source and a destination): the "
         "shell probably expanded an unquoted mask; " +
         hint;
}

// Three paths are refused whatever the mode, and before any question of what exists on the disk:
// x, y and z name nothing there. Keys do not count, so "/e *.tbl out -e" has two paths and stands.
TEST_F(RefuseExpandedMaskTest, MoreThanTwoPathsInAnyMode) {
  EXPECT_EQ(Refusal({"/e", "a.tbl", "b.tbl", "out"}), TooMany("3", kHintE));
  EXPECT_EQ(Refusal({"-i", "a.txt", "b.TXT", "c.txt", "out"}), TooMany("4", kHintI));
  EXPECT_EQ(Refusal({"x", "/?", "y", "z"}), TooMany("3", kHintE));
  EXPECT_EQ(Refusal({"a", "b", "c"}), TooMany("3", kHintE));
  Args many = {"/e"};
  for (int i = 0; i < 1000; ++i) many.push_back("t" + std::to_string(i) + ".tbl");
  EXPECT_EQ(Refusal(many), TooMany("1,000", kHintE));
  EXPECT_EQ(Refusal({"/e", "a.tbl", "new.txt"}), "");
  EXPECT_EQ(Refusal({"/e", "*.tbl", "out", "-e"}), "");  // a key is no path
}

// A valid line is refused when its destination exists as a file with the extension the mode reads
// from, and its source is no mask. The source need not exist. In "/i a.tbl b.txt /e" the import
// puts a.tbl in txt and b.txt in tbl; the last key then makes it an export, which writes to txt,
// so a.tbl is the file at risk.
TEST_F(RefuseExpandedMaskTest, ADestinationThatIsASourceOfTheMode) {
  const std::string over_tbl =
      ": refused: the export would overwrite this existing .tbl file with text; if the shell "
      "expanded an unquoted mask, " + std::string(kHintE);
  const std::string over_txt =
      ": refused: the import would overwrite this existing .txt file with a table; if the "
      "shell expanded an unquoted mask, " + std::string(kHintI);
  const struct {
    Args arguments;
    std::string refusal;
  } cases[] = {
      {{"/e", "a.tbl", "b.tbl"}, "/game/b.tbl" + over_tbl},
      {{"-e", "missing.tbl", "C.TbL"}, "/game/C.TbL" + over_tbl},
      {{"/e", "a.tbl", "/other/e.tbl"}, "/other/e.tbl" + over_tbl},
      {{"/e", "a.tbl", "b\x1b.tbl"}, "/game/b<27>.tbl" + over_tbl},
      {{"/i", "a.txt", "b.TXT"}, "/game/b.TXT" + over_txt},
      // The final key decides the mode: b.txt is the source, a.tbl the
      // destination of an export.
      {{"/i", "a.tbl", "b.txt", "/e"}, "/game/a.tbl" + over_tbl},
      {{"/e", "b.TXT", "a.txt", "-i"}, "/game/b.TXT" + over_txt},
      // What stands.
      {{"/e", "a.tbl", "new.tbl"}, ""},
      {{"/e", "a.tbl", "d.tbl"}, ""},  // a directory
      {{"/i", "a.txt", "d.txt"}, ""},
      {{"/e", "a.tbl", "a.txt"}, ""},  // a .txt is what an export writes
      {{"/i", "a.txt", "b.tbl"}, ""},
      {{"/e", "a.tbl", "b.tbl.bak"}, ""},
      {{"/e", "*.tbl", "b.tbl"}, ""},  // a mask that reached the tool
      {{"/i", "a?.txt", "b.TXT"}, ""},
      {{"b.tbl", "/e", "a.tbl"}, ""},  // invalid already, by a path before the key
      {{"/?", "b.tbl"}, ""},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    EXPECT_EQ(Refusal(c.arguments), c.refusal) << shown;
  }
}

// The notes about arguments that look like keys, then the refusal.
TEST_F(RefuseExpandedMaskTest, AnArgumentThatLooksLikeAKeyIsExplained) {
  // The message lists the keys of the style in use, so a new key or form has to be added to these
  // texts as well.
  const std::string posix_keys =
      " is not a key (the keys are /e, /i, /?, -e, -i, -?, -h, /check, --check, /strict, "
      "--strict, /keep, --keep-going, /quiet, -q, --quiet, /version, -V, --version, /cp:NAME, "
      "--codepage=NAME, /po, --po, --help); it was read as a path";
  const std::string windows_keys =
      " is not a key (the keys are /e, /i, /?, /check, /strict, /keep, /quiet, /version, "
      "/cp:NAME, /po); it was read as a path";
  // An argument looks like a key when letters alone follow its "/", "-" or "--", so -x1, ---x and
  // /a/b get no note. In the Windows style -x gets none either. Arguments with a note are taken
  // off the count of paths: "-x a b c" has four paths and is refused for three, while "-x -Y a b"
  // comes down to two and is not refused.
  const struct {
    Args arguments;
    const CommandStyle& style;
    std::vector<std::string> notes;
    std::string refusal;
  } cases[] = {
      // A mistyped key explains the third path: no count of paths.
      {{"-x", "a.tbl", "out.txt"}, kPosixCommands, {"-x" + posix_keys}, ""},
      {{"/e", "-x", "out.txt"}, kPosixCommands, {"-x" + posix_keys}, ""},
      {{"--chek", "/e", "a.tbl", "b.txt"}, kPosixCommands, {"--chek" + posix_keys}, ""},
      {{"-x", "-Y", "a", "b"}, kPosixCommands, {"-x" + posix_keys, "-Y" + posix_keys}, ""},
      {{"/e", "/nothing", "out.txt"}, kPosixCommands, {"/nothing" + posix_keys}, ""},
      {{"/e", "/X", "out.txt"}, kWindowsCommands, {"/X" + windows_keys}, ""},
      // Paths beside it are still counted.
      {{"-x", "a", "b", "c"}, kPosixCommands, {"-x" + posix_keys}, TooMany("3", kHintE)},
      // What names something, or does not look like a key.
      {{"/e", "/game", "out.txt"}, kPosixCommands, {}, ""},
      {{"/e", "/other", "out.txt"}, kPosixCommands, {}, ""},
      {{"/e", "-x", "out.txt"}, kWindowsCommands, {}, ""},
      {{"/e", "/a/b", "out.txt"}, kPosixCommands, {}, ""},
      {{"/e", "-x1", "out.txt"}, kPosixCommands, {}, ""},
      {{"/e", "---x", "out.txt"}, kPosixCommands, {}, ""},
      {{"/e", "-", "out.txt"}, kPosixCommands, {}, ""},
      {{"/e", "a.tbl", "out.txt"}, kPosixCommands, {}, ""},
  };
  // "/other" has the form of a mistyped key. It has to name something on the disk to be taken as a
  // path without a note.
  disk_.AddDirectory("/other");
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    ParsedCommandLine parsed = ParseArguments(c.arguments, c.style);
    // The notes are asked for first, while the line is still as the parser left it, because the
    // refusal below may make it invalid.
    EXPECT_EQ(NotKeyNotes(parsed, disk_, c.style, PosixPaths()), c.notes) << shown;
    EXPECT_EQ(RefuseExpandedMask(parsed, disk_, c.style, PosixPaths()), c.refusal) << shown;
  }
}

// The usual Windows shells pass a mask on unexpanded, so several paths there are no sign of one.
// In the POSIX style each of these lines would be refused, the first for its count and the others
// for their destination.
TEST_F(RefuseExpandedMaskTest, TheWindowsStyleRefusesNothing) {
  for (const Args& arguments : {Args{"/e", "a.tbl", "b.tbl", "out"}, Args{"/e", "a.tbl", "b.tbl"},
                                Args{"/i", "a.txt", "b.TXT"}}) {
    EXPECT_EQ(Refusal(arguments, kWindowsCommands), "");
  }
  // The style alone must decide, before the disk is asked about any path.
  EXPECT_TRUE(disk_.calls.empty());
}

}  // namespace
}  // namespace strforge

namespace strforge {
namespace {

// The page a line names, by its number; 0 for none.
unsigned PageOf(const ParsedCommandLine& parsed) {
  // The pointer is null when the line names no page, or names one that is unknown.
  return parsed.options.code_page ? parsed.options.code_page->Number() : 0;
}

// The last page named wins, so "/cp:866 /cp:utf-8" gives 65001. After "--codepage" the next
// argument is its value and no path: in "/e a.tbl --codepage 936 b.txt" the second path is b.txt.
// In the Windows style the same line has "--codepage" as its second path and names no page.
TEST(ParseArgumentsTest, TheCodePageIsAKeyAnywhereWithItsName) {
  const struct {
    Args arguments;
    unsigned page;  // in the POSIX style
    const char* tbl;
    const char* txt;
    bool valid;
    unsigned windows_page;  // the same line in the Windows style
    bool windows_valid;
  } cases[] = {
      {{"/cp:1252", "/e", "a.tbl", "b.txt"}, 1252, "a.tbl", "b.txt", true, 1252, true},
      {{"/e", "a.tbl", "/CP:koi8-r", "b.txt"}, 20866, "a.tbl", "b.txt", true, 20866, true},
      {{"/i", "*.txt", "/cp:866", "/cp:utf-8"}, 65001, "", "*.txt", true, 65001, true},
      // The "-" forms on POSIX only; elsewhere they are paths.
      {{"/e", "a.tbl", "b.txt", "--codepage=latin1"}, 28591, "a.tbl", "b.txt", true, 0, true},
      {{"/e", "a.tbl", "--codepage", "936", "b.txt"}, 936, "a.tbl", "b.txt", true, 0, true},
      {{"--codepage", "1251", "/i", "a.txt", "b.tbl"}, 1251, "b.tbl", "a.txt", true, 0, false},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    const ParsedCommandLine posix = ParseArguments(c.arguments, kPosixCommands);
    EXPECT_EQ(PageOf(posix), c.page) << shown;
    EXPECT_EQ(posix.tbl_path, c.tbl) << shown;
    EXPECT_EQ(posix.txt_path, c.txt) << shown;
    EXPECT_EQ(posix.valid, c.valid) << shown;
    EXPECT_EQ(posix.refusal, "") << shown;
    const ParsedCommandLine windows = ParseArguments(c.arguments, kWindowsCommands);
    EXPECT_EQ(PageOf(windows), c.windows_page) << shown;
    EXPECT_EQ(windows.valid, c.windows_valid) << shown;
  }
}

TEST(ParseArgumentsTest, AnUnknownCodePageIsNamedWithTheNamesTaken) {
  // The list of names comes from the library, so adding a page does not break this test. The part
  // about ansi is expected just where the system has such a page.
  const std::string taken = "; it takes " + CodePageNamesInShort() +
                            (AnsiCodePage() != 0 ? "; and ansi, the system's ANSI code page" : "");
  const struct {
    Args arguments;
    std::string refusal;
  } cases[] = {
      {{"/e", "a.tbl", "b.txt", "/cp:klingon"},
       "\"klingon\" is no code page this tool knows" + taken},
      {{"/cp:", "/e", "a.tbl", "b.txt"}, "\"\" is no code page this tool knows" + taken},
      {{"/e", "a.tbl", "b.txt", "/cp:iso-8859-12"},
       "\"iso-8859-12\" is no code page this tool knows" + taken},
      {{"/e", "a.tbl", "b.txt", "--codepage"}, "--codepage takes a value, and none follows it"},
      {{"/e", "a.tbl", "b.txt", "/cp:\x1b[2J"},
       "\"<27>[2J\" is no code page this tool knows" + taken},
  };
  for (const auto& c : cases) {
    const ParsedCommandLine parsed = ParseArguments(c.arguments, kPosixCommands);
    // Each of these lines has a mode and both paths and would be valid without the bad page, so it
    // is the refusal that makes it invalid.
    EXPECT_FALSE(parsed.valid) << c.refusal;
    EXPECT_EQ(parsed.refusal, c.refusal);
    EXPECT_EQ(parsed.options.code_page, nullptr);
  }
}

// The need for a page can be judged only once the whole line is read: "/i *.tbl.po /PO /cp:1251"
// is valid although the page comes last.
TEST(ParseArgumentsTest, ThePoFormNeedsACodePage) {
  const std::string needs =
      "/po needs /cp:NAME, the game's code page: a PO file is UTF-8, and the page says which "
      "character each byte of the table is; as in /po /cp:1252";
  const struct {
    Args arguments;
    bool po;  // in the POSIX style
    bool valid;
    // Empty while valid is false means that the line fails for another reason. "/cp:1252 /e a.tbl
    // --po" has its page but no destination in the POSIX style; in the Windows style "--po" is
    // that destination, and the line is valid.
    std::string refusal;
    bool windows_po;  // the same line in the Windows style
    bool windows_valid;
  } cases[] = {
      {{"/po", "/cp:1252", "/e", "a.tbl", "a.pot"}, true, true, "", true, true},
      {{"/i", "*.tbl.po", "/PO", "/cp:1251"}, true, true, "", true, true},
      {{"/e", "a.tbl", "a.pot", "/po"}, true, false, needs, true, false},
      {{"/po", "/i", "*.po"}, true, false, needs, true, false},
      // Without a mode there is nothing to convert, and nothing to refuse.
      {{"/po", "/?"}, true, true, "", true, true},
      // "--po" on POSIX only; elsewhere it is a path.
      {{"--po", "--codepage=1252", "-e", "*.tbl"}, true, true, "", false, false},
      {{"/cp:1252", "/e", "a.tbl", "--po"}, true, false, "", false, true},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    const ParsedCommandLine posix = ParseArguments(c.arguments, kPosixCommands);
    EXPECT_EQ(posix.options.po, c.po) << shown;
    EXPECT_EQ(posix.valid, c.valid) << shown;
    EXPECT_EQ(posix.refusal, c.refusal) << shown;
    const ParsedCommandLine windows = ParseArguments(c.arguments, kWindowsCommands);
    EXPECT_EQ(windows.options.po, c.windows_po) << shown;
    EXPECT_EQ(windows.valid, c.windows_valid) << shown;
  }
}

// "ansi" is the system's ANSI code page, which a POSIX system does not have.
TEST(ParseArgumentsTest, AnsiIsTheSystemsCodePage) {
  const ParsedCommandLine parsed = ParseArguments({"/e", "a.tbl", "b.txt", "/cp:ANSI"});
  // The system the test runs on picks the branch. Zero stands for a system without an ANSI page,
  // where the name gets a message of its own instead of the one for unknown names. The argument is
  // in capitals to show that case does not matter, and the message spells it in small letters all
  // the same.
  if (AnsiCodePage() == 0) {
    EXPECT_FALSE(parsed.valid);
    EXPECT_EQ(parsed.refusal,
              "/cp:ansi names the system's ANSI code page, which only Windows has; name the "
              "game's code page instead, as in /cp:1252");
  } else {
    EXPECT_TRUE(parsed.valid) << parsed.refusal;
    EXPECT_EQ(PageOf(parsed), AnsiCodePage());
  }
}

}  // namespace
}  // namespace strforge
