// The game's menu script as packed into the archives: every frame and control of every screen is
// answered, every file it names lies in the archives and decodes, backgrounds are 640 x 480, pictures
// share their masks' sizes and are black where the masks hide them, a button's four pictures share one
// size, and the controls lie inside their frame (the prompt's inside the prompt) without overlapping.
// The frames and controls come from MenuScreensTable.h, which the screens' own walk-through in
// MenuDataTest.cpp holds to the controls each screen makes.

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
#include "base/filesystem/MemoryFileProvider.h"
#include "frontend/MenuScreen.h"
#include "image/Image.h"
#include "image/ImageWriter.h"
#include "script/ScriptHost.h"
#include "tests/frontend/MenuScreensTable.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace menutable;

// The sounds another generator makes; until it lands they may be missing (and only they).
const std::set<std::string> kSoundsOfTheMusicGenerator = {"music\\menu.ogg",
                                                          "music\\victory.ogg",
                                                          "music\\defeat.ogg",
                                                          "menu\\sounds\\click.wav",
                                                          "menu\\sounds\\speech_test.wav",
                                                          "menu\\sounds\\effect_test.wav"};

// A face of the families the project's set-up installs.
bool InstalledFace(const CStr& face)
{
    // The check is a starts-with test on the face name, since rfind from position 0 can only match
    // at the start; "DejaVu Sans" passes and "Arial" does not.
    const std::string f = face.c_str();
    return f.rfind("DejaVu", 0) == 0 || f.rfind("Liberation", 0) == 0;
}

// One packed 0xRRGGBB value per pixel, stored row by row, so At(x, y) reads index y * w + x; At
// does not check bounds, and callers keep x below w and y below h.
struct Pixels {
    int w = 0, h = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y * w + x)]; }
};

