/*
 * Walks the arguments once from left to right and sorts them into operands, flags and options with
 * values. The first fault ends the walk and drops what was gathered, so a caller gets either a
 * full result or a reason.
 */
#include "cli/arguments.h"

#include <algorithm>

namespace h4 {

ParsedArguments ParseArguments(const std::vector<std::string>& args,
                               std::initializer_list<std::string_view> valueOptions,
                               std::initializer_list<std::string_view> flagOptions) {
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
    if (std::find(flagOptions.begin(), flagOptions.end(), arg) != flagOptions.end()) {
      if (!parsed.flags.insert(arg).second) return {std::nullopt, "option " + arg + " given twice"};
      continue;
    }
    if (std::find(valueOptions.begin(), valueOptions.end(), arg) == valueOptions.end()) {
      return {std::nullopt, "unknown option '" + arg + "'"};
    }
    // "--" before the value lets it begin with "-": "-o -- -out.nes".
    const bool quoted = i + 2 < args.size() && args[i + 1] == "--";
    // For "-o -- -out.nes" with i at 0, the value is at 2. For a final "-o --", i + 2 is past the
    // end, so `quoted` is false and the "--" at i + 1 is refused as a missing value.
    const std::size_t value = quoted ? i + 2 : i + 1;
    if (value >= args.size() || args[value].empty() || (!quoted && args[value] == "--")) {
      return {std::nullopt, "option " + arg + " needs a value"};
    }
    // Another option or "-" where the value should be is a value left out
    // ("-o --strict"), not a file to write.
    if (!quoted && args[value][0] == '-') {
      return {std::nullopt, "option " + arg + " needs a value, not '" + args[value] +
                                "' (a file of that name: " + arg + " ./" + args[value] + ")"};
    }
    if (!parsed.options.emplace(arg, args[value]).second) {
      return {std::nullopt, "option " + arg + " given twice"};
    }
    // The loop's own ++i then steps past the value, so it is not read again as an operand.
    i = value;
  }
  return {std::move(parsed), std::string()};
}

}  // namespace h4
