#include "interface/SaveGameSystem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/errors/ErrorLog.h"
#include "engine/opengl/TextureFont.h"
#include "engine/scene/Scene.h"
#include "interface/FadingBox.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"
#include "world/objects/Species.h"

namespace {

constexpr int kQuickSaveRow = 44;
constexpr int kQuickLoadRow = 45;
// Seconds a failed save's or load's message stays on screen between its fades.
constexpr float kFailureShown = 4.0f;

// Logged as "*** RTS Warning [FILE:LINE]: message (command)" for a savegame text's line, else with its
// location.
void warn(const savegame_error_t& failure)
{
    if (failure.line > 0) {
        const std::string where = failure.file + ":" + std::to_string(failure.line);
        const std::string message = failure.message + " (" + failure.location + ")";
        ErrorLog::Warning("RTS", where.c_str(), message.c_str());
        return;
    }
    ErrorLog::Warning("RTS", failure.location.c_str(), failure.message.c_str());
}

void remove_first_described(CSavegameCatalogue& setup, const std::string& description)
{
    auto& list = setup.savegames;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& r) { return description == r.name.c_str(); });
    if (it != list.end())
        list.erase(it);
}

} // namespace

rts_save_game_system_c::rts_save_game_system_c(const char* name, rts_layout_c* level, CNetCommandFront* hook,
                                               CSavegameCatalogue* setup, const config_t& config)
    : rts_window_c(name), level_(level), hook_(hook), setup_(setup), font_(config.font), x_(config.x), y_(config.y),
      transparency_(config.transparency), background_(config.background), fade_time_(config.fade_time),
      quick_save_text_(config.quick_save_text), quick_load_text_(config.quick_load_text),
      auto_save_prefix_(config.auto_save_prefix), quick_save_prefix_(config.quick_save_prefix)
{}

rts_save_game_system_c::~rts_save_game_system_c() = default;

bool rts_save_game_system_c::may_save() const
{
    return level_->get_active_cut_scene() == nullptr && !level_->has_ended() && hook_ == nullptr && setup_ != nullptr &&
           setup_->kind != GAME_KIND_MULTIPLAYER && setup_->kind != GAME_KIND_TUTORIAL;
}

bool rts_save_game_system_c::may_load() const { return may_save() && !setup_->savegame_file.IsEmpty(); }

std::string rts_save_game_system_c::fitted_description(const std::string& prefix, const std::string& title,
                                                       const std::string& suffix,
                                                       const std::function<bool(const std::string&)>& shows)
{
    const auto fits = [&shows](const std::string& text) {
        return text.size() <= SAVEGAME_NAME_BYTES && (!shows || shows(text));
    };
    const std::string whole = title.empty() ? prefix + suffix : prefix + " " + title + suffix;
    if (fits(whole))
        return whole;
    static const std::string kCut = "...";
    const std::size_t fixed = prefix.size() + 1 + kCut.size() + suffix.size();
    if (!title.empty() && fixed < SAVEGAME_NAME_BYTES) {
        // The longest head within the bytes, then a character less at a time until the lists show it.
        for (std::string head = cut_to_characters(title, SAVEGAME_NAME_BYTES - fixed); !head.empty();
             head = cut_to_characters(head, head.size() - 1)) {
            while (!head.empty() && (head.back() == ' ' || head.back() == '\t'))
                head.pop_back();
            if (head.empty())
                break;
            const std::string shortened = prefix + " " + head + kCut + suffix;
            if (fits(shortened))
                return shortened;
        }
    }
    return cut_to_characters(prefix + suffix, SAVEGAME_NAME_BYTES);
}

std::string rts_save_game_system_c::describe(const std::string& prefix, const std::string& suffix) const
{
    std::string title = level_->get_current_objective().c_str();
    title = title.substr(0, title.find('\n'));
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!title.empty() && blank(title.back()))
        title.pop_back();
    std::size_t first = 0;
    while (first < title.size() && blank(title[first]))
        ++first;
    title.erase(0, first);
    return fitted_description(prefix, title, suffix, setup_ != nullptr ? setup_->savegame_name_shows : nullptr);
}

