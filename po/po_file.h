#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/strings_exchange_commands.h"
#include "translation/string_exchange.h"

namespace h4 {

// The strings as a gettext PO file, written and read by gettext's own
// library (libgettextpo), for translation platforms: one entry a string,
// msgctxt its id, msgid the original's text, msgstr the translation (empty
// while it is not translated), and the string's address, room and notes as
// extracted comments ("#."). A string whose original is empty has no entry:
// PO keeps the empty msgid for its header, which is PoHeader(project, now)
// (translation/po_header.h).
//
// Returns the file's bytes, or nullopt and `error` when the library refused.
std::optional<std::string> WritePoFile(const std::vector<StringRow>& rows,
                                       const std::string& project, std::string& error);

// Reads the PO file at `path`: a row for each entry that is neither the
// header nor obsolete, with its msgctxt as the id, msgid as the original,
// msgstr as the translation, `fuzzy` from its flag and `where` the line of
// the entry. PO rows give no notes (hasNotes is false): the extracted
// comments are the program's own. nullopt and `error` (the library's first
// message, with its line) when the file cannot be read or is not PO.
std::optional<std::vector<StringRow>> ReadPoFile(const std::string& path, std::string& error);

// The same for a PO file's `bytes`, kept for the library in a private
// folder of the temporary folder while it reads them.
std::optional<std::vector<StringRow>> ReadPoBytes(std::string_view bytes, std::string& error);

// WritePoFile and ReadPoBytes, for the commands of app/strings_exchange_commands.h.
PoCodec GettextPoCodec();

}  // namespace h4
