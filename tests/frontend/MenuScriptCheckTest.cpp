// The game's menu script as packed into the archives: every frame and control of every screen is
// answered, every file it names lies in the archives and decodes, backgrounds are 640 x 480, pictures
// share their masks' sizes and are black where the masks hide them, a button's four pictures share one
// size, and the controls lie inside their frame (the prompt's inside the prompt) without overlapping.
// The frames and controls are those the screens build; the screens' own walk-through in
// MenuDataTest.cpp checks that every control they build is valid, and the table below is held to the
// number of controls each screen makes.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio/AudioDevice.h"
#include "audio/Sound.h"
#include "audio/SoundStream.h"
#include "base/archive/ArchivePair.h"
#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFile.h"
#include "frontend/MenuScreen.h"
#include "import/image/Image.h"
#include "script/ScriptHost.h"
#include "tests/support/TestSupport.h"

namespace {

enum class Kind { Button, Edit, List, Slider };

struct Control {
    std::string name;
    Kind kind;
};

struct Screen {
    std::string frame;
    std::vector<int> variants; // background variants, each 640 x 480
    std::vector<Control> controls;
};

std::vector<Control> Buttons(std::initializer_list<const char*> names)
{
    std::vector<Control> out;
    for (const char* n : names)
        out.push_back({n, Kind::Button});
    return out;
}

// The frames and control names of the screens (dialog classes in frontend/), as each builds them.
std::vector<Screen> Screens()
{
    std::vector<Screen> s;
    s.push_back({"MAIN_MENU_FRAME",
                 {0},
                 Buttons({"BUTTON_NEW_GAME", "BUTTON_RESUME", "BUTTON_TUTORIAL", "BUTTON_MULTIPLAYER", "BUTTON_EXIT",
                          "BUTTON_LOADGAME", "BUTTON_SAVEGAME", "BUTTON_OPTIONS"})});
    s.push_back({"STARTGAME_FRAME", {0}, Buttons({"BUTTON_EARTH", "BUTTON_DEAMONS", "BUTTON_BACK"})});
    s.push_back({"CREDITS_FRAME", {0}, Buttons({"BUTTON_BACK"})});
    Screen options{"OPTIONS_FRAME",
                   {0},
                   Buttons({"BUTTON_CANCEL", "BUTTON_APPLY", "BUTTON_CREDITS", "BUTTON_SPEECHVOL", "BUTTON_EFFECTSVOL",
                            "RADIO_INVERTMOUSE", "RADIO_INVERTROLLER", "RADIO_HIGHLIGHTSTART"})};
    for (const char* n : {"SLIDER_SPEECHVOL", "SLIDER_MOUSEINTENSITY", "SLIDER_ROLLERSENSITIVITY",
                          "SLIDER_MOVEMENTSPEED", "SLIDER_EFFECTVOL", "SLIDER_MUSICVOL"})
        options.controls.push_back({n, Kind::Slider});
    s.push_back(options);
    Screen load{"GAMELOAD_FRAME", {0}, Buttons({"BUTTON_LOAD", "BUTTON_CANCEL", "BUTTON_UP", "BUTTON_DOWN"})};
    load.controls.push_back({"LISTBOX_LOAD", Kind::List});
    s.push_back(load);
    Screen save{
        "GAMESAVE_FRAME", {0}, Buttons({"BUTTON_SAVE", "BUTTON_DELETE", "BUTTON_BACK", "BUTTON_UP", "BUTTON_DOWN"})};
    save.controls.push_back({"LISTBOX_SAVE", Kind::List});
    save.controls.push_back({"EDITBOX_SAVENAME", Kind::Edit});
    s.push_back(save);
    for (const char* frame : {"ENDMISSIONHUMAN_FRAME", "ENDMISSIONDEMON_FRAME"}) {
        Screen end{frame, {0, 1}, Buttons({"BUTTON_START", "BUTTON_CANCEL", "BUTTON_SAVE"})};
        end.controls.push_back({"EDITBOX_RECORDTIME", Kind::Edit});
        end.controls.push_back({"EDITBOX_MISSIONTIME", Kind::Edit});
        s.push_back(end);
    }
    Screen session{
        "MULTIPLAYER1_FRAME",
        {0},
        Buttons({"BUTTON_BACK", "BUTTON_JOIN", "BUTTON_CREATEGAME", "BUTTON_UP", "BUTTON_DOWN", "BUTTON_SEARCH"})};
    session.controls.push_back({"LISTBOX_AVAILABLEGAMES", Kind::List});
    session.controls.push_back({"EDITBOX_NICKNAME", Kind::Edit});
    session.controls.push_back({"EDITBOX_IP", Kind::Edit});
    s.push_back(session);
    Screen lobby{"MULTIPLAYER2_FRAME",
                 {0, 1},
                 Buttons({"BUTTON_BACK", "BUTTON_START", "BUTTON_OPTIONS", "BUTTON_GAMETYPELEFT",
                          "BUTTON_GAMETYPERIGHT", "BUTTON_MAPLEFT", "BUTTON_MAPRIGHT"})};
    for (int n = 1; n <= 8; ++n) {
        const std::string k = std::to_string(n);
        for (const char* row :
             {"BUTTON_LEFTARROWP", "BUTTON_LEFTARROWPR", "BUTTON_LEFTARROWPP", "BUTTON_LEFTARROWPRP",
              "BUTTON_LEFTARROWPPP", "BUTTON_LEFTARROWPRPP", "BUTTON_COLOR", "BUTTON_TEAM", "RADIO_VAV", "RADIO_DEM"})
            lobby.controls.push_back({row + k, Kind::Button});
        lobby.controls.push_back({"EDITBOX_PNAME" + k, Kind::Edit});
    }
    lobby.controls.push_back({"EDITBOX_GAMETYPE", Kind::Edit});
    lobby.controls.push_back({"EDITBOX_MAP", Kind::Edit});
    s.push_back(lobby);
    Screen lobbyOptions{"MULTIPLAYER3_FRAME",
                        {0, 1},
                        Buttons({"BUTTON_BACK", "BUTTON_APPLY", "RADIO_RESEARCH", "RADIO_REPAIR", "RADIO_SELL",
                                 "RADIO_NOHARVEST", "RADIO_DEFAULT", "RADIO_SMALL", "RADIO_NORMAL", "RADIO_HUGE",
                                 "RADIO_CWEAK", "RADIO_CNORMAL", "RADIO_CHARD"})};
    lobbyOptions.controls.push_back({"EDITBOX_CASH", Kind::Edit});
    s.push_back(lobbyOptions);
    s.push_back({"PROMPT_FRAME", {}, Buttons({"BUTTON_OK", "BUTTON_CANCEL"})});
    return s;
}

// The sounds another generator makes; until it lands they may be missing (and only they).
const std::set<std::string> kSoundsOfTheMusicGenerator = {
    "menu\\music\\menu.ogg",   "menu\\music\\victory.ogg",      "menu\\music\\defeat.ogg",
    "menu\\sounds\\click.wav", "menu\\sounds\\speech_test.wav", "menu\\sounds\\effect_test.wav"};

// A face of the families the project's set-up installs.
bool InstalledFace(const CStr& face)
{
    const std::string f = face.c_str();
    return f.rfind("DejaVu", 0) == 0 || f.rfind("Liberation", 0) == 0;
}

struct Pixels {
    int w = 0, h = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y * w + x)]; }
};

