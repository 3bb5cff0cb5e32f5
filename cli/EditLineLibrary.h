#pragma once

#include <histedit.h>

namespace evalcalc::cli {

// The libedit functions that the prompt calls. eval-cli loads libedit only
// when a session at a terminal begins: a run that answers a file or its
// arguments then starts without mapping and relocating a library it never
// uses.
struct EditLineLibrary {
    decltype(&::el_init) init;
    decltype(&::el_end) end;
    decltype(&::el_gets) gets;
    decltype(&::el_set) set;
    decltype(&::el_get) get;
    decltype(&::el_line) line;
    decltype(&::el_deletestr) deleteText;
    decltype(&::el_insertstr) insertText;
    decltype(&::el_cursor) cursor;
    decltype(&::el_push) push;
    decltype(&::el_source) source;
    decltype(&::history_init) historyInit;
    decltype(&::history_end) historyEnd;
    decltype(&::history) history;
};

// libedit's functions, loaded once by its soname from the system's library
// folders; null when it is not installed (or lacks one of them), and the
// prompt then reads plain lines.
const EditLineLibrary* LoadEditLineLibrary();

}  // namespace evalcalc::cli
