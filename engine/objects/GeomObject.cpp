/*
 * Implements the members every geometry object shares: copying with its own animation envelopes,
 * the base clone that refuses, the memory count, the shown and ray bits, and the loaders, which
 * all end in load_file. null_object_c adds its ray miss and its description.
 */
#include "engine/objects/GeomObject.h"

#include <cfloat>

#include "base/errors/ErrorLog.h"
#include "engine/objects/ObjectReaders.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Describe.h"

geom_object_c::geom_object_c(const char* name) : named_node_c<geom_object_c>(name) {}

geom_object_c::geom_object_c(const geom_object_c& other)
    : named_node_c<geom_object_c>(other), entity_c(other), user_word(other.user_word), dissolve(other.dissolve),
      effective_dissolve(other.effective_dissolve), flags(other.flags), stopped_end_(other.stopped_end_)
{
    // An envelope of the object's own fields (its dissolve, as a scene file animates it) drives the copy's
    // field, not the original's.
    copy_envelopes_from(other, &other, this, sizeof(geom_object_c));
}

geom_object_c* geom_object_c::clone() const
{
    // The null return is reached only if the fatal report returns; copyable subclasses override
    // clone.
    ErrorLog::Fatal("Q5K", get_name(), "Could not clone object!");
    return nullptr;
}

std::size_t geom_object_c::get_memory_size() const
{
    // Taking away sizeof(entity_c) keeps the entity part from being counted twice, since
    // entity_memory_size covers it.
    return entity_memory_size() + (sizeof(geom_object_c) - sizeof(entity_c)) + name_memory_size();
}

uint32_t geom_object_c::set_flags(bool shown, bool seen_by_rays)
{
    // Each bit is set or cleared on its own; the other bits of flags stay as they were.
    flags = shown ? (flags | OBJECT_SHOWN) : (flags & ~static_cast<uint32_t>(OBJECT_SHOWN));
    flags = seen_by_rays ? (flags | OBJECT_SEEN_BY_RAYS) : (flags & ~static_cast<uint32_t>(OBJECT_SEEN_BY_RAYS));
    return flags;
}

geom_object_c* geom_object_c::load(const char* name, const char* file_name, renderer_c* renderer)
{
    return load_file(name, file_name, 0, true, true, 64, renderer);
}

geom_object_c* geom_object_c::load_interface_picture(const char* name, const char* file_name, renderer_c* renderer)
{
    // The fixed scope lasts until the return, so textures requested during this load are made
    // fixed.
    const texture_cache_c::fixed_scope_c fixed(renderer);
    return load(name, file_name, renderer);
}

geom_object_c* geom_object_c::load_with_flags(const char* file_name, renderer_c* renderer, uint32_t flag_bits)
{
    geom_object_c* object = load(file_name, file_name, renderer);
    // Bits are added only to a loaded object; a failed load answers null.
    if (object)
        object->flags |= flag_bits;
    return object;
}

float null_object_c::intersect_ray(const float*, bool) { return FLT_MAX; }

void null_object_c::describe(std::ostream& os) const
{
    describe::write_heading(os, "NULL OBJECT", get_name(), get_memory_size());
    describe_entity(os);
}
