#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace h4 {

// The arguments that follow a subcommand's name.
struct Arguments {
  // File names and other plain arguments, in the order given.
  std::vector<std::string> operands;
  // Options that take a value, by name ("-o"), with their value.
  std::map<std::string, std::string, std::less<>> options;
  // Options that take no value ("--filled"), by name, when given.
  std::set<std::string, std::less<>> flags;

  bool HasFlag(std::string_view name) const { return flags.contains(name); }
};

// The arguments, or nullopt and the reason of a usage error.
struct ParsedArguments {
  std::optional<Arguments> arguments;
  std::string error;
};

// Splits a subcommand's arguments. Each option in `valueOptions` (such as
// "-o") takes the next argument as its value; each option in `flagOptions`
// (such as "--filled") stands alone. Options and operands may come in any
// order; "--" ends the options, so later arguments are operands even when
// they begin with "-"; "-" alone is an operand. An option's value never
// begins with "-" ("-o --strict" left the value out), unless "--" comes
// right before it ("-o -- -out.nes"). A usage error is an unknown option,
// an option without its value, an option given twice, or an empty
// argument.
ParsedArguments ParseArguments(const std::vector<std::string>& args,
                               std::initializer_list<std::string_view> valueOptions,
                               std::initializer_list<std::string_view> flagOptions = {});

}  // namespace h4