// Edges are half-open: Inside lets a rectangle touch its container's edges, and two rectangles
// that only share an edge do not overlap. For example, x 10 width 30 covers 10 to 39, so a
// neighbour at x 40 is clear and one at x 20 overlaps.
struct PlacedRect {
    int x, y, w, h;
    bool Inside(const PlacedRect& o) const { return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h; }
    bool Overlaps(const PlacedRect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

// Checks a loaded menu script against the files of the top reading provider; every fault becomes one
// line of `problems`.
class MenuScriptChecker {
public:
    // The host is held by reference and must outlive the checker; the script folder is read once,
    // here, so the checker must be made after the script is loaded.
    explicit MenuScriptChecker(CScriptHost& host) : host_(host), directory_(host.GetScriptDirectory().c_str()) {}

    // Lines build up over every call and are never cleared, so one checker's list holds everything
    // found since it was made.
    std::vector<std::string> problems;

    // The archive name of a file the script names (relative to its folder), without the root backslash.
    std::string Resolve(const CStr& file) const
    {
        // Stripping the root backslash makes names match the keys of pictures_ and
        // kSoundsOfTheMusicGenerator; callers put "\\" back before asking the file system. For
        // example, folder "\\menu\\" and "frame.png" give "\\menu\\frame.png", kept as
        // "menu\\frame.png".
        std::string name = MenuFilePath(CStr(directory_.c_str()), file).c_str();
        return !name.empty() && name[0] == '\\' ? name.substr(1) : name;
    }

    // Loads a picture once; a missing file is a problem, a picture that does not decode ends the run.
    const Pixels* Picture(const CStr& file)
    {
        const std::string name = Resolve(file);
        // Only decoded pictures enter the cache; a missing one is not stored, so each later
        // request for it adds another "missing" line.
        if (auto it = pictures_.find(name); it != pictures_.end())
            return &it->second;
        // An empty name is reported as missing without asking the file system.
        if (file.IsEmpty() || !FileShell::FileExists(("\\" + name).c_str())) {
            problems.push_back("missing " + name);
            return nullptr;
        }
        // The picture is asked for as RGB and converted if it arrives otherwise, so the loop below
        // can read three bytes per pixel.
        image_c image(("\\" + name).c_str(), IMAGE_FORMAT_RGB);
        if (image.format != IMAGE_FORMAT_RGB)
            image.ChangeFormat(IMAGE_FORMAT_RGB);
        Pixels p;
        p.w = image.width;
        p.h = image.height;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                // Bytes are red, green and blue in that order and are packed high to low: 0x40,
                // 0x60, 0x80 become 0x406080.
                const std::uint8_t* q = image.row(y) + x * 3;
                p.rgb.push_back((std::uint32_t(q[0]) << 16) | (std::uint32_t(q[1]) << 8) | q[2]);
            }
        // std::map never moves its nodes on later inserts, so the returned pointer stays valid as
        // long as the checker does.
        return &pictures_.emplace(name, std::move(p)).first->second;
    }

    // The picture is as large as the mask and black wherever the mask says hidden (black for a control's
    // mask, white for the prompt's).
    void Masked(const CStr& picture, const CStr& mask, std::uint32_t hidden)
    {
        // Both pictures are loaded before either is tested, so when both are missing, both get
        // reported.
        const Pixels* p = Picture(picture);
        const Pixels* m = Picture(mask);
        if (p == nullptr || m == nullptr)
            return;
        const std::string what = Resolve(picture) + " / " + Resolve(mask);
        // The pixel comparison below needs equal sizes, so a mismatch ends the check with one
        // line.
        if (p->w != m->w || p->h != m->h) {
            problems.push_back("sizes differ " + what);
            return;
        }
        // shown counts mask pixels that are not the hidden colour, leaks counts hidden pixels
        // where the picture is not black, and grey counts mask pixels that are neither pure black
        // nor pure white. Each fault adds one line however many pixels it has.
        int shown = 0, leaks = 0, grey = 0;
        for (int y = 0; y < p->h; ++y)
            for (int x = 0; x < p->w; ++x) {
                const std::uint32_t mv = m->At(x, y);
                grey += mv != kBlack && mv != kWhite;
                if (mv == hidden)
                    leaks += p->At(x, y) != kBlack;
                else
                    ++shown;
            }
        if (grey > 0)
            problems.push_back("mask not black and white " + Resolve(mask));
        if (leaks > 0)
            problems.push_back("shows where hidden " + what);
        // shown stays 0 only when every mask pixel equals the hidden colour.
        if (shown == 0)
            problems.push_back("mask hides everything " + Resolve(mask));
    }

    // Asks the script's getBitmapForFrame for one variant of a frame. A failed call or a zero
    // "found" flag gives no file.
    std::optional<CStr> Background(const std::string& frame, int variant)
    {
        CStr frameName(frame.c_str()), file;
        std::int32_t variantWord = variant, found = 0;
        if (!MenuQuery(&host_, "getBitmapForFrame", &found, &frameName, &variantWord, &file) || found == 0)
            return std::nullopt;
        return file;
    }

    void CheckScreen(const Screen& screen)
    {
        const std::string& frame = screen.frame;
        for (int variant : screen.variants) {
            const std::optional<CStr> file = Background(frame, variant);
            if (!file) {
                problems.push_back("no background " + frame + " " + std::to_string(variant));
                continue;
            }
            // A missing background was already reported by Picture, so only a loaded one has its
            // size checked.
            if (const Pixels* p = Picture(*file); p != nullptr && (p->w != 640 || p->h != 480))
                problems.push_back("background not 640 x 480 " + Resolve(*file));
        }

        // The area controls must lie in: the frame, or the prompt's picture.
        PlacedRect area{0, 0, 640, 480};
        // For the prompt, variant 0 is the picture and variant 1 its mask, and white hides. The
        // area becomes the picture's own size at the origin.
        if (frame == "PROMPT_FRAME") {
            const std::optional<CStr> image = Background(frame, 0);
            const std::optional<CStr> mask = Background(frame, 1);
            if (!image || !mask) {
                problems.push_back("no prompt picture or mask");
                // Without the prompt's picture there is no area to measure against, so none of the
                // prompt's controls are checked.
                return;
            }
            Masked(*image, *mask, kWhite);
            if (const Pixels* p = Picture(*image))
                area = {0, 0, p->w, p->h};
        }

        // Holds each control's name and rectangle for the place checks at the end. A control whose
        // sizing picture is missing never gets here, so it is not checked for place.
        std::vector<std::pair<std::string, PlacedRect>> placed;
        CStr frameName(frame.c_str());
        for (const Control& control : screen.controls) {
            CStr controlName(control.name.c_str());
            const std::string where = frame + " " + control.name;
            switch (control.kind) {
            case Kind::Button: {
                float x = 0, y = 0, extra1 = 0, extra2 = 0;
                CStr normal, highlighted, mask, disabled;
                // Both queries must answer before any picture is checked.
                if (!MenuQuery(&host_, "getButtonData", nullptr, &frameName, &controlName, &x, &y, &extra1, &extra2) ||
                    !MenuQuery(&host_, "getButtonTextures", nullptr, &frameName, &controlName, &normal, &highlighted,
                               &mask, &disabled)) {
                    problems.push_back("unanswered " + where);
                    break;
                }
                // Each state picture is held to the one mask, so all four end up with one size
                // through the size rule in Masked.
                for (const CStr* picture : {&normal, &highlighted, &disabled})
                    Masked(*picture, mask, kBlack);
                // The place is the script's position, truncated to whole pixels, with the normal
                // picture's size.
                if (const Pixels* p = Picture(normal))
                    placed.push_back({control.name, {int(x), int(y), p->w, p->h}});
                break;
            }
            case Kind::Edit: {
                float x = 0, y = 0;
                CStr background, face;
                std::int32_t height = 0, weight = 0, c[6] = {};
                if (!MenuQuery(&host_, "getEditBoxData", nullptr, &frameName, &controlName, &x, &y, &background, &face,
                               &height, &weight, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5])) {
                    problems.push_back("unanswered " + where);
                    break;
                }
                if (!InstalledFace(face))
                    problems.push_back("face " + std::string(face.c_str()) + " of " + where);
                if (const Pixels* p = Picture(background))
                    placed.push_back({control.name, {int(x), int(y), p->w, p->h}});
                break;
            }
            case Kind::List: {
                float x = 0, y = 0, w = 0, h = 0, thumbX = 0, thumbY = 0;
                CStr track, thumb, thumbDragging, thumbMask, thumbMaskDragging, face;
                std::int32_t height = 0, weight = 0, c[6] = {};
                if (!MenuQuery(&host_, "getListboxData", nullptr, &frameName, &controlName, &x, &y, &w, &h, &track,
                               &thumb, &thumbDragging, &thumbMask, &thumbMaskDragging, &thumbX, &thumbY) ||
                    !MenuQuery(&host_, "getListboxFontInfo", nullptr, &frameName, &controlName, &face, &height, &c[0],
                               &c[1], &c[2], &c[3], &c[4], &c[5], &weight)) {
                    problems.push_back("unanswered " + where);
                    break;
                }
                if (!InstalledFace(face))
                    problems.push_back("face " + std::string(face.c_str()) + " of " + where);
                Masked(thumb, thumbMask, kBlack);
                Masked(thumbDragging, thumbMaskDragging, kBlack);
                // A list's rectangle comes from the script's own width and height, not from a
                // picture.
                placed.push_back({control.name, {int(x), int(y), int(w), int(h)}});
                // The second entry takes the thumb's coordinates and the track picture's size, and
                // it joins the overlap check like any control.
                if (const Pixels* t = Picture(track))
                    placed.push_back({control.name + " thumb", {int(thumbX), int(thumbY), t->w, t->h}});
                break;
            }
            case Kind::Slider: {
                float x = 0, y = 0;
                CStr track, thumb, thumbDragging, thumbMask, thumbMaskDragging;
                if (!MenuQuery(&host_, "getSliderData", nullptr, &frameName, &controlName, &x, &y, &track, &thumb,
                               &thumbDragging, &thumbMask, &thumbMaskDragging)) {
                    problems.push_back("unanswered " + where);
                    break;
                }
                Masked(thumb, thumbMask, kBlack);
                Masked(thumbDragging, thumbMaskDragging, kBlack);
                // A slider is placed by its track picture at the script's position.
                if (const Pixels* t = Picture(track))
                    placed.push_back({control.name, {int(x), int(y), t->w, t->h}});
                break;
            }
            }
        }
        // Every rectangle is checked against the area, and each pair is compared once (j starts
        // after i). In the faults test, A at x 10 and B at x 20, both 30 wide, overlap; C at x 620
        // reaches 650, past 640.
        for (std::size_t i = 0; i < placed.size(); ++i) {
            if (!placed[i].second.Inside(area))
                problems.push_back("outside its frame " + frame + " " + placed[i].first);
            for (std::size_t j = i + 1; j < placed.size(); ++j)
                if (placed[i].second.Overlaps(placed[j].second))
                    problems.push_back("overlap " + frame + " " + placed[i].first + " " + placed[j].first);
        }
    }

