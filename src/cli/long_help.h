// The long help of a system whose tools take "--help": the help screen,
// then every key that selects no mode and what the exit codes mean.
#pragma once

#include <string>
#include <vector>

#include "cli/command_style.h"

namespace strforge {

// The lines below the help screen, without their title.
std::vector<std::string> LongHelpLines(const CommandStyle& style);

// The help screen, then a titled rule and those lines.
void ShowLongHelp();

}  // namespace strforge
