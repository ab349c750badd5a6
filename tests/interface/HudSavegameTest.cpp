// What a savegame keeps of the HUD: the camera's bookmarks and follow mode with the units it follows,
// the prompts' memories with the message lines they wrote.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "interface/CameraControl.h"
#include "interface/Prompt.h"
#include "tests/interface/HudTestSupport.h"
#include "world/level/Savegame.h"
#include "world/sound/Speech.h"

using namespace brktest;

namespace {

constexpr uint32_t kHudShift = 16;
constexpr uint32_t kHudF9 = 0x78;  // bookmark 0
constexpr uint32_t kHudF = 'F';    // follow on and off

class HudSavegameTest : public ::testing::Test, public HudFixture {
protected:
    HudSavegameTest()
    {
        tank = new rts_object_c("Tank", &level, own);
        tank->class_flags = OBJECT_MILITARY;
        tank->charge_efficiency = 1.0f;
        level.add_object(tank); // the level deletes it
    }
    ~HudSavegameTest() override
    {
        for (const auto& e : level.environments())
            while (rts_object_c* o = e->get_head()) {
                e->remove_object(o);
                o->state_flags &= ~OBJECT_STATE_ACTIVE;
                o->release();
            }
    }
    rts_object_c* place(const char* name, const CVector3& at)
    {
        rts_object_c* o = tank->clone();
        o->name = name;
        o->position = at;
        environment->add_object(o);
        return o;
    }
    std::string text()
    {
        std::string out;
        const auto error = build_savegame_text(level, out);
        EXPECT_FALSE(error.has_value()) << (error ? error->message : "");
        return out;
    }
    void load(const std::string& t)
    {
        const auto error = load_savegame_text(level, t, "save");
        ASSERT_FALSE(error.has_value()) << savegame_error_text(*error);
    }

    rts_object_c* tank = nullptr;
};

} // namespace

TEST_F(HudSavegameTest, TheCameraKeepsItsBookmarksAndFollowsTheSameUnitsAtTheSameDistanceAfterALoad)
{
    rts_camera_control_c::settings_t settings;
    settings.focus_distance = 12.0f;
    auto* camera = new rts_camera_control_c("Camera", &level, environment, nullptr, settings);
    environment->hud().add(camera);
    camera->activate();
    place("Alpha", {10, 0, 30});
    place("Bravo", {-20, 0, 40});
    const CVector3 mark(5, 6, 7), mark_angles(0.5f, 0.25f, 0.0f);
    environment->update_camera(mark, mark_angles, 0.0f);
    camera->key_down(kHudShift);
    camera->key_hit(kHudF9);
    camera->key_up(kHudShift);
    // Follow Alpha (marked as the follow key marks the pointed unit), then back off by 5.
    environment->find_object("Alpha")->state_flags |= OBJECT_STATE_POINTED;
    camera->update(0.0f, 0.05f);
    ASSERT_TRUE(camera->is_following());
    EXPECT_FALSE(camera->mouse_wheel(-5.0f));
    ASSERT_FLOAT_EQ(camera->get_follow_distance(), 17.0f);
    const std::string saved = text();

    // The game goes on: follow mode ends, bookmark 0 is stored elsewhere.
    EXPECT_FALSE(camera->key_hit(kHudF));
    ASSERT_FALSE(camera->is_following());
    environment->update_camera(CVector3(-30, 2, 1), CVector3(), 0.0f);
    camera->key_down(kHudShift);
    camera->key_hit(kHudF9);
    camera->key_up(kHudShift);

    load(saved);
    EXPECT_NE(environment->find_object("Alpha")->state_flags & OBJECT_STATE_POINTED, 0u);
    EXPECT_EQ(environment->find_object("Bravo")->state_flags & OBJECT_STATE_POINTED, 0u);
    EXPECT_TRUE(camera->is_following());
    EXPECT_EQ(camera->get_follow_distance(), 17.0f);
    EXPECT_EQ(text(), saved);
    camera->update(0.1f, 0.05f); // follows on at the saved distance
    EXPECT_TRUE(camera->is_following());
    EXPECT_EQ(camera->get_follow_distance(), 17.0f);
    EXPECT_FALSE(camera->key_hit(kHudF9)); // recalls the saved bookmark
    EXPECT_EQ(environment->get_camera_position(), mark);
    EXPECT_EQ(environment->get_camera_rotation(), mark_angles);
}

TEST_F(HudSavegameTest, ThePromptsRememberWhatTheyHaveToldAndTheMessageLinesComeBack)
{
    const char* texts[rts_prompt_c::CUES] = {"battleplan", "options", "research",  "build",
                                             "destroy",    "charge",  "low power", "no funds"};
    rts_speech_c* cues[rts_prompt_c::CUES];
    for (int i = 0; i < rts_prompt_c::CUES; ++i)
        cues[i] = new rts_speech_c(texts[i], &level, &audio, texts[i], "", 0.0f, false);
    auto* prompt = new rts_prompt_c("Prompts", &level, environment, cues);
    environment->hud().add(prompt);
    place("Alpha", {0, 0, 0});
    prompt->update(0.0f, 0.1f); // the army on the field is ready, and known
    rts_object_c* b = place("Bravo", {5, 0, 0});
    b->charged = 1.0f;
    prompt->update(0.1f, 0.1f);
    const std::vector<std::string> told{"battleplan", "build", "charge"};
    ASSERT_EQ(spoken(), told);
    const std::string saved = text();

    load(saved);
    prompt->update(0.2f, 0.1f);
    prompt->update(0.3f, 0.1f);
    // Nothing is told again: the loaded game goes on as the saved one.
    EXPECT_EQ(spoken(), told);
    EXPECT_EQ(text(), saved);
    // The memories go on: a second full charge after a drop is told.
    environment->find_object("Bravo")->charged = 0.5f;
    prompt->update(0.4f, 0.1f);
    environment->find_object("Bravo")->charged = 1.0f;
    prompt->update(0.5f, 0.1f);
    EXPECT_EQ(spoken(), (std::vector<std::string>{"battleplan", "build", "charge", "charge"}));
}
