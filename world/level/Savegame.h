#pragma once
// The savegame: the running level as "SAVEGAME" text (CR LF lines, tab-indented blocks, reals with
// "%g", angles in degrees), stored as the one entry of a packed archive. A savegame can only be read
// into the level that wrote it: the level, its sides and environments are matched by id and name.
//
// Objects that are projectiles or finished (selling, destroyed) are not saved and their ids are left
// out of every order and formation line. Every line is built in a growing string, so long names are
// never cut.

#include <optional>
#include <string>
#include <utility>

#include <vector>

class rts_layout_c;
class rts_object_c;

// Why a savegame could not be written or read: the system's message and its location.
struct savegame_error_t {
    savegame_error_t(std::string message_text = {}, std::string where = {})
        : message(std::move(message_text)), location(std::move(where))
    {}
    std::string message;
    std::string location;
    // Where a savegame text failed to read: its file (the entry's name) and line (from 1; 0 when the
    // failure is not the text's).
    std::string file;
    int line = 0;
};

// The failure as it is shown and logged: "FILE:LINE: message (location)" for a text's line, else
// "location: message".
std::string savegame_error_text(const savegame_error_t& error);

// The whole savegame text of the level; a level playing a cut scene or one that has ended cannot be
// saved ("Could not save active cut-scene!", "Could not save aborted level!", the level's name).
std::optional<savegame_error_t> build_savegame_text(const rts_layout_c& level, std::string& text);

// Writes the savegame into the archive file as the entry `entry_name`. The archive is written beside
// the file and renamed into place, so a save that fails leaves the previous file.
std::optional<savegame_error_t> save_game(const rts_layout_c& level, const char* archive_path, const char* entry_name);
// The same with a failure as a fatal error of module "RTS".
void WriteSavegame(const rts_layout_c& level, const char* archive_path, const char* entry_name);

// Every prototype whose pool a savegame keeps, in the order the text holds them: the level's
// prototypes, each side's classes' prototypes, then the prototypes these clone their parts from
// (shots, blast templates), each after the one that holds it and once. A reader restores the pools in
// this order, so that instances made for one pool take their parts from pools still to be restored.
// Without the parts: the prototypes an older text's pools list.
void savegame_pool_prototypes(const rts_layout_c& level, std::vector<rts_object_c*>& out, bool with_parts = true);
// Whether a text's pool words (its PoolState) hold more pools than that list: an earlier build's text,
// whose kinds carried guns they have since lost, listed those guns' shot templates among the parts too,
// each before the parts that follow it. The places of the level's and the sides' prototypes stay; those
// of the parts moved, and such a text's parts are not read by their places.
bool savegame_parts_moved(const rts_layout_c& level, const std::vector<std::string>& pool_words);

// Reads a savegame text into the level. The whole text is checked first (every command, name, id,
// prototype, side, class and invention it names, and that no block is cut short); only then is the
// level emptied and rebuilt, so a damaged text leaves the running level as it was. `file_name` is the
// location of "Unexpected end of file!".
std::optional<savegame_error_t> load_savegame_text(rts_layout_c& level, const std::string& text, const char* file_name);
// Reads the savegame entry of the archive file into the level.
std::optional<savegame_error_t> load_game(rts_layout_c& level, const char* archive_path, const char* entry_name);
// The same with a failure as a fatal error of module "RTS".
void LoadSavegame(rts_layout_c& level, const char* archive_path, const char* entry_name);
