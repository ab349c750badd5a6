/*
 * Reads a LightWave scene, a text file of words in dialect 1 or 3, into a scene_c. read_scene
 * passes each word to keyword(), whose handlers act on the object, light or camera most recently
 * added, so a setting applies to whatever came before it in the file. Values may be plain numbers
 * or envelopes, which become owned by the entity they animate. Until the end, the reader's records
 * own every object, light, camera and flare. finish() then turns frames into seconds, makes
 * duplicate names unique and calls link(), which hands everything to the scene and resolves
 * parents, targets and morph targets, which the file gives as numbers or item ids.
 */
#include "import/lws/LwsReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "base/filesystem/MemoryFile.h"
#include "engine/anim/Envelope.h"
#include "engine/maps/Map.h"
#include "engine/objects/ObjectFlags.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Describe.h"
#include "engine/scene/Scene.h"
#include "engine/texture/TextureDesc.h"

namespace {

// Degrees to radians (pi / 180). Applied to rotations, cone and edge angles, and dialect 1 flare
// rotation.
constexpr double kDegToRad = 0.017453292519943295;
// One over 255: turns a colour byte into 0..1, so 255 gives 1.0 and 128 about 0.502.
constexpr float kByteToUnit = 0.003921569f;
// The longest name the reader keeps; suffixes for unique names and ".Flare" names are trimmed to
// fit it.
constexpr std::size_t kNameLength = 255;
// Room for an object path read by LoadObject; the buffer holding it is one longer.
constexpr std::size_t kPathLength = 260;
// Envelopes name their key count up front; room is made for at most this many before the keys come.
constexpr int kMaxReservedKeys = 64;
// The flare picture is painted ray by ray and streak by streak: counts beyond this are held here.
constexpr int32_t kMaxFlareRays = 1000;
// A scene that loads itself (or a ring of scenes that load each other) stops at this depth.
constexpr int kMaxSceneNesting = 32;
// Shared by every reader, so a scene loaded from within load_object's call to load_file sees the
// depth its caller reached.
int g_lws_nesting = 0;

// Raises the depth for as long as one load_object call lasts, and lowers it again even when that
// load ends early with an exception.
struct lws_nesting_guard_c {
    lws_nesting_guard_c() { ++g_lws_nesting; }
    ~lws_nesting_guard_c() { --g_lws_nesting; }
};

// Takes a 64-bit count so that n + 1 in FlareStarFilter cannot overflow, then clamps it to
// 0..kMaxFlareRays: -5 gives 0 and 5000 gives 1000.
int32_t ray_count(int64_t n) { return static_cast<int32_t>(n < 0 ? 0 : n > kMaxFlareRays ? kMaxFlareRays : n); }

bool is(const char* word, const char* keyword) { return std::strcmp(word, keyword) == 0; }

// Maps a motion channel 0..8 to its float: channels 0-2 are position x, y and z, 3-5 rotation and
// 6-8 scale. Channel 4, for example, picks rotation and adds 1, giving rotation.y.
float* transform_field(entity_c* e, int channel)
{
    // Position, rotation and scale lie one after the other: nine floats.
    CVector3* vectors[3] = {&e->position, &e->rotation, &e->scale};
    // Relies on x, y and z lying next to each other inside CVector3, so that adding channel % 3
    // reaches y or z.
    float* v = &vectors[channel / 3]->x;
    return v + channel % 3;
}

void set_kind(light_c& light, uint32_t kind)
{
    // Clears all three type bits before setting the new one, so a light keeps exactly one type.
    // Other bits such as SHADOWS or AFFECTS_DIFFUSE are left as they were.
    light.kind = (light.kind & ~(light_c::DISTANT | light_c::POINT | light_c::SPOT)) | kind;
}

} // namespace

lws_reader_c::lws_reader_c(const CMemoryFile& file) : text_file_reader_c(file) {}

lws_reader_c::~lws_reader_c() = default;

bool lws_reader_c::check_header(const char* version)
{
    char word[kTokenSize];
    // A missing first word, or one that is not "LWSC", means the text is no scene. The second word
    // must equal the version the caller asks for.
    if (try_read_word(word) == nullptr || !is(word, "LWSC"))
        return false;
    return try_read_word(word) != nullptr && is(word, version);
}

// ---- tokens -------------------------------------------------------------------------------------

void lws_reader_c::skip_to(const char* word)
{
    char w[kTokenSize];
    // Reads and drops words up to and including `word`; the next read starts just after it.
    while (!is(read_word(w), word)) {
    }
}

void lws_reader_c::expect(const char* word, const char* message)
{
    char w[kTokenSize];
    // Any other word at this point is a fault of the file, and the reader stops with the caller's
    // message.
    if (!is(read_word(w), word))
        errors().Fatal(message);
}

void lws_reader_c::read_colour(float* colour)
{
    if (dialect_ == 1) {
        // Dialect 1 packs a colour into one integer, red in bits 16-23. For example 0xFF8000 gives
        // 1.0, about 0.502 and 0.
        const uint32_t c = read_color();
        colour[0] = (c >> 16 & 0xFF) * kByteToUnit;
        colour[1] = (c >> 8 & 0xFF) * kByteToUnit;
        colour[2] = (c & 0xFF) * kByteToUnit;
    } else {
        // Dialect 3 writes the three components as separate floats.
        read_vector(colour);
    }
}

