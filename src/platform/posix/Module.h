// Code the executable opens only when a feature needs it: the window (SDL and everything it
// links) and the HTTPS client (OpenSSL) are shared objects of their own, so that a run that
// uses neither never loads their libraries. A module is looked for only where the game was
// built or installed, relative to the executable itself (never on a search path someone else
// sets): beside it, then in the folder the installation puts modules in.
#pragma once
#include <string>

namespace vt::posix {

// The address of `symbol` in the module file `file` (say "vantrel-window.so"), opened at the
// first call and kept open for the life of the process; null with a one-line reason in `error`
// when the module is missing or does not load.
void* ModuleSymbol(const char* file, const char* symbol, std::string* error);

// The folders a module is looked for in, in order.
std::string ModuleFolders();

}  // namespace vt::posix
