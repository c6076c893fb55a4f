// The process on Windows: the program splits its own command line.
#include <windows.h>

#include <bit>
#include <thread>

#include "cli/command_line.h"
#include "cli/process.h"
#include "console/terminal.h"
#include "fsutil/interruption.h"

namespace strforge {

void StartProcess() { HandleInterruptions(); }

void SetMainArguments(int, char**) {}

const std::vector<std::string>& ProcessArguments() {
  static const std::vector<std::string> arguments = [] {
    std::vector<std::string> all = SplitCommandLine(GetCommandLineA());
    if (!all.empty()) all.erase(all.begin());  // the program's own name
    return all;
  }();
  return arguments;
}

namespace {

// The start of the image that holds a code address.
HMODULE ModuleOf(const void* address) {
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(address, &info, sizeof info) == 0) return nullptr;
  return static_cast<HMODULE>(info.AllocationBase);
}

}  // namespace

std::string ModulePathOf(const void* address) {
  char path[MAX_PATH + 1];
  DWORD length = GetModuleFileNameA(ModuleOf(address), path, sizeof path);
  return std::string(path, length < sizeof path ? length : 0);
}

uintptr_t ImageOffset(const void* address) {
  HMODULE module = ModuleOf(address);
  if (!module) return 0;
  return reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(module);
}

unsigned UsableCpus() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<unsigned>(std::popcount(process));
  }
  const unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? all : 1;
}

bool MemoryLimited() { return false; }

void ShowFailureText(std::string_view text) {
  // Scripts read the report on standard error; a person sees the box.
  std::string lines(text);
  lines += '\n';
  WriteStandardError(lines);
  std::string box(text);
  MessageBoxA(nullptr, box.c_str(), nullptr, MB_TASKMODAL | MB_ICONERROR);
}

unsigned AnsiCodePage() { return GetACP(); }

}  // namespace strforge