float lws_reader_c::frame_rate()
{
    // Frame numbers cannot become seconds without a rate: the common 30 frames per second stand in.
    if (!(frame_rate_ > 0.0f) && !(frame_rate_ < 0.0f)) {
        // The test is true only for a rate of zero (never set) or NaN; a negative rate is kept.
        // The step is reset to 1 along with the rate, since the default is a plain rate rather
        // than one scaled by a step.
        errors().Warn("Frame rate not found - 30 frames per second assumed!");
        frame_rate_ = 30.0f;
        frame_step_ = 1;
    }
    // Once a rate is set the warning is given only once, but any key read earlier was already
    // timed by the same value.
    return frame_rate_;
}

void lws_reader_c::read_value(float* field, entity_c* owner, float scale)
{
    char word[kTokenSize];
    read_word(word);
    // A plain number is scaled and stored. The word "(envelope)" instead starts an animated value
    // in the current dialect's syntax.
    if (!is(word, "(envelope)")) {
        *field = to_float(word) * scale;
        return;
    }
    if (dialect_ == 1)
        read_envelope1(field, owner, scale);
    else
        read_envelope3(field, owner, scale);
}

void lws_reader_c::read_envelope3(float* field, entity_c* owner, float scale)
{
    expect("{", "Begin of envelope not found!");
    expect("Envelope", "Envelope identifier not found!");
    const int32_t keys = read_int();
    // A count below 1 stops the reader; a count of 1 needs no envelope, as the next branch shows.
    if (keys < 1)
        errors().Fatal("Invalid number of keys!");
    char word[kTokenSize];
    if (keys == 1) {
        // A single key makes the value a constant: its first number is stored and the rest of the
        // block up to "}" is skipped.
        skip_to("Key");
        *field = read_float() * scale;
        skip_to("}");
        return;
    }
    // Reserves room for at most kMaxReservedKeys keys, so a huge count in the file does not
    // reserve a huge block before any key has arrived.
    auto envelope = std::make_unique<envelope_c>(1, std::min(keys, kMaxReservedKeys));
    int32_t read = 0;
    while (!is(read_word(word), "}")) {
        // Keys beyond the stated count are ignored: their numbers are then read as words that
        // match nothing and are passed over until "}".
        if (is(word, "Key") && read < keys) {
            const float value = read_float() * scale;
            envelope_c::key_c* key = envelope->add_key();
            key->values[0] = value;
            key->time = read_float();
            // Curve 0 is TCB, 3 linear and 4 stepped. Any other curve gives a warning and TCB.
            const int32_t curve = read_int();
            key->shape = curve == 0   ? envelope_c::SHAPE_TCB
                         : curve == 3 ? envelope_c::SHAPE_LINEAR
                         : curve == 4 ? envelope_c::SHAPE_STEPPED
                                      : (errors().Warn("Unsupported curve!"), envelope_c::SHAPE_TCB);
            key->tension = read_float();
            key->continuity = read_float();
            key->bias = read_float();
            // Three more numbers follow on each key and are read only to keep the words in step.
            for (int i = 0; i < 3; ++i)
                read_float();
            ++read;
        } else if (is(word, "Behaviors")) {
            // Reads the pre-behaviour and then the post-behaviour; values outside 0..5 fall back
            // to constant with a warning.
            for (int32_t* behaviour : {&envelope->pre_behaviour, &envelope->post_behaviour}) {
                const int32_t b = read_int();
                if (b < 0 || b > 5) {
                    errors().Warn("Unsupported behavior!");
                    *behaviour = envelope_c::BEHAVIOUR_CONSTANT;
                } else {
                    *behaviour = b;
                }
            }
        }
    }
    // A block that closes before it has as many keys as it declared stops the reader.
    if (read < keys)
        errors().Fatal("Invalid number of keys!");
    *field = envelope->key(0).values[0];
    owner->add_envelope(envelope.release(), field);
}

void lws_reader_c::read_end_behaviour(int32_t* behaviour)
{
    expect("EndBehavior", "Unable to determine end behavior!");
    const int32_t b = read_int();
    // Only 0..2 are accepted here. A null `behaviour` marks a single-key value, where the number
    // is still read so that the words stay in step, but it is not kept.
    if (b < 0 || b > 2) {
        errors().Warn("Unsupported end behavior!");
        if (behaviour)
            *behaviour = envelope_c::BEHAVIOUR_CONSTANT;
    } else if (behaviour) {
        *behaviour = b;
    }
}

void lws_reader_c::read_key_shape(envelope_c* envelope, const float* values, int count)
{
    // All five numbers are read even when `envelope` is null, so the reader stays aligned with the
    // file.
    const int32_t frame = read_int();
    const int32_t linear = read_int();
    const float tension = read_float(), continuity = read_float(), bias = read_float();
    if (envelope == nullptr)
        return;
    envelope_c::key_c* key = envelope->add_key();
    std::memcpy(key->values, values, sizeof(float) * static_cast<std::size_t>(count));
    // Turns frames into seconds with the scene's rate: frame 45 at 30 per second gives 1.5. If no
    // rate has been read yet, the default from frame_rate() is used.
    key->time = frame / frame_rate();
    // Any nonzero linear flag makes the key linear; zero makes it TCB.
    key->shape = linear ? envelope_c::SHAPE_LINEAR : envelope_c::SHAPE_TCB;
    key->tension = tension;
    key->continuity = continuity;
    key->bias = bias;
}

