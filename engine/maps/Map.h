#pragma once
// map_c: a texture channel as the drawing code sees it: something that yields the texture to bind for
// the current time. still_map_c holds one texture of the texture cache; sequent_map_c a sequence of
// textures stepped by time (animated materials and sprites). Each map holds one counted reference on
// each of its textures and gives it back when destroyed.

#include <cstdint>
#include <memory>

class texture_c;
class texture_cache_c;
class texture_desc_c;

class map_c {
public:
    virtual ~map_c() = default;
    virtual map_c* clone() const = 0;
    // The texture to bind now (may be null when the cache made none).
    virtual texture_c* get_texture() const = 0;
    virtual texture_c* get_current_texture() const = 0;
    virtual uint32_t get_texture_count() const = 0;
    virtual void set_time(float time) = 0;

protected:
    map_c() = default;
    map_c(const map_c&) = default;
    map_c& operator=(const map_c&) = delete;
};

class still_map_c : public map_c {
public:
    // Acquires the texture of the request from the cache and takes a reference.
    still_map_c(texture_cache_c* cache, const texture_desc_c& request);
    // A further reference on the other map's texture.
    still_map_c(const still_map_c& other);
    ~still_map_c() override;

    map_c* clone() const override { return new still_map_c(*this); }
    texture_c* get_texture() const override { return texture_; }
    texture_c* get_current_texture() const override { return texture_; }
    uint32_t get_texture_count() const override { return 1; }
    void set_time(float) override {}

private:
    texture_cache_c* cache_; // borrowed
    texture_c* texture_;
};

class sequent_map_c : public map_c {
public:
    // Acquires and references each of `count` requests in order; the first is current.
    sequent_map_c(texture_cache_c* cache, const texture_desc_c* requests, uint32_t count, int32_t first_frame,
                  float frames_per_second, bool looping, bool ping_pong);
    sequent_map_c(const sequent_map_c& other);
    ~sequent_map_c() override;

    map_c* clone() const override { return new sequent_map_c(*this); }
    texture_c* get_texture() const override { return current_; }
    texture_c* get_current_texture() const override { return current_; }
    uint32_t get_texture_count() const override { return count_; }
    // Selects the texture of the frame at this time.
    void set_time(float time) override;

    texture_c* texture_at(uint32_t i) const { return i < count_ ? textures_[i] : nullptr; }

private:
    texture_cache_c* cache_; // borrowed
    // Owned here so that a constructor left half way (a request reported as fatal) frees it too.
    std::unique_ptr<texture_c*[]> textures_;
    uint32_t count_ = 0;
    texture_c* current_ = nullptr;
    int32_t first_frame_;
    float frames_per_second_;
    uint8_t looping_;
    uint8_t ping_pong_;
};
