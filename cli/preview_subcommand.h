#pragma once

#include <cstdio>
#include <string>
#include <vector>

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

}  // namespace h4
