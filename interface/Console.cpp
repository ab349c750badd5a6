#include "interface/Console.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/FileShell.h"
#include "base/strings/StrUtil.h"
#include "engine/opengl/TextureFont.h"
#include "script/loader/ScriptLoader.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Key codes of the editing keys.
enum : uint32_t {
    KEY_BACKSPACE = 8,
    KEY_ENTER = 13,
    KEY_END = 35,
    KEY_HOME = 36,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_DELETE = 46,
};

bool same_name(const char* a, const char* b) { return StrCmpNoCase(a, b) == 0; }

// Why the last file run answered false after it had started (empty when it did not start): the
// console shows it as a scroll line. Main thread only, as the console.
std::string g_run_report;

// Runs `file` through a kind's command handler: false without a report when the name is no file or the
// handler does not take the file's first command. A later command it does not take ends the run with
// false ("Unknown command!"; the commands before it have run), and so does a fatal report of the reader
// or of a command (a missing parameter, an unknown word, a missing file): a typed line must not end the
// game. The file is not a console command then, and the line becomes a path change.
template <class Handler> bool run_kind_file(const char* file, Handler&& handler)
{
    if (!FileShell::FileExists(file))
        return false;
    const bool throws = ErrorLog::FatalThrows();
    ErrorLog::SetFatalThrows(true);
    bool answer = false;
    try {
        CScriptLoader reader(file);
        answer = reader.NextCommand() != nullptr && handler(reader);
        while (answer && reader.NextCommand() != nullptr)
            if (!handler(reader)) {
                g_run_report = "Unknown command!";
                answer = false;
            }
    } catch (const CFatalError& error) {
        g_run_report = error.message();
        answer = false;
    }
    ErrorLog::SetFatalThrows(throws);
    return answer;
}

// Splits "head\rest" at its first backslash; false when there is none.
bool split(const char* text, std::string& head, const char*& rest)
{
    const char* slash = std::strchr(text, '\\');
    if (slash == nullptr)
        return false;
    head.assign(text, slash);
    rest = slash + 1;
    return true;
}

rts_object_c* find_object(const rts_object_list_c& list, const char* name)
{
    for (rts_object_c* o = list.get_head(); o != nullptr; o = o->get_next())
        if (same_name(o->name.c_str(), name))
            return o;
    return nullptr;
}

// Cuts `path` after its next-to-last backslash; false from a path of two characters or fewer.
bool go_up(CCountedString& path)
{
    if (path.GetLength() <= 2)
        return false;
    const int32_t slash = path.FindFrom('\\', -2);
    if (slash < 0)
        return false;
    path.Truncate(slash + 1);
    return true;
}

} // namespace

rts_console_c::rts_console_c(const char* name, rts_layout_c* level, texture_font_c* font, float x, float y,
                             const CVector3& colour, float inactive_transparency, float active_transparency,
                             float flash_frequency, int32_t lines)
    : rts_window_c(name), level_(level), font_(font), x_(x), y_(y), colour_{colour.x, colour.y, colour.z},
      inactive_transparency_(inactive_transparency), active_transparency_(active_transparency),
      flash_frequency_(flash_frequency), lines_(lines), path_("\\")
{}

rts_console_c::~rts_console_c() = default;

// ---- keys

bool rts_console_c::key_hit(uint32_t code)
{
    if (code == kToggleKey) {
        open_ = !open_;
        return false;
    }
    return !open_;
}

bool rts_console_c::key_up(uint32_t code) { return !open_; }

bool rts_console_c::key_char(uint32_t code)
{
    if (open_ && code >= 32 && code < 127 && code != kBackquote) {
        input_.Insert(cursor_, static_cast<char>(code));
        ++cursor_;
    }
    return !open_;
}

bool rts_console_c::key_down(uint32_t code)
{
    if (!open_)
        return true;
    const auto length = static_cast<int32_t>(input_.GetLength());
    switch (code) {
    case KEY_BACKSPACE:
        if (cursor_ >= 1) {
            input_.Delete(cursor_ - 1, 1);
            --cursor_;
        }
        break;
    case KEY_ENTER: {
        history_.push_back(input_);
        history_index_ = 0;
        scroll_lines_.push_back(path_ + input_);
        execute_line();
        input_.Empty();
        cursor_ = 0;
        break;
    }
    case KEY_END: cursor_ = length; break;
    case KEY_HOME: cursor_ = 0; break;
    case KEY_LEFT: cursor_ = std::max(cursor_ - 1, 0); break;
    case KEY_UP:
        history_index_ = std::max(history_index_ - 1, -static_cast<int32_t>(history_.size()));
        show_history();
        break;
    case KEY_RIGHT: cursor_ = std::min(cursor_ + 1, length); break;
    case KEY_DOWN:
        history_index_ = std::min(history_index_ + 1, 0);
        show_history();
        break;
    case KEY_DELETE:
        if (cursor_ < length)
            input_.Delete(cursor_, 1);
        break;
    default: break; // every other key is consumed without effect
    }
    return false;
}

void rts_console_c::show_history()
{
    if (history_index_ < 0) {
        input_ = history_[history_.size() - static_cast<std::size_t>(-history_index_)];
        cursor_ = static_cast<int32_t>(input_.GetLength());
    } else {
        input_.Empty();
        cursor_ = 0;
    }
}

// ---- lines and paths