struct Rect {
    int x, y, w, h;
    bool Inside(const Rect& o) const { return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h; }
    bool Overlaps(const Rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

class MenuScriptCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string main = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
        const std::string patch = std::string(BRK_BINARY_DIR) + "/patch.zrk";
        archives_ = std::make_unique<CArchivePair>(main.c_str(), patch.c_str());
        LoadMenuScript(host_, "\\menu\\script_menu.sss");
        directory_ = host_.GetScriptDirectory().c_str();
    }

    // The archive name of a file the script names (relative to its folder), without the root backslash.
    std::string Resolve(const CStr& file) const
    {
        std::string name = directory_ + file.c_str();
        return name.size() > 0 && name[0] == '\\' ? name.substr(1) : name;
    }

    // Loads a picture once; a missing file is a failure, a picture that does not decode ends the run.
    const Pixels* Picture(const CStr& file)
    {
        const std::string name = Resolve(file);
        if (auto it = pictures_.find(name); it != pictures_.end())
            return &it->second;
        if (file.IsEmpty() || !FileShell::FileExists(("\\" + name).c_str())) {
            ADD_FAILURE() << "the menu script names " << name << ", which the archives do not hold";
            return nullptr;
        }
        image_c image(("\\" + name).c_str(), IMAGE_FORMAT_RGB);
        if (image.format != IMAGE_FORMAT_RGB)
            image.ChangeFormat(IMAGE_FORMAT_RGB);
        Pixels p;
        p.w = image.width;
        p.h = image.height;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const std::uint8_t* q = image.row(y) + x * 3;
                p.rgb.push_back((std::uint32_t(q[0]) << 16) | (std::uint32_t(q[1]) << 8) | q[2]);
            }
        return &pictures_.emplace(name, std::move(p)).first->second;
    }

    // The picture is as large as the mask and black wherever the mask says hidden (black for a control's
    // mask, white for the prompt's).
    void ExpectMasked(const CStr& picture, const CStr& mask, std::uint32_t hidden)
    {
        const Pixels* p = Picture(picture);
        const Pixels* m = Picture(mask);
        if (p == nullptr || m == nullptr)
            return;
        ASSERT_EQ(p->w, m->w) << picture.c_str() << " / " << mask.c_str();
        ASSERT_EQ(p->h, m->h) << picture.c_str() << " / " << mask.c_str();
        int shown = 0, leaks = 0;
        for (int y = 0; y < p->h; ++y)
            for (int x = 0; x < p->w; ++x) {
                const std::uint32_t mv = m->At(x, y);
                EXPECT_TRUE(mv == kBlack || mv == kWhite) << mask.c_str() << " is not black and white";
                if (mv == hidden)
                    leaks += p->At(x, y) != kBlack;
                else
                    ++shown;
            }
        EXPECT_EQ(leaks, 0) << picture.c_str() << " shows where " << mask.c_str() << " hides it";
        EXPECT_GT(shown, 0) << mask.c_str() << " hides everything";
    }

    std::optional<CStr> Background(const std::string& frame, int variant)
    {
        CStr frameName(frame.c_str()), file;
        std::int32_t variantWord = variant, found = 0;
        if (!MenuQuery(&host_, "getBitmapForFrame", &found, &frameName, &variantWord, &file) || found == 0)
            return std::nullopt;
        return file;
    }

    static constexpr std::uint32_t kBlack = 0x000000;
    static constexpr std::uint32_t kWhite = 0xFFFFFF;

    std::unique_ptr<CArchivePair> archives_;
    CScriptHost host_;
    std::string directory_;
    std::map<std::string, Pixels> pictures_;
};