void lws_reader_c::read_envelope1(float* field, entity_c* owner, float scale)
{
    // This dialect's value envelope must declare exactly one channel.
    if (read_int() != 1)
        errors().Fatal("Invalid number of information channels!");
    const int32_t keys = read_int();
    if (keys < 1)
        errors().Fatal("Invalid number of keys!");
    auto envelope = std::make_unique<envelope_c>(1, std::min(keys, kMaxReservedKeys));
    for (int32_t i = 0; i < keys; ++i) {
        const float value = read_float() * scale;
        // With one key no envelope gets keys: the value goes straight into the field and the
        // unused envelope is freed when the function returns.
        read_key_shape(keys == 1 ? nullptr : envelope.get(), &value, 1);
        if (keys == 1)
            *field = value;
    }
    read_end_behaviour(keys == 1 ? nullptr : &envelope->post_behaviour);
    if (keys == 1)
        return;
    *field = envelope->key(0).values[0];
    owner->add_envelope(envelope.release(), field);
}

void lws_reader_c::read_motion(entity_c* entity, int channels)
{
    if (dialect_ == 3) {
        // Dialect 3 writes one envelope per channel. There must be at least `channels` of them,
        // numbered 0, 1, 2 and so on in order.
        expect("NumChannels", "Information channels not found!");
        const int32_t count = read_int();
        if (count < channels)
            errors().Fatal("Invalid number of information channels!");
        for (int32_t i = 0; i < count; ++i) {
            expect("Channel", "Information channel not found!");
            if (read_int() != i)
                errors().Fatal("Invalid information channel number!");
            if (i < channels) {
                // Each channel's envelope animates its own float: channel i goes to
                // transform_field(entity, i).
                read_envelope3(transform_field(entity, i), entity, 1.0f);
            } else {
                // Channels beyond those the entity uses, such as scale for a light (which has 6
                // channels), are skipped from "{" to "}".
                expect("{", "Begin of envelope not found!");
                skip_to("}");
            }
        }
        return;
    }

    char word[kTokenSize];
    // The motion's name is read and not kept.
    read_word(word); // the motion's name
    // Dialect 1 motions always hold nine channels, even for lights and cameras, which keep only
    // the first six.
    if (read_int() != 9)
        errors().Fatal("Invalid number of information channels!");
    const int32_t keys = read_int();
    if (keys < 1)
        errors().Fatal("Invalid number of keys!");
    auto envelope = std::make_unique<envelope_c>(channels, std::min(keys, kMaxReservedKeys));
    for (int32_t k = 0; k < keys; ++k) {
        float values[9];
        for (int i = 0; i < 9; ++i) {
            values[i] = read_float();
            // Channels 3-5 are rotations written in degrees; they become radians, so 90 becomes
            // about 1.5708.
            if (i >= 3 && i < 6)
                values[i] = static_cast<float>(values[i] * kDegToRad);
        }
        // Only the first `channels` values go into the key; the key's channel values follow the
        // same order as transform_field.
        read_key_shape(keys == 1 ? nullptr : envelope.get(), values, channels);
        if (keys == 1)
            for (int i = 0; i < channels; ++i)
                *transform_field(entity, i) = values[i];
    }
    read_end_behaviour(keys == 1 ? nullptr : &envelope->post_behaviour);
    if (keys == 1)
        return;
    for (int i = 0; i < channels; ++i)
        *transform_field(entity, i) = envelope->key(0).values[i];
    // One envelope with `channels` values is tied to position.x and drives the floats that follow
    // it, as transform_field lays them out.
    entity->add_envelope(envelope.release(), transform_field(entity, 0));
}

// ---- the main loop ----------------------------------------------------------------------------------

void lws_reader_c::read_scene(scene_c& scene, renderer_c* renderer, int dialect)
{
    scene_ = &scene;
    renderer_ = renderer;
    dialect_ = dialect;
    char word[kTokenSize];
    // keyword() reports whether it knew the word; words it does not know, including stray numbers
    // from skipped values, are simply passed over.
    while (try_read_word(word))
        keyword(word);
    // Parents, targets and morph targets may name items defined later in the file, so they are
    // resolved only after the whole file has been read.
    finish();
}

bool lws_reader_c::keyword(const char* word)
{
    if (is(word, "FirstFrame") || is(word, "PreviewFirstFrame")) {
        first_frame_ = read_int();
    } else if (is(word, "LastFrame") || is(word, "PreviewLastFrame")) {
        last_frame_ = read_int();
    } else if (is(word, "FrameStep") || is(word, "PreviewFrameStep")) {
        frame_step_ = read_int();
    } else if (is(word, "FramesPerSecond")) {
        // The rate is scaled by the step read so far, so FrameStep must come earlier in the file
        // to count: a rate of 30 with step 2 gives 60.
        frame_rate_ = read_float() * static_cast<float>(frame_step_);
    } else {
        // The handlers are tried in order, and the first that knows the word consumes its values.
        return object_keyword(word) || light_keyword(word) || flare_keyword(word) || scene_keyword(word);
    }
    return true;
}

void lws_reader_c::add_object(geom_object_c* object)
{
    object_record_c record;
    // The record owns the object until link() hands it to the scene; `pointer` stays usable for
    // lookups after that hand-over.
    record.object.reset(object);
    record.pointer = object;
    objects_.push_back(std::move(record));
    // Each object also gets an item record, where later ParentObject or TargetObject keywords
    // store their numbers.
    items_.push_back(item_record_c{object, 0, 0});
    current_object_ = object;
    current_object_record_ = &objects_.back();
    current_entity_ = object;
    current_item_ = &items_.back();
}

