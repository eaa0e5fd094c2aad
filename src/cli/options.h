// SPDX-License-Identifier: GPL-3.0-or-later
// The option loop every tarvik-cli command shares: options and operands in any order, "--"
// ends the options (so a file may be called "-x" or "--json"), a lone "-" is an operand.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/commands.h"

struct CliOption {
  const char* name;         // "--json"
  bool takesValue = false;  // the next argument is its value
  // Also written "--name=value" (only for an option that takes a value).
  bool equalsForm = false;
  // What to say when the value is missing; "NAME needs a value" when null.
  const char* missingValue = nullptr;
  // Takes the value ("" for a flag). 0 when usable; otherwise the exit status, its message
  // already written.
  std::function<int(const std::string& value)> apply;
};

// Applies the options of args in order and collects the operands. 0 when every argument was
// usable; otherwise 2 after a message on standard error naming the command.
int ParseArgs(const char* command, const Args& args, const std::vector<CliOption>& options,
              std::vector<std::string>& operands);

// A flag that sets a variable.
template <typename T>
CliOption SetFlag(const char* name, T& variable, T value) {
  return {name, false, false, nullptr, [&variable, value](const std::string&) {
            variable = value;
            return 0;
          }};
}
