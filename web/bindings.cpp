// The module's interface to JavaScript: the page (and the Node tests) create
// one Session and call its commands. Bytes cross as Uint8Array, never as
// JavaScript strings, so no byte is changed on the way; the page turns them
// into text as it shows them.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "web/web_session.h"

namespace h4 {

namespace {

using emscripten::val;

std::vector<std::uint8_t> BytesFrom(const val& array) {
  std::vector<std::uint8_t> bytes(array["length"].as<std::size_t>());
  val(emscripten::typed_memory_view(bytes.size(), bytes.data())).call<void>("set", array);
  return bytes;
}

std::string StringFrom(const val& array) {
  const std::vector<std::uint8_t> bytes = BytesFrom(array);
  return std::string(bytes.begin(), bytes.end());
}

// A new Uint8Array holding a copy of the bytes (a view into the module's
// memory would not survive its growth).
template <typename Bytes>
val ToUint8Array(const Bytes& bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return val::global("Uint8Array").new_(val(emscripten::typed_memory_view(bytes.size(), data)));
}

template <typename Bytes>
val OrNull(const std::optional<Bytes>& bytes) {
  return bytes ? ToUint8Array(*bytes) : val::null();
}

// The page's hooks: `page.log(bytes)`, `page.confirm(bytes, captionBytes)`
// and `page.alert(bytes)`, each optional.
PageHooks HooksOf(val page) {
  PageHooks hooks;
  if (page["log"].as<bool>()) {
    hooks.appendLog = [page](const std::string& line) {
      page.call<void>("log", ToUint8Array(line));
    };
  }
  if (page["confirm"].as<bool>()) {
    hooks.confirm = [page](const std::string& text, const std::string& caption) {
      return page.call<val>("confirm", ToUint8Array(text), ToUint8Array(caption)).as<bool>();
    };
  }
  if (page["alert"].as<bool>()) {
    hooks.alert = [page](const std::string& text) { page.call<void>("alert", ToUint8Array(text)); };
  }
  return hooks;
}

// Every command runs through here: an unexpected error ends only the command
// that met it, shown to the user, and the page goes on.
class Session {
 public:
  explicit Session(val page) : page_(page), session_(HooksOf(page)) {}

  bool openRom(const std::string& name, val bytes) {
    return Guard(false, [&] { return session_.OpenRom(name, BytesFrom(bytes)); });
  }
  bool openTable(const std::string& name, val bytes) {
    return Guard(false, [&] { return session_.OpenTable(name, BytesFrom(bytes)); });
  }
  val decode() {
    return Guard(val::null(), [&] { return OrNull(session_.Decode(false)); });
  }
  val decodeFilled() {
    return Guard(val::null(), [&] { return OrNull(session_.Decode(true)); });
  }
  bool insertScript(val script) {
    return Guard(false, [&] { return session_.InsertScript(StringFrom(script)); });
  }
  bool romLoaded() const { return session_.RomLoaded(); }
  bool tableLoaded() const { return session_.TableLoaded(); }
  bool romModified() const { return session_.RomModified(); }
  std::string romName() const { return session_.RomName(); }
  val romBytes() {
    return Guard(val::null(), [&] { return OrNull(session_.RomBytes()); });
  }
  val ipsPatch() {
    return Guard(val::null(), [&] { return OrNull(session_.IpsPatch()); });
  }
  val bpsPatch() {
    return Guard(val::null(), [&] { return OrNull(session_.BpsPatch()); });
  }
  std::string roomText(val script) {
    return Guard(std::string(), [&] { return session_.RoomText(StringFrom(script)); });
  }
  val failureLocation(val script) {
    return Guard(val::null(),
                 [&] { return ToUint8Array(session_.FailureLocation(StringFrom(script))); });
  }

 private:
  template <typename Result, typename Command>
  Result Guard(Result failed, Command command) {
    try {
      return command();
    } catch (const std::exception& error) {
      Report(error.what());
    } catch (...) {
      Report("unknown error");
    }
    return failed;
  }

  void Report(const std::string& what) {
    if (page_["alert"].as<bool>()) page_.call<void>("alert", ToUint8Array("Error: " + what));
  }

  val page_;
  WebSession session_;
};

}  // namespace

EMSCRIPTEN_BINDINGS(h4text) {
  emscripten::class_<Session>("Session")
      .constructor<val>()
      .function("openRom", &Session::openRom)
      .function("openTable", &Session::openTable)
      .function("decode", &Session::decode)
      .function("decodeFilled", &Session::decodeFilled)
      .function("insertScript", &Session::insertScript)
      .function("romLoaded", &Session::romLoaded)
      .function("tableLoaded", &Session::tableLoaded)
      .function("romModified", &Session::romModified)
      .function("romName", &Session::romName)
      .function("romBytes", &Session::romBytes)
      .function("ipsPatch", &Session::ipsPatch)
      .function("bpsPatch", &Session::bpsPatch)
      .function("roomText", &Session::roomText)
      .function("failureLocation", &Session::failureLocation);
}

}  // namespace h4