    // Both colours use the same packed form as Pixels.
    static constexpr std::uint32_t kBlack = 0x000000;
    static constexpr std::uint32_t kWhite = 0xFFFFFF;

private:
    CScriptHost& host_;
    std::string directory_;
    std::map<std::string, Pixels> pictures_;
};

// Each problem ends with a newline; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// The game's own script, read from the archives the build packs.
class MenuScriptCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The archives are opened before the script is loaded, because the script itself is read
        // from them.
        const std::string main = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
        const std::string patch = std::string(BRK_BINARY_DIR) + "/patch.zrk";
        archives_ = std::make_unique<CArchivePair>(main.c_str(), patch.c_str());
        LoadMenuScript(host_, "\\menu\\script_menu.sss");
        // The checker is made after the script is loaded because its constructor reads the
        // script's folder.
        check_ = std::make_unique<MenuScriptChecker>(host_);
    }

    // Members are destroyed in reverse order, so check_ goes before the host it refers to, and the
    // archives go last.
    std::unique_ptr<CArchivePair> archives_;
    CScriptHost host_;
    std::unique_ptr<MenuScriptChecker> check_;
    static constexpr std::uint32_t kBlack = MenuScriptChecker::kBlack;
};

TEST_F(MenuScriptCheck, EveryFrameHasItsBackgroundsAndEveryControlItsPicturesInsideTheFrame)
{
    std::int32_t modelWidth = 0, modelHeight = 0;
    // Only the answer is required here; the resolution values are not checked.
    ASSERT_TRUE(MenuQuery(&host_, "getModelResolution", nullptr, &modelWidth, &modelHeight));
    for (const Screen& screen : Screens())
        check_->CheckScreen(screen);
    // Every problem from every screen appears in one failure message.
    EXPECT_TRUE(check_->problems.empty()) << Joined(check_->problems);
}