TEST_F(MenuScriptCheck, EveryFrameHasItsBackgroundsAndEveryControlItsPicturesInsideTheFrame)
{
    std::int32_t modelWidth = 0, modelHeight = 0;
    ASSERT_TRUE(MenuQuery(&host_, "getModelResolution", nullptr, &modelWidth, &modelHeight));

    for (const Screen& screen : Screens()) {
        SCOPED_TRACE(screen.frame);
        for (int variant : screen.variants) {
            const std::optional<CStr> file = Background(screen.frame, variant);
            ASSERT_TRUE(file.has_value()) << "variant " << variant;
            if (const Pixels* p = Picture(*file)) {
                EXPECT_EQ(p->w, 640) << file->c_str();
                EXPECT_EQ(p->h, 480) << file->c_str();
            }
        }

        // The area controls must lie in: the frame, or the prompt's picture.
        Rect area{0, 0, 640, 480};
        if (screen.frame == "PROMPT_FRAME") {
            const std::optional<CStr> image = Background(screen.frame, 0);
            const std::optional<CStr> mask = Background(screen.frame, 1);
            ASSERT_TRUE(image && mask);
            ExpectMasked(*image, *mask, kWhite);
            const Pixels* p = Picture(*image);
            ASSERT_NE(p, nullptr);
            area = {0, 0, p->w, p->h};
        }

        std::vector<std::pair<std::string, Rect>> placed;
        CStr frameName(screen.frame.c_str());
        for (const Control& control : screen.controls) {
            SCOPED_TRACE(control.name);
            CStr controlName(control.name.c_str());
            switch (control.kind) {
            case Kind::Button: {
                float x = 0, y = 0, extra1 = 0, extra2 = 0;
                CStr normal, highlighted, mask, disabled;
                ASSERT_TRUE(
                    MenuQuery(&host_, "getButtonData", nullptr, &frameName, &controlName, &x, &y, &extra1, &extra2));
                ASSERT_TRUE(MenuQuery(&host_, "getButtonTextures", nullptr, &frameName, &controlName, &normal,
                                      &highlighted, &mask, &disabled));
                for (const CStr* picture : {&normal, &highlighted, &disabled})
                    ExpectMasked(*picture, mask, kBlack);
                if (const Pixels* p = Picture(normal))
                    placed.push_back({control.name, {int(x), int(y), p->w, p->h}});
                break;
            }
            case Kind::Edit: {
                float x = 0, y = 0;
                CStr background, face;
                std::int32_t height = 0, weight = 0, c[6] = {};
                ASSERT_TRUE(MenuQuery(&host_, "getEditBoxData", nullptr, &frameName, &controlName, &x, &y, &background,
                                      &face, &height, &weight, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]));
                EXPECT_TRUE(InstalledFace(face)) << face.c_str();
                if (const Pixels* p = Picture(background))
                    placed.push_back({control.name, {int(x), int(y), p->w, p->h}});
                break;
            }
            case Kind::List: {
                float x = 0, y = 0, w = 0, h = 0, thumbX = 0, thumbY = 0;
                CStr track, thumb, thumbDragging, thumbMask, thumbMaskDragging, face;
                ASSERT_TRUE(MenuQuery(&host_, "getListboxData", nullptr, &frameName, &controlName, &x, &y, &w, &h,
                                      &track, &thumb, &thumbDragging, &thumbMask, &thumbMaskDragging, &thumbX,
                                      &thumbY));
                std::int32_t height = 0, weight = 0, c[6] = {};
                ASSERT_TRUE(MenuQuery(&host_, "getListboxFontInfo", nullptr, &frameName, &controlName, &face, &height,
                                      &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &weight));
                EXPECT_TRUE(InstalledFace(face)) << face.c_str();
                ExpectMasked(thumb, thumbMask, kBlack);
                ExpectMasked(thumbDragging, thumbMaskDragging, kBlack);
                placed.push_back({control.name, {int(x), int(y), int(w), int(h)}});
                if (const Pixels* t = Picture(track))
                    placed.push_back({control.name + " thumb", {int(thumbX), int(thumbY), t->w, t->h}});
                break;
            }
            case Kind::Slider: {
                float x = 0, y = 0;
                CStr track, thumb, thumbDragging, thumbMask, thumbMaskDragging;
                ASSERT_TRUE(MenuQuery(&host_, "getSliderData", nullptr, &frameName, &controlName, &x, &y, &track,
                                      &thumb, &thumbDragging, &thumbMask, &thumbMaskDragging));
                ExpectMasked(thumb, thumbMask, kBlack);
                ExpectMasked(thumbDragging, thumbMaskDragging, kBlack);
                if (const Pixels* t = Picture(track))
                    placed.push_back({control.name, {int(x), int(y), t->w, t->h}});
                break;
            }
            }
        }
        for (std::size_t i = 0; i < placed.size(); ++i) {
            EXPECT_TRUE(placed[i].second.Inside(area)) << placed[i].first << " lies outside its frame";
            for (std::size_t j = i + 1; j < placed.size(); ++j)
                EXPECT_FALSE(placed[i].second.Overlaps(placed[j].second))
                    << placed[i].first << " overlaps " << placed[j].first;
        }
    }
}

