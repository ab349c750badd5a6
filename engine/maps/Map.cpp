/*
 * Implements the two texture maps. Constructors get their textures through acquire_ref, copies add
 * a further reference on the same textures, and destructors release what their map holds. A
 * sequent map keeps every frame's texture for its whole life, and set_time only moves current_
 * among them.
 */
#include "engine/maps/Map.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/texture/TextureCache.h"
#include "engine/texture/TextureDesc.h"

namespace {

// Takes the texture the cache returns for the request and adds one reference on it, which the
// destructors give back. Without a cache, or when the cache returns none, the map holds null.
texture_c* acquire_ref(texture_cache_c* cache, const texture_desc_c& request)
{
    if (cache == nullptr)
        return nullptr;
    texture_c* t = cache->acquire(request);
    if (t)
        cache->add_ref(t);
    return t;
}

} // namespace

still_map_c::still_map_c(texture_cache_c* cache, const texture_desc_c& request)
    : cache_(cache), texture_(acquire_ref(cache, request))
{}

still_map_c::still_map_c(const still_map_c& other) : map_c(other), cache_(other.cache_), texture_(other.texture_)
{
    if (cache_ && texture_)
        cache_->add_ref(texture_);
}

still_map_c::~still_map_c()
{
    if (cache_ && texture_)
        cache_->release(texture_);
}

sequent_map_c::sequent_map_c(texture_cache_c* cache, const texture_desc_c* requests, uint32_t count,
                             int32_t first_frame, float frames_per_second, bool looping, bool ping_pong)
    : cache_(cache), first_frame_(first_frame), frames_per_second_(frames_per_second), looping_(looping),
      ping_pong_(ping_pong)
{
    // With no requests the table stays unallocated and count_ stays zero, so set_time returns at
    // once and get_texture gives null.
    if (count > 0 && requests) {
        textures_ = std::make_unique<texture_c*[]>(count);
        count_ = count;
        for (uint32_t i = 0; i < count; ++i)
            textures_[i] = acquire_ref(cache, requests[i]);
        current_ = textures_[0];
    }
}

sequent_map_c::sequent_map_c(const sequent_map_c& other)
    : map_c(other), cache_(other.cache_), first_frame_(other.first_frame_),
      frames_per_second_(other.frames_per_second_), looping_(other.looping_), ping_pong_(other.ping_pong_)
{
    if (other.count_ > 0) {
        textures_ = std::make_unique<texture_c*[]>(other.count_);
        count_ = other.count_;
        for (uint32_t i = 0; i < count_; ++i) {
            textures_[i] = other.textures_[i];
            if (cache_ && textures_[i])
                cache_->add_ref(textures_[i]);
        }
        current_ = other.current_;
    }
}

sequent_map_c::~sequent_map_c()
{
    for (uint32_t i = 0; i < count_; ++i)
        if (cache_ && textures_[i])
            cache_->release(textures_[i]);
}

void sequent_map_c::set_time(float time)
{
    if (count_ == 0)
        return;
    // The frame number truncated toward zero; times beyond the 64-bit range (or not a number) are
    // held at the range's ends instead of converting out of range.
    const double f = static_cast<double>(time) * static_cast<double>(frames_per_second_);
    int64_t frame;
    if (std::isnan(f))
        frame = 0;
    else if (f >= 9.2e18)
        frame = INT64_MAX;
    else if (f <= -9.2e18)
        frame = INT64_MIN;
    else
        frame = static_cast<int64_t>(f);
    // Frames count from first_frame_. The subtraction wraps in unsigned arithmetic, and its low 32
    // bits are read as a signed index. With 10 frames per second, time 2.5 and first frame 20,
    // frame 25 gives index 5.
    const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(
        static_cast<uint64_t>(frame) - static_cast<uint64_t>(static_cast<int64_t>(first_frame_))));
    if (index < 0) {
        current_ = textures_[0];
    } else if (static_cast<uint32_t>(index) < count_) {
        current_ = textures_[index];
    } else if (!looping_) {
        current_ = textures_[count_ - 1];
    } else {
        const uint32_t i = static_cast<uint32_t>(index);
        // Ping-pong runs odd passes backwards. With 4 textures, indices 0 to 3 pick 0 to 3,
        // indices 4 to 7 pick 3 down to 0, and index 8 starts over at 0. So index 5 picks texture
        // 2, or texture 1 without ping-pong.
        if (ping_pong_ && ((i / count_) & 1u))
            current_ = textures_[count_ - 1 - (i % count_)];
        else
            current_ = textures_[i % count_];
    }
}
