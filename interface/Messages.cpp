/*
 * Three HUD windows of a level share the text helpers here: text_pages wraps text to a width using
 * the font and cuts it into pages of whole lines. The announcement window polls the level's
 * current announcement on each update. It plays the speech, shows the speaker's name and portrait,
 * and spreads the pages over the speech's time, revealing characters at a typing speed. The
 * objective display rewraps the objective whenever its index changes and shows it for a set time;
 * input hides it and a hotkey recalls it. The short message window prints the last lines of each
 * environment's speech log with time stamps, flashing each line as it arrives. Each constructor
 * moves the scene, font or background pointer out of its config copy into an owning member.
 */
#include "interface/Messages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/objects/GeomObject.h"
#include "engine/opengl/TextureFont.h"
#include "engine/scene/Scene.h"
#include "interface/FadingBox.h"
#include "interface/HudQueries.h"
#include "interface/OutlinedText.h"
#include "platform/codepage/CodePage.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"
#include "world/sound/Speech.h"

namespace {

constexpr int kObjectiveRow = 31;
constexpr float kMessagesPi = 3.14159265358979323846f;

float measure(const texture_font_c* font, const std::string& text)
{
    // Without a font every text measures zero, so wrap never breaks a line.
    return font != nullptr ? font->text_width_mb(text.c_str()) : 0.0f;
}

std::size_t char_size(const std::string& text, std::size_t at)
{
    const std::size_t n = plat::codepage::CharSize(reinterpret_cast<const unsigned char*>(text.c_str() + at));
    // Returns at least one byte and never runs past the end, so loops that step by it always
    // advance and stay in range.
    return std::max<std::size_t>(1, std::min(n, text.size() - at));
}

// Linear rise over `fade` after `start` and fall over `fade` before `end`; 1 between, 1 without a fade.
float ramp(float now, float start, float end, float fade)
{
    if (!(fade > 0.0f))
        return 1.0f;
    // Example: start 0, end 10 and fade 2 give 0.5 at now 1, 1 from 2 to 8, and 0.25 at 9.5.
    return std::clamp(std::min((now - start) / fade, (end - now) / fade), 0.0f, 1.0f);
}

} // namespace

// ---- page layout

