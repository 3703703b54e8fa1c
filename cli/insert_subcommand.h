#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace h4 {

// h4text-cli insert ROM TABLE SCRIPT... [-o OUT | --ips PATCH | --bps PATCH] [--dry-run]
//                   [--strict]
//
// Runs the program's own commands: Open ROM file with ROM, Open TABLE file
// with TABLE, then Insert TEXT data to ROM with the SCRIPT files in the order
// given; their Log lines go to `err`, as the window's Log shows them, and
// when a script fails, one more line after them says where, in the form
// editors read: "SCRIPT:LINE:COLUMN: error: " and what failed (FailureLine,
// SCRIPT as given on the command line). Before that line, each warning that
// the Log told of (of the table, then of each script that got through) gets
// one line of the same form, "FILE:LINE:COLUMN: warning: ..." (FILE as given).
// With --strict a warning fails the run like an error: a line says so,
// nothing is written, and the result is kExitStepFailed. Only when
// every script got through is anything written, never half written:
//  - without -o, --ips and --bps, the image, as Save ROM file writes it, back over
//    ROM;
//  - with -o, the image to OUT instead;
//  - with --ips, instead of the image, an IPS patch (MakeIpsPatch) that turns
//    ROM as it was read into the image the scripts made; ROM is left alone;
//  - with --bps, likewise a BPS patch (MakeBpsPatch), which also names the
//    CRC-32 of ROM as it was read, so a patcher refuses any other image.
// With --dry-run the insertion runs the same way in memory and nothing is
// written (the output named by -o, --ips or --bps is not even opened); instead a
// room report for each script the insertion tried (FormatRoomReport, one
// empty line between two; strings that would be written empty where the
// image holds text are counted against the image as loaded) goes to `out`,
// also when a script failed.
// `args` are the arguments after "insert".
//
// Returns kExitSuccess; kExitStepFailed when a step failed (its Log lines,
// or the companion's own line naming what could not be written, went to
// `err`; no file was written), with --dry-run exactly when the insertion
// failed; kExitUsage after writing the reason of a wrong command line to
// `err` (the caller adds the usage text).
int RunInsertSubcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace h4