void rts_console_c::execute_line()
{
    if (input_.IsEmpty())
        return;
    // The path without its leading backslash, then the line.
    const CCountedString full = path_ + input_;
    g_run_report.clear();
    if (run_console_file(level_, full.c_str() + 1))
        return;
    if (!g_run_report.empty())
        scroll_lines_.push_back(CCountedString(g_run_report.c_str()));
    // Copied: a file run above may not have touched it, but the argument must outlive the change.
    const CCountedString argument = input_;
    change_path(argument.c_str());
}

void rts_console_c::change_path(const char* argument)
{
    CCountedString next = path_;
    bool valid = true;
    if (argument[0] == '\\') {
        next = argument;
    } else if (argument[0] != '.') {
        next += argument;
    } else {
        const char* c = argument;
        while (valid && *c == '.') {
            ++c;
            if (*c == '.') {
                ++c;
                valid = go_up(next);
                while (valid && *c == '.') {
                    ++c;
                    valid = go_up(next);
                }
            }
            if (!valid)
                break;
            if (*c == '\\')
                ++c;
            else if (*c != '\0')
                valid = false;
        }
        if (valid)
            next += c;
    }
    if (!valid) {
        scroll_lines_.push_back(CCountedString("Invalid path!"));
        return;
    }
    if (next.IsEmpty() || *next.GetPointerAt(-1) != '\\')
        next += '\\';
    path_ = next;
}

// ---- the file runners

bool rts_console_c::run_console_file(rts_layout_c* level, const char* text)
{
    std::string head;
    const char* rest = nullptr;
    if (!split(text, head, rest))
        return run_kind_file(text, [level](const CScriptParameters& command) { return level->execute(command); });
    for (const auto& side : level->species())
        if (same_name(side->name.c_str(), head.c_str()))
            return run_console_file(side.get(), rest);
    if (rts_object_c* prototype = find_object(*level, head.c_str()))
        return run_console_file(prototype, rest);
    for (const auto& environment : level->environments())
        if (same_name(environment->get_name().c_str(), head.c_str()))
            return run_console_file(environment.get(), rest);
    return false;
}

bool rts_console_c::run_console_file(rts_environment_c* environment, const char* text)
{
    std::string head;
    const char* rest = nullptr;
    if (!split(text, head, rest))
        return run_kind_file(text,
                             [environment](const CScriptParameters& command) { return environment->execute(command); });
    if (rts_object_c* object = find_object(*environment, head.c_str()))
        return run_console_file(object, rest);
    return false;
}

bool rts_console_c::run_console_file(rts_species_c* side, const char* text)
{
    std::string head;
    const char* rest = nullptr;
    if (!split(text, head, rest))
        return run_kind_file(text, [side](const CScriptParameters& command) { return side->execute(command); });
    for (const auto& character : side->characters())
        if (same_name(character->get_name().c_str(), head.c_str()))
            return run_console_file(character.get(), rest);
    for (const auto& object_class : side->object_classes())
        if (same_name(object_class->get_name().c_str(), head.c_str()))
            return run_console_file(object_class.get(), rest);
    return false;
}

bool rts_console_c::run_console_file(rts_character_c* character, const char* text)
{
    if (std::strchr(text, '\\') != nullptr)
        return false; // a character has no children
    return run_kind_file(text, [character](const CScriptParameters& command) { return character->execute(command); });
}

bool rts_console_c::run_console_file(rts_object_class_c* object_class, const char* text)
{
    std::string head;
    const char* rest = nullptr;
    if (!split(text, head, rest))
        return run_kind_file(
            text, [object_class](const CScriptParameters& command) { return object_class->execute(command); });
    if (rts_object_c* object = find_object(*object_class, head.c_str()))
        return run_console_file(object, rest);
    return false;
}

bool rts_console_c::run_console_file(rts_object_c* object, const char* text)
{
    // An object has no children: it runs what follows a first backslash as its own file.
    std::string head;
    const char* rest = nullptr;
    const char* file = split(text, head, rest) ? rest : text;
    return run_kind_file(file, [object](const CScriptParameters& command) { return object->execute(command); });
}

// ---- drawing

void rts_console_c::render(float time, float dt, float curtain)
{
    if (!is_active() || !open_ || !font_)
        return;
    // 1. The input line.
    shown_.assign(path_.c_str(), path_.GetLength());
    shown_.append(input_.c_str(), input_.GetLength());
    font_->draw_text(x_, y_, shown_.c_str(), colour_, active_transparency_, false, 2);
    // 2. The cursor after the first path + cursor characters, pulsing to transparent.
    shown_.resize(path_.GetLength() + static_cast<std::size_t>(cursor_));
    const float cursor_x = x_ + font_->text_width(shown_.c_str());
    const double s = std::sin(static_cast<double>(flash_frequency_) * time * kPi);
    const auto transparency = static_cast<float>(1.0 - (1.0 - active_transparency_) * s * s);
    font_->draw_text(cursor_x, y_, "|", colour_, transparency, false, 2);
    // 3. The newest scrolled lines above it.
    const int32_t shown_lines = std::min(static_cast<int32_t>(scroll_lines_.size()), lines_ - 1);
    for (int32_t k = 1; k <= shown_lines; ++k) {
        const float y = y_ - static_cast<float>(k) * font_->line_height();
        font_->draw_text(x_, y, scroll_lines_[scroll_lines_.size() - static_cast<std::size_t>(k)].c_str(), colour_,
                         inactive_transparency_, false, 2);
    }
}