namespace text_pages {

std::size_t count_characters(const std::string& text)
{
    std::size_t n = 0;
    // Counts characters as the code page sizes them, not bytes.
    for (std::size_t i = 0; i < text.size(); i += char_size(text, i))
        ++n;
    return n;
}

std::string wrap(const texture_font_c* font, const std::string& text, float width, char soft)
{
    std::string out;
    std::string line; // the current line's text, for measuring
    // Blanks are held back until the next word decides whether they stay or become the break.
    // Blanks at the end of the text are dropped.
    std::string blanks;
    std::size_t i = 0;
    while (i < text.size()) {
        const char ch = text[i];
        if (ch == '\n') {
            out += '\n';
            line.clear();
            blanks.clear();
            ++i;
            continue;
        }
        if (ch == ' ') {
            blanks += ' ';
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n')
            ++end;
        const std::string word = text.substr(i, end - i);
        i = end;
        // The word is measured together with the held blanks on the current line. A word that
        // starts a line is never moved.
        if (!line.empty() && measure(font, line + blanks + word) > width) {
            // The blank before the word becomes the break.
            out += soft;
            line.clear();
        } else {
            out += blanks;
            line += blanks;
        }
        blanks.clear();
        // After a break the line is empty, so this asks whether the word fits on a line by itself.
        if (measure(font, line + word) <= width) {
            out += word;
            line += word;
            continue;
        }
        // A word wider than the width: broken where it overflows, at least one character per line.
        for (std::size_t k = 0; k < word.size();) {
            const std::size_t n = char_size(word, k);
            const std::string piece = word.substr(k, n);
            // The first piece on a line is always placed, so even a single character wider than
            // the width still advances.
            if (!line.empty() && measure(font, line + piece) > width) {
                out += '\n';
                line.clear();
            }
            out += piece;
            line += piece;
            k += n;
        }
    }
    return out;
}

void paginate(const std::string& wrapped, int lines, std::vector<std::string>& pages)
{
    pages.clear();
    // A lines value below 1 counts as 1 line per page.
    const int per_page = std::max(lines, 1);
    std::string page;
    int count = 0;
    std::size_t i = 0;
    // Looping up to size itself reads the text after the last separator as a final line. i = end +
    // 1 skips the separator, either '\n' or a '\r' soft break. Example with 2 lines per page:
    // "a\nb\nc" gives "a\nb" and "c", while "a\n\nb" gives "a" and "b".
    while (i <= wrapped.size()) {
        std::size_t end = i;
        while (end < wrapped.size() && wrapped[end] != '\n' && wrapped[end] != '\r')
            ++end;
        const std::string line = wrapped.substr(i, end - i);
        i = end + 1;
        if (line.empty()) {
            // Leading breaks are dropped; an empty line ends a page.
            if (count > 0) {
                pages.push_back(page);
                page.clear();
                count = 0;
            }
            continue;
        }
        if (count > 0)
            page += '\n';
        page += line;
        if (++count == per_page) {
            pages.push_back(page);
            page.clear();
            count = 0;
        }
    }
    if (count > 0)
        pages.push_back(page);
}

} // namespace text_pages

// ---- ANNOUNCEMENT_SYSTEM

rts_announcement_system_c::rts_announcement_system_c(const char* name, rts_layout_c* level, const config_t& config)
    : rts_window_c(name), level_(level), c_(config), scene_(config.scene), font_(config.font)
{
    // The scene and font now belong to the members, and the config copy keeps no pointer to them.
    c_.scene = nullptr;
    c_.font = nullptr;
}

rts_announcement_system_c::~rts_announcement_system_c()
{
    if (speech_ != nullptr)
        speech_->stop();
}

bool rts_announcement_system_c::update(float, float)
{
    const rts_layout_c::announcement_t* entry = level_->get_current_announcement();
    rts_speech_c* speech = entry != nullptr ? entry->speech : nullptr;
    // Only a change of speech does anything, so an announcement is set up once however many
    // updates it lasts.
    if (speech == speech_)
        return true;
    if (speech_ != nullptr)
        speech_->stop();
    speech_ = speech;
    // With no entry the window runs from FLT_MAX to -FLT_MAX. No time falls in that range, so
    // render draws nothing.
    start_ = entry != nullptr ? entry->start : FLT_MAX;
    end_ = entry != nullptr ? entry->start + (speech != nullptr ? speech->get_duration() : 0.0f) : -FLT_MAX;
    pages_.clear();
    name_.clear();
    if (portrait_ != nullptr && scene_) {
        scene_->remove_object(portrait_);
        portrait_ = nullptr;
    }
    if (entry == nullptr || speech == nullptr)
        return true;
    if (rts_character_c* speaker = entry->speaker) {
        name_ = speaker->nickname.IsEmpty() ? speaker->get_name().c_str() : speaker->nickname.c_str();
        if (scene_ && speaker->get_icon() != nullptr) {
            geom_object_c* first = scene_->objects().head();
            portrait_ = speaker->get_icon()->clone();
            portrait_->set_flags(true, false);
            scene_->insert_object(portrait_);
            if (first != nullptr)
                scene_->set_object_parent(portrait_, first);
        }
    }
    speech->play();
    // A speaker's name selects the personal layout, otherwise the impersonal one; render makes the
    // same choice.
    const layout_t& layout = name_.empty() ? c_.impersonal : c_.personal;
    text_pages::paginate(text_pages::wrap(font_.get(), speech->get_text().c_str(), layout.width, '\r'), layout.lines,
                         pages_);
    return true;
}

int rts_announcement_system_c::page_at(float now, float& page_start, float& page_end) const
{
    if (pages_.empty())
        return -1;
    std::size_t total = 0;
    for (const std::string& p : pages_)
        total += text_pages::count_characters(p);
    // A single page, or pages with no characters at all, take the whole speech.
    if (pages_.size() == 1 || total == 0) {
        page_start = start_, page_end = end_;
        return start_ <= now && now <= end_ ? 0 : -1;
    }
    std::size_t done = 0;
    float begin = start_;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        done += text_pages::count_characters(pages_[i]);
        // Each page gets time in proportion to its characters, at least twice the fade and never
        // past end_. Example: start 0, end 10 and fade 1 with pages of 30 and 70 characters end at
        // 3 and 10. With 5 and 95 characters, the first end of 0.5 is raised to 2.
        float end = start_ + static_cast<float>(done) * (end_ - start_) / static_cast<float>(total);
        end = std::min(std::max(end, begin + 2.0f * c_.fade_time), end_);
        if (begin <= now && now <= end) {
            page_start = begin, page_end = end;
            return static_cast<int>(i);
        }
        begin = end;
    }
    return -1;
}