void lws_reader_c::load_object(const char* path, int layer)
{
    // The name: the last component of the path without its extension.
    const char* base = std::strrchr(path, '\\');
    // Only a backslash counts as a separator: "Objects\\Ship.lwo" gives the name "Ship", and
    // "Ship" with no dot stays as it is.
    base = base ? base + 1 : path;
    std::string name = base;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    if (name.size() > 256)
        name.resize(256);
    const uint32_t f = scene_->flags;
    const lws_nesting_guard_c guard;
    // The guard has already raised the depth, so the 33rd nested load stops here with a fatal
    // error.
    if (g_lws_nesting > kMaxSceneNesting)
        errors().Fatal("Scene files nested too deep!");
    geom_object_c* object =
        geom_object_c::load_file(name.c_str(), path, layer, (f & SCENE_ANTIALIASING) != 0, (f & SCENE_MIPMAPPING) != 0,
                                 (f & SCENE_SPECULAR_MAPS) ? scene_->specular_map_size : 0, renderer_);
    add_object(object);
}

bool lws_reader_c::object_keyword(const char* word)
{
    char text[kPathLength + 1];
    if (dialect_ == 3 ? is(word, "LoadObjectLayer") : is(word, "LoadObject")) {
        // Dialect 3 counts layers from 1 while the loader counts from 0, so layer 1 becomes 0.
        // Dialect 1 always loads layer 0.
        const int32_t layer = dialect_ == 3 ? read_int() - 1 : 0;
        load_object(read_path(text, kPathLength), layer);
    } else if (is(word, "AddNullObject")) {
        add_object(new null_object_c(read_line(text, kNameLength)));
    } else if (is(word, "ObjectMotion")) {
        if (current_object_)
            read_motion(current_object_, 9);
    } else if (dialect_ == 3 ? is(word, "PivotPosition") : is(word, "PivotPoint")) {
        // In dialect 3 the pivot applies to any current entity, lights and cameras included. In
        // dialect 1 it applies only to objects.
        entity_c* target = dialect_ == 3 ? current_entity_ : current_object_;
        if (target) {
            float v[3];
            read_vector(v);
            target->set_pivot_position(CVector3{v[0], v[1], v[2]});
        }
    } else if (dialect_ == 3 && is(word, "PivotRotation")) {
        if (current_entity_) {
            float v[3];
            read_angles(v);
            current_entity_->set_rotation_pivot(CVector3{v[0], v[1], v[2]});
        }
    } else if (dialect_ == 3 ? is(word, "ParentItem") : is(word, "ParentObject")) {
        if (current_item_)
            current_item_->parent = dialect_ == 3 ? read_hex() : static_cast<uint32_t>(read_int());
    } else if (is(word, "TargetObject")) {
        if (current_item_) {
            const int32_t n = read_int();
            // Dialect 3 keeps item ids: object n is the object list's entry n - 1.
            current_item_->target = dialect_ == 1 || n <= 0
                                        ? static_cast<uint32_t>(n)
                                        : (0x10000000u | ((static_cast<uint32_t>(n) - 1) & 0x0FFFFFFFu));
        }
    } else if (dialect_ == 3 && is(word, "TargetItem")) {
        if (current_item_)
            current_item_->target = read_hex();
    } else if (dialect_ == 3 ? is(word, "MorphAmount") : is(word, "Metamorph")) {
        if (current_object_)
            read_value(reinterpret_cast<float*>(&current_object_->user_word), current_object_, 1.0f);
    } else if (is(word, "MorphTarget")) {
        if (current_object_record_)
            current_object_record_->morph_target = read_int();
    } else if (dialect_ == 3 ? is(word, "ObjectDissolve") : is(word, "ObjDissolve")) {
        if (current_object_)
            read_value(&current_object_->dissolve, current_object_, 1.0f);
    } else if (dialect_ == 3 && is(word, "LineThickness")) {
        if (current_object_)
            current_object_->set_point_size(read_float());
    } else if (dialect_ == 1 && is(word, "Particle/LineSize")) {
        if (current_object_) {
            // Sizes 1 to 4 map to 1, 2, 3 and 1.5 pixels. Any other number is read and ignored.
            static const float kSizes[5] = {0.0f, 1.0f, 2.0f, 3.0f, 1.5f};
            const int32_t n = read_int();
            if (n >= 1 && n <= 4)
                current_object_->set_point_size(kSizes[n]);
        }
    } else if (is(word, "UnaffectedByFog") || is(word, "UnseenByRays") || is(word, "UnseenByCamera")) {
        // A nonzero value clears the matching bit; zero leaves the object's flags as they were.
        if (current_object_ && read_int() != 0)
            current_object_->flags &= is(word, "UnaffectedByFog") ? ~uint32_t{OBJECT_FOGGED}
                                      : is(word, "UnseenByRays")  ? ~uint32_t{OBJECT_SEEN_BY_RAYS}
                                                                  : ~uint32_t{OBJECT_SHOWN};
    } else if (is(word, "ShadowOptions")) {
        if (current_object_) {
            // Bit 1 sets flag 0x20, bit 2 makes the object cast shadows and bit 4 makes it receive
            // them. Bits are only ever added here.
            const int32_t bits = read_int();
            if (bits & 1)
                current_object_->flags |= 0x20;
            if (bits & 2)
                current_object_->flags |= OBJECT_CASTS_SHADOWS;
            if (bits & 4)
                current_object_->flags |= OBJECT_RECEIVES_SHADOWS;
        }
    } else if (is(word, "AddBone")) {
        if (dialect_ == 3)
            current_entity_ = nullptr;
        // Bone keywords that follow must not land on the object: clearing the item stops
        // ParentItem or TargetItem from setting the object's links. Dialect 3 also clears the
        // entity, so pivots are not applied either.
        current_item_ = nullptr;
    } else {
        return false;
    }
    return true;
}

