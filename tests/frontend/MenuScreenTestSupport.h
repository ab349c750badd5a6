#pragma once
// A menu world for the screen tests: a menu script and loader scripts written in memory with plain
// pictures made in code, a desktop of a chosen size on a manual clock, a recording audio device, and
// helpers that find a control on the display and click it at a given time.
//
// Every button is a 40 x 20 picture (red, green when highlighted, grey when disabled, its mask white
// all over); every frame a solid 640 x 480 picture of its own colour. Controls sit at the places of
// ControlPlace (fractions included, to show truncation).

#include "tests/support/CrlfText.h"
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/filesystem/MemoryFileProvider.h"
#include "image/Image.h"
#include "image/ImageWriter.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Presenter.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/support/TestSupport.h"
#include "world/hooks/GameSetup.h"

namespace menutest {

using plat::ui::Point;
using plat::ui::Rgb;

constexpr int kButtonWidth = 40;
constexpr int kButtonHeight = 20;
constexpr std::uint32_t kButtonColour = Rgb(200, 0, 0);
constexpr std::uint32_t kButtonHighlight = Rgb(0, 200, 0);
constexpr std::uint32_t kButtonDisabled = Rgb(90, 90, 90);
constexpr const char* kMenuScript = "menu\\script_menu.sss";

using brktest::Crlf;

// A PNG of the size whose pixels come from a function (0xRRGGBB words).
inline std::string Png(int w, int h, const std::function<std::uint32_t(int, int)>& colour)
{
    image_c image(w, h, IMAGE_FORMAT_RGB);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = image.row(y);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = colour(x, y);
            row[x * 3 + 0] = static_cast<std::uint8_t>(c >> 16);
            row[x * 3 + 1] = static_cast<std::uint8_t>(c >> 8);
            row[x * 3 + 2] = static_cast<std::uint8_t>(c);
        }
    }
    std::string out;
    image_encode_png(image, out);
    return out;
}
inline std::string SolidPng(int w, int h, std::uint32_t colour)
{
    return Png(w, h, [=](int, int) { return colour; });
}

// The colour of a frame's picture.
inline std::uint32_t FrameColour(const std::string& frame, int variant = 0)
{
    std::uint32_t hash = 17;
    for (char c : frame)
        hash = hash * 31 + static_cast<unsigned char>(c);
    hash += static_cast<std::uint32_t>(variant) * 7919;
    return Rgb(40 + static_cast<int>(hash % 150), 40 + static_cast<int>((hash / 150) % 150), 100);
}

struct Place {
    float x;
    float y;
};

// Where each control sits on its frame (prompt buttons: on the prompt picture).
inline Place ControlPlace(const std::string& frame, const std::string& control)
{
    if (frame == "PROMPT_FRAME")
        return control == "BUTTON_OK" ? Place{10.0f, 30.0f} : Place{55.0f, 30.0f};
    static const std::map<std::string, Place> places = {
        {"BUTTON_NEW_GAME", {20.7f, 30.9f}},  {"BUTTON_RESUME", {80, 30}},
        {"BUTTON_TUTORIAL", {140, 30}},       {"BUTTON_MULTIPLAYER", {200, 30}},
        {"BUTTON_EXIT", {260, 30}},           {"BUTTON_LOADGAME", {320, 30}},
        {"BUTTON_SAVEGAME", {380, 30}},       {"BUTTON_OPTIONS", {440, 30}},
        {"BUTTON_EARTH", {20, 80}},           {"BUTTON_DEAMONS", {80, 80}},
        {"BUTTON_BACK", {140, 80}},           {"BUTTON_START", {200, 80}},
        {"BUTTON_CANCEL", {260, 80}},         {"BUTTON_SAVE", {320, 80}},
        {"BUTTON_LOAD", {380, 80}},           {"BUTTON_DELETE", {440, 80}},
        {"BUTTON_APPLY", {500, 80}},          {"BUTTON_CREDITS", {560, 80}},
        {"BUTTON_SPEECHVOL", {20, 130}},      {"BUTTON_EFFECTSVOL", {80, 130}},
        {"RADIO_INVERTMOUSE", {140, 130}},    {"RADIO_INVERTROLLER", {200, 130}},
        {"RADIO_HIGHLIGHTSTART", {260, 130}}, {"BUTTON_UP", {320, 130}},
        {"BUTTON_DOWN", {380, 130}},          {"SLIDER_SPEECHVOL", {20, 200}},
        {"SLIDER_MOUSEINTENSITY", {20, 220}}, {"SLIDER_ROLLERSENSITIVITY", {20, 240}},
        {"SLIDER_MOVEMENTSPEED", {20, 260}},  {"SLIDER_EFFECTVOL", {20, 280}},
        {"SLIDER_MUSICVOL", {20, 300}},       {"EDITBOX_SAVENAME", {300, 370}},
        {"EDITBOX_RECORDTIME", {300, 370}},   {"EDITBOX_MISSIONTIME", {300, 400}},
    };
    const auto it = places.find(control);
    return it != places.end() ? it->second : Place{0, 0};
}

