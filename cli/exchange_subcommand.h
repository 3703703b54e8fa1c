#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace h4 {

// h4text-cli export ROM TABLE SCRIPT... -o FILE: the strings of the scripts
// as rows for a spreadsheet (FILE ending in .csv or .tsv) or a translation
// platform (.po), each with its id, the original's text from ROM as it was
// read, the translation and the notes.
int RunExportSubcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// h4text-cli import ROM TABLE SCRIPT FILE -o NEWSCRIPT: the translations of
// FILE (.csv, .tsv or .po) filled into SCRIPT's blocks, written as
// NEWSCRIPT; nothing else of the script changes. Each row not taken is
// named on standard error; the exit code is then 1, though NEWSCRIPT holds
// the rows that were taken.
int RunImportSubcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace h4
