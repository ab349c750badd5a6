#pragma once
// anim_sprite_c: a sprite whose picture is a sequence of textures played at a fixed rate (fire, smoke,
// explosions). Its map is a sequence map driven by frame number (the map's own rate is one frame a
// second, so the frame number is its time); with filtering on, each frame cross-fades into the next by
// drawing the sprite twice. Read from "ANIMSPRITE" keyword files.

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "engine/sprite/Sprite.h"

class anim_sprite_c : public sprite_c {
public:
    // Flag bit 16: blend between frames.
    static constexpr uint32_t kFiltering = 0x10000;

    anim_sprite_c(const char* name, renderer_c* renderer);
    anim_sprite_c(const anim_sprite_c& other) = default;

    // A new animated sprite when the first command of the file is exactly "ANIMSPRITE"; else null.
    static anim_sprite_c* read(const char* name, const CMemoryFile& file, renderer_c* renderer);

    // The map's texture count, 0 without a map.
    uint32_t get_frame_count() const;

    float set_time(float t) override;
    geom_object_c* clone() const override { return new anim_sprite_c(*this); }
    void draw_opaque() override { draw_frames(); }
    void draw_transparent() override { draw_frames(); }
    std::size_t get_memory_size() const override;
    void describe(std::ostream& os) const override;

    float frames_per_second = 30.0f;
    float frame = 0.0f; // the frame to show, from set_time
    float blend = 0.0f; // share of the next frame, 0 to below 1

private:
    // The current frame faded out by the blend, then the next one faded in over it.
    void draw_frames();
};