// The script lines that answer each control's place on its frame (ControlPlace) in x and y.
inline std::string PlaceLines(std::initializer_list<const char*> controls, const char* indent)
{
    std::string lines;
    for (const char* c : controls) {
        const Place at = ControlPlace("", c);
        lines += std::string(indent) + "if(control == \"" + c + "\"){ x = " + std::to_string(at.x) +
                 "; y = " + std::to_string(at.y) + "; }\n";
    }
    return lines;
}

// The frames of the menu script and their pictures.
inline std::vector<std::string> FrameNames()
{
    return {"MAIN_MENU_FRAME", "STARTGAME_FRAME", "CREDITS_FRAME",         "OPTIONS_FRAME",
            "GAMELOAD_FRAME",  "GAMESAVE_FRAME",  "ENDMISSIONHUMAN_FRAME", "ENDMISSIONDEMON_FRAME"};
}

// The prompt picture: 101 x 61, yellow, with its left 10 columns outside its shape.
constexpr int kPromptWidth = 101;
constexpr int kPromptHeight = 61;
constexpr std::uint32_t kPromptColour = Rgb(230, 220, 0);

// The procedures of the menu script, by name; a test replaces or removes one before Write.
inline std::map<std::string, std::string> MenuProcedures()
{
    std::map<std::string, std::string> p;
    p["getModelResolution"] = "void getModelResolution(long& w, long& h){ w = 640; h = 480; }\n";
    {
        std::string s = "long getBitmapForFrame(string frame, long variant, string& file){\n";
        for (const std::string& f : FrameNames()) {
            s += "  if(frame == \"" + f + "\" && variant == 0){ file = \"" + f + "_0.png\"; return 1; }\n";
            s += "  if(frame == \"" + f + "\" && variant == 1){ file = \"" + f + "_1.png\"; return 1; }\n";
        }
        s += "  if(frame == \"PROMPT_FRAME\" && variant == 0){ file = \"prompt.png\"; return 1; }\n";
        s += "  if(frame == \"PROMPT_FRAME\" && variant == 1){ file = \"promptmask.png\"; return 1; }\n";
        s += "  return 0;\n}\n";
        p["getBitmapForFrame"] = s;
    }
    {
        std::string s = "void getButtonData(string frame, string control, float& x, float& y, float& a, float& b){\n";
        s += "  if(frame == \"PROMPT_FRAME\"){ if(control == \"BUTTON_OK\"){ x = 10; y = 30; } "
             "if(control == \"BUTTON_CANCEL\"){ x = 55; y = 30; } }\n  else {\n";
        s += PlaceLines({"BUTTON_NEW_GAME",   "BUTTON_RESUME",      "BUTTON_TUTORIAL",      "BUTTON_MULTIPLAYER",
                         "BUTTON_EXIT",       "BUTTON_LOADGAME",    "BUTTON_SAVEGAME",      "BUTTON_OPTIONS",
                         "BUTTON_EARTH",      "BUTTON_DEAMONS",     "BUTTON_BACK",          "BUTTON_START",
                         "BUTTON_CANCEL",     "BUTTON_SAVE",        "BUTTON_LOAD",          "BUTTON_DELETE",
                         "BUTTON_APPLY",      "BUTTON_CREDITS",     "BUTTON_SPEECHVOL",     "BUTTON_EFFECTSVOL",
                         "RADIO_INVERTMOUSE", "RADIO_INVERTROLLER", "RADIO_HIGHLIGHTSTART", "BUTTON_UP",
                         "BUTTON_DOWN"},
                        "    ");
        s += "  }\n}\n";
        p["getButtonData"] = s;
    }
    p["getButtonTextures"] = "void getButtonTextures(string frame, string control, string& n, string& h, string& m, "
                             "string& d){ n = \"b_n.png\"; h = \"b_h.png\"; m = \"b_m.png\"; d = \"b_d.png\"; }\n";
    p["getListboxData"] =
        "void getListboxData(string frame, string control, float& x, float& y, float& w, float& h, string& t, "
        "string& k, string& kd, string& km, string& kmd, float& tx, float& ty){ x = 300; y = 200; w = 200; h = 150; "
        "t = \"vtrack.png\"; k = \"vthumb.png\"; kd = \"vthumb.png\"; km = \"vmask.png\"; kmd = \"vmask.png\"; "
        "tx = 510; ty = 200; }\n";
    p["getListboxFontInfo"] = "void getListboxFontInfo(string frame, string control, string& face, long& height, "
                              "long& r1, long& g1, long& b1, long& r2, long& g2, long& b2, long& weight){ face = "
                              "\"DejaVu Sans\"; height = -12; r1 = 200; g1 = 200; b1 = 200; r2 = 255; g2 = 255; "
                              "b2 = 0; weight = 400; }\n";
    {
        std::string s = "void getEditBoxData(string frame, string control, float& x, float& y, string& bg, "
                        "string& face, long& height, long& weight, long& r1, long& g1, long& b1, long& r2, long& g2, "
                        "long& b2){\n";
        s += PlaceLines({"EDITBOX_SAVENAME", "EDITBOX_RECORDTIME", "EDITBOX_MISSIONTIME"}, "  ");
        s += "  bg = \"edit.png\"; face = \"DejaVu Sans\"; height = -14; weight = 400; r1 = 100; g1 = 100; b1 = 100; "
             "r2 = 255; g2 = 255; b2 = 255;\n}\n";
        p["getEditBoxData"] = s;
    }
    {
        std::string s = "void getSliderData(string frame, string control, float& x, float& y, string& t, string& k, "
                        "string& kd, string& km, string& kmd){\n";
        s += PlaceLines({"SLIDER_SPEECHVOL", "SLIDER_MOUSEINTENSITY", "SLIDER_ROLLERSENSITIVITY",
                         "SLIDER_MOVEMENTSPEED", "SLIDER_EFFECTVOL", "SLIDER_MUSICVOL"},
                        "  ");
        s += "  t = \"htrack.png\"; k = \"hthumb.png\"; kd = \"hthumb.png\"; km = \"hmask.png\"; kmd = "
             "\"hmask.png\";\n}\n";
        p["getSliderData"] = s;
    }
    p["getMusicName"] = "string getMusicName(){ return \"menu.ogg\"; }\n";
    p["getMusicNameLooptime"] = "float getMusicNameLooptime(){ return 2.5; }\n";
    p["getClickName"] = "string getClickName(){ return \"click.wav\"; }\n";
    p["getMusicNameEndGameVictory"] = "string getMusicNameEndGameVictory(){ return \"won.ogg\"; }\n";
    p["getMusicNameEndGameDefeat"] = "string getMusicNameEndGameDefeat(){ return \"lost.ogg\"; }\n";
    p["getMusicNameEndGameVictoryLooptime"] = "float getMusicNameEndGameVictoryLooptime(){ return 1.5; }\n";
    p["getMusicNameEndGameDefeatLooptime"] = "float getMusicNameEndGameDefeatLooptime(){ return 3; }\n";
    p["getSpeachSoundTest"] = "string getSpeachSoundTest(){ return \"speech.wav\"; }\n";
    p["getEffectSoundTest"] = "string getEffectSoundTest(){ return \"effect.wav\"; }\n";
    return p;
}

