// menupics: draws every picture of the menu screens, the four loading screens and the setup dialog into
// the content staging folder at build time: 640 x 480 frames over renders of the game's own world and
// models (tools/scenedump), buttons in three states with their masks, list and slider thumbs, edit-box
// backgrounds, the lobby's seat colours and team numbers, the exit prompt and its mask. Text is set in
// the installed DejaVu and Liberation faces.
//
//   menupics STAGE_FOLDER SCENEDUMP [SCRATCH_FOLDER]
//
// Models are looked up in STAGE_FOLDER (the generated content); a model that is missing or does not
// render leaves its place to a drawn emblem, so the pictures never depend on a render succeeding.
// Pictures go to STAGE_FOLDER/menu/pictures, STAGE_FOLDER/loader/pictures and STAGE_FOLDER/text.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "image/Image.h"
#include "image/ImageWriter.h"
#include "platform/font/Font.h"
#include "tools/IconQuad.h"

namespace fs = std::filesystem;

namespace {

struct Rgb {
    int r, g, b;
};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGold{238, 206, 120};
constexpr Rgb kLabel{206, 214, 232};
constexpr Rgb kPanel{16, 22, 40};
constexpr Rgb kPanelEdge{120, 140, 196};

// Mixes linearly from a towards b by t and truncates each channel toward zero, so Mix(kBlack,
// kWhite, 0.5) gives 127, not 128. With t = 1 the result is exactly b, so Blend at full alpha acts
// as a plain overwrite.
Rgb Mix(Rgb a, Rgb b, double t)
{
    return {static_cast<int>(a.r + (b.r - a.r) * t), static_cast<int>(a.g + (b.g - a.g) * t),
            static_cast<int>(a.b + (b.b - a.b) * t)};
}

// ---- the picture being drawn --------------------------------------------------------------------------

class Picture {
public:
    // Pixels are stored row-major (index y * w + x) and each starts as `fill`. Picture(0, 0) is
    // the empty picture that Render returns when nothing renders.
    Picture(int w, int h, Rgb fill = kBlack) : w_(w), h_(h), px_(static_cast<std::size_t>(w * h), fill) {}

    int W() const { return w_; }
    int H() const { return h_; }
    // At does no bounds check, so callers must pass coordinates inside the picture; Crop clamps
    // its coordinates before reading.
    Rgb At(int x, int y) const { return px_[static_cast<std::size_t>(y * w_ + x)]; }
    // Pixels outside the picture are dropped silently. This lets callers draw past the edges, as a
    // model or a text shadow may do, without clipping anything first.
    void Set(int x, int y, Rgb c)
    {
        if (x >= 0 && y >= 0 && x < w_ && y < h_)
            px_[static_cast<std::size_t>(y * w_ + x)] = c;
    }
    // Alpha at or below 0 leaves the pixel alone and alpha above 1 counts as 1. Positions outside
    // the picture are ignored, as in Set.
    void Blend(int x, int y, Rgb c, double a)
    {
        if (x < 0 || y < 0 || x >= w_ || y >= h_ || a <= 0)
            return;
        Rgb& p = px_[static_cast<std::size_t>(y * w_ + x)];
        p = Mix(p, c, std::min(a, 1.0));
    }
    // Blends a rectangle pixel by pixel through Blend, so the rectangle is clipped and a = 1
    // paints it solid.
    void Fill(int x, int y, int w, int h, Rgb c, double a = 1)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                Blend(i, j, c, a);
    }
    // Row j gets Mix(top, bottom, j / (h - 1)), so the first row is exactly `top` and the last is
    // exactly `bottom`. A single row takes `top`. For h = 480, row 240 uses t = 240/479, about
    // 0.501.
    void VerticalGradient(int x, int y, int w, int h, Rgb top, Rgb bottom, double a = 1)
    {
        for (int j = 0; j < h; ++j)
            Fill(x, y + j, w, 1, Mix(top, bottom, h > 1 ? j / double(h - 1) : 0), a);
    }
    // A rounded rectangle's coverage at a pixel (1 inside, 0 outside, no antialiasing so that masks and
    // pictures agree exactly).
    static bool InRounded(int i, int j, int w, int h, int r)
    {
        // (cx, cy) is the pixel clamped into the rectangle shrunk by r. Away from the corners it
        // equals the pixel itself, so only the four corner arcs can fall outside.
        const int cx = i < r ? r : (i >= w - r ? w - r - 1 : i);
        const int cy = j < r ? r : (j >= h - r ? h - r - 1 : j);
        const double dx = i - cx, dy = j - cy;
        // With r = 7 in a 180 x 28 control, pixel (0, 0) lies 98 from its corner centre (7, 7),
        // which is more than 7.25² = 52.56, so it is outside. Pixel (2, 2) lies 50 away, so it is
        // inside. The 0.25 slack rounds the arcs out slightly.
        return dx * dx + dy * dy <= (r + 0.25) * (r + 0.25);
    }
    // Border pixels are set opaque in `edge`. Inner pixels are blended with `fill` at alpha `a`,
    // so the world behind still shows through the panel.
    void RoundedPanel(int x, int y, int w, int h, int r, Rgb fill, double a, Rgb edge)
    {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                if (!InRounded(i, j, w, h, r))
                    continue;
                // A pixel counts as border when any of its four neighbours is outside the shape,
                // or when it lies on the outer row or column. This gives a one-pixel outline.
                const bool border = !InRounded(i - 1, j, w, h, r) || !InRounded(i + 1, j, w, h, r) ||
                                    !InRounded(i, j - 1, w, h, r) || !InRounded(i, j + 1, w, h, r) || i == 0 ||
                                    j == 0 || i == w - 1 || j == h - 1;
                if (border)
                    Set(x + i, y + j, edge);
                else
                    Blend(x + i, y + j, fill, a);
            }
    }
    // Scales every channel and truncates, so a factor below 1 can only darken: 100 × 0.55 becomes
    // 55.
    void Darken(double factor)
    {
        for (Rgb& p : px_)
            p = {static_cast<int>(p.r * factor), static_cast<int>(p.g * factor), static_cast<int>(p.b * factor)};
    }
    // Mixes every pixel toward c by a, over the whole picture.
    void Tint(Rgb c, double a)
    {
        for (Rgb& p : px_)
            p = Mix(p, c, a);
    }
    // Copies another picture at (x, y); with `keyed`, its black pixels are left out (a render's empty
    // background).
    void Draw(const Picture& p, int x, int y, bool keyed = false)
    {
        for (int j = 0; j < p.h_; ++j)
            for (int i = 0; i < p.w_; ++i) {
                const Rgb c = p.At(i, j);
                // The key drops near-black pixels as well as pure black: {7, 7, 7} sums to 21 and
                // is skipped. The emblems' black background is dropped too.
                if (keyed && c.r + c.g + c.b < 24)
                    continue;
                Set(x + i, y + j, c);
            }
    }
    // Reads outside the source are clamped to the nearest edge pixel, so every pixel of the crop
    // is defined even when the rectangle overruns.
    Picture Crop(int x, int y, int w, int h) const
    {
        Picture out(w, h);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                out.Set(i, j, At(std::clamp(x + i, 0, w_ - 1), std::clamp(y + j, 0, h_ - 1)));
        return out;
    }
    bool Save(const fs::path& path) const
    {
        // The picture is copied into an RGB image, with channels clamped to 0..255 so an
        // out-of-range value cannot wrap around.
        image_c image(w_, h_, IMAGE_FORMAT_RGB);
        for (int j = 0; j < h_; ++j) {
            std::uint8_t* row = image.row(j);
            for (int i = 0; i < w_; ++i) {
                const Rgb c = At(i, j);
                row[i * 3 + 0] = static_cast<std::uint8_t>(std::clamp(c.r, 0, 255));
                row[i * 3 + 1] = static_cast<std::uint8_t>(std::clamp(c.g, 0, 255));
                row[i * 3 + 2] = static_cast<std::uint8_t>(std::clamp(c.b, 0, 255));
            }
        }
        std::string bytes;
        // When encoding fails, nothing is written and the caller counts a failure.
        if (!image_encode_png(image, bytes))
            return false;
        // A file whose bytes are already these stays untouched, so the packer sees no change.
        std::ifstream old(path, std::ios::binary);
        if (old) {
            const std::string was((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
            if (was == bytes)
                return true;
        }
        // Otherwise the file is replaced, and the result reflects the stream state after the
        // write.
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out);
    }

private:
    int w_, h_;
    std::vector<Rgb> px_;
};

