/*
 * Stores an animation curve as a key array plus one flat float array of channel values, each key
 * pointing at its own slice, and evaluates it by writing interpolated values into a bound float
 * field. evaluate first handles a time outside the keyed range with the pre or post behaviour,
 * which holds, zeroes, extrapolates or wraps it. It then finds the segment around the time and
 * interpolates each channel stepped, linearly or as a TCB spline. Every growth of either array is
 * followed by repoint_keys, so the keys' pointers follow a reallocation. envelope_list_c copies,
 * evaluates and sizes a chain of envelopes, moving each copy's binding to the same offset in a new
 * owner.
 */
#include "engine/anim/Envelope.h"

#include <cmath>

// A negative channel count clamps to zero. key_capacity reserves both arrays up front, so a reader
// that adds that many keys never reallocates them.
envelope_c::envelope_c(int channels, int key_capacity) : channels_(channels > 0 ? channels : 0)
{
    if (key_capacity > 0) {
        keys_.reserve(static_cast<std::size_t>(key_capacity));
        values_.reserve(static_cast<std::size_t>(key_capacity) * static_cast<std::size_t>(channels_));
    }
}

envelope_c::envelope_c(const envelope_c& other)
    : pre_behaviour(other.pre_behaviour), post_behaviour(other.post_behaviour), channels_(other.channels_)
{
    values_.reserve(other.values_.size());
    values_ = other.values_;
    keys_.reserve(other.keys_.size());
    keys_ = other.keys_;
    // The copied keys still point into other's value array; repointing moves them onto this copy's
    // own values_.
    repoint_keys();
}

void envelope_c::repoint_keys()
{
    // Key i's values start at i times the channel count: with 3 channels, key 2 points at
    // values_[6] to values_[8].
    for (std::size_t i = 0; i < keys_.size(); ++i)
        keys_[i].values = values_.data() + i * static_cast<std::size_t>(channels_);
}

envelope_c::key_c* envelope_c::add_key()
{
    // Capacity grows to exactly the new count: envelopes are filled once by a reader and then kept.
    keys_.reserve(keys_.size() + 1);
    // resize then appends the new key's channel values, zeroed.
    values_.reserve(values_.size() + static_cast<std::size_t>(channels_));
    values_.resize(values_.size() + static_cast<std::size_t>(channels_), 0.0f);
    keys_.push_back(key_c{});
    // Needed after both arrays grow: either reserve may have moved its storage, which would leave
    // every earlier key's values pointer dangling.
    repoint_keys();
    return &keys_.back();
}

envelope_c::key_c* envelope_c::add_keys(const float* values, float time, int32_t shape, float tension, float continuity,
                                        float bias)
{
    key_c* k = add_key();
    // With a null values argument every channel stays zero.
    for (int c = 0; c < channels_; ++c)
        k->values[c] = values ? values[c] : 0.0f;
    k->time = time;
    k->shape = shape;
    k->tension = tension;
    k->continuity = continuity;
    k->bias = bias;
    return k;
}

void envelope_c::write_key(const key_c& k) const
{
    for (int c = 0; c < channels_; ++c)
        target_[c] = k.values[c];
}

void envelope_c::write_zero() const
{
    for (int c = 0; c < channels_; ++c)
        target_[c] = 0.0f;
}