// The files of a menu world in memory.
class MenuFiles {
public:
    MenuFiles()
    {
        for (const std::string& f : FrameNames()) {
            files.Add("menu\\" + f + "_0.png", SolidPng(640, 480, FrameColour(f, 0)));
            files.Add("menu\\" + f + "_1.png", SolidPng(640, 480, FrameColour(f, 1)));
        }
        files.Add("menu\\prompt.png",
                  Png(kPromptWidth, kPromptHeight, [](int x, int) { return x < 10 ? 0u : kPromptColour; }));
        files.Add("menu\\promptmask.png",
                  Png(kPromptWidth, kPromptHeight, [](int x, int) { return x < 10 ? 0xFFFFFFu : 0u; }));
        files.Add("menu\\b_n.png", SolidPng(kButtonWidth, kButtonHeight, kButtonColour));
        files.Add("menu\\b_h.png", SolidPng(kButtonWidth, kButtonHeight, kButtonHighlight));
        files.Add("menu\\b_m.png", SolidPng(kButtonWidth, kButtonHeight, 0xFFFFFF));
        files.Add("menu\\b_d.png", SolidPng(kButtonWidth, kButtonHeight, kButtonDisabled));
        files.Add("menu\\vtrack.png", SolidPng(10, 150, Rgb(30, 30, 30)));
        files.Add("menu\\vthumb.png", SolidPng(10, 20, Rgb(150, 150, 150)));
        files.Add("menu\\vmask.png", SolidPng(10, 20, 0xFFFFFF));
        files.Add("menu\\htrack.png", SolidPng(110, 10, Rgb(30, 30, 30)));
        files.Add("menu\\hthumb.png", SolidPng(10, 10, Rgb(150, 150, 150)));
        files.Add("menu\\hmask.png", SolidPng(10, 10, 0xFFFFFF));
        files.Add("menu\\edit.png", SolidPng(120, 20, Rgb(20, 20, 60)));
        procedures = MenuProcedures();
        Write();
    }
    // Writes the menu script from `procedures` (and `extra` global code).
    void Write(const std::string& extra = "")
    {
        std::string text = extra;
        for (const auto& [name, body] : procedures)
            text += body;
        files.Add(kMenuScript, Crlf(text));
    }
    // A loader script whose "getGfxInfo" is `body`, with `count` pictures of 100 x 100 in colour i.
    void AddLoader(const std::string& name, const std::string& gfxInfo, int pictures)
    {
        for (int i = 0; i < pictures; ++i)
            files.Add("loader\\pic" + std::to_string(i) + ".png", SolidPng(100, 100, LoaderColour(i)));
        files.Add("loader\\" + name, Crlf(gfxInfo));
    }
    static std::uint32_t LoaderColour(int i) { return Rgb(50 + 40 * i, 200 - 30 * i, 60 + 20 * i); }