std::string rts_save_game_system_c::file_name(uint32_t side, uint32_t level)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s_%02u.sav", side == 0 ? "earth_forces" : "daemons", level + 1);
    return text;
}

std::string rts_save_game_system_c::time_suffix(double seconds)
{
    const auto s = seconds > 0.0 ? static_cast<long long>(seconds) : 0LL;
    char text[48];
    std::snprintf(text, sizeof text, " %02lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
    return text;
}

void rts_save_game_system_c::save()
{
    const std::string file = file_name(setup_->side, setup_->level);
    const std::string description = describe(quick_save_prefix_, time_suffix(level_->get_level_time()));
    const std::string path = std::string(setup_->application_folder.c_str()) + file;
    if (std::optional<savegame_error_t> failure = level_->save_game(path.c_str(), file.c_str())) {
        // The player sees the failure instead of the save message; the earlier file and record stay.
        warn(*failure);
        show_failure("Could not save: " + savegame_error_text(*failure));
        return;
    }
    setup_->savegame_file = file.c_str();
    setup_->savegame_description = description.c_str();
    // The descriptions end in the time, so the records are found by the file they name.
    auto& list = setup_->savegames;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& r) { return file == r.data_file.c_str(); }),
               list.end());
    setup_->AddSavegame(description.c_str(), setup_->level, setup_->side, file.c_str());
}

void rts_save_game_system_c::load()
{
    const std::string file = setup_->savegame_file.c_str();
    const std::string path = std::string(setup_->application_folder.c_str()) + file;
    if (std::optional<savegame_error_t> failure = level_->load_game(path.c_str(), file.c_str())) {
        // The game plays on as it was; the failure replaces the load message.
        warn(*failure);
        show_failure(savegame_error_text(*failure));
    }
}

void rts_save_game_system_c::show_failure(const std::string& text)
{
    shown_text_ = text;
    if (!(message_start_ <= current_time_ && current_time_ <= message_end_))
        message_start_ = current_time_; // nothing was on screen (a load or save at the level's start)
    message_end_ = current_time_ + kFailureShown + 2.0f * fade_time_;
}

std::string rts_save_game_system_c::awaiting_file_name(const CSavegameCatalogue& setup, std::size_t index)
{
    // "menu_<name>.sav", the name cut to letters, digits, '-' and '_' (others become '_'), then a number
    // where another record already names that file: each record keeps a file of its own, apart from the
    // quick saves' "<side>_<level>.sav".
    std::string stem = "menu_";
    for (const char c : std::string(setup.savegames[index].name.c_str()).substr(0, 64))
        stem += (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_') ? c : '_';
    const auto taken = [&](const std::string& file) {
        for (std::size_t i = 0; i < setup.savegames.size(); ++i)
            if (i != index && file == setup.savegames[i].data_file.c_str())
                return true;
        return false;
    };
    std::string file = stem + ".sav";
    for (int n = 2; taken(file); ++n)
        file = stem + "_" + std::to_string(n) + ".sav";
    return file;
}

void rts_save_game_system_c::write_awaiting_saves()
{
    auto& list = setup_->savegames;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].awaiting_file || (list[i].second_side != 0) != (setup_->side != 0) ||
            list[i].layout != setup_->level)
            continue;
        const std::string file = awaiting_file_name(*setup_, i);
        const std::string path = std::string(setup_->application_folder.c_str()) + file;
        if (std::optional<savegame_error_t> failure = level_->save_game(path.c_str(), file.c_str())) {
            // The record keeps waiting (its level's next start tries again); the player is told.
            warn(*failure);
            show_failure("Could not save: " + savegame_error_text(*failure));
            continue;
        }
        list[i].data_file = file.c_str();
        list[i].awaiting_file = false;
    }
}

