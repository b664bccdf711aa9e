// The document open password of a run: from a file, the environment or a prompt on the
// terminal; never from the command line, where other users can see it.
#pragma once

#include "app/core/secret.h"
#include "platform/result.h"

#include <filesystem>
#include <optional>
#include <string>

namespace cli {

inline constexpr const char *kPasswordVariable = "PLATTERO_PASSWORD";

// The first line of the file (without its line ending), or why it cannot be read or is too large
// to be a password file.
platform::Result<app::Secret> ReadPasswordFile(const std::filesystem::path &file);

// The value of PLATTERO_PASSWORD, when it is set.
std::optional<app::Secret> PasswordFromEnvironment();

// Whether PromptPassword can ask: standard input is a terminal.
bool CanPrompt();

// Asks on the terminal with echo off: the question on standard error, the answer from standard
// input. nullopt when nothing was typed or the input ended.
std::optional<app::Secret> PromptPassword(const std::string &question);

} // namespace cli