TEST_F(MenuScriptCheck, TheLobbysColourAndTeamPicturesAndItsTexts)
{
    CStr normal, highlighted, swatchMask, disabled;
    CStr frame("MULTIPLAYER2_FRAME"), control("BUTTON_COLOR1");
    ASSERT_TRUE(MenuQuery(&host_, "getButtonTextures", nullptr, &frame, &control, &normal, &highlighted, &swatchMask,
                          &disabled));
    for (int k = 0; k < 8; ++k) {
        // The colour pictures are shown through the colour button's mask, the team pictures through their own.
        const std::optional<CStr> colour = Background("MULTIPLAYER2_FRAME", 2 + k);
        const std::optional<CStr> team = Background("MULTIPLAYER2_FRAME", 10 + k);
        const std::optional<CStr> teamMask = Background("MULTIPLAYER2_FRAME", 18 + k);
        ASSERT_TRUE(colour && team && teamMask) << k;
        ExpectMasked(*colour, swatchMask, kBlack);
        ExpectMasked(*team, *teamMask, kBlack);
    }
    EXPECT_FALSE(Background("MULTIPLAYER2_FRAME", 26).has_value());

    CStr file;
    ASSERT_TRUE(MenuQuery(&host_, "getStringLocalize", &file));
    const std::string name = "\\" + Resolve(file);
    CMemoryFile text(name.c_str(), *archives_);
    const std::string bytes(reinterpret_cast<const char*>(text.GetData()), text.GetSize());
    int lines = 0;
    for (std::size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos; at += 2)
        ++lines;
    EXPECT_EQ(lines, 6) << bytes;
    EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1) << "lines end in CR LF";
}

