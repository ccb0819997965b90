// Values as JSON text, for vesk-client's --json output.
#pragma once

#include <string>
#include <string_view>

// `text` in double quotes, with quotes, backslashes and bytes outside printable ASCII
// escaped.
std::string JsonQuoted(std::string_view text);

// A number in its shortest exact form; a value that is not finite is null.
std::string JsonNumber(double value);