void rts_announcement_system_c::reveal(const std::string& page, float page_start, float now, float g, float c,
                                       float base, std::vector<float>& out) const
{
    const std::size_t n = text_pages::count_characters(page);
    const std::size_t tail = c_.tail > 0 ? static_cast<std::size_t>(c_.tail) : 0;
    // typed counts the characters revealed since the page began, at c_.speed per time unit. The
    // 1e9 cap comes before the conversion, and r stops at n + tail so that the last characters
    // finish their fade.
    const float typed = std::floor((now - page_start) * c_.speed);
    const std::size_t r =
        typed > 0.0f ? std::min(static_cast<std::size_t>(std::min(typed, 1.0e9f)), n + tail) : std::size_t{0};
    // Characters not yet typed stay at transparency 1.
    out.assign(n, 1.0f);
    for (std::size_t j = 0; j < n && j < r; ++j) {
        const std::size_t k = r - 1 - j; // 0 for the newest
        // Within the tail, transparency rises from 1 - g*c for the newest character toward the
        // settled 1 - (1 - base)*g*c. Example: tail 4, base 0.5, g and c 1 give 0 for the newest,
        // 0.25 at k 2, and 0.5 for older characters.
        out[j] = k < tail ? 1.0f - (1.0f - base * static_cast<float>(k) / static_cast<float>(tail)) * g * c
                          : 1.0f - (1.0f - base) * g * c;
    }
}

void rts_announcement_system_c::render(float time, float, float curtain)
{
    // The entry's times are tick times: compared with the tick clock, which stands while paused.
    const auto now = static_cast<float>(level_->get_tick_clock());
    shown_ = nullptr;
    // A cut scene's lines show as the curtain closes, and a line still running when the cut scene ends
    // or is skipped fades, text and voice, as the curtain opens; what is said in play (the mission's
    // instructions, the curtain open) shows as well, so that the words can be read whether or not they
    // can be heard.
    const bool curtained = level_->get_active_cut_scene() != nullptr || curtain > 0.0f;
    // c scales everything that follows: it is the curtain during a cut scene or while the curtain
    // is moving, and 1 in play.
    const float c = curtained ? curtain : 1.0f;
    if (speech_ == nullptr || !(start_ <= now && now <= end_) || !(c > 0.0f))
        return;
    const float fade = c_.fade_time;
    float volume = c;
    // The voice fades out over the last fade time and is also scaled by c. Example: fade 1 and
    // 0.25 before the end give a volume of 0.25*c.
    if (fade > 0.0f && now > end_ - fade)
        volume *= std::max(0.0f, (end_ - now) / fade);
    speech_->set_volume(volume);
    const float f = ramp(now, start_, end_, fade);
    if (portrait_ != nullptr)
        portrait_->dissolve = 1.0f - f * c;
    if (scene_)
        scene_->render(time);
    if (!font_)
        return;
    if (!name_.empty()) {
        const float colour[3] = {c_.name_colour.x, c_.name_colour.y, c_.name_colour.z};
        // The name goes from fully transparent at the ends of the ramp to c_.name_transparency in
        // the middle, scaled by c.
        font_->draw_text_mb(c_.name_x, c_.name_y, name_.c_str(), colour, 1.0f - (1.0f - c_.name_transparency) * f * c,
                            false, 0);
    }
    float page_start = 0.0f, page_end = 0.0f;
    const int i = page_at(now, page_start, page_end);
    if (i < 0)
        return;
    const layout_t& layout = name_.empty() ? c_.impersonal : c_.personal;
    const std::string& page = pages_[static_cast<std::size_t>(i)];
    // The page's own ramp fades it in and out within its time slot.
    reveal(page, page_start, now, ramp(now, page_start, page_end, fade), c, layout.transparency, transparencies_);
    // colours_ and transparencies_ are members, so their storage is reused from frame to frame.
    // Every character gets the layout colour.
    colours_.resize(3 * transparencies_.size());
    for (std::size_t k = 0; k < transparencies_.size(); ++k) {
        colours_[3 * k] = layout.colour.x;
        colours_[3 * k + 1] = layout.colour.y;
        colours_[3 * k + 2] = layout.colour.z;
    }
    font_->draw_text_mb_i(layout.x, layout.y, page.c_str(), colours_.data(), transparencies_.data(), false, 0);
    shown_ = speech_;
}