bool rts_save_game_system_c::update(float time, float)
{
    current_time_ = time;
    if (start_record_pending_) {
        // The level's start is the first frame saving is allowed (an opening cut scene forbids it at
        // first): the record of the start is made, and the records the save screen named for this level
        // get their files. A game continued from a savegame file, and one that never saves, have no such
        // start; a savegame chosen before its file was written starts its level afresh, which writes it
        // (but makes no start record).
        if (setup_ == nullptr || hook_ != nullptr || setup_->kind == GAME_KIND_MULTIPLAYER ||
            setup_->kind == GAME_KIND_TUTORIAL ||
            (setup_->kind == GAME_KIND_CONTINUE && !setup_->savegame_file.IsEmpty())) {
            start_record_pending_ = false;
        } else if (may_save()) {
            if (setup_->kind != GAME_KIND_CONTINUE) {
                setup_->savegame_file = "";
                const std::string description = describe(auto_save_prefix_);
                remove_first_described(*setup_, description);
                setup_->savegame_description = description.c_str();
                setup_->AddSavegame(description.c_str(), setup_->level, setup_->side, "");
            }
            write_awaiting_saves();
            start_record_pending_ = false;
        }
    }
    if (setup_ != nullptr && !setup_->notice.empty() && level_->get_active_cut_scene() == nullptr &&
        level_->get_active_species() != nullptr && !(message_start_ <= time && time <= message_end_)) {
        // A failure from outside the level (the settings that could not be written) is shown once,
        // where the save messages are shown.
        show_failure(setup_->notice);
        setup_->notice.clear();
    }
    if (start_load_pending_) {
        if (hook_ == nullptr && setup_ != nullptr && setup_->kind == GAME_KIND_CONTINUE &&
            !setup_->savegame_file.IsEmpty())
            load();
        start_load_pending_ = false;
    }
    if (message_start_ <= time && time <= message_end_ && time > message_start_ + fade_time_ &&
        time < message_end_ - fade_time_) {
        if (save_pending_ && may_save()) {
            save();
            save_pending_ = false;
        } else if (load_pending_ && may_load()) {
            load();
            load_pending_ = false;
        } else {
            save_pending_ = load_pending_ = false;
            if (message_end_ == FLT_MAX) // a failure keeps its own time on screen
                message_end_ = time + fade_time_;
        }
    }
    return true;
}

void rts_save_game_system_c::leaving()
{
    // The level still stands as the player left it (its ended flag comes after this), so the save is
    // allowed and gives that game; a load would only be thrown away with the level.
    const bool saving = save_pending_ && may_save();
    save_pending_ = load_pending_ = false;
    if (saving)
        save();
    if (message_end_ == FLT_MAX) // a failure keeps its own time on screen
        message_end_ = current_time_ + fade_time_;
}

bool rts_save_game_system_c::key_hit(uint32_t code)
{
    const bool saving = level_->is_hotkey(code, kQuickSaveRow);
    if (!saving && !level_->is_hotkey(code, kQuickLoadRow))
        return true;
    if (!(saving ? may_save() : may_load()))
        return false;
    if (message_start_ <= current_time_ && current_time_ <= message_end_)
        return false;
    message_start_ = current_time_;
    message_end_ = FLT_MAX;
    (saving ? save_pending_ : load_pending_) = true;
    shown_text_ = saving ? quick_save_text_ : quick_load_text_;
    return false;
}

float rts_save_game_system_c::visibility(float now) const
{
    return (1.0f - transparency_) * fading_box::visibility(now, message_start_, message_end_, fade_time_);
}

void rts_save_game_system_c::render(float time, float, float curtain)
{
    const rts_species_c* side = level_->get_active_species();
    if (side == nullptr || !fading_box::shown(time, message_start_, message_end_))
        return;
    const float t = 1.0f - visibility(time) * (1.0f - curtain);
    if (background_) {
        background_->set_transparency(t);
        background_->render(time);
    }
    if (font_ && !shown_text_.empty()) {
        float w = 0.0f, h = 0.0f;
        font_->measure_text_mb(w, h, shown_text_.c_str());
        const float colour[3] = {side->color.x, side->color.y, side->color.z};
        font_->draw_text_mb(x_ - 0.5f * w, y_ - 0.5f * h, shown_text_.c_str(), colour, t, false, 0);
    }
}