void envelope_c::evaluate(float t) const
{
    const int n = key_count();
    // An unbound or empty envelope writes nothing, so the field keeps its value.
    if (target_ == nullptr || n == 0)
        return;
    // A single key gives its values at any time; both behaviours are ignored.
    if (n == 1) {
        write_key(keys_[0]);
        return;
    }

    const key_c& first_key = keys_[0];
    const key_c& last_key = keys_[static_cast<std::size_t>(n - 1)];
    const float first = first_key.time;
    const float last = last_key.time;
    float cycles = 0.0f;
    bool offset_repeat = false;

    if (t < first) {
        switch (pre_behaviour) {
        case BEHAVIOUR_RESET: write_zero(); return;
        case BEHAVIOUR_CONSTANT: write_key(first_key); return;
        case BEHAVIOUR_LINEAR: {
            const key_c& second = keys_[1];
            // Two keys at one time give no slope: hold the first key's values.
            if (first == second.time) {
                write_key(first_key);
                return;
            }
            // Extrapolates along the first segment. Keys at time 1 (value 2) and time 3 (value 6),
            // t = 0: f = (0 − 1) / (1 − 3) = 0.5, giving 2 + (2 − 6) × 0.5 = 0.
            const float f = (t - first) / (first - second.time);
            for (int c = 0; c < channels_; ++c)
                target_[c] = first_key.values[c] + (first_key.values[c] - second.values[c]) * f;
            return;
        }
        case BEHAVIOUR_REPEAT:
        case BEHAVIOUR_OSCILLATE:
        case BEHAVIOUR_OFFSET_REPEAT: {
            // A keyed range of zero length cannot be wrapped into: hold the first key's values.
            if (first == last) {
                write_key(first_key);
                return;
            }
            // Both range and d are negative, and fmod keeps d's sign, so r lies in (range, 0].
            // Keys at 1 and 3, t = −2: range = −2, d = −5, r = −1, so t becomes 2, and offset
            // repeat gets cycles = −2.
            const float range = first - last;
            const float d = t - last;
            const float r = std::fmod(d, range);
            if (pre_behaviour == BEHAVIOUR_OSCILLATE && std::fmod(std::trunc(d / range), 2.0f) != 0.0f) {
                t = first - r;
            } else {
                t = last + r;
                if (pre_behaviour == BEHAVIOUR_OFFSET_REPEAT) {
                    cycles = std::trunc(-d / range);
                    offset_repeat = true;
                }
            }
            break;
        }
        default: break; // an unknown behaviour leaves the time as it is
        }
    }

    // A time wrapped by the pre behaviour lands in [first, last], so this block only sees times
    // that started past the last key.
    if (t > last) {
        switch (post_behaviour) {
        case BEHAVIOUR_RESET: write_zero(); return;
        case BEHAVIOUR_CONSTANT: write_key(last_key); return;
        case BEHAVIOUR_LINEAR: {
            const key_c& before = keys_[static_cast<std::size_t>(n - 2)];
            if (last == before.time) {
                write_key(last_key);
                return;
            }
            const float f = (t - last) / (last - before.time);
            for (int c = 0; c < channels_; ++c)
                target_[c] = last_key.values[c] + (last_key.values[c] - before.values[c]) * f;
            return;
        }
        case BEHAVIOUR_REPEAT:
        case BEHAVIOUR_OSCILLATE:
        case BEHAVIOUR_OFFSET_REPEAT: {
            if (first == last) {
                write_key(last_key);
                return;
            }
            const float range = last - first;
            const float d = t - first;
            // Keys at 1 and 3, t = 7.5: d = 6.5, r = 0.5, and trunc(3.25) = 3 is odd. Oscillate
            // mirrors this to 2.5, repeat gives 1.5, and offset repeat also sets cycles = 3.
            const float r = std::fmod(d, range);
            if (post_behaviour == BEHAVIOUR_OSCILLATE && std::fmod(std::trunc(d / range), 2.0f) != 0.0f) {
                t = last - r;
            } else {
                t = first + r;
                if (post_behaviour == BEHAVIOUR_OFFSET_REPEAT) {
                    cycles = std::trunc(d / range);
                    offset_repeat = true;
                }
            }
            break;
        }
        default: break;
        }
    }

    // The segment: from key k to key k + 1, the last segment at most.
    int k = 0;
    // The search stops at n − 2, so k + 1 always exists. The comparison is strict, so a time equal
    // to a key picks the segment ending there: with keys at 0, 1 and 2, t = 1 gives segment 0→1
    // with u = 1.
    while (k + 2 < n && keys_[static_cast<std::size_t>(k + 1)].time < t)
        ++k;
    const key_c& k0 = keys_[static_cast<std::size_t>(k)];
    const key_c& k1 = keys_[static_cast<std::size_t>(k + 1)];
    const float span = k1.time - k0.time;

    float h1 = 0.0f, h2 = 0.0f, h3 = 0.0f, h4 = 0.0f;
    float a = 0.0f, b = 0.0f, c_in = 0.0f, d_in_w = 0.0f;
    float out_scale = 0.0f, in_scale = 0.0f;
    const key_c* prev = nullptr;
    const key_c* after = nullptr;
    float u = 0.0f;
    if (span != 0.0f) {
        u = (t - k0.time) / span;
        if (k1.shape == SHAPE_TCB) {
            const float u2 = u * u;
            const float u3 = u2 * u;
            // Cubic Hermite basis: h1 and h2 weight the two key values, h3 the tangent leaving k0
            // and h4 the tangent arriving at k1.
            h2 = 3.0f * u2 - 2.0f * u3;
            h1 = 1.0f - h2;
            h3 = u3 - 2.0f * u2 + u;
            h4 = u3 - u2;
            // Kochanek–Bartels weights. a and b split the tangent leaving k0 between the incoming
            // and outgoing chords, and c_in and d_in_w do the same for the tangent arriving at k1.
            // Zero tension, continuity and bias make all four 1.
            a = (1.0f + k0.continuity) * (1.0f + k0.bias) * (1.0f - k0.tension);
            b = (1.0f - k0.continuity) * (1.0f - k0.bias) * (1.0f - k0.tension);
            c_in = (1.0f + k1.bias) * (1.0f - k1.continuity) * (1.0f - k1.tension);
            d_in_w = (1.0f - k1.bias) * (1.0f + k1.continuity) * (1.0f - k1.tension);
            if (k0.time != first && k > 0) {
                prev = &keys_[static_cast<std::size_t>(k - 1)];
                const float den = k1.time - prev->time;
                // Scaling by span over the two-segment width adjusts the tangent for unevenly
                // spaced keys. Evenly spaced defaults give (v1 − prev) / 2: prev 0, v0 1 and v1 4
                // give d_out = 2.
                out_scale = den != 0.0f ? span / den : 0.0f;
            }
            if (k1.time != last && k + 2 < n) {
                after = &keys_[static_cast<std::size_t>(k + 2)];
                const float den = after->time - k0.time;
                in_scale = den != 0.0f ? span / den : 0.0f;
            }
        }
    }

    for (int c = 0; c < channels_; ++c) {
        const float v0 = k0.values[c];
        const float v1 = k1.values[c];
        float v;
        if (span == 0.0f) {
            // Two keys at one time: the segment has no length, take the later key's values.
            v = v1;
        } else if (k1.shape == SHAPE_STEPPED) {
            v = v0;
        } else if (k1.shape == SHAPE_LINEAR) {
            v = v0 + (v1 - v0) * u;
        } else if (k1.shape == SHAPE_TCB) {
            const float d_out =
                prev ? (b * (v1 - v0) + a * (v0 - prev->values[c])) * out_scale : (a + b) * (v1 - v0) * 0.5f;
            const float d_in = after ? (c_in * (v1 - v0) + d_in_w * (after->values[c] - v1)) * in_scale
                                     : (c_in + d_in_w) * (v1 - v0) * 0.5f;
            v = h1 * v0 + h2 * v1 + h3 * d_out + h4 * d_in;
        } else {
            continue; // an unknown shape leaves the channel as it is
        }
        if (offset_repeat)
            v += (last_key.values[c] - first_key.values[c]) * cycles;
        target_[c] = v;
    }
}

