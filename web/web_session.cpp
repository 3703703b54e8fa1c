#include "web/web_session.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <system_error>

#include "common/atomic_file.h"
#include "decode/decode_command.h"
#include "insert/insert_command.h"
#include "insert/insert_failure.h"
#include "insert/line_encoder.h"
#include "insert/room_meter.h"
#include "patch/bps_patch.h"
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
  if (!IsRomLoaded(rom_)) {
    loaded_.clear();
    romName_.clear();
    return false;
  }
  // Cancelled at the question: the image in use stays, with its changes.
  if (rom_.RomPath != *path) return false;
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

std::optional<std::vector<std::uint8_t>> WebSession::BpsPatch() const {
  if (!IsRomLoaded(rom_)) return std::nullopt;
  return MakeBpsPatch(loaded_, rom_.Buffers->RomData);
}

std::string WebSession::RoomText(const std::string& script) {
  const EncodeIndex index(table_);
  return RoomMeterText(MeasureRoom(rom_, table_, index, PtrListOffset_, script));
}

std::string WebSession::FailureLocation(const std::string& script) {
  if (!IsRomLoaded(rom_) || !TableLoaded()) return "";
  std::vector<std::string> log;
  PageHooks collect;
  collect.appendLog = [&log](const std::string& line) { log.push_back(line); };
  WebWindow quiet(std::move(collect));
  const EncodeIndex index(table_);
  const InsertFileReport report =
      DryRunScriptText(rom_, index, PtrListOffset_, kTextViewName, script, quiet);
  if (!report.failure) return "";
  // The failure's own lines, those after the "Inserting" line without the
  // one that says the changes were undone, then where it is.
  std::size_t from = 0;
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].rfind("Inserting '", 0) == 0) from = i + 1;
  }
  std::string text;
  for (std::size_t i = from; i < log.size(); ++i) {
    if (log[i] == "       Changes from this file were undone.") continue;
    text += log[i];
    text += "\n";
  }
  return text + FailureLine(kTextViewName, *report.failure);
}

}  // namespace h4
