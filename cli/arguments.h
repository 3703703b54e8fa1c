#pragma once

#include <initializer_list>
#include <map>
#include <optional>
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
};

// The arguments, or nullopt and the reason of a usage error.
struct ParsedArguments {
  std::optional<Arguments> arguments;
  std::string error;
};

// Splits a subcommand's arguments. Each option in `valueOptions` (such as
// "-o") takes the next argument as its value; options and operands may come
// in any order; "--" ends the options, so later arguments are operands even
// when they begin with "-"; "-" alone is an operand. A usage error is an
// unknown option, an option without its value or given twice, or an empty
// argument.
ParsedArguments ParseArguments(const std::vector<std::string>& args,
                               std::initializer_list<std::string_view> valueOptions);

}  // namespace h4