std::size_t envelope_c::get_memory_size() const
{
    // Counts reserved capacity rather than used slots, so the add_key growth pattern shows up
    // here.
    return sizeof(*this) + values_.capacity() * sizeof(float) + keys_.capacity() * sizeof(key_c);
}

void envelope_list_c::copy_from(const envelope_list_c& other, const void* from, void* to, std::size_t size)
{
    clear();
    const auto* from_bytes = static_cast<const unsigned char*>(from);
    auto* to_bytes = static_cast<unsigned char*>(to);
    for (const envelope_c* e = other.head(); e; e = e->next) {
        auto* copy = new envelope_c(*e);
        const auto* target = reinterpret_cast<const unsigned char*>(e->target());
        // Only a target inside the source block is carried over. Since the copy constructor leaves
        // target_ null, a target outside the block stays unbound: a field 12 bytes into from is
        // bound 12 bytes into to.
        if (target && target >= from_bytes && target < from_bytes + size)
            copy->bind(reinterpret_cast<float*>(to_bytes + (target - from_bytes)));
        append(copy);
    }
}

void envelope_list_c::evaluate(float t) const
{
    // Runs head to tail, so if two envelopes share a field, the later one's value is what stays.
    for (const envelope_c* e = head(); e; e = e->next)
        e->evaluate(t);
}

std::size_t envelope_list_c::get_memory_size() const
{
    std::size_t size = 0;
    for (const envelope_c* e = head(); e; e = e->next)
        size += e->get_memory_size();
    return size;
}