// ---- OBJECTIVE_DISPLAY

rts_objective_display_c::rts_objective_display_c(const char* name, rts_layout_c* level, const config_t& config)
    : rts_window_c(name), level_(level), c_(config), font_(config.font), background_(config.background)
{
    c_.font = nullptr;
    c_.background = nullptr;
}

rts_objective_display_c::~rts_objective_display_c() = default;

void rts_objective_display_c::check()
{
    const float now = current_time_;
    // The objective is shown for c_.time from showing_from_; a showing_from_ in the future keeps
    // it hidden until then.
    visible_ = showing_from_ <= now && now <= showing_from_ + c_.time;
    // A new objective index rewraps the text and marks it as waiting to be shown.
    if (level_->get_objective_index() != last_index_) {
        pending_ = true;
        last_index_ = level_->get_objective_index();
        text_ = text_pages::wrap(font_.get(), level_->get_current_objective().c_str(), c_.width, '\n');
    }
    if (!pending_)
        return;
    if (level_->get_active_cut_scene() != nullptr) {
        showing_from_ = now + c_.delay; // waits for the cut scene's end; nothing shows meanwhile
        visible_ = false;
        return;
    }
    pending_ = false;
    visible_ = true;
    showing_from_ = now; // at once
}

bool rts_objective_display_c::dismiss()
{
    check();
    if (pending_)
        return true;
    // An objective stays up for at least c_.remain_time after it appears; input before then is
    // ignored.
    if (visible_ && current_time_ <= showing_from_ + c_.remain_time)
        return true;
    // Dismissing hides the objective and schedules it again after c_.delay, when check makes it
    // visible for another c_.time.
    showing_from_ = current_time_ + c_.delay;
    visible_ = false;
    return true;
}

bool rts_objective_display_c::update(float time, float)
{
    current_time_ = time;
    check();
    return true;
}

bool rts_objective_display_c::mouse_move(float x, float y, float dx, float dy)
{
    // The position is compared as well, so a jump with zero deltas still dismisses.
    if (dx != 0.0f || dy != 0.0f || x != pointer_x_ || y != pointer_y_)
        dismiss();
    pointer_x_ = x, pointer_y_ = y;
    return true;
}

bool rts_objective_display_c::key_hit(uint32_t code)
{
    // Any key other than the objective hotkey in row kObjectiveRow dismisses.
    if (!level_->is_hotkey(code, kObjectiveRow))
        return dismiss();
    check();
    // While an objective is pending, as during a cut scene, the hotkey changes nothing.
    if (pending_)
        return false;
    // Shown at once for its whole time, whether or not it was up: a restart after the delay would put an
    // objective the player asked for away for as long as the delay.
    showing_from_ = current_time_;
    visible_ = true;
    return false;
}