TEST_F(MenuScriptCheck, TheMusicAndSoundsItNamesDecode)
{
    CAudioDevice library(0);
    struct Query {
        const char* name;
        const char* loop;
        bool stream;
    };
    for (const Query& q : {Query{"getMusicName", "getMusicNameLooptime", true},
                           Query{"getMusicNameEndGameVictory", "getMusicNameEndGameVictoryLooptime", true},
                           Query{"getMusicNameEndGameDefeat", "getMusicNameEndGameDefeatLooptime", true},
                           Query{"getClickName", nullptr, false}, Query{"getSpeachSoundTest", nullptr, false},
                           Query{"getEffectSoundTest", nullptr, false}}) {
        SCOPED_TRACE(q.name);
        CStr file;
        ASSERT_TRUE(MenuQuery(&host_, q.name, &file));
        ASSERT_FALSE(file.IsEmpty());
        if (q.loop != nullptr) {
            float loop = -1;
            ASSERT_TRUE(MenuQuery(&host_, q.loop, &loop));
            EXPECT_GE(loop, 0.0f);
        }
        const std::string name = Resolve(file);
        if (!FileShell::FileExists(("\\" + name).c_str())) {
            EXPECT_EQ(kSoundsOfTheMusicGenerator.count(name), 1u) << name << " is missing";
            if (kSoundsOfTheMusicGenerator.count(name) == 1)
                std::printf("[ SKIPPED  ] %s: not generated yet\n", name.c_str());
            continue;
        }
        if (q.stream) {
            std::unique_ptr<CSoundStream> music(library.CreateOggStream(("\\" + name).c_str(), 8.0f, 128, 0x102));
            EXPECT_NE(music, nullptr) << name;
        } else {
            std::unique_ptr<CSound> sound(library.CreateSoundSource(("\\" + name).c_str(), 0.5f, 2));
            ASSERT_NE(sound, nullptr) << name;
            EXPECT_GT(sound->GetDuration(), 0.01f) << name;
        }
    }
}

} // namespace