// ---- text in the installed faces ------------------------------------------------------------------------

struct Face {
    // Family name handed to plat::Font::Create.
    const char* name;
    // Pixel size, used positive for the cache key and the shadow offset, and negated for
    // Font::Create.
    int size;
    // Weight passed as-is to Font::Create; the faces here use 400 and 700.
    int weight;
};
constexpr Face kTitleFace{"Liberation Serif", 44, 700};
constexpr Face kHeadFace{"DejaVu Sans", 22, 700};
constexpr Face kButtonFace{"DejaVu Sans", 13, 700};
constexpr Face kLabelFace{"DejaVu Sans", 14, 400};
constexpr Face kSmallFace{"DejaVu Sans", 11, 700};

// Fonts are cached for the program's life by name/size/weight. Whatever Create returns, null
// included, is stored, so a face that is not installed is requested only once per key and its text
// is then skipped.
const plat::Font* FontOf(const Face& face)
{
    static std::map<std::string, std::unique_ptr<plat::Font>> fonts;
    const std::string key =
        std::string(face.name) + "/" + std::to_string(face.size) + "/" + std::to_string(face.weight);
    auto it = fonts.find(key);
    if (it == fonts.end())
        it = fonts.emplace(key, plat::Font::Create(face.name, -face.size, face.weight, false, false, false)).first;
    return it->second.get();
}

// Sums each byte's a + b + c widths. A byte with no widths adds 0, and a missing face measures 0,
// so centring still works.
int TextWidth(const Face& face, const std::string& text)
{
    const plat::Font* font = FontOf(face);
    if (font == nullptr)
        return 0;
    int w = 0;
    for (unsigned char ch : text) {
        plat::AbcWidths abc;
        if (font->GetAbcWidths(ch, abc))
            w += abc.a + abc.b + abc.c;
    }
    return w;
}

// When the face is missing, the nominal size stands in for the line height.
int TextHeight(const Face& face)
{
    const plat::Font* font = FontOf(face);
    return font != nullptr ? font->GetMetrics().height : face.size;
}

// Draws a line of text with its cell's top at y, with a dark shadow below and right of it.
void Text(Picture& p, int x, int y, const std::string& text, const Face& face, Rgb colour, bool shadow = true)
{
    const plat::Font* font = FontOf(face);
    if (font == nullptr)
        return;
    // The coverage buffer is the measured width plus 4 and the height plus 2, a small margin for
    // glyphs that reach past their advance.
    const int w = TextWidth(face, text) + 4, h = TextHeight(face) + 2;
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(w * h), 0);
    int pen = 0;
    // Glyphs go left to right and the pen advances by the same a + b + c sums that TextWidth adds,
    // so the drawn text matches the measured width used for centring.
    for (unsigned char ch : text) {
        font->DrawGlyph(ch, coverage.data(), w, h, w, pen, 0);
        plat::AbcWidths abc;
        if (font->GetAbcWidths(ch, abc))
            pen += abc.a + abc.b + abc.c;
    }
    // Pass 0 draws the shadow and pass 1 the text; with shadow off, the loop starts at pass 1. The
    // shadow offset is size/14 with a minimum of 1: 44 px text gets 3, while 22 and 13 px text get
    // 1.
    for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
        const int d = pass == 0 ? std::max(1, face.size / 14) : 0;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const double a = coverage[static_cast<std::size_t>(j * w + i)] / 255.0;
                // The shadow uses 80% of the glyph coverage in black; the text uses the full
                // coverage in its colour.
                p.Blend(x + i + d, y + j + d, pass == 0 ? kBlack : colour, pass == 0 ? a * 0.8 : a);
            }
    }
}

