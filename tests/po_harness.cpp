// The PO form on its own, for the tests that judge it with gettext's tools
// and Translate Toolkit (po_tools_test.py):
//   po_harness write NAME CODE_PAGE GENERATOR SECONDS < texts
//     writes the template of the texts, which stdin holds each ended by a NUL;
//   po_harness read FILE
//     prints "ok", the count of entries, untranslated and fuzzy, then each
//     entry as "INDEX t|u|f HEX" (translated, untranslated, fuzzy); or the
//     problem's line, with exit code 12.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/po_problem.h"
#include "tbl/po_format.h"

namespace {

std::string Hex(const std::string& s) {
  std::string out;
  char buffer[3];
  for (unsigned char c : s) {
    std::snprintf(buffer, sizeof buffer, "%02x", c);
    out += buffer;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 5 && args[0] == "write") {
    const std::string input((std::istreambuf_iterator<char>(std::cin)),
                            std::istreambuf_iterator<char>());
    std::vector<std::string> texts;
    size_t from = 0;
    for (size_t nul; (nul = input.find('\0', from)) != std::string::npos; from = nul + 1) {
      texts.push_back(input.substr(from, nul - from));
    }
    const strforge::PoTemplateHeader header{args[1], args[2], args[3],
                                            strforge::PoDate(std::stoll(args[4]))};
    std::cout << strforge::WritePoTemplate(header, texts);
    return 0;
  }
  if (args.size() == 2 && args[0] == "read") {
    std::ifstream in(args[1], std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string file = bytes.str();
    strforge::PoCatalog catalog;
    strforge::PoProblem problem;
    if (!strforge::ReadPo(file, &catalog, &problem)) {
      std::cout << strforge::PoProblemText(problem) << "\n";
      return 12;
    }
    std::cout << "ok " << catalog.entries.size() << " " << catalog.untranslated << " "
              << catalog.fuzzy << "\n";
    for (size_t i = 0; i < catalog.entries.size(); ++i) {
      const strforge::PoEntry& e = catalog.entries[i];
      std::cout << i << " " << (e.translated ? 't' : e.fuzzy ? 'f' : 'u') << " " << Hex(e.text)
                << "\n";
    }
    return 0;
  }
  std::cerr << "usage: po_harness write NAME CODE_PAGE GENERATOR SECONDS | read FILE\n";
  return 2;
}
