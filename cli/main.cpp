// h4text-cli: runs the program's commands on files named on the command line.
// Each subcommand is one function; this file only picks it, and holds the
// help texts.

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/apply_subcommand.h"
#include "cli/build_subcommand.h"
#include "cli/cli_window.h"
#include "cli/decode_subcommand.h"
#include "cli/diff_subcommand.h"
#include "cli/exchange_subcommand.h"
#include "cli/exit_code.h"
#include "cli/info_subcommand.h"
#include "cli/insert_subcommand.h"
#include "cli/paths.h"
#include "cli/preview_subcommand.h"
#include "cli/progress_subcommand.h"
#include "common/file_access.h"
#include "common/reason_line.h"

namespace {

using SubcommandFunction = int (*)(const std::vector<std::string>& args, std::FILE* out,
                                   std::FILE* err);

// One row of the command table. main() compares `name` with the first argument and calls `run`;
// the help and usage functions read only the two texts. The views point at string literals, which
// live as long as the program, so a row owns nothing and the table can be constexpr.
struct Subcommand {
  std::string_view name;
  // Gets the arguments after the subcommand's name and returns an ExitCode. On kExitUsage it has
  // already written its reason to `err`, and main() adds the usage text; on kExitUsageUnsaid
  // main() stays silent as well.
  SubcommandFunction run;
  // Its synopsis lines, each "  h4text-cli NAME ...\n".
  std::string_view usage;
  // What it does and every option it takes, each with an example.
  std::string_view help;
};

// Dispatch, the usage text and both kinds of help are made from this table, so a new row is enough
// to add a subcommand to them. The row order is the order in which synopses and help are printed.
// Names must differ: with two alike, main() would run the first row but show the help of the last.
// UsageText() needs each synopsis line to begin with two spaces and end in a newline;
// SubcommandHelp() finds examples by the exact text "Example: " and takes the rest of that line,
// so an example must stay on one line of the finished text.
constexpr Subcommand kSubcommands[] = {
    {"decode", h4::RunDecodeSubcommand,
     "  h4text-cli decode ROM [TABLE] [-o SCRIPT]\n"
     "  h4text-cli decode ROM TABLE --filled [-o SCRIPT]\n",
     "  decode ROM [TABLE] [-o SCRIPT]\n"
     "  decode ROM TABLE --filled [-o SCRIPT]\n"
     "      Loads the cartridge image ROM (an iNES .nes file) and, when given, the\n"
     "      character table TABLE (a .tbl file), and decodes the text bank into the\n"
     "      script template, byte for byte as Decode Text shows it in the window\n"
     "      (CR LF line ends). Without TABLE, and for codes the table has no text\n"
     "      for, each code shows as [$HH]. The script goes to standard output,\n"
     "      which must not be ROM or TABLE.\n"
     "      -o SCRIPT  write the script to the file SCRIPT, replacing it whole,\n"
     "                 instead of to standard output. SCRIPT must not be ROM or\n"
     "                 TABLE.\n"
     "      Example: h4text-cli decode halcyra4.nes halcyra4.tbl -o script.txt\n"
     "      --filled   write the pre-filled script instead of the template: each\n"
     "                 .TEXT block already holds its string's current text, in a\n"
     "                 form that insert turns back into exactly the same bytes\n"
     "                 (the table's text where that is safe, [$HH] where it is\n"
     "                 not), so a translation is made by editing that text.\n"
     "                 TABLE is required. Inserted unchanged, the script\n"
     "                 changes no byte of the image: a string that runs past\n"
     "                 the region's end (.END-TEXT), such as the filler after\n"
     "                 the game's last string, is left out, with a comment\n"
     "                 saying so. Delete filler blocks to gain room.\n"
     "      Example: h4text-cli decode halcyra4.nes halcyra4.tbl --filled -o script.txt\n"},
    {"insert", h4::RunInsertSubcommand,
     "  h4text-cli insert ROM TABLE SCRIPT... [-o OUT]\n"
     "  h4text-cli insert ROM TABLE SCRIPT... --ips PATCH\n"
     "  h4text-cli insert ROM TABLE SCRIPT... --bps PATCH\n"
     "  h4text-cli insert ROM TABLE SCRIPT... --dry-run\n",
     "  insert ROM TABLE SCRIPT... [-o OUT]\n"
     "  insert ROM TABLE SCRIPT... --ips PATCH\n"
     "  insert ROM TABLE SCRIPT... --bps PATCH\n"
     "  insert ROM TABLE SCRIPT... --dry-run\n"
     "      Loads the cartridge image ROM and the character table TABLE, and\n"
     "      inserts the script files SCRIPT... into the image in the order given,\n"
     "      as Insert TEXT data to ROM does: each text block is encoded through\n"
     "      the table and written from the script's .START-TEXT offset, and the\n"
     "      pointer list is rewritten. Only when every script got through is the\n"
     "      image written, as Save ROM file writes it (never left half written):\n"
     "      back over ROM, unless -o, --ips or --bps says otherwise. When a\n"
     "      script fails, nothing is written and the exit code is 1; after the\n"
     "      Log's lines, one line says where, as editors read it:\n"
     "      SCRIPT:LINE:COLUMN: error: what failed.\n"
     "      What a script or the table does that you may not have meant (strings\n"
     "      or pointer slots written outside the text bank, a pointer slot on\n"
     "      an earlier script's strings, a .START-TEXT moving back over the\n"
     "      file's strings, a .POINTER without its label, a label defined\n"
     "      again, a directive read from a longer word, a CR without a line\n"
     "      feed, a file ending inside a block, a long line whose split drops\n"
     "      or changes a character, NUL bytes trimmed off a line, a 0x1A byte\n"
     "      that cuts the file short, a [$ code without two hexadecimal\n"
     "      digits, strings emptied by empty blocks, a script without a .TEXT\n"
     "      block, a table without entries, with an index that is not two\n"
     "      hexadecimal digits, an index defined again or a text a lower index\n"
     "      also has) is done, and told by a Log line that begins \"Warning: \"\n"
     "      and, after the Log's lines, by one line\n"
     "      FILE:LINE:COLUMN: warning: what happened. A script that fails\n"
     "      also gets the warnings about how its lines before the error were\n"
     "      read, after its error line.\n"
     "      -o OUT       write the image to the file OUT instead of back over ROM.\n"
     "                   OUT must not be TABLE or a SCRIPT.\n"
     "      Example: h4text-cli insert halcyra4.nes halcyra4.tbl script.txt -o translated.nes\n"
     "      --ips PATCH  write an IPS patch that turns ROM, as it was read, into\n"
     "                   the image the scripts make, instead of writing the\n"
     "                   image; ROM is left alone. Not together with -o. PATCH\n"
     "                   must not be ROM, TABLE or a SCRIPT. Beside it goes\n"
     "                   PATCH.sha1, the SHA-1 of ROM and of the patched image\n"
     "                   (with and without the header) for sha1sum -c.\n"
     "      Example: h4text-cli insert halcyra4.nes halcyra4.tbl script.txt --ips translation.ips\n"
     "      --bps PATCH  write a BPS patch instead, like --ips. A BPS patch also\n"
     "                   holds the CRC-32 of ROM as it was read, so patchers\n"
     "                   refuse to apply it to any other image. Not together\n"
     "                   with -o or --ips.\n"
     "      Example: h4text-cli insert halcyra4.nes halcyra4.tbl script.txt --bps translation.bps\n"
     "      --dry-run    run the whole insertion in memory and write nothing (not\n"
     "                   even OUT or PATCH when given); instead print a room\n"
     "                   report for each script on standard output: the region\n"
     "                   its .START-TEXT and .END-TEXT declare, the bytes used\n"
     "                   and left (or \"N bytes over\"), the strings that would\n"
     "                   be written empty where the image holds text now, and\n"
     "                   its five longest strings with their labels. Exits as\n"
     "                   the real run would: 1 when a script does not fit or\n"
     "                   fails.\n"
     "      Example: h4text-cli insert halcyra4.nes halcyra4.tbl script.txt --dry-run\n"
     "      --strict     a warning fails the run like an error: nothing is\n"
     "                   written and the exit code is 1.\n"
     "      Example: h4text-cli insert halcyra4.nes halcyra4.tbl script.txt --strict\n"
     "      --profile FILE  also warn, as above, of what does not fit the game's\n"
     "                   text box as the preview profile FILE draws it (see\n"
     "                   preview): a word longer than a line, more pages than\n"
     "                   allowed, a character without a tile, a control code\n"
     "                   without a width.\n"
     "      Example: h4text-cli insert halcyra4.nes halcyra4.tbl script.txt --dry-run --profile "
     "halcyra4.h4preview\n"
     "      --glossary FILE  also warn, as above, of each translated string whose\n"
     "                   original holds a term of the glossary FILE (CSV:\n"
     "                   term,translation,note) and whose translation lacks the\n"
     "                   term's translation.\n"
     "      Example: h4text-cli insert halcyra4.nes halcyra4.tbl script.txt --dry-run --glossary "
     "terms.csv\n"},
    {"build", h4::RunBuildSubcommand,
     "  h4text-cli build PROJECT [--ips PATCH] [--bps PATCH] [--dry-run]\n",
     "  build PROJECT [--ips PATCH] [--bps PATCH] [--dry-run]\n"
     "      Builds the translation project PROJECT (a NAME.h4project file): inserts\n"
     "      its scripts, in order, into its original image (base) through its\n"
     "      table, as insert does, and writes the result to its output; the\n"
     "      original is never written. An original whose SHA-1 (without its\n"
     "      header) is not the project's base-sha1 is a warning naming both.\n"
     "      The project's glossary and preview profile, when it names them,\n"
     "      warn as insert's --glossary and --profile do.\n"
     "      Example: h4text-cli build halcyra4-de.h4project\n"
     "      --ips PATCH  also write an IPS patch from the original to the output,\n"
     "                   with PATCH.sha1 beside it.\n"
     "      Example: h4text-cli build halcyra4-de.h4project --ips halcyra4-de.ips\n"
     "      --bps PATCH  also write a BPS patch, like --ips.\n"
     "      Example: h4text-cli build halcyra4-de.h4project --bps halcyra4-de.bps\n"
     "      --dry-run    write nothing; print the room report of insert --dry-run.\n"
     "      Example: h4text-cli build halcyra4-de.h4project --dry-run\n"},
    {"progress", h4::RunProgressSubcommand,
     "  h4text-cli progress ROM TABLE SCRIPT... [--list]\n"
     "  h4text-cli progress PROJECT [--list]\n",
     "  progress ROM TABLE SCRIPT... [--list]\n"
     "      Loads the cartridge image ROM and the character table TABLE and tells\n"
     "      how far the translation of the script files SCRIPT... has come:\n"
     "      \"Translated: N of M strings\", where M counts the scripts' text blocks\n"
     "      and N those that are not empty and encode to other bytes than the\n"
     "      string ROM holds in their place. With several scripts, a line for\n"
     "      each comes first, then the total. Nothing is written.\n"
     "      Example: h4text-cli progress halcyra4.nes halcyra4.tbl script.txt\n"
     "      --list  also name each string not yet translated, one line each:\n"
     "              SCRIPT:LINE: not translated: its block's first line.\n"
     "      Example: h4text-cli progress halcyra4.nes halcyra4.tbl script.txt --list\n"
     "  progress PROJECT [--list]\n"
     "      The same for a translation project's scripts, against its original\n"
     "      image (base), whatever its output holds.\n"
     "      Example: h4text-cli progress halcyra4-de.h4project\n"},
    {"info", h4::RunInfoSubcommand, "  h4text-cli info ROM\n",
     "  info ROM\n"
     "      Tells which image ROM is, as patch users ask: the header's version\n"
     "      (iNES or NES 2.0), PRG and CHR sizes and mapper, and the CRC-32, MD5\n"
     "      and SHA-1 of the whole file and of the image without its 16-byte\n"
     "      header (the figures ROM lists and patch notes give). Nothing is\n"
     "      written.\n"
     "      Example: h4text-cli info halcyra4.nes\n"},
    {"export", h4::RunExportSubcommand,
     "  h4text-cli export ROM TABLE SCRIPT... -o FILE\n"
     "  h4text-cli export PROJECT -o FILE\n",
     "  export ROM TABLE SCRIPT... -o FILE\n"
     "  export PROJECT -o FILE\n"
     "      Writes the strings of the script files SCRIPT... for a spreadsheet or\n"
     "      a translation platform, in the format FILE's name ends in: .csv or\n"
     "      .tsv (UTF-8, quoted as RFC 4180 says, a header row\n"
     "      id,original,translation,bytes,notes) or .po (gettext). Each string\n"
     "      has its id (its label, or the label before it and its place after\n"
     "      it, such as _Label_0000B06D+1), the original's text as ROM holds it,\n"
     "      its translation (empty while it is not translated), the bytes the\n"
     "      translation takes and its notes (the script's \"; @note: \" lines\n"
     "      above its .TEXT). FILE must not be ROM, TABLE or a SCRIPT. A\n"
     "      project (NAME.h4project) stands for its original, table and scripts.\n"
     "      Example: h4text-cli export halcyra4.nes halcyra4.tbl script.txt -o strings.csv\n"},
    {"diff", h4::RunDiffSubcommand, "  h4text-cli diff ROM_A ROM_B TABLE [--csv]\n",
     "  diff ROM_A ROM_B TABLE [--csv]\n"
     "      Compares the strings of the text region of two images of the game\n"
     "      (or of ROM_A and ROM_A with the IPS or BPS patch ROM_B applied, in\n"
     "      memory), string by string from the region's start, and lists each\n"
     "      string whose bytes differ: its id (as export names it, from\n"
     "      ROM_A), its address in each image, then \"- \" and its text in ROM_A\n"
     "      and \"+ \" and its text in ROM_B, through TABLE; then how many\n"
     "      differ. The filler the region ends with is left out. Nothing is\n"
     "      written.\n"
     "      Example: h4text-cli diff halcyra4.nes translated.nes halcyra4.tbl\n"
     "      Example: h4text-cli diff halcyra4.nes translation.ips halcyra4.tbl\n"
     "      --csv  write the list as CSV instead: id,old address,new address,\n"
     "             old,new.\n"
     "      Example: h4text-cli diff halcyra4.nes translated.nes halcyra4.tbl --csv\n"},
    {"import", h4::RunImportSubcommand,
     "  h4text-cli import ROM TABLE SCRIPT FILE -o NEWSCRIPT\n"
     "  h4text-cli import PROJECT FILE -o NEWSCRIPT\n",
     "  import ROM TABLE SCRIPT FILE -o NEWSCRIPT\n"
     "  import PROJECT FILE -o NEWSCRIPT\n"
     "      Fills the translations (and, from .csv and .tsv, the notes) of FILE,\n"
     "      as export writes it or a spreadsheet or translation platform saves\n"
     "      it, into the blocks of SCRIPT and writes the result to NEWSCRIPT\n"
     "      (which may be SCRIPT itself); nothing else of the script changes.\n"
     "      A row whose id is not in the script, whose original is not the\n"
     "      string's original in ROM, or whose translation cannot stand in a\n"
     "      block as it is, is not taken and is named on standard error:\n"
     "      FILE:ROW: refused: ID: why. Then the exit code is 1. An empty\n"
     "      translation and a fuzzy PO entry leave the block as it is. A\n"
     "      project of one script stands for its original, table and script.\n"
     "      Example: h4text-cli import halcyra4.nes halcyra4.tbl script.txt s.csv -o new.txt\n"},
    {"apply", h4::RunApplySubcommand, "  h4text-cli apply ROM PATCH -o OUT [--header]\n",
     "  apply ROM PATCH -o OUT [--header]\n"
     "      Applies the IPS or BPS patch PATCH (a teammate's graphics or a fix)\n"
     "      to the cartridge image ROM, as Apply patch... does in the window, and\n"
     "      writes the result to OUT (never left half written); ROM is left\n"
     "      alone. The patch is refused whole, and nothing is written, when any\n"
     "      part of it does not apply: an IPS record past the end of the image, a\n"
     "      BPS patch made for another image (its source CRC-32 and the image's\n"
     "      are both named), a damaged patch. OUT must not be ROM or PATCH.\n"
     "      -o OUT    the file to write the patched image to (required).\n"
     "      Example: h4text-cli apply halcyra4.nes title-screen.ips -o patched.nes\n"
     "      --header  apply an IPS patch that changes the 16-byte iNES header\n"
     "                (the sizes and mapper); without it such a patch is refused.\n"
     "      Example: h4text-cli apply halcyra4.nes mapper.ips -o patched.nes --header\n"},
    {"preview", h4::RunPreviewSubcommand,
     "  h4text-cli preview ROM TABLE SCRIPT... --profile FILE -o PNG [--label NAME]\n",
     "  preview ROM TABLE SCRIPT... --profile FILE -o PNG [--label NAME]\n"
     "      Loads the cartridge image ROM and the character table TABLE and draws\n"
     "      the strings of the script files SCRIPT... as the game draws them, in\n"
     "      its font and text box, as the preview profile FILE (a .h4preview\n"
     "      file) says, into the PNG picture PNG: a sheet of every string's\n"
     "      pages, a row for each string in the scripts' order, its pages left\n"
     "      to right, with a tile (8 pixels) of grey around and between them.\n"
     "      What does not fit (a word longer than a line, more pages than the\n"
     "      profile allows, a character the font has no tile for, a control\n"
     "      code the profile gives no width) is told on standard error, one\n"
     "      line each, FILE:LINE:COLUMN: warning: what, and does not fail the\n"
     "      run. PNG must not be an input.\n"
     "      Example: h4text-cli preview halcyra4.nes halcyra4.tbl script.txt --profile "
     "halcyra4.h4preview -o sheet.png\n"
     "      --label NAME  draw only the first page of the string at the label\n"
     "                    NAME: the box's inside, 8 pixels a tile, scale 1,\n"
     "                    with the warnings of that page.\n"
     "      Example: h4text-cli preview halcyra4.nes halcyra4.tbl script.txt --profile "
     "halcyra4.h4preview -o inn.png --label _Label_0000B117\n"},
};

// Opens the full help and the help of one subcommand, but not the short usage text after a wrong
// command line. It ends in a newline, so the "\nUsage:\n" added after it leaves one blank line.
constexpr char kIntro[] =
    "h4text-cli: the command-line companion of Halcyra 4: Miscellaneous Text Utility.\n"
    "It runs the program's own commands on the files you name. The lines the\n"
    "program's Log would show go to standard error, one per line.\n";

// Joined to the subcommands' synopses and cut into lines with them by UsageText(), so it keeps
// their form: two leading spaces and a final newline on each line.
constexpr char kHelpUsage[] =
    "  h4text-cli SUBCOMMAND --help\n"
    "  h4text-cli --help\n";

// Shown after the subcommand texts in both kinds of help. The exit codes must agree with ExitCode;
// its value -2 is left out because main() turns it into 2 before the caller sees it. The examples
// in here are not gathered by SubcommandHelp(), which searches only the subcommand's own help.
constexpr char kCommonOptions[] =
    "Options:\n"
    "  -h, --help    show this help and exit; after a subcommand's name, the help\n"
    "                of that subcommand alone.\n"
    "      Example: h4text-cli insert --help\n"
    "  --            after a subcommand's name: every later argument is a file\n"
    "                name, even one that begins with \"-\".\n"
    "      Example: h4text-cli decode -o script.txt -- -halcyra4.nes\n"
    "                An option's value never begins with \"-\" (-o --strict is a\n"
    "                wrong command line), unless \"--\" comes right before it.\n"
    "      Example: h4text-cli decode halcyra4.nes -o -- -script.txt\n"
    "\n"
    "Exit codes:\n"
    "  0  success\n"
    "  1  a step failed; the line on standard error says why\n"
    "  2  wrong command line; a short usage text follows the reason\n";

// A translation project's round: a pre-filled script once, then checks and
// builds after every edit.
constexpr char kExamples[] =
    "Examples:\n"
    "  h4text-cli decode halcyra4.nes halcyra4.tbl --filled -o script.txt\n"
    "  h4text-cli decode halcyra4.nes > raw-script.txt\n"
    "  h4text-cli insert halcyra4.nes halcyra4.tbl script.txt --dry-run\n"
    "  h4text-cli insert halcyra4.nes halcyra4.tbl script.txt -o translated.nes\n"
    "  h4text-cli insert halcyra4.nes halcyra4.tbl script.txt --ips translation.ips\n"
    "  h4text-cli insert halcyra4.nes halcyra4.tbl script.txt --bps translation.bps\n"
    "  h4text-cli progress halcyra4.nes halcyra4.tbl script.txt\n"
    "  h4text-cli info halcyra4.nes\n"
    "  h4text-cli export halcyra4.nes halcyra4.tbl script.txt -o strings.po\n"
    "  h4text-cli import halcyra4.nes halcyra4.tbl script.txt strings.po -o script.txt\n";

// Every synopsis, in the form "Usage: ..." and then indented to match.
std::string UsageText() {
  // All synopses are joined first and cut into lines afterwards, because a row may hold several
  // lines (decode has two) and only the very first line of the whole text gets the word "Usage: ".
  std::string lines;
  for (const Subcommand& subcommand : kSubcommands) lines += subcommand.usage;
  lines += kHelpUsage;
  std::string text;
  bool first = true;
  // `at` is the start of a line and moves to the start of the next one. Every line must end in a
  // newline: if the last one did not, find() would give npos, npos + 1 is 0, and the walk would go
  // back to the beginning and never end.
  for (std::size_t at = 0; at < lines.size();) {
    // One past the newline, so the newline is copied with its line and `end` is where the next
    // line starts.
    const std::size_t end = lines.find('\n', at) + 1;
    // Both strings are seven characters wide, which puts each later synopsis directly below the
    // first.
    text += first ? "Usage: " : "       ";
    // Drops the line's two leading spaces, as the prefix takes their place. For "  h4text-cli info
    // ROM\n" starting at 0, the newline is at 21 and `end` is 22, so 20 characters from position 2
    // are taken: the 19 of the command and the newline.
    text += std::string_view(lines).substr(at + 2, end - at - 2);
    first = false;
    at = end;
  }
  return text;
}

// Goes through the table twice, so that all synopses stand together at the top before the long
// descriptions begin. The synopses keep their two-space indent here, since "Usage:" has a line to
// itself, unlike in UsageText(). The closing examples are the fixed kExamples, not gathered from
// the rows.
std::string FullHelp() {
  std::string text = std::string(kIntro) + "\nUsage:\n";
  for (const Subcommand& subcommand : kSubcommands) text += subcommand.usage;
  text += kHelpUsage;
  text += "\nSubcommands:\n";
  for (const Subcommand& subcommand : kSubcommands) text += subcommand.help;
  text += "\n";
  text += kCommonOptions;
  text += "\n";
  text += kExamples;
  return text;
}

// The same frame as FullHelp() around a single row, but the closing examples are picked out of the
// row's own help. Each example therefore appears twice: below the option it belongs to, and again
// in the list at the end, so the list needs no upkeep of its own.
std::string SubcommandHelp(const Subcommand& subcommand) {
  std::string text = std::string(kIntro) + "\nUsage:\n";
  text += subcommand.usage;
  text += "\n";
  text += subcommand.help;
  text += "\n";
  text += kCommonOptions;
  text += "\nExamples:\n";
  // The examples of this subcommand: the lines of its help that show one.
  const std::string_view help = subcommand.help;
  // Each search starts one character after the last match, so it cannot find the same one again,
  // and it ends when find() gives npos. A row whose help had no example would leave the heading
  // with nothing below it. Examples split over two literals in the table are found whole, since
  // the compiler has joined adjacent literals into one text.
  for (std::size_t at = help.find("Example: "); at != std::string_view::npos;
       at = help.find("Example: ", at + 1)) {
    // "Example: " is nine characters long, so `start` is the first character of the command
    // itself.
    const std::size_t start = at + 9;
    text += "  ";
    // The count runs up to and including the newline, so each example closes its own line. "
    // Example: h4text-cli info halcyra4.nes\n" becomes "  h4text-cli info halcyra4.nes\n". On a
    // last line without a newline the count would wrap to a huge number, which substr() cuts down
    // to the rest of the text.
    text += help.substr(start, help.find('\n', start) + 1 - start);
  }
  return text;
}

// Whether the arguments ask for help; "--" ends the options.
bool WantsHelp(const std::vector<std::string>& args) {
  // Looks at every argument up to "--", not only the first, and knows nothing of options that take
  // a value. So "insert --help" asks for help, and so does "decode -o --help", which fits the rule
  // that an option's value never begins with "-".
  for (const std::string& arg : args) {
    // What follows is a file name, even if it looks like an option: "decode -- --help" goes on to
    // decode a file named "--help". A help option placed before the "--" has already returned true
    // by then.
    if (arg == "--") return false;
    if (arg == "-h" || arg == "--help") return true;
  }
  return false;
}

// Ends a run with a wrong command line: the reason, the synopses and a pointer to the full help go
// to standard error. It returns kExitUsage so that callers can return its result directly. An
// empty reason means that the subcommand has already given its own, and only the usage text is
// still owed.
int UsageError(const std::string& reason) {
  if (!reason.empty()) h4::WriteLine(stderr, "h4text-cli: " + reason);
  std::fputs(UsageText().c_str(), stderr);
  std::fputs("Run 'h4text-cli --help' for details.\n", stderr);
  return h4::kExitUsage;
}

}  // namespace

