/*
 * Tests the pass planner, its table of defined stage values, the triangle and line emitter tables
 * and the extension-list search. The first test is table-driven: each row fills a
 * gl_pass_request_t, calls gl_plan_passes with a driver extension mask and texture unit count, and
 * compares the planned stage sequence. The planner test also feeds every planned value to
 * gl_stage_defined. The second test enumerates all 32 stage values against the defined set. The
 * emitter test does the same for every row and column of the triangle table.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/opengl/GlEmitters.h"
#include "engine/opengl/GlPassPlanner.h"
#include "engine/opengl/GlState.h"
#include "tests/support/TestSupport.h"

namespace {

// Short aliases for the driver extension bits, so that each table row, with masks such as kAdd |
// kC4, fits on one line.
constexpr uint32_t kAdd = GL_X_TEXTURE_ENV_ADD;
constexpr uint32_t kC4 = GL_X_TEXTURE_ENV_COMBINE4;
constexpr uint32_t kSec = GL_X_SECONDARY_COLOR;

// One planner case: what labels failures, the next six fields are copied into the request,
// extensions and units are passed to the planner as the driver's abilities, and passes is the
// expected stage sequence in order.
struct plan_row_t {
    const char* what;
    bool textured;
    bool secondary;
    int lights;
    bool reflection;
    float amount;
    bool single;
    uint32_t extensions;
    int units;
    std::vector<uint32_t> passes;
};

TEST(GlPassPlanner, Table)
{
    // Rows that differ in one input show where the plan changes: a textured reflection at amount
    // 1.0 with kAdd on two units is the single pass {18}, but at 0.5 with kAdd only it needs {2,
    // 16}, while kC4 folds 0.5 back into {18}. With one unit it stays {2, 16} whatever the
    // extensions. With single_pass set, even all extensions and four units give three passes, {2,
    // 16, 4}. Each light in the light rows adds one trailing 8, as "four lights" gives {1, 8, 8,
    // 8, 8}.
    const plan_row_t rows[] = {
        {"flat colour", false, false, 0, false, 0, false, 0, 1, {1}},
        {"untextured, two lights, no secondary colour", false, false, 2, false, 0, false, kAdd | kC4, 2, {1, 8, 8}},
        {"untextured, two lights, secondary colour", false, false, 2, false, 0, false, kSec, 1, {9, 8}},
        {"untextured reflection with secondary colour", false, false, 1, true, 0.5f, false, kSec, 1, {17, 8}},
        {"untextured reflection without", false, false, 0, true, 0.5f, false, 0, 1, {1, 16}},
        {"textured reflection 1.0 with add, two units", true, false, 0, true, 1.0f, false, kAdd, 2, {18}},
        {"textured reflection 0.5 with add only", true, false, 0, true, 0.5f, false, kAdd, 2, {2, 16}},
        {"textured reflection 0.5 with combine4", true, false, 0, true, 0.5f, false, kC4, 2, {18}},
        {"textured reflection, one unit", true, false, 0, true, 1.0f, false, kAdd | kC4, 1, {2, 16}},
        {"textured light with combine4", true, false, 2, false, 0, false, kC4, 2, {10, 8}},
        {"textured light without combine4", true, false, 1, false, 0, false, kAdd, 4, {2, 8}},
        {"textured reflection and lights, combine4", true, false, 2, true, 1.0f, false, kAdd | kC4, 2, {18, 8, 8}},
        {"textured secondary folded", true, true, 0, false, 0, false, kSec, 1, {6}},
        {"textured secondary pending", true, true, 0, false, 0, false, 0, 2, {2, 4}},
        {"textured secondary, reflection folded too", true, true, 0, true, 1.0f, false, kAdd | kSec, 2, {22}},
        {"secondary is not pending with lights", true, true, 1, false, 0, false, kSec, 2, {2, 8}},
        {"single pass only", true, true, 0, true, 1.0f, true, kAdd | kC4 | kSec, 4, {2, 16, 4}},
        {"four lights", false, false, 4, false, 0, false, 0, 1, {1, 8, 8, 8, 8}},
    };
    for (const plan_row_t& r : rows) {
        gl_pass_request_t q;
        q.textured = r.textured;
        q.specular_secondary = r.secondary;
        q.specular_lights = r.lights;
        q.reflection = r.reflection;
        q.reflection_amount = r.amount;
        q.single_pass = r.single;
        // The plan depends on the request and also on the extension mask and unit count, so the
        // same request can plan differently per row.
        const gl_pass_plan_t plan = gl_plan_passes(q, r.extensions, r.units);
        // Only the first plan.count entries of plan.passes are valid. Copying that prefix into a
        // vector lets EXPECT_EQ compare the whole sequence and print both sides on mismatch.
        const std::vector<uint32_t> got(plan.passes, plan.passes + plan.count);
        EXPECT_EQ(got, r.passes) << r.what;
        // Ties the planner to the stage table: no plan may name a stage that gl_require_stage
        // would reject.
        for (uint32_t stages : got)
            EXPECT_TRUE(gl_stage_defined(stages)) << r.what << ": " << stages;
    }
}

TEST(GlPassPlanner, UndefinedStagesAreFatal)
{
    // Stage values below 32 are enumerated; the defined set tested here is the same eleven values
    // the planner table produces.
    for (uint32_t stages = 0; stages < 32; ++stages) {
        const bool defined = stages == 1 || stages == 2 || stages == 4 || stages == 6 || stages == 8 || stages == 9 ||
                             stages == 10 || stages == 16 || stages == 17 || stages == 18 || stages == 22;
        EXPECT_EQ(gl_stage_defined(stages), defined) << stages;
        // Only undefined values are checked for the fatal error, raised with module "Q5K_GL".
        if (!defined)
            EXPECT_FATAL(gl_require_stage(stages), "Q5K_GL", "Undefined stage!");
    }
}

TEST(GlEmitters, FilledEntriesAndFatalGaps)
{
    // Expected shape of the 32 x 4 triangle emitter table: rows 0, 8, 16 and 24 fill columns 0 to
    // 2, eight rows fill columns 0 and 1, twelve rows fill only column 0, and all other rows are
    // empty.
    auto filled = [](uint32_t row, uint32_t column) {
        for (uint32_t r : {0u, 8u, 16u, 24u})
            if (row == r)
                return column <= 2;
        for (uint32_t r : {2u, 6u, 10u, 14u, 18u, 22u, 26u, 30u})
            if (row == r)
                return column <= 1;
        for (uint32_t r : {1u, 3u, 9u, 11u, 17u, 19u, 20u, 21u, 25u, 27u, 28u, 29u})
            if (row == r)
                return column == 0;
        return false;
    };
    int count = 0;
    for (uint32_t row = 0; row < 32; ++row)
        for (uint32_t column = 0; column < 4; ++column) {
            EXPECT_EQ(gl_triangle_emitter_defined(row, column), filled(row, column)) << row << "/" << column;
            count += gl_triangle_emitter_defined(row, column) ? 1 : 0;
        }
    // 4 rows x 3 columns + 8 rows x 2 + 12 rows x 1 = 12 + 16 + 12 = 40 filled entries.
    EXPECT_EQ(count, 12 + 16 + 12);
    // Row 4 has no entries at all, and column 3 lies beyond row 0's three filled columns, so both
    // lookups must fail fatally.
    EXPECT_FATAL(gl_triangle_emitter(4, 0), "Q5K_GL", "Undefined draw function!");
    EXPECT_FATAL(gl_triangle_emitter(0, 3), "Q5K_GL", "Undefined draw function!");
    EXPECT_FATAL(gl_line_emitter(2), "Q5K_GL", "Undefined draw function!");
    EXPECT_FATAL(gl_line_emitter(3), "Q5K_GL", "Undefined draw function!");
}

TEST(GlExtensions, WholeTokensOnly)
{
    // The middle token starts with the text of GL_EXT_texture_env_add, so a plain substring search
    // would wrongly report that extension.
    const char* list = "GL_ARB_multitexture GL_EXT_texture_env_add_more GL_EXT_fog_coord";
    EXPECT_TRUE(gl_has_extension(list, "GL_ARB_multitexture"));
    EXPECT_TRUE(gl_has_extension(list, "GL_EXT_fog_coord"));
    // Prefix of a longer token, prefix of a token, and tail of a token: none counts as a match.
    EXPECT_FALSE(gl_has_extension(list, "GL_EXT_texture_env_add"));
    EXPECT_FALSE(gl_has_extension(list, "GL_ARB_multi"));
    EXPECT_FALSE(gl_has_extension(list, "fog_coord"));
    // A null list and an empty name both answer false rather than matching.
    EXPECT_FALSE(gl_has_extension(nullptr, "GL_EXT_fog_coord"));
    EXPECT_FALSE(gl_has_extension(list, ""));
}

} // namespace