// The half width is halved in integers, so text 101 pixels wide centred at 320 starts at x = 270.
void CentredText(Picture& p, int cx, int y, const std::string& text, const Face& face, Rgb colour, bool shadow = true)
{
    Text(p, cx - TextWidth(face, text) / 2, y, text, face, colour, shadow);
}

// ---- renders of the game's models -------------------------------------------------------------------------

std::string g_stage, g_scenedump, g_scratch;
// Incremented by Save and HudPicture on each write failure; main returns 1 when it is non-zero.
int g_failures = 0;

// Renders the first of the named files that the staging folder holds (names as the game writes them,
// with backslashes) at w x h; an empty picture when none renders. Several pictures show one model at one
// size: each is rendered once.
Picture Render(std::initializer_list<const char*> candidates, int w, int h, double time = 1.0)
{
    // The cache key is the scratch output path, which carries the name and size, plus the time.
    // The same model at another size or time is rendered separately. Only successful renders are
    // cached, so a failing candidate is retried on each call.
    static std::map<std::string, Picture> rendered;
    for (const char* name : candidates) {
        // Candidates are tried in order and the first one that exists and renders wins. The disk
        // name uses forward slashes only for lookup; scenedump is given the original name.
        std::string disk = name;
        std::replace(disk.begin(), disk.end(), '\\', '/');
        if (!fs::exists(fs::path(g_stage) / disk))
            continue;
        // The scratch file name flattens the path: models/vav/fighter.lws at 200 x 240 becomes
        // models_vav_fighter.lws_200x240.png.
        std::string base = disk;
        std::replace(base.begin(), base.end(), '/', '_');
        const fs::path out = fs::path(g_scratch) / (base + "_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
        const std::string key = out.string() + " " + std::to_string(time);
        if (const auto known = rendered.find(key); known != rendered.end())
            return known->second;
        // The shell first changes into the staging folder, so scenedump resolves the model name
        // from there. Its output is discarded, and only the exit status and the PNG it writes are
        // used.
        const std::string command = "cd '" + g_stage + "' && SDL_VIDEODRIVER=offscreen '" + g_scenedump + "' '" + name +
                                    "' --png '" + out.string() + "' --time " + std::to_string(time) + " --size " +
                                    std::to_string(w) + "x" + std::to_string(h) + " > /dev/null 2>&1";
        // A non-zero exit or a missing PNG moves on to the next candidate rather than failing the
        // picture.
        if (std::system(command.c_str()) != 0 || !fs::exists(out))
            continue;
        image_c image(fs::absolute(out).lexically_normal().string().c_str(), IMAGE_FORMAT_RGB);
        // A render that cannot be read, or comes out at another size, is treated as failed, since
        // callers place pictures at fixed positions.
        if (!image.is_valid() || image.width != w || image.height != h)
            continue;
        // Converting to RGB makes the three-bytes-per-pixel indexing below valid whatever format
        // the file loaded in.
        if (image.format != IMAGE_FORMAT_RGB)
            image.ChangeFormat(IMAGE_FORMAT_RGB);
        Picture p(w, h);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const std::uint8_t* q = image.row(j) + i * 3;
                p.Set(i, j, {q[0], q[1], q[2]});
            }
        rendered.emplace(key, p);
        return p;
    }
    // A 0 x 0 picture tells RenderOr and WorldBackdrop that nothing rendered.
    return Picture(0, 0);
}

// The game's models and its world as the content generator names them, then the older hand-made ones.
const std::initializer_list<const char*> kWorld = {"worlds\\highland\\highland.scene", "meadow\\meadow.scene"};
const std::initializer_list<const char*> kFirstSide = {"models\\vav\\headquarters.lws", "models\\vav\\fighter.lws",
                                                       "vav_01\\hull.ase"};
const std::initializer_list<const char*> kFirstSideUnit = {"models\\vav\\fighter.lws", "models\\vav\\heavy.lws",
                                                           "vav_01\\berth.ase"};
const std::initializer_list<const char*> kSecondSide = {"models\\stone\\headquarters.lws", "models\\stone\\fighter.lws",
                                                        "meadow\\cairn.ase"};
const std::initializer_list<const char*> kSecondSideUnit = {"models\\stone\\fighter.lws", "models\\stone\\power.lws",
                                                            "vav_01\\lump.ase"};

// A drawn stand-in for a model that did not render: a faceted gem in the side's colour.
Picture Emblem(int w, int h, Rgb colour)
{
    // Draws a diamond where |dx| + |dy| ≤ r, with r two fifths of the shorter side: 80 for 200 x
    // 240. The left half is lightened by 0.35 and the top half by 0.2, so the top-left facet is
    // mixed 0.55 toward white and the bottom-right keeps the plain colour. Everything else stays
    // black, so a keyed Draw shows only the gem.
    Picture p(w, h);
    const int cx = w / 2, cy = h / 2, r = std::min(w, h) * 2 / 5;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int dx = std::abs(i - cx), dy = std::abs(j - cy);
            if (dx + dy <= r)
                p.Set(i, j, Mix(colour, kWhite, (i < cx ? 0.35 : 0.0) + (j < cy ? 0.2 : 0.0)));
        }
    return p;
}

