#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "insert/insert_command.h"
#include "insert/insert_report.h"
#include "preview/preview_profile.h"
#include "preview/text_preview.h"

namespace h4 {

// h4text-cli preview ROM TABLE SCRIPT... --profile FILE -o PNG [--label NAME]
//
// Opens ROM and TABLE as the program's commands do (their Log lines go to
// `err`), reads the preview profile FILE and draws the strings of the SCRIPT
// files as the game does (TextPreview), into the PNG file PNG: a sheet of
// every string's pages, one row a string in the scripts' order, its pages
// left to right, one tile (8 pixels) of grey around and between the pages;
// with --label, only the first page of the string at the label NAME, the
// box's inside at 8 pixels a tile. What does not fit in what is drawn is
// told on `err`, one "SCRIPT:LINE:COLUMN: warning: what" line each, and
// never fails the run. `args` are the arguments after "preview".
//
// Returns kExitSuccess; kExitStepFailed when an input could not be read,
// the profile has errors (each named by its line), no string has the label
// NAME, or the PNG could not be written; kExitUsage after writing the reason
// of a wrong command line to `err`.
int RunPreviewSubcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// The preview profile at `path` (as the user gave it), or nullopt after
// writing why not to `err`: the system's reason, or each error of the file
// named by its line.
std::optional<PreviewProfile> LoadPreviewProfile(const std::string& path, std::FILE* err);

// Adds to each report of a script that was opened what does not fit the
// game's box in its strings (AddFitWarnings), the script's bytes read from
// its source.
void AddFitWarningsOfSources(std::vector<InsertFileReport>& reports,
                             const std::vector<ScriptSource>& sources, const TextPreview& preview,
                             const EncodeIndex& index);

}  // namespace h4
