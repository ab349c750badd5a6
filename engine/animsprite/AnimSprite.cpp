/*
 * Turns scene time into a frame number and a blend share, then draws the sprite once or twice
 * through the renderer, setting the sequence map to each frame before each pass. set_time stores
 * frame and blend, and draw_frames reads them, so the time must be set before drawing. read parses
 * an "ANIMSPRITE" keyword file and collects its Map requests. It loads each request as a still map
 * first, then builds one sequence map from the same requests and gives it to the sprite.
 */
#include "engine/animsprite/AnimSprite.h"

#include <cmath>
#include <memory>
#include <strings.h>
#include <vector>

#include "base/filesystem/MemoryFile.h"
#include "engine/maps/Map.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Describe.h"
#include "engine/sprite/KeywordCommands.h"

// Filtering starts on; a file's Filtering command can clear it.
anim_sprite_c::anim_sprite_c(const char* name, renderer_c* renderer) : sprite_c(name, renderer) { flags |= kFiltering; }

uint32_t anim_sprite_c::get_frame_count() const { return map_ ? map_->get_texture_count() : 0; }

float anim_sprite_c::set_time(float t)
{
    // The base class turns scene time into sprite-local time, and the frame position is that time
    // multiplied by the rate. For example, local 0.51 s at 30 fps gives f = 15.3: with filtering,
    // frame 15 and blend about 0.3; without filtering, frame 15.3 and blend 0.
    const float local = sprite_c::set_time(t);
    const float f = local * frames_per_second;
    if (flags & kFiltering) {
        frame = std::trunc(f);
        blend = f - frame;
    } else {
        frame = f;
        blend = 0.0f;
    }
    return local;
}

void anim_sprite_c::draw_frames()
{
    if (renderer_ == nullptr)
        return;
    bool drew = false;
    // With blend 0 only this pass runs. With blend 0.3 it draws frame 15 with 0.3, then the second
    // pass draws frame 16 with 0.7. The last argument of the second pass tells the renderer
    // whether this call already drew a pass.
    if (blend < 1.0f) {
        if (map_)
            map_->set_time(frame);
        renderer_->draw_sprite(this, blend, false);
        drew = true;
    }
    if (blend > 0.0f) {
        // The map's rate is one frame a second, so adding 1 to its time selects the next texture.
        if (map_)
            map_->set_time(frame + 1.0f);
        renderer_->draw_sprite(this, 1.0f - blend, drew);
    }
}

std::size_t anim_sprite_c::get_memory_size() const
{
    // Adds only the bytes of the fields this class adds to the base class's own total.
    return sprite_c::get_memory_size() + (sizeof(anim_sprite_c) - sizeof(sprite_c));
}

void anim_sprite_c::describe(std::ostream& os) const
{
    describe::write_heading(os, "ANIMATED SPRITE", get_name(), get_memory_size());
    describe_flags(os, true);
    // The line appears only when effective_dissolve is positive, but it prints the dissolve field.
    if (effective_dissolve > 0.0f)
        os << "Dissolve: " << dissolve << "\n";
    os << "FPS: " << frames_per_second << "\nFrames: " << get_frame_count() << "\n";
}

anim_sprite_c* anim_sprite_c::read(const char* name, const CMemoryFile& file, renderer_c* renderer)
{
    CScriptLoader loader(file);
    // A file without the header returns null before any sprite is allocated.
    if (!keyword_commands::has_header(loader, "ANIMSPRITE"))
        return nullptr;
    const keyword_commands::nesting_guard_c nesting(loader.GetFileName());
    // Owned here until the whole file is read: a fatal report that throws (tests, fuzzing) frees it.
    std::unique_ptr<anim_sprite_c> sprite(new anim_sprite_c(name, renderer));
    // The requests own their file names until the sequence map has taken its textures.
    std::vector<sprite_map_request_c> frames;
    bool looping = true, bidirectional = false;
    // The callback answers true for the commands it handles; any other command goes to the base
    // class's common reader, and that reader's answer is passed back.
    keyword_commands::read(loader, [&](const char* command) {
        auto is = [&](const char* n) { return strcasecmp(command, n) == 0; };
        if (is("Map")) {
            // Each Map command adds one request built from the loader's current parameters, so the
            // order of Map commands is the frame order.
            frames.emplace_back(loader);
        } else if (is("FramesPerSecond")) {
            sprite->frames_per_second = static_cast<float>(loader.GetParameterFloat(1));
        } else if (is("Looping")) {
            looping = loader.GetParameterInt(1) != 0;
        } else if (is("Bidirectional")) {
            bidirectional = loader.GetParameterInt(1) != 0;
        } else if (is("Filtering")) {
            // A Filtering value of 0 clears the bit; any other value sets it.
            sprite->flags = loader.GetParameterInt(1) ? (sprite->flags | kFiltering) : (sprite->flags & ~kFiltering);
        } else {
            return sprite->read_common_command(command, loader);
        }
        return true;
    });
    // A file with no Map command leaves the sprite without a map, so get_frame_count answers 0 and
    // drawing skips set_time.
    if (!frames.empty()) {
        std::vector<texture_desc_c> requests;
        requests.reserve(frames.size());
        for (const auto& f : frames)
            requests.push_back(f.request());
        // Every picture is loaded (and held) first, so that a picture that cannot be read stops the
        // reading before the sequence map is half built.
        std::vector<std::unique_ptr<still_map_c>> held;
        held.reserve(requests.size());
        for (const auto& r : requests)
            held.push_back(std::make_unique<still_map_c>(renderer, r));
        // The rate argument 1.0f makes the map's time equal the frame number that draw_frames
        // passes in.
        sprite->set_map(new sequent_map_c(renderer, requests.data(), static_cast<uint32_t>(requests.size()), 0, 1.0f,
                                          looping, bidirectional));
    }
    // The caller takes ownership of the finished sprite.
    return sprite.release();
}