// Whether a model renders or not, callers always get a w x h picture.
Picture RenderOr(std::initializer_list<const char*> candidates, int w, int h, Rgb fallback)
{
    Picture p = Render(candidates, w, h);
    return p.W() > 0 ? p : Emblem(w, h, fallback);
}

// The side colours used for the emblems.
constexpr Rgb kFirstColour{80, 140, 230};
constexpr Rgb kSecondColour{210, 120, 60};

// The world render under every frame, darkened and tinted; made once.
const Picture& WorldBackdrop()
{
    // The static lambda runs once, on first use, and every frame copies the result. The world is
    // rendered at time 0.0, a separate cache entry from the default time 1.0.
    static Picture backdrop = [] {
        Picture world = Render(kWorld, 640, 480, 0.0);
        Picture p(640, 480);
        p.VerticalGradient(0, 0, 640, 480, {28, 40, 74}, {8, 10, 20});
        // Keyed drawing lets the gradient show wherever the render left black. Without a render,
        // the gradient alone stays.
        if (world.W() > 0)
            p.Draw(world, 0, 0, true);
        // A pixel {100, 100, 100} becomes 55 after darkening, then {40, 42, 51} after the 0.35
        // tint toward {14, 20, 44}.
        p.Darken(0.55);
        p.Tint({14, 20, 44}, 0.35);
        return p;
    }();
    return backdrop;
}

// ---- saving ----------------------------------------------------------------------------------------------

fs::path g_folder;

// Writes into g_folder, which main sets before each group of pictures. A failure is reported and
// counted, but drawing carries on.
void Save(const Picture& p, const std::string& name)
{
    if (!p.Save(g_folder / name)) {
        std::fprintf(stderr, "menupics: cannot write %s\n", (g_folder / name).string().c_str());
        ++g_failures;
    }
}

// ---- frames --------------------------------------------------------------------------------------------------

struct Caption {
    int x, y;
    // The caption text.
    const char* text;
    // A heading is drawn in the button face in gold; other captions use the label face and colour.
    bool heading;
};

// A frame: the world behind, a panel, the title and the captions of its controls.
Picture Frame(const std::string& title, std::initializer_list<Caption> captions, Rgb tint = {0, 0, 0},
              double tintAmount = 0)
{
    // A copy, so the tint below never reaches the shared backdrop.
    Picture p = WorldBackdrop();
    if (tintAmount > 0)
        p.Tint(tint, tintAmount);
    // The panel spans 16..623 by 16..463, a 16-pixel margin on every side, with its fill at 55%.
    p.RoundedPanel(16, 16, 608, 448, 14, kPanel, 0.55, kPanelEdge);
    // The rule under the title, at y = 64.
    p.Fill(36, 64, 568, 1, kPanelEdge, 0.8);
    CentredText(p, 320, 24, title, kHeadFace, kGold);
    for (const Caption& c : captions)
        Text(p, c.x, c.y, c.text, c.heading ? kButtonFace : kLabelFace, c.heading ? kGold : kLabel);
    return p;
}

// ---- controls --------------------------------------------------------------------------------------------------

struct Look {
    // Gradient ends for the plate body, a one-pixel outline colour and the caption colour. Plate
    // uses the first three and Button uses `text`.
    Rgb top, bottom, edge, text;
};
constexpr Look kNormal{{70, 92, 150}, {30, 40, 78}, {140, 160, 214}, {236, 240, 250}};
constexpr Look kHighlighted{{130, 160, 230}, {56, 80, 150}, {240, 226, 160}, {255, 238, 150}};
constexpr Look kDisabled{{56, 58, 66}, {34, 34, 40}, {84, 84, 94}, {120, 120, 130}};

// A quarter of the shorter side, with a minimum of 2: 180 x 28 gives 7, 22 x 24 gives 5, 12 x 24
// gives 3 and 260 x 120 gives 30.
int Radius(int w, int h) { return std::max(2, std::min({w, h}) / 4); }

