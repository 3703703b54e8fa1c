#pragma once

namespace h4 {

// The program's title: the main window's caption, and the caption of its
// modal messages and of the error box.
inline constexpr char kProgramTitle[] = "Halcyra 4: Miscellaneous Text Utility";

// The last Log line of a command that finished its work (Open ROM file, Save
// ROM file, Insert TEXT data to ROM).
inline constexpr char kProcessCompleted[] =
    "-------------------- Process completed --------------------";

// The Log line of a command that needs the cartridge image when none is
// loaded (Decode Text, Insert TEXT data to ROM, Save TEXT DATA to a file).
inline constexpr char kRomNotLoaded[] = "Error: ROM file not loaded.";

// The Log line of a command that works on the image itself when none is
// loaded (Save ROM file, Save ROM file as..., Export IPS/BPS patch...). Its
// wording differs from kRomNotLoaded's on purpose: each command kept its own.
inline constexpr char kNoRomFileLoaded[] = "Error: No ROM file loaded!";

// The Log line when the view's text cannot be written one byte per
// character (a character above U+00FF in a single-byte view): nothing is
// saved or inserted.
inline constexpr char kTextNotSingleByte[] =
    "Error: TEXT data holds a character that is not a single byte.";

// The reason line after a table or script file was refused for being UTF-16
// text (it begins with FF FE or FE FF).
inline constexpr char kUtf16Refused[] =
    "       The file is UTF-16 text: save it as UTF-8 or single-byte text.";

}  // namespace h4
