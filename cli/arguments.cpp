/*
 * Sorts a subcommand's arguments into operands and options in one pass, stopping with a reason at
 * the first usage error.
 */
#include "cli/arguments.h"

#include <algorithm>

namespace h4 {

ParsedArguments ParseArguments(const std::vector<std::string>& args,
                               std::initializer_list<std::string_view> valueOptions) {
  Arguments parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.empty()) return {std::nullopt, "empty argument"};
    if (optionsEnded || arg == "-" || arg[0] != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (std::find(valueOptions.begin(), valueOptions.end(), arg) == valueOptions.end()) {
      return {std::nullopt, "unknown option '" + arg + "'"};
    }
    // The value may itself begin with "-": "-o --" takes "--" as the value.
    if (i + 1 == args.size() || args[i + 1].empty()) {
      return {std::nullopt, "option " + arg + " needs a value"};
    }
    // emplace keeps an existing entry and returns false, which reveals the repeat.
    if (!parsed.options.emplace(arg, args[i + 1]).second) {
      return {std::nullopt, "option " + arg + " given twice"};
    }
    // Steps over the value, so it is not read as an operand.
    ++i;
  }
  return {std::move(parsed), std::string()};
}

}  // namespace h4