// The mask of a control of w x h: white where it is solid (the rounded shape), black elsewhere.
Picture ShapeMask(int w, int h)
{
    // Built from the same Radius and InRounded as Plate, so the mask and the picture agree pixel
    // for pixel.
    Picture m(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (Picture::InRounded(i, j, w, h, Radius(w, h)))
                m.Set(i, j, kWhite);
    return m;
}

// One state of a control: the rounded shape, black outside it.
Picture Plate(int w, int h, const Look& look)
{
    Picture p(w, h);
    const int r = Radius(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            if (!Picture::InRounded(i, j, w, h, r))
                continue;
            const bool edge = !Picture::InRounded(i - 1, j, w, h, r) || !Picture::InRounded(i + 1, j, w, h, r) ||
                              !Picture::InRounded(i, j - 1, w, h, r) || !Picture::InRounded(i, j + 1, w, h, r) ||
                              i == 0 || j == 0 || i == w - 1 || j == h - 1;
            // Edge pixels take the outline colour. Others follow the gradient by row, with h - 1
            // floored at 1 so a one-row plate does not divide by zero.
            Rgb c = edge ? look.edge : Mix(look.top, look.bottom, j / double(std::max(1, h - 1)));
            // Keep a solid pixel from ever being pure black, so the picture shows its whole shape.
            if (c.r + c.g + c.b == 0)
                c = {1, 1, 1};
            p.Set(i, j, c);
        }
    return p;
}

// A button's three pictures NAME_n/_h/_d.png; a toggle shows an empty box when off (normal) and a
// filled one when on (highlighted).
void Button(const std::string& name, int w, int h, const std::string& caption, bool toggle = false,
            const Face& face = kButtonFace)
{
    // The state order sets the file suffixes: normal _n, highlighted _h, disabled _d.
    const std::pair<const Look*, const char*> states[] = {{&kNormal, "_n"}, {&kHighlighted, "_h"}, {&kDisabled, "_d"}};
    for (const auto& [look, suffix] : states) {
        Picture p = Plate(w, h, *look);
        int textLeft = 0;
        if (toggle) {
            // For h = 28 the box is 16 px: an outline square at (8, 6), a dark 12 px interior, and
            // an 8 px gold fill only in the highlighted state.
            const int box = h - 12;
            p.Fill(8, 6, box, box, look->edge);
            p.Fill(10, 8, box - 4, box - 4, {12, 16, 30});
            if (look == &kHighlighted)
                p.Fill(12, 10, box - 8, box - 8, kGold);
            textLeft = box + 8;
        }
        // The caption is centred in the width left of the box: (180 + 24) / 2 = 102 for a toggle,
        // 90 otherwise. It is centred vertically by the line height.
        CentredText(p, (w + textLeft) / 2, (h - TextHeight(face)) / 2, caption, face, look->text);
        Save(p, name + suffix + ".png");
    }
}

// The name already carries .png here, unlike Button's.
void Mask(const std::string& name, int w, int h) { Save(ShapeMask(w, h), name); }

// ---- the screens ----------------------------------------------------------------------------------------------

void MainMenu()
{
    // The two side models flank a menu panel centred on x = 320 (214 + 212 / 2).
    Picture p = WorldBackdrop();
    const Picture left = RenderOr(kFirstSide, 200, 240, kFirstColour);
    const Picture right = RenderOr(kSecondSide, 200, 240, kSecondColour);
    p.Draw(left, 20, 160, true);
    p.Draw(right, 420, 160, true);
    p.RoundedPanel(214, 106, 212, 340, 12, kPanel, 0.6, kPanelEdge);
    CentredText(p, 320, 22, "BRANDELKORUM", kTitleFace, kGold);
    Save(p, "frame_main.png");
}

void SideChoice()
{
    // Only the title is drawn; the side models sit below the rule at y = 74.
    Picture p = Frame("CHOOSE YOUR SIDE", {});
    p.Draw(RenderOr(kFirstSide, 180, 140, kFirstColour), 120, 74, true);
    p.Draw(RenderOr(kSecondSide, 180, 140, kSecondColour), 340, 74, true);
    Save(p, "frame_sides.png");
}

void Credits()
{
    // The unit models sit low on the backdrop, with the title panel above them.
    Picture p = WorldBackdrop();
    p.Draw(RenderOr(kFirstSideUnit, 240, 180, kFirstColour), 40, 200, true);
    p.Draw(RenderOr(kSecondSideUnit, 240, 180, kSecondColour), 360, 200, true);
    p.RoundedPanel(120, 60, 400, 150, 14, kPanel, 0.6, kPanelEdge);
    CentredText(p, 320, 80, "BRANDELKORUM", kTitleFace, kGold);
    CentredText(p, 320, 140, "a game by", kLabelFace, kLabel);
    CentredText(p, 320, 164, "Tarn Hollows", kHeadFace, kWhite);
    Save(p, "frame_credits.png");
}

void Options()
{
    // CONTROL and VOLUME are headings in gold; the other captions are labels.
    Save(Frame("OPTIONS", {{40, 106, "MOUSE", false},
                           {40, 146, "WHEEL", false},
                           {40, 186, "SCROLL SPEED", false},
                           {40, 286, "SPEECH", false},
                           {40, 326, "EFFECTS", false},
                           {40, 366, "MUSIC", false},
                           {40, 76, "CONTROL", true},
                           {40, 256, "VOLUME", true}}),
         "frame_options.png");
}

void LoadSave()
{
    // Load and save share one layout and differ only in title and file name.
    for (const auto& [file, title] : {std::pair{"frame_load.png", "LOAD GAME"}, {"frame_save.png", "SAVE GAME"}}) {
        Picture p = Frame(title, {});
        p.RoundedPanel(52, 100, 416, 250, 8, {6, 8, 16}, 0.7, kPanelEdge);
        Save(p, file);
    }
}

void EndScreens()
{
    struct End {
        const char* file;
        bool first;
        bool victory;
    };
    // In the file names, one and two are the first and second side, and suffix 0 is victory, 1
    // defeat.
    for (const End& e : {End{"frame_end_one_0.png", true, true}, End{"frame_end_one_1.png", true, false},
                         End{"frame_end_two_0.png", false, true}, End{"frame_end_two_1.png", false, false}}) {
        Picture p = Frame(e.victory ? "VICTORY" : "DEFEAT",
                          {{110, 198, "MISSION TIME", false}, {110, 248, "RECORD TIME", false}},
                          e.victory ? Rgb{60, 50, 10} : Rgb{70, 0, 0}, e.victory ? 0.2 : 0.35);
        Picture model = RenderOr(e.first ? kFirstSide : kSecondSide, 160, 120, e.first ? kFirstColour : kSecondColour);
        // Render returns its cached picture by value, so darkening this copy leaves the cache
        // untouched for later screens.
        if (!e.victory)
            model.Darken(0.45);
        p.Draw(model, 240, 70, true);
        CentredText(p, 320, 300, e.victory ? "The field is yours." : "The field is lost.", kLabelFace, kLabel);
        Save(p, e.file);
    }
}

void Prompt()
{
    // The picture black outside its shape; the mask black where it is solid and white around it.
    const int w = 260, h = 120;
    // The picture uses Plate, so it is black outside its rounded shape, with the same Radius of 30
    // as the mask below.
    Picture image = Plate(w, h, {{44, 58, 100}, {16, 22, 40}, kPanelEdge, kLabel});
    CentredText(image, w / 2, 26, "LEAVE THE GAME?", kHeadFace, kGold);
    Save(image, "prompt.png");
    // Starting white and setting the shape black gives the opposite polarity to ShapeMask.
    Picture mask(w, h, kWhite);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (Picture::InRounded(i, j, w, h, Radius(w, h)))
                mask.Set(i, j, kBlack);
    Save(mask, "prompt_mask.png");
    // Both prompt buttons share one 90 x 26 mask.
    Button("ok_prompt", 90, 26, "OK");
    Button("cancel_prompt", 90, 26, "CANCEL");
    Mask("mask_prompt_button.png", 90, 26);
}

void Multiplayer()
{
    // The session, lobby and game-options frames carry only their captions; the controls come from
    // the pictures saved below.
    Save(Frame("MULTIPLAYER", {{40, 80, "NICKNAME", false}, {40, 114, "ADDRESS", false}, {230, 140, "GAMES", true}}),
         "frame_session.png");
    // Variant 0 is the host's lobby and variant 1 the guest's; they differ only in title and file
    // name.
    for (int variant : {0, 1})
        Save(Frame(variant == 0 ? "LOBBY - HOST" : "LOBBY", {{62, 72, "PLAYER", true},
                                                             {250, 72, "COLOUR", true},
                                                             {346, 72, "TEAM", true},
                                                             {456, 72, "SIDE", true},
                                                             {34, 354, "GAME", false},
                                                             {330, 354, "MAP", false}}),
             variant == 0 ? "frame_lobby_host.png" : "frame_lobby_guest.png");
    Save(Frame("GAME OPTIONS", {{64, 76, "RULES", true},
                                {334, 76, "MAP SIZE", true},
                                {334, 222, "COMPUTER", true},
                                {64, 382, "CASH", false}}),
         "frame_lobby_options_0.png");
    Save(Frame("GAME OPTIONS", {{64, 76, "RULES", true}, {334, 76, "MAP SIZE", true}, {64, 382, "CASH", false}}),
         "frame_lobby_options_1.png");

    Button("arrow_left", 22, 24, "<");
    Button("arrow_right", 22, 24, ">");
    Mask("mask_arrow.png", 22, 24);
    // The small face fits the side names into 64-pixel buttons.
    Button("side_vav", 64, 24, "VAV", false, kSmallFace);
    Button("side_stone", 64, 24, "STONE", false, kSmallFace);
    Mask("mask_side.png", 64, 24);
    // An empty caption measures 0 wide and draws no glyphs, so these are bare plates.
    Button("swatch", 28, 24, "");
    Mask("mask_swatch.png", 28, 24);
    // The eight seat colours and team numbers, each black outside the swatch's shape.
    constexpr Rgb kSeatColours[8] = {{210, 60, 50},  {60, 110, 220}, {70, 180, 80},  {230, 200, 60},
                                     {170, 80, 200}, {60, 200, 200}, {240, 140, 50}, {220, 220, 225}};
    for (int k = 0; k < 8; ++k) {
        const Rgb c = kSeatColours[k];
        // Each seat plate runs from 30% toward white down to the colour, with a 50% darker edge.
        // Seat 1's top is {223, 118, 111} and its edge {105, 30, 25}.
        Save(Plate(28, 24, {Mix(c, kWhite, 0.3), c, Mix(c, kBlack, 0.5), kWhite}),
             "seat_colour_" + std::to_string(k + 1) + ".png");
        Picture team = Plate(28, 24, kNormal);
        // The seat number is centred on the plate in gold.
        CentredText(team, 14, (24 - TextHeight(kButtonFace)) / 2, std::to_string(k + 1), kButtonFace, kGold);
        Save(team, "seat_team_" + std::to_string(k + 1) + ".png");
    }
    // One mask, shared by the seat pictures above, which all have the same size.
    Mask("seat_team_mask.png", 28, 24);

    // These are 180 x 28, the size of mask_button.png saved by CommonControls.
    for (const auto& [name, caption] :
         {std::pair{"join", "JOIN"}, {"create_game", "CREATE GAME"}, {"search", "SEARCH"}, {"start", "START"}})
        Button(name, 180, 28, caption);
    // Toggles: the normal picture shows an empty box and the highlighted one a filled box.
    for (const auto& [name, caption] : {std::pair{"research", "RESEARCH"},
                                        {"repair", "REPAIR"},
                                        {"sell", "SELL"},
                                        {"no_harvest", "NO HARVEST"},
                                        {"defaults", "DEFAULTS"},
                                        {"size_small", "SMALL"},
                                        {"size_normal", "NORMAL"},
                                        {"size_huge", "HUGE"},
                                        {"strength_weak", "WEAK"},
                                        {"strength_normal", "NORMAL"},
                                        {"strength_hard", "HARD"}})
        Button(name, 180, 28, caption, true);
}

void CommonControls()
{
    for (const auto& [name, caption] : {std::pair{"new_game", "NEW GAME"},
                                        {"resume", "RESUME"},
                                        {"tutorial", "TUTORIAL"},
                                        {"multiplayer", "MULTIPLAYER"},
                                        {"load_game", "LOAD GAME"},
                                        {"save_game", "SAVE GAME"},
                                        {"options", "OPTIONS"},
                                        {"exit", "EXIT"},
                                        {"side_one", "VAV"},
                                        {"side_two", "STONE"},
                                        {"back", "BACK"},
                                        {"apply", "APPLY"},
                                        {"credits", "CREDITS"},
                                        {"load", "LOAD"},
                                        {"save", "SAVE"},
                                        {"delete", "DELETE"},
                                        {"continue", "CONTINUE"},
                                        {"cancel", "CANCEL"},
                                        {"menu", "MAIN MENU"},
                                        {"ok", "OK"}})
        Button(name, 180, 28, caption);
    // A single mask serves every 180 x 28 button above.
    Mask("mask_button.png", 180, 28);
    for (const auto& [name, caption] :
         {std::pair{"invert_mouse", "INVERT MOUSE"}, {"invert_wheel", "INVERT WHEEL"}, {"highlight", "HIGHLIGHT"}})
        Button(name, 180, 28, caption, true);
    for (const auto& [name, caption] :
         {std::pair{"up", "UP"}, {"down", "DOWN"}, {"test_speech", "TEST"}, {"test_effects", "TEST"}})
        Button(name, 56, 28, caption, false, kSmallFace);
    Mask("mask_small.png", 56, 28);

    // The list's scroll track and thumb, the sliders' track and round thumb.
    Picture listTrack(12, 190);
    listTrack.VerticalGradient(0, 0, 12, 190, {20, 26, 46}, {34, 44, 74});
    listTrack.Fill(5, 2, 2, 186, kPanelEdge, 0.6);
    Save(listTrack, "list_track.png");
    // The thumb is a plate, highlighted while dragged, with a 12 x 24 mask of radius 3.
    Save(Plate(12, 24, kNormal), "list_thumb.png");
    Save(Plate(12, 24, kHighlighted), "list_thumb_drag.png");
    Mask("list_mask.png", 12, 24);
    Picture sliderTrack(200, 12);
    sliderTrack.Fill(0, 0, 200, 12, {16, 20, 36});
    sliderTrack.VerticalGradient(2, 4, 196, 4, {90, 110, 170}, {40, 52, 90});
    Save(sliderTrack, "slider_track.png");
    // The slider thumb is a disc of radius 6 around (5.5, 5.5), drawn into the mask and both thumb
    // pictures at once so they match.
    Picture sliderMask(12, 12), thumb(12, 12), thumbDrag(12, 12);
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 12; ++i) {
            const double dx = i - 5.5, dy = j - 5.5;
            // Corner (0, 0) lies 60.5 away, more than 36, so it is outside; edge-middle (0, 5)
            // lies 30.5 away, so it is inside.
            if (dx * dx + dy * dy > 36)
                continue;
            sliderMask.Set(i, j, kWhite);
            // The light falls from the top-left: at (0, 0) it clamps to 1, and at (11, 11) it is 1
            // - 11/16 = 0.3125.
            const double light = std::clamp(1.0 - (dx + dy) / 16.0, 0.3, 1.0);
            thumb.Set(i, j, Mix({20, 30, 60}, kLabel, light));
            thumbDrag.Set(i, j, Mix({60, 40, 10}, kGold, light));
        }
    Save(sliderMask, "slider_mask.png");
    Save(thumb, "slider_thumb.png");
    Save(thumbDrag, "slider_thumb_drag.png");

    // Edit-box backgrounds: a sunken field.
    for (const auto& [name, w, h] : {std::tuple{"edit.png", 220, 26}, {"edit_name.png", 150, 24}}) {
        Picture e(w, h);
        e.VerticalGradient(0, 0, w, h, {6, 8, 16}, {20, 26, 46});
        // The top and left edges are dark and the bottom and right light, which reads as sunken.
        // The right and bottom are drawn last, so two corners take the light colour.
        e.Fill(0, 0, w, 1, {70, 84, 124});
        e.Fill(0, h - 1, w, 1, {140, 160, 214});
        e.Fill(0, 0, 1, h, {70, 84, 124});
        e.Fill(w - 1, 0, 1, h, {140, 160, 214});
        Save(e, name);
    }
}

