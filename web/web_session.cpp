#include "web/web_session.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <system_error>

#include "common/atomic_file.h"
#include "decode/decode_command.h"
#include "insert/insert_command.h"
#include "patch/ips_patch.h"
#include "rom/rom_commands.h"
#include "translation/filled_decode_command.h"

namespace h4 {

namespace {

// A picked file's name as a name inside one folder: never a path.
std::string FileNameOnly(const std::string& name) {
  std::string only = name.substr(name.find_last_of('/') + 1);
  if (only.empty() || only == "." || only == "..") only = "unnamed";
  return only;
}

std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

constexpr char kEditorScript[] = "script.txt";
constexpr char kDryRunScript[] = "room-check.txt";

}  // namespace

WebSession::WebSession(PageHooks hooks) : window_(std::move(hooks)) {}

std::optional<std::string> WebSession::PutFile(const std::string& folder, const std::string& name,
                                               const std::string& bytes) {
  const std::string path = folder + FileNameOnly(name);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!ReplaceFileContent(path, AsBytes(bytes)).Ok()) {
    window_.AppendLog("Error: the page could not keep the file '" + path + "' in memory.");
    return std::nullopt;
  }
  return path;
}

bool WebSession::RomLoaded() const { return IsRomLoaded(rom_); }

bool WebSession::OpenRom(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  // Open ROM file may save the image it replaces back to its path first (when
  // the user says so): the picked file must not lie there.
  const bool samePath = rom_.RomPath == "/rom/" + FileNameOnly(name);
  const std::optional<std::string> path =
      PutFile(samePath ? "/rom/2/" : "/rom/", name, std::string(bytes.begin(), bytes.end()));
  if (!path) return false;
  window_.ClearAnswers();
  window_.AddFileAnswer(*path);
  OpenRomFileCommand(rom_, window_, StartDir_);
  window_.ClearAnswers();
  if (!IsRomLoaded(rom_) || rom_.RomPath != *path) {
    loaded_.clear();
    romName_.clear();
    return false;
  }
  loaded_ = rom_.Buffers->RomData;
  romName_ = FileNameOnly(name);
  return true;
}

bool WebSession::OpenTable(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::optional<std::string> path =
      PutFile("/table/", name, std::string(bytes.begin(), bytes.end()));
  if (!path) return false;
  window_.ClearAnswers();
  window_.AddFileAnswer(*path);
  const int loaded = LoadTableFile(table_, window_, StartDir_);
  window_.ClearAnswers();
  return loaded == 0;
}

std::optional<std::string> WebSession::Decode(bool filled) {
  window_.TakeText();
  if (filled) {
    DecodeFilledTextCommand(rom_, table_, window_);
  } else {
    DecodeTextCommand(rom_, table_, window_);
  }
  return window_.TakeText();
}

bool WebSession::InsertScript(const std::string& script) {
  const std::optional<std::string> path = PutFile("/editor/", kEditorScript, script);
  if (!path) return false;
  window_.ClearAnswers();
  window_.AddFilesAnswer({*path});
  std::vector<InsertFileReport> reports;
  const int inserted = InsertTextCommand(rom_, table_, PtrListOffset_, window_, StartDir_, reports);
  window_.ClearAnswers();
  return inserted == 0;
}

std::optional<std::vector<std::uint8_t>> WebSession::RomBytes() const {
  if (!IsRomLoaded(rom_)) return std::nullopt;
  return rom_.Buffers->RomData;
}

std::optional<std::vector<std::uint8_t>> WebSession::IpsPatch() const {
  if (!IsRomLoaded(rom_)) return std::nullopt;
  return MakeIpsPatch(loaded_, rom_.Buffers->RomData);
}

WebSession::DryRun WebSession::DryRunInsert(const std::string& script) {
  DryRun run;
  if (!IsRomLoaded(rom_) || !TableLoaded()) return run;
  PageHooks collect;
  collect.appendLog = [&run](const std::string& line) { run.log.push_back(line); };
  WebWindow quiet(std::move(collect));
  const std::optional<std::string> path = PutFile("/editor/", kDryRunScript, script);
  if (!path) return run;
  quiet.AddFilesAnswer({*path});
  RomImage rom = rom_;
  CharTable table = table_;
  std::optional<std::int32_t> PtrListOffset = PtrListOffset_;
  run.ran = true;
  run.inserted = InsertTextCommand(rom, table, PtrListOffset, quiet, StartDir_, run.reports) == 0;
  return run;
}

std::string WebSession::RoomText(const std::string& script) {
  const DryRun run = DryRunInsert(script);
  if (!run.ran || run.reports.empty()) return "";
  const InsertFileReport& report = run.reports.back();
  if (report.StartOffset < 0 || report.EndOffset < 0) {
    return "Room: the script declares no .START-TEXT and .END-TEXT region";
  }
  const std::int64_t room =
      std::max<std::int64_t>(std::int64_t{report.EndOffset} - 1 - report.StartOffset, 0);
  const std::int64_t used =
      std::max<std::int64_t>(std::int64_t{report.HighestWritePos} - report.StartOffset, 0);
  const std::int64_t left = std::max<std::int64_t>(
      std::int64_t{report.EndOffset} - 1 - std::max(report.HighestWritePos, report.StartOffset), 0);
  std::string text = "Room: " + std::to_string(used) + " of " + std::to_string(room) +
                     " bytes used, " + std::to_string(left) + " left";
  if (!run.inserted) text += " (the script does not go in as it stands)";
  return text;
}

std::string WebSession::FailureLocation(const std::string& script) {
  const DryRun run = DryRunInsert(script);
  if (!run.ran || run.inserted) return "";
  // The failure's own lines: those after the "Inserting" line, without the
  // closing line that says the file's changes were undone.
  std::size_t from = 0;
  for (std::size_t i = 0; i < run.log.size(); ++i) {
    if (run.log[i].rfind("Inserting '", 0) == 0) from = i + 1;
  }
  std::string text;
  for (std::size_t i = from; i < run.log.size(); ++i) {
    if (run.log[i] == "       Changes from this file were undone.") continue;
    if (!text.empty()) text += "\n";
    text += run.log[i];
  }
  return text;
}

}  // namespace h4
