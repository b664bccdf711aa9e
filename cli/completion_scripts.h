// The shell completions of plattero-cli, written from its option list (option_list.h) so that a
// new option is completed without touching them.
#pragma once

#include "cli/option_list.h"

#include <span>
#include <string>

namespace cli {

std::string BashCompletion(std::span<const OptionSpec> options);
std::string ZshCompletion(std::span<const OptionSpec> options);
std::string FishCompletion(std::span<const OptionSpec> options);

} // namespace cli