bool lws_reader_c::light_keyword(const char* word)
{
    char text[kNameLength + 1];
    light_c* light = current_light_;
    if (is(word, "AddLight")) {
        // The light itself comes into being only at LightName, so settings between AddLight and
        // LightName have no light to go to and are ignored.
        current_light_ = nullptr;
        current_light_record_ = nullptr;
        current_entity_ = nullptr;
        current_item_ = nullptr;
    } else if (is(word, "LightName")) {
        auto made = std::make_unique<light_c>(read_line(text, kNameLength));
        light_c* pointer = made.get();
        // The record owns the light until link(). Its flare slots stay empty until LensFlare makes
        // a flare.
        lights_.push_back(light_record_c{std::move(made), pointer, nullptr, nullptr, nullptr, false});
        items_.push_back(item_record_c{pointer, 0, 0});
        current_light_ = pointer;
        current_light_record_ = &lights_.back();
        current_entity_ = pointer;
        current_item_ = &items_.back();
    } else if (is(word, "LightMotion")) {
        if (light)
            read_motion(light, 6);
    } else if (is(word, "LightColor")) {
        if (light) {
            char first[kTokenSize];
            if (dialect_ == 1) {
                read_colour(light->color);
            } else if (is(read_word(first), "(envelope)")) {
                // Each component can have its own envelope, all owned by the light.
                for (float& c : light->color)
                    read_envelope3(&c, light, 1.0f);
            } else {
                light->color[0] = to_float(first);
                light->color[1] = read_float();
                light->color[2] = read_float();
            }
        }
    } else if (dialect_ == 3 ? is(word, "LightIntensity") : is(word, "LgtIntensity")) {
        if (light)
            read_value(&light->intensity, light, 1.0f);
    } else if (dialect_ == 3 ? is(word, "AffectDiffuse") || is(word, "AffectSpecular")
                             : is(word, "NoDiffuse") || is(word, "NoSpecular")) {
        if (light) {
            const bool diffuse = is(word, "AffectDiffuse") || is(word, "NoDiffuse");
            const int32_t value = read_int();
            // The sense differs between dialects: in dialect 3 a zero (does not affect) clears the
            // bit, while in dialect 1 a nonzero "No..." clears it.
            if (dialect_ == 3 ? value == 0 : value != 0)
                light->kind &= ~(diffuse ? light_c::AFFECTS_DIFFUSE : light_c::AFFECTS_SPECULAR);
        }
    } else if (is(word, "LightType")) {
        if (light) {
            const int32_t type = read_int();
            if (type == 1)
                set_kind(*light, light_c::POINT);
            else if (type == 2)
                set_kind(*light, light_c::SPOT);
            else {
                if (type != 0)
                    errors().Warn("Unsupported light type!");
                // Type 0 and any unknown type (which also warns) make a distant light.
                set_kind(*light, light_c::DISTANT);
            }
        }
    } else if (dialect_ == 3 ? is(word, "LightFalloffType") : is(word, "LightFalloff")) {
        if (light && read_int() != 0)
            light->kind |= light_c::NO_SPECULAR_MAP;
    } else if (is(word, "LightRange")) {
        // Without falloff the range's words are not read here; the main loop passes over them as
        // unknown words.
        if (light && (light->kind & light_c::NO_SPECULAR_MAP))
            read_value(&light->range, light, 1.0f);
    } else if (dialect_ == 3 ? is(word, "LightConeAngle") : is(word, "ConeAngle")) {
        if (light)
            read_value(&light->cone_angle, light, static_cast<float>(kDegToRad));
    } else if (dialect_ == 3 ? is(word, "LightEdgeAngle") : is(word, "EdgeAngle")) {
        if (light)
            read_value(&light->spot_edge, light, static_cast<float>(kDegToRad));
    } else if (is(word, "ShadowType")) {
        if (light && read_int() != 0)
            light->kind |= light_c::SHADOWS;
    } else if (dialect_ == 3 && is(word, "AddCamera")) {
        current_camera_ = nullptr;
        current_entity_ = nullptr;
        current_item_ = nullptr;
    } else if (dialect_ == 3 && is(word, "CameraName")) {
        add_camera(read_line(text, kNameLength));
    } else if (dialect_ == 1 && is(word, "ShowCamera")) {
        // The two numbers after ShowCamera are read and not kept; dialect 1 cameras always take
        // the name "Camera".
        read_int();
        read_int();
        add_camera("Camera");
    } else if (is(word, "CameraMotion")) {
        if (current_camera_)
            read_motion(current_camera_, 6);
    } else if (is(word, "ZoomFactor")) {
        if (current_camera_)
            read_value(&current_camera_->zoom, current_camera_, 1.0f);
    } else {
        return false;
    }
    return true;
}