TEST_F(MenuScriptCheck, TheLobbysColourAndTeamPicturesAndItsTexts)
{
    CStr normal, highlighted, swatchMask, disabled;
    CStr frame("MULTIPLAYER2_FRAME"), control("BUTTON_COLOR1");
    ASSERT_TRUE(MenuQuery(&host_, "getButtonTextures", nullptr, &frame, &control, &normal, &highlighted, &swatchMask,
                          &disabled));
    // For each k from 0 to 7, variant 2 + k is a colour picture, 10 + k a team picture and 18 + k
    // that team picture's mask; for k = 3 these are 5, 13 and 21.
    for (int k = 0; k < 8; ++k) {
        // The colour pictures are shown through the colour button's mask, the team pictures through their own.
        const std::optional<CStr> colour = check_->Background("MULTIPLAYER2_FRAME", 2 + k);
        const std::optional<CStr> team = check_->Background("MULTIPLAYER2_FRAME", 10 + k);
        const std::optional<CStr> teamMask = check_->Background("MULTIPLAYER2_FRAME", 18 + k);
        ASSERT_TRUE(colour && team && teamMask) << k;
        check_->Masked(*colour, swatchMask, kBlack);
        check_->Masked(*team, *teamMask, kBlack);
    }
    // Variant 26 is the first after the last team mask, so the script must give nothing there.
    EXPECT_FALSE(check_->Background("MULTIPLAYER2_FRAME", 26).has_value());
    EXPECT_TRUE(check_->problems.empty()) << Joined(check_->problems);

    CStr file;
    ASSERT_TRUE(MenuQuery(&host_, "getStringLocalize", &file));
    const std::string name = "\\" + check_->Resolve(file);
    CMemoryFile text(name.c_str(), *archives_);
    const std::string bytes(reinterpret_cast<const char*>(text.GetData()), text.GetSize());
    int lines = 0;
    // Counts CR LF pairs; stepping past both bytes keeps any pair from being counted twice.
    for (std::size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos; at += 2)
        ++lines;
    EXPECT_EQ(lines, 6) << bytes;
    // The first LF must follow a CR. A text with no LF fails too, since npos plus one wraps to 0.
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
    // The three music queries come with a loop-time query and are opened as streams; the other
    // three are loaded as whole sounds.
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
            // Starting at -1 means a loop time the script never sets fails the check below.
            float loop = -1;
            ASSERT_TRUE(MenuQuery(&host_, q.loop, &loop));
            EXPECT_GE(loop, 0.0f);
        }
        const std::string name = check_->Resolve(file);
        // Only names in kSoundsOfTheMusicGenerator may be missing; any other missing file fails,
        // and in both cases decoding is skipped.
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
            // A sound must also last longer than a hundredth of a second, not just open.
            EXPECT_GT(sound->GetDuration(), 0.01f) << name;
        }
    }
}