// The loading screens: the whole picture is made first; picture 0 is it with the bar empty, pictures 1
// to 3 are the bar's thirds cut from it, so the screen builds up to the whole.
void Loader()
{
    struct Screen {
        int number;
        const char* caption;
        std::initializer_list<const char*> left, right;
        Rgb leftColour, rightColour;
    };
    // Screens 1 and 2 show one side's headquarters and unit; 3 and 4 show both sides.
    const Screen screens[] = {
        {1, "THE STONE CAMPAIGN", kSecondSide, kSecondSideUnit, kSecondColour, kSecondColour},
        {2, "THE VAV CAMPAIGN", kFirstSide, kFirstSideUnit, kFirstColour, kFirstColour},
        {3, "MULTIPLAYER", kFirstSide, kSecondSide, kFirstColour, kSecondColour},
        {4, "TUTORIAL", kFirstSideUnit, kSecondSideUnit, kFirstColour, kSecondColour},
    };
    for (const Screen& s : screens) {
        Picture whole = WorldBackdrop();
        whole.Draw(RenderOr(s.left, 240, 200, s.leftColour), 60, 110, true);
        whole.Draw(RenderOr(s.right, 240, 200, s.rightColour), 340, 110, true);
        CentredText(whole, 320, 30, "BRANDELKORUM", kTitleFace, kGold);
        CentredText(whole, 320, 290, s.caption, kHeadFace, kLabel);
        // The copy is taken before the bar. Both pictures then get the same bar frame, and only
        // `whole` gets the filled gradient.
        Picture empty = whole;
        whole.RoundedPanel(96, 334, 448, 32, 6, {10, 12, 24}, 0.9, kPanelEdge);
        empty.RoundedPanel(96, 334, 448, 32, 6, {10, 12, 24}, 0.9, kPanelEdge);
        // The fill spans 100..539 by 338..361, inside the frame's one-pixel outline.
        whole.VerticalGradient(100, 338, 440, 24, {250, 220, 130}, {150, 100, 30});
        CentredText(empty, 320, 372, "LOADING", kSmallFace, kLabel);
        CentredText(whole, 320, 372, "LOADING", kSmallFace, kLabel);
        const std::string prefix = "loading_" + std::to_string(s.number) + "_";
        Save(empty, prefix + "0.png");
        // The pieces start at x = 100, 250 and 400 and are each 140 x 24: the third covers
        // 400..539, ending at the bar's right end.
        for (int k = 0; k < 3; ++k)
            Save(whole.Crop(100 + k * 150, 338, 140, 24), prefix + std::to_string(k + 1) + ".png");
    }
}

