// VAV 4's opening as the game's OpenGL renderer draws it, in this process at 1024 x 768, a second into the
// mission: its headquarters, in the west of the base, and the relay laboratory far to the east, which the
// first objective has the player defend, each show. The frame drawn once more without the one changes in
// a few hundred pixels or more outside the HUD's build grid, toolbar and radar, so that neither those
// panels nor the hills of the field hide it. (Where each one's point projects, in every mission and at
// every size, the campaign's OpeningView table asks; this looks at what is drawn.)

#include <gtest/gtest.h>

#include <string>

#include "base/archive/ArchivePair.h"
#include "tests/app/LevelPicture.h"
#include "tests/support/HudPanels.h"

namespace {

using brktest::Picture;
using brktest::PicturedLevel;

const std::string kOpeningArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
constexpr int kOpeningWidth = 1024, kOpeningHeight = 768;
// A pixel counts as the object's when leaving the object out changes a channel by more than this.
constexpr int kChanged = 24;
// The least such pixels of a building that a player sees at once.
constexpr long kLeastShown = 400;

TEST(OpeningPicture, VavFourShowsItsHeadquartersAndItsRelayBesideTheHud)
{
    CArchivePair archives(kOpeningArchive.c_str(), nullptr);
    PicturedLevel level("vav_04", kOpeningWidth, kOpeningHeight, false);
    ASSERT_TRUE(level.Open());
    ASSERT_TRUE(level.PlayUntil(1.0f));
    rts_environment_c& environment = level.Environment();
    ASSERT_NE(environment.get_scene(), nullptr);
    const auto panels = brktest::HudPanels(environment);
    ASSERT_FALSE(panels.empty());
    const Picture with = level.Draw();
    const std::string folder = std::string(BRK_BINARY_DIR) + "/screenshots/openings";
    for (const char* name : {"VAV HQ", "VAV Relay"}) {
        SCOPED_TRACE(name);
        const rts_object_c* object = nullptr;
        for (const rts_object_c* o = environment.get_head(); o != nullptr && object == nullptr; o = o->get_next())
            if (o->get_name() == name)
                object = o;
        ASSERT_NE(object, nullptr);
        const Picture without = level.DrawWithout(*environment.get_scene(), [&](const geom_object_c& o) {
            return &o == object->shape || &o == object->get_mid_detail_shape() || &o == object->get_low_detail_shape();
        });
        long shown = 0;
        for (int y = 0; y < with.height; ++y)
            for (int x = 0; x < with.width; ++x) {
                if (brktest::PixelColourChange(with, without, x, y) <= kChanged)
                    continue;
                const float fx = (static_cast<float>(x) + 0.5f) / static_cast<float>(with.width);
                const float fy = (static_cast<float>(y) + 0.5f) / static_cast<float>(with.height);
                bool under = false;
                for (const auto& panel : panels)
                    under = under || panel.second.contains({fx, fy, fx, fy});
                shown += under ? 0 : 1;
            }
        std::printf("VAV 4's opening: %s shows in %ld pixels beside the HUD's panels\n", name, shown);
        if (shown < kLeastShown) {
            const std::string stem = folder + "/vav_04_" + std::string(name).substr(4);
            brktest::SavePicture(with, stem + ".png");
            brktest::SavePicture(brktest::ChangeMask(with, without,
                                                     [&](int x, int y) {
                                                         return brktest::PixelColourChange(with, without, x, y) >
                                                                kChanged;
                                                     }),
                                 stem + "_changed.png");
            ADD_FAILURE() << name << " shows in " << shown << " pixels beside the HUD's panels, fewer than "
                          << kLeastShown << " (pictures in " << folder << ")";
        }
    }
}

} // namespace
