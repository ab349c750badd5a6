/*
 * gl_plan_passes builds the first pass's stage set: colour for an untextured surface, texture for
 * a textured one. Where the units and extensions allow, it folds in a reflection, one specular
 * light or the secondary-colour highlights. Every stage not folded then gets a pass of its own.
 * gl_stage_defined lists the sets the executor draws, and gl_require_stage turns any other set
 * into a fatal error.
 */
#include "engine/opengl/GlPassPlanner.h"

#include "base/errors/ErrorLog.h"
#include "engine/opengl/GlState.h"

gl_pass_plan_t gl_plan_passes(const gl_pass_request_t& r, uint32_t extensions, int32_t units)
{
    gl_pass_plan_t plan;
    // Secondary-colour highlights are planned only for textured surfaces with no specular light
    // passes; the untextured branch never uses them.
    bool secondary_pending = r.textured && r.specular_secondary && r.specular_lights == 0;
    bool reflection_folded = false;
    int32_t lights_used = 0;
    uint32_t first;
    if (r.textured) {
        first = GL_STAGE_TEXTURE;
        if (!r.single_pass && units >= 2) {
            // A fold needs two units. A reflection folds with the ADD environment only at an
            // amount of exactly 1, or with COMBINE4 at any amount. A specular light folds only
            // when the reflection has not.
            if (r.reflection && ((r.reflection_amount == 1.0f && (extensions & GL_X_TEXTURE_ENV_ADD)) ||
                                 (extensions & GL_X_TEXTURE_ENV_COMBINE4))) {
                first |= GL_STAGE_REFLECTION;
                reflection_folded = true;
            }
            if (!reflection_folded && r.specular_lights > 0 && (extensions & GL_X_TEXTURE_ENV_COMBINE4)) {
                first |= GL_STAGE_SPECULAR;
                lights_used = 1;
            }
        }
        if (!r.single_pass && secondary_pending && (extensions & GL_X_SECONDARY_COLOR)) {
            first |= GL_STAGE_SECONDARY;
            secondary_pending = false;
        }
    } else {
        first = GL_STAGE_COLOUR;
        if (!r.single_pass && (extensions & GL_X_SECONDARY_COLOR)) {
            if (r.reflection) {
                first |= GL_STAGE_REFLECTION;
                reflection_folded = true;
            } else if (r.specular_lights > 0) {
                first |= GL_STAGE_SPECULAR;
                lights_used = 1;
            }
        }
    }
    plan.passes[plan.count++] = first;
    if (r.reflection && !reflection_folded)
        plan.passes[plan.count++] = GL_STAGE_REFLECTION;
    // Stops at count 7, keeping the last slot for the secondary pass. Example: textured, 4 lights,
    // COMBINE4 and 2 units gives passes 10, 8, 8, 8, with the first light in the first pass and
    // three more after it.
    for (int32_t i = lights_used; i < r.specular_lights && plan.count < gl_pass_plan_t::kMaxPasses - 1; ++i)
        plan.passes[plan.count++] = GL_STAGE_SPECULAR;
    if (secondary_pending)
        plan.passes[plan.count++] = GL_STAGE_SECONDARY;
    return plan;
}

bool gl_stage_defined(uint32_t stages)
{
    switch (stages) {
    case 1:
    case 2:
    case 4:
    case 6:
    case 8:
    case 9:
    case 10:
    case 16:
    case 17:
    case 18:
    case 22: return true;
    default: return false;
    }
}

bool gl_require_stage(uint32_t stages)
{
    if (gl_stage_defined(stages))
        return true;
    // The caller stops drawing the surface on a false answer.
    ErrorLog::Fatal("Q5K_GL", nullptr, "Undefined stage!");
    return false;
}
