// The project file: what it holds, every way a line is refused (by file and
// line), and that what the program writes reads back the same.

#include "app/project_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace h4 {
namespace {

using Lines = std::vector<std::string>;

// One text mixes a byte order mark, both kinds of line ending, blank and indented lines and uneven
// spaces around '='. None of them may end up in a value or cause an error.
TEST(ProjectFile, ReadsKeysRelativeToTheProjectsFolder) {
  const ProjectRead read = ReadProjectText(
      "\xEF\xBB\xBF# the German translation\r\n"
      "base = cart/halcyra4.nes\r\n"
      "  base-sha1 =  E4557A83AF2D945406533EEB8955DBC009500F82  \r\n"
      "\r\n"
      "table=halcyra4.tbl\n"
      "script = scripts/menus.txt\n"
      "   # an indented comment\n"
      "script = scripts/story #1.txt\n"
      "output = ../build/halcyra4-de.nes\n"
      "glossary = /shared/terms.csv\n"
      "profile = halcyra4.h4preview\n",
      "/work/de/halcyra4.h4project");
  EXPECT_EQ(read.errorLines, Lines{});
  ASSERT_TRUE(read.project);
  const Project& p = *read.project;
  EXPECT_EQ(p.path, "/work/de/halcyra4.h4project");
  EXPECT_EQ(p.base, "/work/de/cart/halcyra4.nes");
  // The digits are written in capitals and padded with spaces in the text; they are stored trimmed
  // and in lower case, the form the project tests compare with.
  EXPECT_EQ(p.baseSha1, "e4557a83af2d945406533eeb8955dbc009500f82");
  EXPECT_EQ(p.table, "/work/de/halcyra4.tbl");
  // Scripts keep the order of their lines. A '#' starts a comment only at the beginning of a line,
  // so "story #1.txt" stays whole.
  EXPECT_EQ(p.scripts, (Lines{"/work/de/scripts/menus.txt", "/work/de/scripts/story #1.txt"}));
  // The '..' is folded away: /work/de with ../build gives /work/build.
  EXPECT_EQ(p.output, "/work/build/halcyra4-de.nes");
  EXPECT_EQ(p.glossary, "/shared/terms.csv");
  EXPECT_EQ(p.profile, "/work/de/halcyra4.h4preview");
}

TEST(ProjectFile, FaultsNameFileAndLine) {
  struct Case {
    const char* text;
    Lines errors;
  };
  const std::string file = "/p/x.h4project";
  // Line numbers start at 1 and count blank lines, so the repeated base after an empty third line
  // is reported at 4. Missing keys belong to no line and give the file alone. In the last case
  // a.nes and ./a.nes both resolve to /p/a.nes, so the paths must be compared after resolving.
  const Case cases[] = {
      {"base = a.nes\noutput = b.nes\nbase: c.nes\n",
       {"Error: " + file + ":3: a line of a project is \"key = value\"; this one has no '='."}},
      {"base = a.nes\n= b.nes\noutput = b.nes\n",
       {"Error: " + file + ":2: the line has no key before its '='."}},
      {"base = a.nes\ntable =\noutput = b.nes\n", {"Error: " + file + ":2: 'table' has no value."}},
      {"base = a.nes\noutput = b.nes\n\nbase = c.nes\n",
       {"Error: " + file + ":4: 'base' is given a second time."}},
      {"base = a.nes\nbase-sha1 = 1234\noutput = b.nes\n",
       {"Error: " + file + ":2: base-sha1 is not a SHA-1 (40 hexadecimal digits)."}},
      {"output = b.nes\n",
       {"Error: " + file + ": the project names no original image (base = FILE)."}},
      {"base = a.nes\n",
       {"Error: " + file + ": the project names no image to write (output = FILE)."}},
      {"base = a.nes\noutput = ./a.nes\n",
       {"Error: " + file +
        ": the image to write (output) is the original (base), which is never written."}},
  };
  for (const Case& c : cases) {
    const ProjectRead read = ReadProjectText(c.text, file);
    EXPECT_EQ(read.errorLines, c.errors) << c.text;
    // A single fault withholds the whole project, even when the other lines are good.
    EXPECT_FALSE(read.project) << c.text;
  }
}

TEST(ProjectFile, UnknownKeysAreKeptWithAWarning) {
  const ProjectRead read =
      ReadProjectText("base = a.nes\nreviewer = Ana\noutput = b.nes\n", "/p/x.h4project");
  ASSERT_TRUE(read.project);
  EXPECT_EQ(read.warningLines,
            Lines{"Warning: /p/x.h4project:2: this program does not know the key 'reviewer'; it "
                  "is kept as it is."});
  // The line breaks on both sides pin a whole line: writing the project again must not drop or
  // alter a key the program does not know.
  EXPECT_NE(ProjectText(*read.project).find("\nreviewer = Ana\n"), std::string::npos);
}

TEST(ProjectFile, WrittenProjectReadsBack) {
  Project p;
  p.path = "/work/de/halcyra4.h4project";
  p.base = "/work/de/cart/halcyra4.nes";
  p.baseSha1 = "e4557a83af2d945406533eeb8955dbc009500f82";
  p.table = "/work/de/halcyra4.tbl";
  p.scripts = {"/work/de/menus.txt", "/work/de/story.txt"};
  p.output = "/work/out/halcyra4-de.nes";
  // The profile is left empty on purpose of comparison: a key without a value is refused on
  // reading, so an empty field must not be written as a bare key.
  p.glossary = "/elsewhere/far/away/terms.csv";
  const std::string text = ProjectText(p);
  EXPECT_NE(text.find("\nbase = cart/halcyra4.nes\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\noutput = ../out/halcyra4-de.nes\n"), std::string::npos) << text;
  // Relative entries resolve against the project's folder, so the text must be read with the same
  // path it was written for.
  const ProjectRead read = ReadProjectText(text, p.path);
  EXPECT_EQ(read.errorLines, Lines{});
  ASSERT_TRUE(read.project);
  EXPECT_EQ(*read.project, p);
}

}  // namespace
}  // namespace h4
