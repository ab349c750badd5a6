#pragma once
// rt_object_c: the surface of a ray-traced grid, read from an "RTOBJECT" file: one ray-test primitive,
// a material (colour map, transparency, additive flag) and the texture projection that turns hit
// points into texture coordinates.

#include <memory>

#include "base/strings/CCountedString.h"
#include "engine/material/Material.h"
#include "engine/raytest/RtPrimitive.h"
#include "image/projection/TextureProjection.h"

class CScriptLoader;
class renderer_c;

class rt_object_c {
public:
    // Reads the file (resolved against the current directory); the renderer is the texture cache of
    // its colour map. Errors of the file are fatal reports of module "Q5K" with the file's name.
    rt_object_c(const char* file_name, renderer_c* renderer);
    // Clones the primitive, copies the material (cloning its maps) and the projection record.
    rt_object_c(const rt_object_c& other);
    rt_object_c& operator=(const rt_object_c&) = delete;
    ~rt_object_c() = default;

    float intersect(const float* ray) const { return primitive_->intersect(ray); }

    const char* get_name() const { return name_.c_str(); }
    const rt_primitive_c* get_primitive() const { return primitive_.get(); }
    const material_c& get_material() const { return material_; }
    const texture_projection_c& get_projection() const { return surface_.projection; }

private:
    void read(CScriptLoader& loader, renderer_c* renderer);
    void read_command(const char* command, CScriptLoader& loader, renderer_c* renderer);

    CCountedString name_;
    std::unique_ptr<rt_primitive_c> primitive_; // exactly one after reading
    material_c material_;
    lwo_surface_c surface_; // its projection record
};