// The set-up dialog's picture (320 x 80).
void Setup()
{
    // The setup picture is 320 x 80; the side models at x = 4 and 236 each stay 4 pixels from the
    // sides.
    Picture p(320, 80);
    p.VerticalGradient(0, 0, 320, 80, {30, 44, 84}, {8, 10, 20});
    p.Draw(RenderOr(kFirstSide, 80, 80, kFirstColour), 4, 0, true);
    p.Draw(RenderOr(kSecondSide, 80, 80, kSecondColour), 236, 0, true);
    // The title uses a 28-pixel serif face so it fits the 80-pixel height.
    CentredText(p, 160, 14, "BRANDELKORUM", {"Liberation Serif", 28, 700}, kGold);
    CentredText(p, 160, 54, "Tarn Hollows", kSmallFace, kLabel);
    Save(p, "setup.png");
}

// A picture of the HUD on a quad of the HUD (NAME.png and NAME.ase in the folder): a button plate with a
// sign above a word, or a word alone when there is no sign.
void HudPicture(const std::string& name, int w, int h, const char* sign, const char* word, const Face& wordFace)
{
    // Every HUD picture is a normal-state plate with centred text.
    Picture p = Plate(w, h, kNormal);
    if (sign != nullptr) {
        // The sign is sized as 7/16 of the height, 28 px on a 64-pixel plate. It sits a tenth of
        // the height from the top, with the word 1/16 of the height above the bottom.
        const Face signFace{"DejaVu Sans", h * 7 / 16, 700};
        CentredText(p, w / 2, h / 10, sign, signFace, kGold);
        CentredText(p, w / 2, h - TextHeight(wordFace) - h / 16, word, wordFace, kNormal.text);
    } else {
        CentredText(p, w / 2, (h - TextHeight(wordFace)) / 2, word, wordFace, kNormal.text);
    }
    Save(p, name + ".png");
    // The .ase holds IconAse's text for the PNG's name, written beside the PNG. It is written even
    // when the PNG failed, and its own failure is counted separately.
    std::ofstream ase(g_folder / (name + ".ase"), std::ios::binary);
    ase << IconAse(name + ".png");
    if (!ase) {
        std::fprintf(stderr, "menupics: cannot write %s.ase\n", name.c_str());
        ++g_failures;
    }
}