void lws_reader_c::add_camera(const char* name)
{
    // The camera's item record is blanked rather than removed, so the other item records keep
    // their places; link() skips blank records.
    if (dialect_ == 1 && !cameras_.empty()) {
        // A scene of this dialect has one camera: a later one replaces it, with its item record.
        camera_c* old = cameras_.front().get();
        for (item_record_c& item : items_)
            if (item.entity == old)
                item = item_record_c{};
        cameras_.clear();
    }
    cameras_.push_back(std::make_unique<camera_c>(name));
    camera_c* camera = cameras_.back().get();
    items_.push_back(item_record_c{camera, 0, 0});
    current_camera_ = camera;
    current_entity_ = camera;
    current_item_ = &items_.back();
}

// A flare needs a current light with a record, and the scene must still have lens flares enabled,
// so EnableLensFlare 0 must come earlier in the file to prevent one.
void lws_reader_c::make_flare()
{
    if (!current_light_ || !current_light_record_ || !(scene_->flags & SCENE_LENS_FLARES))
        return;
    light_record_c& record = *current_light_record_;
    std::string name = std::string(current_light_->get_name()) + ".Flare";
    if (name.size() > kNameLength)
        name.resize(kNameLength);
    record.flare = std::make_unique<flare_c>(name.c_str(), renderer_);
    record.flare_pointer = record.flare.get();
    record.desc = std::make_unique<flare_desc_c>();
    flare_desc_c& desc = *record.desc;
    // Copies the light's colour as it stands now, so LightColor counts only if it comes before
    // LensFlare.
    std::memcpy(desc.colour, current_light_->color, sizeof desc.colour);
    std::memcpy(desc.glow_colour, current_light_->color, sizeof desc.glow_colour);
    if (dialect_ == 3) {
        desc.ring_colour[0] = 0.30980393f, desc.ring_colour[1] = 0.078431375f, desc.ring_colour[2] = 0.039215688f;
    } else {
        desc.ring_colour[0] = 0.15686275f, desc.ring_colour[1] = 0.039215688f, desc.ring_colour[2] = 0.019607844f;
    }
}

bool lws_reader_c::flare_keyword(const char* word)
{
    // Flare settings go to the current light's flare, if it has one.
    flare_c* flare = current_light_record_ ? current_light_record_->flare.get() : nullptr;
    if (is(word, "LensFlare")) {
        if (current_light_ && read_int() != 0)
            make_flare();
        return true;
    }
    const bool known = is(word, "FlareIntensity") || is(word, "FlareNominalDistance") || is(word, "FlareDissolve") ||
                       is(word, "LensFlareFade") || is(word, "LensFlareOptions") || is(word, "FlareRingColor") ||
                       is(word, "FlareRingSize") || is(word, "FlareDistortFactor") || is(word, "FlareStarFilter") ||
                       is(word, "FlareRotationAngle") || is(word, "FlareRandStreakInt") ||
                       is(word, "FlareRandStreakDens") || is(word, "FlareRandStreakSharp");
    if (!known)
        return false;
    // With no flare (LensFlare missing or 0, or flares disabled), these words are accepted but
    // their values are left for the main loop to pass over.
    if (flare == nullptr)
        return true; // the values are passed over as unknown words
    flare_desc_c& desc = *current_light_record_->desc;
    if (is(word, "FlareIntensity")) {
        read_value(&flare->intensity, flare, 1.0f);
    } else if (is(word, "FlareNominalDistance")) {
        flare->nominal_distance = read_float();
    } else if (is(word, "FlareDissolve")) {
        read_value(&flare->dissolve, flare, 1.0f);
    } else if (is(word, "LensFlareFade")) {
        const int32_t bits = read_int();
        if (bits & 2)
            flare->flags |= flare_c::FADE_WITH_DISTANCE;
        if (bits & 4)
            flare->flags |= flare_c::FADE_OFF_SCREEN;
        if (bits & 8)
            flare->flags |= flare_c::FADE_BEHIND_OBJECTS;
        if (bits & 16)
            flare->flags |= flare_c::FADE_IN_FOG;
    } else if (is(word, "LensFlareOptions")) {
        const int32_t bits = read_int();
        // Each clear bit switches a part off by zeroing its size. Bit 0x20 decides the glow
        // colour, and a clear bit forces it to pure red.
        if (!(bits & 0x1))
            desc.glow_size = 0.0f;
        if (!(bits & 0x2))
            desc.ring_thickness = 0.0f;
        if (!(bits & 0x4))
            desc.primary_ray_size = desc.secondary_ray_size = 0.0f;
        if (!(bits & 0x8))
            desc.random_streak_size = 0.0f;
        if (!(bits & 0x20))
            desc.glow_colour[0] = 1.0f, desc.glow_colour[1] = 0.0f, desc.glow_colour[2] = 0.0f;
        // Remembered so that FlareDistortFactor is read only for flares with distortion on.
        current_light_record_->distortion = (bits & 0x40) != 0;
        if (bits & 0x200)
            flare->flags |= flare_c::GLOW_BEHIND_OBJECTS;
    } else if (is(word, "FlareRingColor")) {
        read_colour(desc.ring_colour);
    } else if (is(word, "FlareRingSize")) {
        desc.ring_size = read_float();
    } else if (is(word, "FlareDistortFactor")) {
        // Without distortion the factor's number is left unread for the main loop.
        if (current_light_record_->distortion)
            flare->distortion_factor = read_float();
    } else if (is(word, "FlareStarFilter")) {
        const int64_t n = read_int();
        // An odd n gives n + 1 primary rays and no secondary rays; an even n gives n of each. So 3
        // gives 4 and 0, and 4 gives 4 and 4, each clamped by ray_count.
        desc.primary_ray_count = ray_count(n + (n & 1));
        desc.secondary_ray_count = (n & 1) ? 0 : ray_count(n);
    } else if (is(word, "FlareRotationAngle")) {
        // The angle is negated. Dialect 1 also turns degrees into radians, while dialect 3 keeps
        // the number as written.
        read_value(&flare->rotation.z, flare, dialect_ == 3 ? -1.0f : static_cast<float>(-kDegToRad));
    } else if (is(word, "FlareRandStreakInt")) {
        desc.random_streak_brightness = read_float();
    } else if (is(word, "FlareRandStreakDens")) {
        const float count = read_float();
        // Magnitudes of 2e9 or more, and NaN, which fails the comparison, become 0 before the
        // conversion to an integer. The result is clamped to 0..1000.
        desc.random_streak_count = ray_count(std::fabs(count) < 2.0e9f ? static_cast<int64_t>(count) : 0);
    } else if (is(word, "FlareRandStreakSharp")) {
        // A sharpness of 0 has no thickness: the definition keeps its own.
        const float sharpness = read_float();
        if (sharpness != 0.0f)
            desc.random_streak_thickness = 0.1f / sharpness;
    }
    return true;
}