// Help is looked for first, so it wins over any mistake elsewhere on the command line. After that
// the first argument picks a row of the table, the row's function does the work, and its result
// becomes the exit code, with the two usage codes handled here. Standard output and standard error
// are handed to the function as `out` and `err`.
int main(int argc, char** argv) {
  // The program's own name is left off, so args[0] is the subcommand.
  std::vector<std::string> args(argv + 1, argv + argc);
  // A pipe on the command line (/dev/stdin, <(...)) is read to its end.
  h4::LetStreamReadsWait(true);
  // A true result also means that there is at least one argument, so args[0] can be read below
  // without a check of its own.
  if (WantsHelp(args)) {
    // The full help stands unless the first argument is a subcommand's name. "insert --help" shows
    // insert's help alone, while "--help insert" shows everything, as args[0] is then "--help". An
    // unknown name followed by --help also gets the full help and exit code 0, not a usage error.
    std::string help = FullHelp();
    for (const Subcommand& subcommand : kSubcommands) {
      if (args[0] == subcommand.name) help = SubcommandHelp(subcommand);
    }
    // Cleared so that a value left by an earlier call is not reported as the reason why the help
    // could not be written.
    errno = 0;
    // fputs() may only fill the buffer, so its success proves little. The flush forces the text
    // out while the exit code can still change; with "--help > /dev/full" the failure may show
    // only there.
    if (std::fputs(help.c_str(), stdout) < 0 || std::fflush(stdout) != 0 || std::ferror(stdout)) {
      // Kept before fprintf() runs, which may change errno itself. If the failure left no errno,
      // EIO stands in so that a reason can still be given.
      const int error = errno != 0 ? errno : EIO;
      std::fprintf(stderr, "h4text-cli: could not write the help to standard output.\n%s\n",
                   h4::ReasonLine(h4::SystemReason(error)).c_str());
      return h4::kExitStepFailed;
    }
    return h4::kExitSuccess;
  }
  // Must come before the loop, which reads args[0]. With no arguments there is also no file name
  // that standard error could be checked against.
  if (args.empty()) return UsageError("missing subcommand");
  for (const Subcommand& subcommand : kSubcommands) {
    // The name must match exactly, in full and in case: "Insert" or "ins" picks no row and ends as
    // an unknown subcommand.
    if (args[0] != subcommand.name) continue;
    // The subcommands expect only what follows their name, so for "info game.nes" the function
    // gets just "game.nes". Every path from here returns, so the loop never compares the shifted
    // args[0] with another name.
    args.erase(args.begin());
    const int code = subcommand.run(args, stdout, stderr);
    // Checked before anything more is written: standard error is then one of the files the run
    // reads, and even the usage text would end up in it. The caller still gets 2; -2 itself would
    // reach a POSIX shell as 254.
    if (code == h4::kExitUsageUnsaid) return h4::kExitUsage;
    // The empty reason keeps the subcommand's own message from being followed by a second one.
    // Other results, such as kExitStepFailed, pass through unchanged and without the usage text,
    // since the command line was not at fault.
    return code == h4::kExitUsage ? UsageError("") : code;
  }
  // Not told into a file the command line names (2>> game.nes).
  if (h4::LogGoesIntoAnInput(stderr, args, {})) return h4::kExitUsage;
  // Reached only when no row matched, so `args` still holds the name as it was typed and the
  // message can quote it.
  return UsageError("unknown subcommand '" + args[0] + "'");
}
