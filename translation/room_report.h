#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "insert/insert_report.h"
#include "translation/translation_progress.h"

namespace h4 {

// How many of a file's strings a room report lists, longest first.
inline constexpr std::size_t kRoomReportLongest = 5;

// The room report of one script file of a dry run, for a person to read and
// for a translation project to keep and compare from one run to the next:
// the same report always gives the same text, and it names the file as
// `name` (the path as given on the command line), not by its full path.
//
//   script.txt: inserted
//     region:  0x2F07D to 0x2FC50, 3026 bytes of room
//     used:    2998 bytes in 30 strings
//     left:    28 bytes
//     emptied: 2 strings will be written empty; the image holds text for them now
//     Translated: 27 of 30 strings
//     longest strings (bytes, string number, label):
//         255   #14  _Label_0000B19A
//          35    #9  (no label)
//
// The first line says "inserted", "failed" (the Log says why; the numbers
// are what the whole file needs, measured past the failure) or "could not be
// opened" (nothing else follows). When the strings need more than the room,
// the left line says "none, N bytes over". The emptied line, only when
// `emptied` is above 0, counts the strings written empty where the image
// holds text now (CountEmptiedStrings). The Translated line, only when
// `progress` is given, tells how far the file's translation has come
// (MeasureTranslation against the image as loaded). "room" is what the region's bounds let strings
// use: the last byte a string can take is .END-TEXT - 2, so the room is .END-TEXT - 1
// - .START-TEXT. Strings are numbered from 1 in the order of their .TEXT
// lines; of strings of equal length the earlier comes first. A file without
// .START-TEXT or .END-TEXT says so instead of the numbers that need it.
// Every line ends in "\n".
std::string FormatRoomReport(std::string_view name, const InsertFileReport& report, int emptied = 0,
                             const TranslationProgress* progress = nullptr);

}  // namespace h4