bool lws_reader_c::scene_keyword(const char* word)
{
    if (is(word, "AmbientColor")) {
        read_colour(scene_->ambient_color);
    } else if (dialect_ == 3 ? is(word, "AmbientIntensity") : is(word, "AmbIntensity")) {
        read_value(&scene_->ambient_intensity, scene_, 1.0f);
    } else if (dialect_ == 3 && is(word, "GlobalLightIntensity")) {
        read_value(&scene_->global_light_intensity, scene_, 1.0f);
    } else if (is(word, "GlobalFlareIntensity")) {
        read_value(&scene_->global_flare_intensity, scene_, 1.0f);
    } else if (dialect_ == 3 ? is(word, "EnableLensFlares") : is(word, "EnableLensFlare")) {
        // Only a zero clears the flag. Any other value leaves the scene's current setting.
        if (read_int() == 0)
            scene_->flags &= ~uint32_t{SCENE_LENS_FLARES};
    } else if (is(word, "BackdropColor")) {
        read_colour(scene_->background_color);
    } else if (is(word, "FogType")) {
        if (read_int() != 0)
            scene_->flags |= SCENE_FOG;
    } else if (dialect_ == 3 ? is(word, "FogMinDistance") : is(word, "FogMinDist")) {
        read_value(&scene_->fog.min_distance, scene_, 1.0f);
    } else if (dialect_ == 3 ? is(word, "FogMaxDistance") : is(word, "FogMaxDist")) {
        read_value(&scene_->fog.max_distance, scene_, 1.0f);
    } else if (is(word, "FogMinAmount")) {
        read_value(&scene_->fog.min_amount, scene_, 1.0f);
    } else if (is(word, "FogMaxAmount")) {
        read_value(&scene_->fog.max_amount, scene_, 1.0f);
    } else if (is(word, "FogColor")) {
        read_colour(scene_->fog.color);
    } else if (is(word, "BackdropFog")) {
        if (read_int() != 0)
            std::memcpy(scene_->fog.color, scene_->background_color, sizeof scene_->fog.color);
    } else {
        return false;
    }
    return true;
}

// ---- end of input -------------------------------------------------------------------------------------

void lws_reader_c::finish()
{
    const float rate = frame_rate();
    // Frames become seconds: frames 0 to 60 at 30 per second run from 0 to 2 seconds.
    scene_->start_time = static_cast<float>(first_frame_) / rate;
    scene_->end_time = static_cast<float>(last_frame_) / rate;
    make_names_unique();
    link();
}

namespace {

// Renames every later entry whose name equals an earlier one's, " (2)", " (3)" ..., and the first
// " (1)"; names stay within the name length. `rename` also renames what belongs to the entry.
template <class List, class Name, class Rename> void make_unique(List& list, Name&& name_of, Rename&& rename)
{
    // Cuts the base so that base and suffix together fit kNameLength; the suffix itself is never
    // cut.
    auto suffixed = [](const char* name, int k) {
        const std::string suffix = " (" + std::to_string(k) + ")";
        std::string base = name;
        if (base.size() + suffix.size() > kNameLength)
            base.resize(kNameLength > suffix.size() ? kNameLength - suffix.size() : 0);
        return base + suffix;
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        const char* name = name_of(list[i]);
        if (name == nullptr)
            continue;
        const std::string original = name;
        int k = 1;
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            const char* other = name_of(list[j]);
            // Names are compared without regard to case: "Box", "box" and "Box" become "Box (1)",
            // "box (2)" and "Box (3)". Each later match is renamed at once, so when the loop
            // reaches it its name no longer matches the first.
            if (other && strcasecmp(other, original.c_str()) == 0) {
                ++k;
                rename(list[j], suffixed(other, k), k);
            }
        }
        // The first entry is suffixed only when it had at least one duplicate.
        if (k > 1)
            rename(list[i], suffixed(original.c_str(), 1), 1);
    }
}

} // namespace

