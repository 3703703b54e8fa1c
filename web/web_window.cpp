#include "web/web_window.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "common/file_access.h"

namespace h4 {

namespace {

#ifdef __EMSCRIPTEN__
// The module's folder for the files of the page in the browser; the
// numbered folders in it each hold one file.
constexpr char kFilesFolder[] = "/files";
#endif

// A file's name as a name inside one folder: never a path.
std::string FileNameOnly(const std::string& name) {
  std::string only = name.substr(name.find_last_of('/') + 1);
  if (only.empty() || only == "." || only == "..") only = "unnamed";
  return only;
}

}  // namespace

WebWindow::WebWindow(PageHooks hooks) : hooks_(std::move(hooks)) {
#ifdef __EMSCRIPTEN__
  filesFolder_ = kFilesFolder;
#else
  std::error_code ec;
  std::string base = std::filesystem::temp_directory_path(ec).string();
  if (ec) base = "/tmp";
  if (const PrivateFolder made = MakePrivateFolder(base, "h4text-page-"); made.error == 0) {
    filesFolder_ = made.path;
    ownsFilesFolder_ = true;
  } else {
    // Nowhere to keep a file: every command on a kept file then fails as
    // for a file that cannot be opened.
    filesFolder_ = base + "/h4text-page-unavailable";
  }
#endif
}

WebWindow::~WebWindow() {
  if (!ownsFilesFolder_) return;
  std::error_code ec;
  std::filesystem::remove_all(filesFolder_, ec);
}

std::string WebWindow::NewFilePath(const std::string& name) {
  const std::string folder = filesFolder_ + "/" + std::to_string(++folders_);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string only = FileNameOnly(name);
  std::string path = folder + "/" + only;
  names_[path] = only;
  return path;
}

std::string WebWindow::DisplayName(const std::string& path) const {
  const auto known = names_.find(path);
  return known != names_.end() ? known->second : FileNameOnly(path);
}

std::vector<std::string> WebWindow::TakeSavedFiles() { return std::exchange(saved_, {}); }

std::optional<std::string> WebWindow::TakeText() { return std::exchange(text_, std::nullopt); }

std::optional<std::string> WebWindow::AskOpenFile(const FileDialogSetup&) { return std::nullopt; }

std::optional<std::vector<std::string>> WebWindow::AskOpenFiles(const FileDialogSetup&) {
  return std::nullopt;
}

std::optional<std::string> WebWindow::AskSaveFile(const FileDialogSetup& setup) {
  const std::string offered =
      setup.fileName && !setup.fileName->empty() ? DisplayName(*setup.fileName) : defaultSaveName_;
  std::string path = NewFilePath(offered.empty() ? "unnamed" : offered);
  saved_.push_back(path);
  return path;
}

void WebWindow::ShowMessage(const std::string& text) {
  if (hooks_.alert) hooks_.alert(WithDisplayNames(text));
}

YesNoAnswer WebWindow::AskYesNo(const std::string& text, const std::string& caption,
                                EscapeAnswers escape) {
  const YesNoAnswer answer =
      hooks_.ask ? hooks_.ask(WithDisplayNames(text), caption, escape) : YesNoAnswer::kCancelled;
  return answer == YesNoAnswer::kCancelled ? EscapeAnswer(escape) : answer;
}

std::vector<LeftWorkAnswer> WebWindow::AskLeftWork(const std::string& text,
                                                   const std::string& caption,
                                                   const std::vector<LeftWorkEntry>& entries) {
  if (!hooks_.askList) return WindowLayer::AskLeftWork(text, caption, entries);
  std::vector<LeftWorkAnswer> answers = hooks_.askList(text, caption, entries);
  answers.resize(entries.size(), LeftWorkAnswer::kLater);
  return answers;
}

void WebWindow::AppendLog(const std::string& line) {
  if (hooks_.appendLog) hooks_.appendLog(WithDisplayNames(line));
}

void WebWindow::ReplaceText(const std::string& text) { text_ = text; }

std::string WebWindow::WithDisplayNames(std::string line) const {
  // The map runs in descending order: a path comes before any shorter path
  // it begins with, so none is cut short.
  for (const auto& [path, name] : names_) {
    for (std::size_t at = line.find(path); at != std::string::npos;
         at = line.find(path, at + name.size())) {
      line.replace(at, path.size(), name);
    }
  }
  return line;
}

}  // namespace h4
