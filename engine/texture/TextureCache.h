#pragma once
// texture_cache_c: every texture of the engine is made through the cache and shared by all users that
// ask for the same thing. acquire turns a request into a text key and answers the cached texture with
// that key (compared without regard to case), or builds the source image (loading files, merging an
// alpha image, or painting a spot or flare), has create_texture make a texture of it, and keeps it.
// Users count themselves with add_ref and release; a texture stays cached until free_all or the
// cache's destruction. The renderer (renderer_c) is the cache.
//
// While a fixed_scope_c of the cache lives, every request it takes is made as a fixed one, whatever it
// asked: the interface loads its pictures in one, so that they keep their full resolution at every
// texture setting, as the fonts do (a caption drawn into a picture would be a smear at a quarter of it),
// while the world's textures are still reduced. The key tells a fixed texture from the same file's
// reduced one.
//
// Main thread only.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

class image_c;
class texture_c;
class texture_desc_c;

class texture_cache_c {
public:
    texture_cache_c() = default;
    // Warns "Texture cache is not empty!" when textures are left, then deletes them.
    virtual ~texture_cache_c();
    texture_cache_c(const texture_cache_c&) = delete;
    texture_cache_c& operator=(const texture_cache_c&) = delete;

    // Makes the cache's requests fixed while it lives (see above); scopes nest; a null cache is none.
    class fixed_scope_c {
    public:
        explicit fixed_scope_c(texture_cache_c* cache) : cache_(cache)
        {
            if (cache_ != nullptr)
                ++cache_->fixed_scopes_;
        }
        ~fixed_scope_c()
        {
            if (cache_ != nullptr)
                --cache_->fixed_scopes_;
        }
        fixed_scope_c(const fixed_scope_c&) = delete;
        fixed_scope_c& operator=(const fixed_scope_c&) = delete;

    private:
        texture_cache_c* cache_;
    };

    // Slot 1: a new texture of the image under the key, or null. The image may be changed in place
    // (scaled to the device's sizes). The cache stores the key as the texture's name itself.
    virtual texture_c* create_texture(const char* key, image_c* image, bool mipmap, bool filter, bool high_quality,
                                      bool fixed) = 0;
    // Slot 2: the largest texture side in pixels.
    virtual int32_t get_max_texture_size() = 0;

    // The texture for the request, found or made; takes no reference. Null when create_texture made
    // none. An invalid kind, a flare request without definition and a missing path are fatal.
    texture_c* acquire(const texture_desc_c& request);
    // Adds one user; a texture that is not cached is the fatal "Texture cache failure!".
    texture_c* add_ref(texture_c* texture);
    // Takes one user away (a texture at 0 stays cached); one that is not cached is warned about.
    void release(texture_c* texture);
    // Deletes a cached texture that has no users left, so that its key can be made anew (pictures
    // made for one screen size); answers whether it went. One in use or not cached stays.
    bool discard(texture_c* texture);
    // Warns about each texture still in use, then deletes every texture.
    void free_all();

    // Sum of the textures' memory sizes in bytes.
    int64_t get_memory_size() const;
    int32_t get_count() const { return count_; }
    texture_c* get_first() const { return first_; }

    // "Texture Cache: N KB, M map(s)" and one line per texture.
    void describe(std::ostream& out) const;

    // The key a request is cached under (the request's kind must be 1 to 4). A request for an
    // in-memory image without any name gets a key of its own with a serial number.
    std::string make_key(const texture_desc_c& request);

private:
    bool contains(const texture_c* texture) const;
    void append(texture_c* texture);
    void delete_all();
    // Builds the source image of a request; `owned` holds it when the cache made it.
    image_c* build_image(const texture_desc_c& request, std::unique_ptr<image_c>& owned);

    texture_c* first_ = nullptr;
    texture_c* last_ = nullptr;
    int32_t count_ = 0;
    uint32_t unnamed_serial_ = 0; // numbers the keys of unnamed in-memory images
    int32_t fixed_scopes_ = 0;    // fixed_scope_c holders alive
};