void rts_objective_display_c::render(float time, float, float curtain)
{
    const rts_species_c* side = level_->get_active_species();
    shown_ = false;
    // An active side is required, because the text takes its colour.
    if (side == nullptr || text_.empty() || !visible_)
        return;
    const float start = showing_from_;
    const float v = (1.0f - c_.transparency) * fading_box::visibility(time, start, start + c_.time, c_.fade_time);
    // Example: transparency 0.2, fully faded in and curtain 0 give v 0.8 and t 0.2; curtain 1
    // makes t 1.
    const float t = 1.0f - v * (1.0f - curtain);
    if (background_) {
        background_->set_transparency(t);
        background_->render(time);
    }
    if (font_) {
        const float colour[3] = {side->color.x, side->color.y, side->color.z};
        font_->draw_text_mb(c_.x, c_.y, text_.c_str(), colour, t, false, 0);
        shown_ = t < 1.0f;
    }
}

// ---- SHORT_MESSAGE_SYSTEM

rts_short_message_system_c::rts_short_message_system_c(const char* name, rts_layout_c* level, const config_t& config)
    : rts_window_c(name), level_(level), c_(config), font_(config.font)
{
    c_.font = nullptr;
    // line_ is reserved once and reused for every row drawn.
    line_.reserve(256);
}

rts_short_message_system_c::~rts_short_message_system_c() = default;

float rts_short_message_system_c::visibility(float now, float arrival) const
{
    const float steady = 1.0f - c_.transparency;
    // Without a frequency nothing flashes (a flash would last for ever).
    if (!(c_.flash_frequency > 0.0f) || now > arrival + c_.flash_time + steady * 0.5f / c_.flash_frequency)
        return steady;
    const float s = std::sin((now - arrival) * c_.flash_frequency * kMessagesPi);
    // The squared sine goes from 0 to 1 and back once per 1 / c_.flash_frequency.
    return s * s;
}

void rts_short_message_system_c::render(float, float, float curtain)
{
    if (!font_ || c_.lines <= 0)
        return;
    // Arrivals are tick times: compared with the tick clock.
    const auto now = static_cast<float>(level_->get_tick_clock());
    const float colour[3] = {c_.colour.x, c_.colour.y, c_.colour.z};
    float x = c_.x, y = c_.y;
    for (const auto& environment : level_->environments()) {
        // Only active environments, or ones with selectable objects, show lines. x and y still
        // advance for every environment, so each keeps a fixed place.
        if (environment->is_active() || hud_queries::has_selectable_object(environment.get())) {
            const auto& log = environment->speech_log();
            for (int32_t row = 0; row < c_.lines; ++row) {
                // The rows show the last c_.lines messages, newest at the bottom, and a short log
                // leaves the top rows empty. Example: 4 lines and a log of 2 skip rows 0 and 1,
                // and row 2 shows message 0.
                const auto index = static_cast<int64_t>(log.size()) - (c_.lines - row);
                if (index < 0)
                    continue;
                const auto& message = log[static_cast<std::size_t>(index)];
                // Example: 3725 gives "01:02:05 "; negative level times show "00:00:00 ".
                const auto s = message.level_time > 0.0f ? static_cast<long long>(message.level_time) : 0LL;
                char stamp[48];
                std::snprintf(stamp, sizeof stamp, "%02lld:%02lld:%02lld ", s / 3600, (s % 3600) / 60, s % 60);
                line_.assign(stamp);
                line_.append(message.text.c_str());
                // Over a dark outline, flashing with the line, so that the line reads on snow and ice too.
                outlined_text::draw(*font_, x, y + static_cast<float>(row) * c_.line_space, line_.c_str(), colour,
                                    1.0f - (1.0f - curtain) * visibility(now, message.tick_time), true, 0);
            }
        }
        x += c_.environment_space_x;
        y += c_.environment_space_y;
    }
}
