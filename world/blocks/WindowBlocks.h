#pragma once
// The window-block factory: the "AddWindow" command of a "LAYOUT" file makes one of the level's
// windows, that of an "ENVIRONMENT" file one HUD element of the environment. The factory reads the
// window's name (positional 1) and kind (positional 2, any letter case), checks every parameter the kind
// needs (positional 3 for the kinds that take a file; every named parameter listed for the kind is
// required) and hands the block to the maker registered for the kind. The caller's window list owns the
// window from then on.
//
// The kinds and their parameters are fixed here; the window classes are the in-game interface's, which
// registers one maker per kind with one call at start-up (interface_windows::register_all, made by
// app/startup). Failures, all fatal:
//   a missing name, kind or third parameter   "Invalid number of parameters!" (module "SCRIPT")
//   a missing named parameter                 "Parameter not found!" (module "SCRIPT", the key)
//   a kind not listed for the file            "Unknown window type!" (module "RTS", the kind)
//   a listed kind without a registered maker  "Window kind not registered!" (module "RTS", the kind):
//                                             the program was started without its registrations
//
// Main thread only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/strings/CCountedString.h"

class CAudioDevice;
class CNetCommandFront;
class CSavegameCatalogue;
class CScriptParameters;
class renderer_c;
class rts_environment_c;
class rts_layout_c;
class rts_window_c;

// Which file a kind belongs to.
enum window_block_file_e { WINDOW_BLOCK_LAYOUT, WINDOW_BLOCK_ENVIRONMENT };

// What a maker receives: the checked command and the handles of its owner.
struct window_block_c {
    const CScriptParameters& parameters; // the "AddWindow" command (named parameters by key)
    const char* name;                    // positional 1
    const char* kind;                    // positional 2, as written
    const char* file;                    // positional 3 for the kinds that take one, else null
    rts_layout_c* level;
    rts_environment_c* environment; // null for a level window
    renderer_c* renderer;
    CAudioDevice* audio;       // may be null
    CNetCommandFront* hook;    // may be null
    CSavegameCatalogue* setup; // may be null
    // The contents of the kind's text-file parameters, read while checking (key, text).
    std::vector<std::pair<std::string, CCountedString>> texts;

    // The content of a text-file parameter; empty for a key that is none.
    const CCountedString& text(const char* key) const;
};

using window_maker_fn = rts_window_c* (*)(const window_block_c& block);

// Who asks for a window, as the block passes it on: the level, the environment of a HUD element (null
// for a level window) and the level's handles. The owner fills it in, so that the factory depends on
// neither class.
struct window_block_owner_t {
    rts_layout_c* level;
    rts_environment_c* environment;
    renderer_c* renderer;
    CAudioDevice* audio;       // may be null
    CNetCommandFront* hook;    // may be null
    CSavegameCatalogue* setup; // may be null
};

// One kind of the table: its keyword, its file, whether it takes positional 3, and its named parameters
// as "KEY:type" words separated by blanks (types: F f32, I int, C colour, T text, X text file).
struct window_kind_c {
    const char* kind;
    window_block_file_e file;
    bool takes_file;
    const char* parameters;
};

namespace window_blocks {

// Every kind, the level's first.
const std::vector<window_kind_c>& kinds();
// The kind of that keyword in that file (any letter case), null when none.
const window_kind_c* find_kind(const char* kind, window_block_file_e file);

// A null maker clears the entry; a second registration replaces the first. Kinds compare without regard
// to letter case; a keyword not in the table is ignored.
void register_window_kind(const char* kind, window_maker_fn maker);
// Clears every maker (tests).
void clear_window_kinds();

// The factory over an "AddWindow" command of each file.
rts_window_c* make_level_window(const CScriptParameters& command, const window_block_owner_t& owner);
rts_window_c* make_hud_element(const CScriptParameters& command, const window_block_owner_t& owner);

} // namespace window_blocks