// The HUD's buttons and plates that say what they do: the toolbar's six buttons (in the toolbar scene's
// order), the environment selector's plates with their keys, the radar's zoom buttons and the label of
// its range read-out.
void HudPictures()
{
    struct Tool {
        const char* file;
        const char* sign;
        const char* word;
    };
    // The order of this list is the toolbar scene's order.
    const Tool tools[] = {{"tool_evasive", "<<", "EVADE"},  {"tool_aggressive", ">>", "ATTACK"},
                          {"tool_destroy", "X", "DESTROY"}, {"tool_sell", "$", "SELL"},
                          {"tool_repair", "+", "REPAIR"},   {"tool_blast", "*", "BLAST"}};
    const Face small{"DejaVu Sans", 10, 700};
    for (const Tool& t : tools)
        HudPicture(t.file, 64, 64, t.sign, t.word, small);
    // The environment plates show only their key.
    for (const char* key : {"F1", "F2", "F3"})
        HudPicture(std::string("environment_") + key, 64, 24, nullptr, key, small);
    // The radar plates are 16 pixels tall, so their words use a 9-pixel face.
    HudPicture("radar_out", 64, 16, nullptr, "ZOOM OUT", {"DejaVu Sans", 9, 700});
    HudPicture("radar_in", 64, 16, nullptr, "ZOOM IN", {"DejaVu Sans", 9, 700});
    HudPicture("radar_range", 64, 16, nullptr, "RANGE", {"DejaVu Sans", 9, 700});
}

} // namespace

// Builds the menu, loader, text and interface pictures into the staging folder in that order;
// returns 2 on bad arguments, 1 if any write failed and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: menupics STAGE_FOLDER SCENEDUMP [SCRATCH_FOLDER]\n");
        return 2;
    }
    // The paths are made absolute because Render's command changes into the staging folder before
    // running scenedump and writing to the scratch folder. A relative path would then resolve from
    // the wrong place.
    g_stage = fs::absolute(argv[1]).string();
    g_scenedump = fs::absolute(argv[2]).string();
    // By default the scratch folder sits beside the staging folder, not inside it.
    g_scratch = fs::absolute(argc == 4 ? fs::path(argv[3]) : fs::path(g_stage) / ".." / "menupics_renders").string();
    std::error_code error;
    // Errors are held in `error` and not reported; a folder that cannot be made shows up as failed
    // saves.
    fs::create_directories(g_scratch, error);

    // g_folder must be set before each group, since Save and HudPicture write into whatever it
    // holds.
    g_folder = fs::path(g_stage) / "menu" / "pictures";
    fs::create_directories(g_folder, error);
    MainMenu();
    SideChoice();
    Credits();
    Options();
    LoadSave();
    EndScreens();
    Prompt();
    Multiplayer();
    CommonControls();

    g_folder = fs::path(g_stage) / "loader" / "pictures";
    fs::create_directories(g_folder, error);
    Loader();

    g_folder = fs::path(g_stage) / "text";
    fs::create_directories(g_folder, error);
    Setup();

    g_folder = fs::path(g_stage) / "interface";
    fs::create_directories(g_folder, error);
    HudPictures();
    // Any failed write makes the run exit with 1.
    return g_failures == 0 ? 0 : 1;
}