    CMemoryFileProvider files;
    std::map<std::string, std::string> procedures;
};

// A desktop on a manual clock with the menu world; the display size is the test's.
class MenuTest : public ::testing::Test {
public:
    explicit MenuTest(int width = 800, int height = 600) : desktop(width, height, source, &presenter)
    {
        // A test that never ends its screens stops here instead of running for ever.
        source.At(600000, plat::ui::ManualEventSource::Close());
    }

    // The display point inside a control (its centre for a button), from the frame origin.
    Point ButtonPoint(const std::string& frame, const std::string& control, Point origin) const
    {
        const Place at = ControlPlace(frame, control);
        return {static_cast<int>(static_cast<float>(origin.x) + at.x) + kButtonWidth / 2,
                static_cast<int>(static_cast<float>(origin.y) + at.y) + kButtonHeight / 2};
    }
    Point Origin() const { return {(desktop.GetScreenWidth() - 640) / 2, (desktop.GetScreenHeight() - 480) / 2}; }
    Point At(const std::string& frame, const std::string& control) const
    {
        return ButtonPoint(frame, control, Origin());
    }
    // Times of the helpers below count from `base` (a test that runs several screens one after the
    // other moves it to the clock's time).
    void Rebase() { base = source.Now(); }
    // A press (and release) on a control at a time.
    void ClickAt(std::uint64_t time, Point p)
    {
        source.At(base + time, plat::ui::ManualEventSource::Move(p.x, p.y));
        source.At(base + time, plat::ui::ManualEventSource::Down(p.x, p.y));
        source.At(base + time, plat::ui::ManualEventSource::Up(p.x, p.y));
    }
    void MoveTo(std::uint64_t time, Point p) { source.At(base + time, plat::ui::ManualEventSource::Move(p.x, p.y)); }
    void Click(std::uint64_t time, const std::string& frame, const std::string& control)
    {
        ClickAt(time, At(frame, control));
    }
    void Key(std::uint64_t time, std::uint32_t vk)
    {
        source.At(base + time, plat::ui::ManualEventSource::Key(vk, true));
        source.At(base + time, plat::ui::ManualEventSource::Key(vk, false));
    }
    // Runs `check` at a time, after painting what is waiting. A key release that nothing uses follows,
    // so that the loop looks again at whether its dialog ended (as after any input event) instead of
    // sleeping until the next queued time.
    void At(std::uint64_t time, std::function<void()> check)
    {
        source.At(base + time, [this, check] {
            desktop.PaintNow();
            check();
            source.Push(plat::ui::ManualEventSource::Key(0xFF, false));
        });
    }
    std::uint32_t Pixel(Point p) { return desktop.Screen().ColourAt(p.x, p.y); }

    std::uint64_t base = 0;
    MenuFiles world;
    plat::ui::ManualEventSource source;
    plat::ui::RetainingPresenter presenter;
    plat::ui::Desktop desktop;
    brktest::RecordingAudioDevice audio;
    CSavegameCatalogue setup;
};

} // namespace menutest
