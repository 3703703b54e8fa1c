// The module's part of the page's PO files (web/src/po.js writes them with
// a JavaScript package): the header, as the window's and the companion's
// PO files have it.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <ctime>
#include <string>

#include "translation/po_header.h"

namespace h4 {

namespace {

using emscripten::val;

// The header of a PO file of `project`'s strings made now (PoHeader): an
// object of its fields, in their order.
val PoHeaderOf(const std::string& project) {
  val fields = val::object();
  for (const PoHeaderField& field : PoHeader(project, std::time(nullptr))) {
    fields.set(field.name, field.value);
  }
  return fields;
}

}  // namespace

EMSCRIPTEN_BINDINGS(h4po) { emscripten::function("poHeader", &PoHeaderOf); }

}  // namespace h4
