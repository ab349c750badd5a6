/*
 * Binds the five effect object kinds to their keyword readers in the engine's reader table. Each
 * adapter takes the object name and the renderer from the load arguments; flares, emitters and
 * trails also pass on the filtering, mipmapping and specular map size.
 */
#include "engine/sprite/EffectReaders.h"

#include "engine/animsprite/AnimSprite.h"
#include "engine/emitter/Emitter.h"
#include "engine/flare_object/Flare.h"
#include "engine/objects/ObjectReaders.h"
#include "engine/sprite/Sprite.h"
#include "engine/trail/Trail.h"

namespace {

geom_object_c* read_sprite(const CMemoryFile& file, const object_load_args_c& a)
{
    // Sprites and animated sprites take no texture switches from the load arguments, because each
    // Map command carries its own.
    return sprite_c::read(a.name, file, a.renderer);
}

geom_object_c* read_anim_sprite(const CMemoryFile& file, const object_load_args_c& a)
{
    return anim_sprite_c::read(a.name, file, a.renderer);
}

geom_object_c* read_flare(const CMemoryFile& file, const object_load_args_c& a)
{
    return flare_c::read(a.name, file, a.filtering, a.mipmapping, a.specular_map_size, a.renderer);
}

geom_object_c* read_emitter(const CMemoryFile& file, const object_load_args_c& a)
{
    return emitter_c::read(a.name, file, a.filtering, a.mipmapping, a.specular_map_size, a.renderer);
}

geom_object_c* read_trail(const CMemoryFile& file, const object_load_args_c& a)
{
    return trail_c::read(a.name, file, a.filtering, a.mipmapping, a.specular_map_size, a.renderer);
}

} // namespace

void register_effect_readers()
{
    // Every reader kind is bound to exactly one adapter here, so calling this again puts back any
    // slot that was replaced.
    engine_readers::register_object_reader(OBJECT_READER_SPRITE, read_sprite);
    engine_readers::register_object_reader(OBJECT_READER_ANIMSPRITE, read_anim_sprite);
    engine_readers::register_object_reader(OBJECT_READER_FLARE, read_flare);
    engine_readers::register_object_reader(OBJECT_READER_EMITTER, read_emitter);
    engine_readers::register_object_reader(OBJECT_READER_TRAIL, read_trail);
}
