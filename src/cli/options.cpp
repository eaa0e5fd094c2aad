// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/options.h"

#include <cstdio>

#include "cli/jsonout.h"

int ParseArgs(const char* command, const Args& args, const std::vector<CliOption>& options,
              std::vector<std::string>& operands) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The size test makes an empty argument an operand as well as a lone "-".
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      operands.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    const CliOption* match = nullptr;
    std::string value;
    for (const CliOption& o : options) {
      if (a == o.name) {
        match = &o;
        if (!o.takesValue) break;
        if (i + 1 >= args.size()) {
          if (o.missingValue)
            std::fprintf(stderr, "tarvik-cli %s: %s\n", command, o.missingValue);
          else
            std::fprintf(stderr, "tarvik-cli %s: %s needs a value\n", command, o.name);
          return 2;
        }
        // The next argument is taken whatever it looks like, even with a leading dash or as "--".
        value = args[++i];
        break;
      }
      // With the "=" in the prefix, a longer name that merely starts the same does not match.
      const std::string prefix = std::string(o.name) + "=";
      if (o.equalsForm && a.rfind(prefix, 0) == 0) {
        match = &o;
        value = a.substr(prefix.size());
        break;
      }
    }
    if (!match) {
      std::fprintf(stderr, "tarvik-cli %s: unknown option '%s'\n", command, TerminalText(a).c_str());
      return 2;
    }
    if (const int status = match->apply(value); status != 0) return status;
  }
  return 0;
}