void lws_reader_c::make_names_unique()
{
    make_unique(
        objects_, [](object_record_c& r) { return r.pointer ? r.pointer->get_name() : nullptr; },
        [](object_record_c& r, const std::string& name, int) { r.pointer->set_name(name.c_str()); });
    make_unique(
        lights_, [](light_record_c& r) { return r.pointer->get_name(); },
        [](light_record_c& r, const std::string& name, int k) {
            r.pointer->set_name(name.c_str());
            if (r.flare_pointer) {
                // The flare takes the same number as its light: "Sun.Flare" becomes "Sun.Flare
                // (2)", trimmed to the name length.
                std::string flare = std::string(r.flare_pointer->get_name()) + " (" + std::to_string(k) + ")";
                if (flare.size() > kNameLength)
                    flare.resize(kNameLength);
                r.flare_pointer->set_name(flare.c_str());
            }
        });
    // In dialect 1 add_camera keeps a single camera, so cameras need renaming only in dialect 3.
    if (dialect_ == 3)
        make_unique(
            cameras_, [](std::unique_ptr<camera_c>& c) { return c->get_name(); },
            [](std::unique_ptr<camera_c>& c, const std::string& name, int) { c->set_name(name.c_str()); });
}

geom_object_c* lws_reader_c::object_number(uint32_t n) const
{
    // Numbers are 1-based; 0, a number past the end or an empty record stops the reader.
    if (n < 1 || n > objects_.size() || objects_[n - 1].pointer == nullptr)
        errors().Fatal("Could not find object!");
    return objects_[n - 1].pointer;
}

entity_c* lws_reader_c::item(uint32_t id) const
{
    const uint32_t index = id & 0x0FFFFFFFu;
    entity_c* found = nullptr;
    // The top four bits give the item's kind (1 object, 2 light, 3 camera) and the low 28 bits a
    // 0-based index: 0x20000001 is lights_[1]. Any other kind, or an index past the end, is fatal.
    switch (id >> 28) {
    case 1: found = index < objects_.size() ? objects_[index].pointer : nullptr; break;
    case 2: found = index < lights_.size() ? lights_[index].pointer : nullptr; break;
    case 3: found = index < cameras_.size() ? cameras_[index].get() : nullptr; break;
    default: break;
    }
    if (found == nullptr)
        errors().Fatal("Could not find item!");
    return found;
}

void lws_reader_c::link()
{
    // Ownership passes to the scene first. The raw pointers kept in the records stay in use for
    // the parent, target and morph links that follow.
    for (auto& camera : cameras_)
        scene_->add_camera(camera.release());
    for (light_record_c& record : lights_)
        scene_->add_light(record.light.release());
    for (object_record_c& record : objects_)
        if (record.object)
            scene_->insert_object(record.object.release());

    for (object_record_c& record : objects_)
        if (record.morph_target != 0 && record.pointer)
            scene_->set_object_target(record.pointer, object_number(static_cast<uint32_t>(record.morph_target)));

    for (light_record_c& record : lights_) {
        if (!record.flare)
            continue;
        flare_c& flare = *record.flare;
        flare_desc_c& d = *record.desc;
        // A part counts only when it has both a count and a size. Streaks also need a nonzero
        // thickness and brightness.
        const bool primary = d.primary_ray_count != 0 && d.primary_ray_size != 0.0f;
        const bool secondary = d.secondary_ray_count != 0 && d.secondary_ray_size != 0.0f;
        const bool streaks = d.random_streak_count != 0 && d.random_streak_size != 0.0f &&
                             d.random_streak_thickness != 0.0f && d.random_streak_brightness != 0.0f;
        if (primary || streaks) {
            d.size = 1.0f;
        } else {
            // A flare drawn only as glow or ring is scaled by 1.8, and its nominal distance by
            // 0.5555556, which is 1 / 1.8.
            flare.nominal_distance *= 0.5555556f;
            d.size = 1.8f;
        }
        // The ring counts only when one of its colour components becomes a nonzero byte, and when
        // its size and thickness are both nonzero.
        const bool ring = (describe::channel_byte(d.ring_colour[0]) | describe::channel_byte(d.ring_colour[1]) |
                           describe::channel_byte(d.ring_colour[2])) != 0 &&
                          d.ring_size != 0.0f && d.ring_thickness != 0.0f;
        int32_t size = scene_->flare_size;
        if (size == 0)
            size = ring || primary || secondary || streaks ? 256 : 64;
        // Without a renderer no picture is made, and the flare keeps no map.
        if (renderer_)
            flare.set_map(new still_map_c(renderer_, texture_desc_c(&d, size)));
        flare_c* pointer = record.flare.release();
        scene_->insert_object(pointer);
        // The flare follows its light by becoming the light's child in the scene.
        scene_->set_object_parent(pointer, record.pointer);
        if (pointer->flags & flare_c::FADE_BEHIND_OBJECTS) {
            const std::string location = std::string(scene_->get_name()) + ", " + pointer->get_name();
            errors().Warn(location.c_str(), "Ray tracing enabled!");
        }
    }

    for (const item_record_c& record : items_) {
        if (record.entity == nullptr)
            continue;
        // Dialect 3 stores item ids; dialect 1 stores 1-based object numbers, each resolved by the
        // matching lookup, which stops the reader on a bad reference. A zero means no link.
        if (record.parent != 0)
            scene_->set_object_parent(record.entity,
                                      dialect_ == 3 ? item(record.parent) : object_number(record.parent));
        if (record.target != 0)
            scene_->set_object_target(record.entity,
                                      dialect_ == 3 ? item(record.target) : object_number(record.target));
    }
}
