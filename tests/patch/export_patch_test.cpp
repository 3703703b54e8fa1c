// Export IPS/BPS patch: a patch from the cartridge file as it was loaded to
// the image as it is now, checked with the tests' own appliers. The image is
// changed here as any writer changes it; that the insertion keeps the loaded
// bytes so is tested with the insertion.

#include "patch/export_patch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/file_system.h"
#include "common/program.h"
#include "rom/rom_commands.h"
#include "support/bps_apply.h"
#include "support/case_name.h"
#include "support/failing_file_system.h"
#include "support/ips_apply.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"
#include "support/text_bank_fixture.h"

namespace h4 {
namespace {

using test::ReadFileBytes;
using test::ScriptedWindow;
using test::TempDir;
using test::WriteFileBytes;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// Writes `bytes` into the image at `offset` as every writer of RomData does
// (the insertion among them): the loaded bytes of those pages are kept
// first, then the image changes and counts as modified.
void Change(RomImage& rom, std::size_t offset, const Bytes& bytes) {
  RomBuffers& buffers = *rom.Buffers;
  buffers.Loaded.KeepBefore(buffers.RomData, offset, offset + bytes.size());
  std::copy(bytes.begin(), bytes.end(), buffers.RomData.begin() + static_cast<long>(offset));
  rom.RomModified = true;
}

// What an insertion writes: strings at the region's start and a pointer,
// and, in a page of its own, a byte of the bank before them.
void ChangeLikeAnInsertion(RomImage& rom) {
  Change(rom, 0x2F07D, {0x04, 0x0A, 0x0B, 0x0B, 0x0A, 0x04, 0x0B, 0x24});
  Change(rom, 0x2F069, {0x82, 0xB0});
  Change(rom, 0x2C010, {0xEA});
}

struct ExportCase {
  const char* name;
  PatchFormat format;
  const char* title;
  const char* filter;
  const char* logName;
  const char* suffix;
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

class ExportPatchTest : public testing::TestWithParam<ExportCase> {
 protected:
  void SetUp() override {
    original_ = test::SampleBankImage();
    rom_path_ = dir_.File("game.nes");
    WriteFileBytes(rom_path_, original_);
    window_.openAnswers.push_back(rom_path_);
    OpenRomFileCommand(rom_, window_);
    ASSERT_TRUE(IsRomLoaded(rom_));
  }

  void Insert() { ChangeLikeAnInsertion(rom_); }

  // The patch at `path` applied to the loaded file, by the tests' appliers.
  Bytes Applied(const std::string& path, const Bytes& base) {
    const Bytes patch = ReadFileBytes(path);
    if (GetParam().format == PatchFormat::kIps) {
      std::vector<test::IpsRecord> records;
      return test::ApplyIpsPatch(patch, base, records);
    }
    const test::BpsResult result = test::ApplyBpsPatch(patch, base);
    EXPECT_EQ(result.error, "");
    return result.target;
  }