// The check itself, on a small script of faults: a small background, a picture that shows where its
// mask hides it, a missing picture, two controls on one place and one off the frame.
std::string Png(int w, int h, std::uint32_t colour, int blackBorder = 0)
{
    // The outer blackBorder pixels on every side are black and the rest take the colour. With w 30
    // and blackBorder 2, columns 0, 1, 28 and 29 are black.
    image_c image(w, h, IMAGE_FORMAT_RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool border = x < blackBorder || y < blackBorder || x >= w - blackBorder || y >= h - blackBorder;
            const std::uint32_t c = border ? 0 : colour;
            std::uint8_t* p = image.row(y) + x * 3;
            p[0] = static_cast<std::uint8_t>(c >> 16);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(c);
        }
    std::string bytes;
    image_encode_png(image, bytes);
    return bytes;
}

TEST(MenuScriptCheckFaults, EachFaultOfAScriptIsFound)
{
    // The script answers backgrounds only for variant 0, places B at x 20 and C at (620, 100), and
    // gives B a picture with no black border and C a disabled picture that is never added.
    CMemoryFileProvider files;
    files.Add("menu\\script_menu.sss", R"(
long getBitmapForFrame(string frame, long variant, string& file)
{
    if(variant == 0){ file = "frame.png"; return 1; }
    file = "";
    return 0;
}
void getButtonData(string frame, string control, float& x, float& y, float& width, float& height)
{
    x = 10;
    y = 10;
    if(control == "B"){ x = 20; }
    if(control == "C"){ x = 620; y = 100; }
    width = 0;
    height = 0;
}
void getButtonTextures(string frame, string control, string& normal, string& highlighted, string& mask, string& disabled)
{
    normal = "button.png";
    highlighted = "button.png";
    disabled = "button.png";
    mask = "mask.png";
    if(control == "B"){ normal = "leaky.png"; }
    if(control == "C"){ disabled = "gone.png"; }
}
)");
    files.Add("menu\\frame.png", Png(320, 200, 0x406080));
    // The button picture has the same 2-pixel black border as the mask, so nothing shows where the
    // mask hides it.
    files.Add("menu\\button.png", Png(30, 20, 0x8090A0, 2));
    // This picture has no border, so its 184 border pixels show where the mask hides them, which
    // yields one line.
    files.Add("menu\\leaky.png", Png(30, 20, 0x8090A0));
    files.Add("menu\\mask.png", Png(30, 20, 0xFFFFFF, 2));
    CScriptHost host;
    LoadMenuScript(host, "\\menu\\script_menu.sss");
    MenuScriptChecker check(host);
    // The frame "F" is not the prompt, so the area stays 640 x 480 even though frame.png is 320 x
    // 200.
    check.CheckScreen({"F", {0}, Buttons({"A", "B", "C"})});
    const std::string found = Joined(check.problems);
    for (const char* expected : {"background not 640 x 480 menu\\frame.png", "shows where hidden menu\\leaky.png",
                                 "missing menu\\gone.png", "overlap F A B", "outside its frame F C"})
        EXPECT_NE(found.find(expected), std::string::npos) << expected << " not in\n" << found;
    // Exactly five lines also proves that nothing else was reported, such as size mismatches or an
    // overlap involving C.
    EXPECT_EQ(check.problems.size(), 5u) << found;
}

// Names the menu script gives are joined to its folder; a leading "..\" climbs one folder each.
TEST(MenuFilePath, JoinsToTheScriptsFolderAndClimbsForEachLeadingDots)
{
    // The cases cover a plain join, climbing one and two folders, a climb from the root that stays
    // at the root, and ".." that does not lead the name and so is kept.
    struct Case {
        const char* directory;
        const char* name;
        const char* path;
    };
    for (const Case& c :
         {Case{"\\menu\\", "pictures\\a.png", "\\menu\\pictures\\a.png"},
          Case{"\\menu\\", "..\\music\\menu.ogg", "\\music\\menu.ogg"}, Case{"\\a\\b\\", "..\\..\\x.wav", "\\x.wav"},
          Case{"\\", "..\\x.wav", "\\x.wav"}, Case{"\\menu\\", "a..\\b", "\\menu\\a..\\b"}})
        EXPECT_EQ(std::string(MenuFilePath(CStr(c.directory), CStr(c.name)).c_str()), c.path) << c.name;
}

} // namespace
