#pragma once
// envelope_c: a keyed animation curve of one or more channels over time. An owner (an entity or a
// material) keeps a list of envelopes, each bound to one of its fields; evaluating an envelope writes
// its channel values straight into that field.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/scene/Node.h"

class envelope_c {
public:
    // How a segment that ends at a key is interpolated.
    enum shape_e : int32_t { SHAPE_TCB = 0, SHAPE_LINEAR = 1, SHAPE_STEPPED = 2 };
    // What happens before the first and after the last key.
    enum behaviour_e : int32_t {
        BEHAVIOUR_RESET = 0,
        BEHAVIOUR_CONSTANT = 1,
        BEHAVIOUR_REPEAT = 2,
        BEHAVIOUR_OSCILLATE = 3,
        BEHAVIOUR_OFFSET_REPEAT = 4,
        BEHAVIOUR_LINEAR = 5,
    };

    struct key_c {
        float* values = nullptr; // this key's channel values, inside the envelope's value array
        float time = 0.0f;       // seconds
        int32_t shape = SHAPE_TCB;
        float tension = 0.0f;
        float continuity = 0.0f;
        float bias = 0.0f;
    };

    envelope_c(int channels, int key_capacity);
    // Copies channels, values, keys and behaviours; the copy is unbound (its owner binds it again).
    envelope_c(const envelope_c& other);
    envelope_c& operator=(const envelope_c&) = delete;
    ~envelope_c() = default;

    // Appends one zeroed key (and its zeroed channel values) and answers it for the caller to fill.
    // The returned record stays valid until the next add_key.
    key_c* add_key();
    // add_key filled at once: one value per channel, the time, the shape and the spline terms.
    key_c* add_keys(const float* values, float time, int32_t shape, float tension = 0.0f, float continuity = 0.0f,
                    float bias = 0.0f);

    // Writes the channel values at time t into the bound field.
    void evaluate(float t) const;

    void bind(float* target) { target_ = target; }
    float* target() const { return target_; }
    int channel_count() const { return channels_; }
    int key_count() const { return static_cast<int>(keys_.size()); }
    key_c& key(int i) { return keys_[static_cast<std::size_t>(i)]; }
    const key_c& key(int i) const { return keys_[static_cast<std::size_t>(i)]; }

    int32_t pre_behaviour = BEHAVIOUR_CONSTANT;
    int32_t post_behaviour = BEHAVIOUR_CONSTANT;

    std::size_t get_memory_size() const;

    // Intrusive links in the owner's envelope list.
    envelope_c* prev = nullptr;
    envelope_c* next = nullptr;

private:
    void write_key(const key_c& k) const;
    void write_zero() const;
    void repoint_keys();

    float* target_ = nullptr;
    int channels_;
    std::vector<float> values_; // key count x channels, key by key
    std::vector<key_c> keys_;
};

// The envelope list of an owner (head, tail, count). The list owns its envelopes. Each envelope is
// bound to a field inside the owner object; copying re-binds each copy to the same field of the new
// owner, found by the field's offset from the owner's address.
class envelope_list_c {
public:
    envelope_list_c() = default;
    envelope_list_c(const envelope_list_c&) = delete;
    envelope_list_c& operator=(const envelope_list_c&) = delete;

    // Appends an envelope (ownership passes to the list).
    void append(envelope_c* e) { list_.append(e); }
    // Deletes every envelope.
    void clear() { list_.clear(); }
    // Replaces this list by copies of `other`'s envelopes; a target that lay inside the block
    // [from, from + size) is moved to the same offset inside [to, to + size), any other target is
    // left unbound.
    void copy_from(const envelope_list_c& other, const void* from, void* to, std::size_t size);

    void evaluate(float t) const;

    envelope_c* head() const { return list_.head(); }
    envelope_c* tail() const { return list_.tail(); }
    int count() const { return list_.count(); }
    std::size_t get_memory_size() const;

private:
    node_list_c<envelope_c> list_;
};