  TempDir dir_;
  std::string rom_path_;
  Bytes original_;
  RomImage rom_;
  ScriptedWindow window_;
};

TEST_P(ExportPatchTest, PatchTurnsTheLoadedFileIntoTheImageAndChangesNothing) {
  Insert();
  ASSERT_TRUE(rom_.RomModified);
  const Bytes image = rom_.Buffers->RomData;
  ASSERT_FALSE(image == original_);
  window_ = ScriptedWindow();
  window_.startDir = "/start";

  const std::string path = dir_.File("out.patch");
  window_.saveAnswers.push_back(path);
  ExportPatchCommand(rom_, window_, GetParam().format);

  ASSERT_EQ(window_.dialogs.size(), 1u);
  EXPECT_EQ(window_.dialogs[0].kind, ScriptedWindow::DialogKind::kSaveFile);
  EXPECT_EQ(window_.dialogs[0].setup.title, GetParam().title);
  EXPECT_EQ(window_.dialogs[0].setup.filter, GetParam().filter);
  EXPECT_EQ(window_.dialogs[0].setup.initialDir, "/start");
  // The cartridge's name with the patch's extension, which is also added to
  // a name chosen without one.
  EXPECT_EQ(window_.dialogs[0].setup.fileName, std::string("game.") + GetParam().suffix);
  EXPECT_EQ(window_.dialogs[0].setup.defaultSuffix, GetParam().suffix);
  EXPECT_EQ(window_.LogLines(),
            (Lines{std::string(GetParam().logName) + " patch was saved to '" + path + "'.",
                   kProcessCompleted}));
  EXPECT_TRUE(Applied(path, original_) == image);
  EXPECT_TRUE(rom_.RomModified) << "the image's unsaved state does not change";
  EXPECT_EQ(rom_.RomPath, rom_path_);
  EXPECT_TRUE(rom_.Buffers->RomData == image);
  EXPECT_EQ(ReadFileBytes(rom_path_), original_);
}

// After Save ROM file as..., the patch still starts from the file as loaded.
TEST_P(ExportPatchTest, SavingDoesNotMoveTheBase) {
  Insert();
  window_.saveAnswers.push_back(dir_.File("saved.nes"));
  SaveRomFileAsCommand(rom_, window_);
  window_.yesNoAnswers.push_back(true);
  SaveRomFileCommand(rom_, window_);
  const std::string path = dir_.File("out.patch");
  window_.saveAnswers.push_back(path);
  ExportPatchCommand(rom_, window_, GetParam().format);
  EXPECT_TRUE(Applied(path, original_) == ReadFileBytes(dir_.File("saved.nes")));
}

TEST_P(ExportPatchTest, UnchangedImageGivesAPatchOfNoChange) {
  const std::string path = dir_.File("out.patch");
  window_.saveAnswers.push_back(path);
  ExportPatchCommand(rom_, window_, GetParam().format);
  EXPECT_TRUE(Applied(path, original_) == original_);
}

TEST_P(ExportPatchTest, FailuresAreLoggedAndWriteNothing) {
  window_ = ScriptedWindow();
  const std::string nowhere = dir_.File("no/such/out.patch");
  window_.saveAnswers.push_back(nowhere);
  ExportPatchCommand(rom_, window_, GetParam().format);
  EXPECT_EQ(window_.LogLines(), (Lines{"Error: Could not open PATCH file '" + nowhere + "'.",
                                       "       No such file or directory."}));

  // A byte changed behind the insertion's back: the loaded bytes are lost.
  window_ = ScriptedWindow();
  rom_.Buffers->RomData[0x30] ^= 0xFF;
  const std::string path = dir_.File("out.patch");
  window_.saveAnswers.push_back(path);
  ExportPatchCommand(rom_, window_, GetParam().format);
  EXPECT_EQ(window_.LogLines(), (Lines{"Error: The ROM data as it was loaded is no longer known.",
                                       "       Open the ROM file again to make a patch."}));
  EXPECT_FALSE(std::filesystem::exists(path));

  window_ = ScriptedWindow();
  window_.saveAnswers.push_back(std::nullopt);
  ExportPatchCommand(rom_, window_, GetParam().format);
  EXPECT_TRUE(window_.LogLines().empty()) << "cancelled";

  FreeRomBuffers(rom_);
  ExportPatchCommand(rom_, window_, GetParam().format);
  EXPECT_EQ(window_.LogLines(), (Lines{"Error: No ROM file loaded!"}));
  EXPECT_EQ(window_.dialogs.size(), 1u);
}

// A patch written whose folder could not be flushed is saved with the
// warning Save ROM file gives for the same.
TEST_P(ExportPatchTest, LogsTheSavesWarningsAsSaveRomFileDoes) {
  Insert();
  window_ = ScriptedWindow();
  const std::string path = dir_.File("out.patch");
  test::FailingFileSystem fs(test::FsCall::kFsyncFolder, EIO);
  int result = -1;
  {
    const ScopedFileSystem scoped(fs);
    result = ExportPatch(rom_, window_, path, GetParam().format);
  }
  EXPECT_TRUE(fs.failed);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(
      window_.LogLines(),
      (Lines{std::string(GetParam().logName) + " patch was saved to '" + path + "'.",
             "Warning: '" + path + "' was saved, but its folder could not be flushed to disk.",
             "       Input/output error.", kProcessCompleted}));
}

// The page's download is the patch and the checksums the command writes to
// its two files; making it logs nothing.
TEST_P(ExportPatchTest, BytesFormGivesWhatTheCommandWrites) {
  Insert();
  const std::string path = dir_.File("out.patch");
  ASSERT_EQ(ExportPatch(rom_, window_, path, GetParam().format), 0);
  window_ = ScriptedWindow();
  const std::optional<PatchFiles> files = PatchToSave(rom_, window_, path, GetParam().format);
  ASSERT_TRUE(files.has_value());
  EXPECT_TRUE(window_.LogLines().empty());
  EXPECT_TRUE(files->patch == ReadFileBytes(path));
  EXPECT_TRUE(Applied(path, original_) == rom_.Buffers->RomData);
  const Bytes checksums = ReadFileBytes(path + ".sha1");
  EXPECT_EQ(files->checksums, std::string(checksums.begin(), checksums.end()));

  // Without a patch, the command's own lines.
  rom_.Buffers->RomData[0x30] ^= 0xFF;
  EXPECT_FALSE(PatchToSave(rom_, window_, path, GetParam().format).has_value());
  EXPECT_EQ(window_.LogLines(), (Lines{kLoadedBytesLost, kLoadedBytesLostHint}));
}

// A checksums file that cannot be written leaves the patch standing, with
// two Warning lines after its saved line.
TEST_P(ExportPatchTest, ChecksumsThatCannotBeWrittenAreAWarning) {
  Insert();
  window_ = ScriptedWindow();
  const std::string path = dir_.File("out.patch");
  std::filesystem::create_directory(path + ".sha1");
  test::WriteFileBytes(path + ".sha1/keep", {1});
  ASSERT_EQ(ExportPatch(rom_, window_, path, GetParam().format), 0);
  EXPECT_TRUE(Applied(path, original_) == rom_.Buffers->RomData);
  const Lines lines = window_.LogLines();
  ASSERT_EQ(lines.size(), 4u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0], std::string(GetParam().logName) + " patch was saved to '" + path + "'.");
  EXPECT_EQ(lines[1],
            "Warning: The checksums of the patch could not be written to '" + path + ".sha1'.");
  EXPECT_TRUE(lines[2].starts_with("       ")) << lines[2];
  EXPECT_EQ(lines[3], kProcessCompleted);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ExportPatchTest,
    testing::Values(ExportCase{"Ips", PatchFormat::kIps, "Save the IPS patch as...",
                               "IPS patch|*.ips", "IPS", "ips"},
                    ExportCase{"Bps", PatchFormat::kBps, "Save the BPS patch as...",
                               "BPS patch|*.bps", "BPS", "bps"}),
    test::CaseName());

// The name Export IPS/BPS patch offers: the cartridge file's own name, its
// last extension replaced, whatever the folders' names hold.
TEST(SuggestedPatchName, IsTheCartridgesNameWithThePatchsExtension) {
  struct Row {
    const char* RomPath;
    const char* ips;
    const char* bps;
  };
  const Row rows[] = {
      {"/games/Halcyra 4 (J).nes", "Halcyra 4 (J).ips", "Halcyra 4 (J).bps"},
      {"/games/H4.NES", "H4.ips", "H4.bps"},
      {"/games/h4.v2.nes", "h4.v2.ips", "h4.v2.bps"},
      {"/games/h4", "h4.ips", "h4.bps"},
      {"/games.d/h4", "h4.ips", "h4.bps"},
      {"/games/.nes", ".nes.ips", ".nes.bps"},
      {"game.nes", "game.ips", "game.bps"},
      {"/games/", "", ""},
      {"", "", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SuggestedPatchName(row.RomPath, PatchFormat::kIps), row.ips) << row.RomPath;
    EXPECT_EQ(SuggestedPatchName(row.RomPath, PatchFormat::kBps), row.bps) << row.RomPath;
  }
}

// IPS cannot name an offset from 16 MiB on; BPS can.
TEST(ExportPatch, ChangeBeyondWhatIpsAddressesNeedsBps) {
  TempDir dir;
  RomImage rom;
  rom.RomPath = dir.File("big.nes");
  rom.RomSize = 0x1000010;
  RomBuffers& buffers = rom.Buffers.emplace();
  buffers.RomData.assign(0x1000010, 0x5A);
  buffers.Loaded.Record(buffers.RomData);
  buffers.Loaded.KeepBefore(buffers.RomData, 0x1000008, 0x1000009);
  buffers.RomData[0x1000008] = 0xA5;

  ScriptedWindow window;
  window.saveAnswers = {dir.File("big.ips"), dir.File("big.bps")};
  ExportPatchCommand(rom, window, PatchFormat::kIps);
  EXPECT_EQ(window.LogLines(),
            (Lines{"Error: The changes lie beyond what an IPS patch can address."}));
  EXPECT_FALSE(std::filesystem::exists(dir.File("big.ips")));

  ExportPatchCommand(rom, window, PatchFormat::kBps);
  const test::BpsResult applied =
      test::ApplyBpsPatch(ReadFileBytes(dir.File("big.bps")), Bytes(0x1000010, 0x5A));
  EXPECT_EQ(applied.error, "");
  EXPECT_TRUE(applied.target == buffers.RomData);
}

// The patch every frontend takes (the page's downloads among them), or the
// core's own Log lines saying why there is none.
struct SinceLoadCase {
  const char* name;
  PatchFormat format;
  // Changes the loaded 0x1000010-byte image (or drops it).
  void (*change)(RomImage& rom);
  Lines errorLines;  // empty: a patch is made
};

void PrintTo(const SinceLoadCase& c, std::ostream* os) { *os << c.name; }

class PatchSinceLoadTest : public testing::TestWithParam<SinceLoadCase> {};

// Kept first, then changed: the loaded bytes stay known.
void ChangeBeyondIps(RomImage& rom) {
  RomBuffers& buffers = *rom.Buffers;
  buffers.Loaded.KeepBefore(buffers.RomData, 0x1000008, 0x1000009);
  buffers.RomData[0x1000008] = 0xA5;
}
void ChangeUnkept(RomImage& rom) { rom.Buffers->RomData[0x20] ^= 0xFF; }
void DropImage(RomImage& rom) { FreeRomBuffers(rom); }

TEST_P(PatchSinceLoadTest, GivesThePatchOrTheReasonLines) {
  const SinceLoadCase& c = GetParam();
  RomImage rom;
  rom.RomPath = "big.nes";
  rom.RomSize = 0x1000010;
  RomBuffers& buffers = rom.Buffers.emplace();
  buffers.RomData.assign(0x1000010, 0x5A);
  buffers.Loaded.Record(buffers.RomData);
  c.change(rom);
  const Bytes before = IsRomLoaded(rom) ? rom.Buffers->RomData : Bytes();

  const PatchSinceLoad patch = MakePatchSinceLoad(rom, c.format);
  EXPECT_EQ(patch.errorLines, c.errorLines);
  EXPECT_EQ(patch.bytes.has_value(), c.errorLines.empty());
  if (patch.bytes) {
    const test::BpsResult applied = test::ApplyBpsPatch(*patch.bytes, Bytes(0x1000010, 0x5A));
    EXPECT_EQ(applied.error, "");
    EXPECT_TRUE(applied.target == before);
  }
  if (IsRomLoaded(rom)) {
    EXPECT_TRUE(rom.Buffers->RomData == before) << "the image changed";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatchSinceLoadTest,
    testing::Values(SinceLoadCase{"BpsReachesEveryOffset", PatchFormat::kBps, ChangeBeyondIps, {}},
                    SinceLoadCase{
                        "IpsBeyondItsReach", PatchFormat::kIps, ChangeBeyondIps, {kIpsOutOfReach}},
                    SinceLoadCase{"IpsLoadedBytesLost",
                                  PatchFormat::kIps,
                                  ChangeUnkept,
                                  {kLoadedBytesLost, kLoadedBytesLostHint}},
                    SinceLoadCase{"BpsLoadedBytesLost",
                                  PatchFormat::kBps,
                                  ChangeUnkept,
                                  {kLoadedBytesLost, kLoadedBytesLostHint}},
                    SinceLoadCase{"NoImage", PatchFormat::kBps, DropImage, {kNoRomFileLoaded}}),
    test::CaseName());

// The BPS patch names its base image: applied to another, it is refused.
TEST(ExportBpsPatch, AnotherBaseImageIsRefused) {
  TempDir dir;
  Bytes original = test::SampleBankImage();
  const std::string rom = dir.File("game.nes");
  WriteFileBytes(rom, original);
  ScriptedWindow window;
  RomImage image;
  window.openAnswers.push_back(rom);
  OpenRomFileCommand(image, window);
  ChangeLikeAnInsertion(image);
  const std::string path = dir.File("out.bps");
  window.saveAnswers.push_back(path);
  ExportPatchCommand(image, window, PatchFormat::kBps);

  Bytes other = original;
  other[0x10] ^= 1;
  EXPECT_EQ(test::ApplyBpsPatch(ReadFileBytes(path), other).error, "source CRC mismatch");
}

}  // namespace
}  // namespace h4
