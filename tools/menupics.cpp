// menupics: draws the pictures of the multiplayer screens (the session screen, the lobby and the lobby
// options) in the plain style of the other menu pictures: frames with a panel and pixel-font captions,
// buttons in three states (normal, highlighted, disabled) with their masks, arrows, side radios, the
// lobby's eight colour swatches and team numbers. Run once; its output lives in
// data/brandelkorum/menu/pictures.
//
//   menupics OUTPUT_FOLDER

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "import/image/Image.h"
#include "import/image/ImageWriter.h"

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

// The palette of the menu pictures.
constexpr Rgb kBackground{22, 30, 50};
constexpr Rgb kPanel{34, 46, 76};
constexpr Rgb kPanelBorder{96, 116, 170};
constexpr Rgb kTitle{232, 216, 140};
constexpr Rgb kLabel{200, 210, 230};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// A button's three states: border, fill, caption.
struct ButtonLook {
    Rgb border, fill, text;
};
constexpr ButtonLook kNormal{{120, 140, 190}, {48, 64, 104}, {235, 238, 245}};
constexpr ButtonLook kHighlighted{{220, 230, 255}, {92, 122, 190}, {255, 240, 150}};
constexpr ButtonLook kDisabled{{70, 70, 80}, {40, 40, 48}, {110, 110, 120}};

// A 5 x 7 pixel font: seven rows of five columns per character, '#' set.
const char* Glyph(char c)
{
    switch (c) {
    case 'A': return " ### #   ##   #######   ##   ##   #";
    case 'B': return "#### #   ##   ##### #   ##   ##### ";
    case 'C': return " ### #   ##    #    #    #   # ### ";
    case 'D': return "#### #   ##   ##   ##   ##   ##### ";
    case 'E': return "######    #    #### #    #    #####";
    case 'F': return "######    #    #### #    #    #    ";
    case 'G': return " ### #   ##    # ####   ##   # ####";
    case 'H': return "#   ##   ##   #######   ##   ##   #";
    case 'I': return " ###   #    #    #    #    #   ### ";
    case 'J': return "  ###   #    #    # #  # #  #  ##  ";
    case 'K': return "#   ##  # # #  ##   # #  #  # #   #";
    case 'L': return "#    #    #    #    #    #    #####";
    case 'M': return "#   ### ### # ##   ##   ##   ##   #";
    case 'N': return "#   ###  ## # ##  ###   ##   ##   #";
    case 'O': return " ### #   ##   ##   ##   ##   # ### ";
    case 'P': return "#### #   ##   ##### #    #    #    ";
    case 'Q': return " ### #   ##   ##   ## # ##  #  ## #";
    case 'R': return "#### #   ##   ##### # #  #  # #   #";
    case 'S': return " #####    #     ###     #    ##### ";
    case 'T': return "#####  #    #    #    #    #    #  ";
    case 'U': return "#   ##   ##   ##   ##   ##   # ### ";
    case 'V': return "#   ##   ##   ##   ##   # # #   #  ";
    case 'W': return "#   ##   ##   ##   ## # ### ###   #";
    case 'X': return "#   ##   # # #   #   # # #   ##   #";
    case 'Y': return "#   ##   # # #   #    #    #    #  ";
    case 'Z': return "#####    #   #   #   #   #    #####";
    case '0': return " ### #   ##  ### # ###  ##   # ### ";
    case '1': return "  #   ##    #    #    #    #   ### ";
    case '2': return " ### #   #    #  ##  #   #    #####";
    case '3': return " ### #   #    #  ##     ##   # ### ";
    case '4': return "   #   ##  # # #  # #####   #    # ";
    case '5': return "######    ####     #    ##   # ### ";
    case '6': return "  ##  #   #    #### #   ##   # ### ";
    case '7': return "#####    #   #   #   #    #    #   ";
    case '8': return " ### #   ##   # ### #   ##   # ### ";
    case '9': return " ### #   ##   # ####    #   #  ##  ";
    case '<': return "   #   #   #   #     #     #     # ";
    case '>': return " #     #     #     #   #   #   #   ";
    case '-': return "                ###                ";
    case '.': return "                          ##   ##  ";
    case ':': return "      ##   ##        ##   ##       ";
    default: return nullptr;
    }
}

class Picture {
public:
    Picture(int w, int h, Rgb fill) : image_(w, h, IMAGE_FORMAT_RGB) { Fill(0, 0, w, h, fill); }

    int Width() const { return image_.width; }
    int Height() const { return image_.height; }

    void Set(int x, int y, Rgb c)
    {
        if (x < 0 || y < 0 || x >= image_.width || y >= image_.height)
            return;
        std::uint8_t* p = image_.row(y) + x * 3;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
    void Fill(int x, int y, int w, int h, Rgb c)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                Set(i, j, c);
    }
    void Frame(int x, int y, int w, int h, Rgb c)
    {
        Fill(x, y, w, 1, c);
        Fill(x, y + h - 1, w, 1, c);
        Fill(x, y, 1, h, c);
        Fill(x + w - 1, y, 1, h, c);
    }
    // The text's width at a scale.
    static int TextWidth(const std::string& text, int scale)
    {
        return static_cast<int>(text.size()) * 6 * scale - scale;
    }
    void Text(int x, int y, const std::string& text, int scale, Rgb c)
    {
        for (char ch : text) {
            if (const char* g = Glyph(ch))
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5; ++col)
                        if (g[row * 5 + col] == '#')
                            Fill(x + col * scale, y + row * scale, scale, scale, c);
            x += 6 * scale;
        }
    }
    void CentredText(int cx, int y, const std::string& text, int scale, Rgb c)
    {
        Text(cx - TextWidth(text, scale) / 2, y, text, scale, c);
    }
    bool Save(const std::string& path) const
    {
        std::string bytes;
        if (!image_encode_png(image_, bytes))
            return false;
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out);
    }

private:
    image_c image_;
};

std::string g_folder;
int g_failures = 0;

void Save(const Picture& p, const std::string& name)
{
    if (!p.Save(g_folder + "/" + name)) {
        std::fprintf(stderr, "menupics: cannot write %s\n", name.c_str());
        ++g_failures;
    }
}

// A button's three pictures NAME_n/_h/_d.png with the caption centred.
void Button(const std::string& name, int w, int h, const std::string& caption, int scale = 2)
{
    const std::pair<const ButtonLook*, const char*> states[] = {
        {&kNormal, "_n"}, {&kHighlighted, "_h"}, {&kDisabled, "_d"}};
    for (const auto& [look, suffix] : states) {
        Picture p(w, h, look->fill);
        p.Frame(0, 0, w, h, look->border);
        p.CentredText(w / 2, (h - 7 * scale) / 2, caption, scale, look->text);
        Save(p, name + suffix + ".png");
    }
}

// A mask: white where the control takes the pointer.
void Mask(const std::string& name, int w, int h) { Save(Picture(w, h, kWhite), name); }

// A frame: the panel with its title and captions.
struct Caption {
    int x, y;
    const char* text;
    bool title;
};
void Screen(const std::string& name, const std::string& title, std::initializer_list<Caption> captions)
{
    Picture p(640, 480, kBackground);
    p.Fill(20, 20, 600, 440, kPanel);
    p.Frame(20, 20, 600, 440, kPanelBorder);
    p.CentredText(320, 36, title, 3, kTitle);
    for (const Caption& c : captions)
        p.Text(c.x, c.y, c.text, 2, c.title ? kTitle : kLabel);
    Save(p, name);
}

// The eight seat colours of the lobby.
constexpr Rgb kSeatColours[8] = {{210, 60, 50},  {60, 110, 220}, {70, 180, 80},  {230, 200, 60},
                                 {170, 80, 200}, {60, 200, 200}, {240, 140, 50}, {220, 220, 225}};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: menupics OUTPUT_FOLDER\n");
        return 2;
    }
    g_folder = argv[1];

    // ---- the session screen
    Screen("frame_session.png", "MULTIPLAYER",
           {{50, 80, "NICKNAME", false}, {50, 114, "ADDRESS", false}, {50, 150, "GAMES", false}});
    Button("join", 180, 28, "JOIN");
    Button("create_game", 180, 28, "CREATE GAME");
    Button("search", 180, 28, "SEARCH");

    // ---- the lobby: the host's frame and a guest's
    for (int variant : {0, 1})
        Screen(variant == 0 ? "frame_lobby_host.png" : "frame_lobby_guest.png", variant == 0 ? "LOBBY - HOST" : "LOBBY",
               {{62, 70, "PLAYER", true},
                {250, 70, "COLOUR", true},
                {346, 70, "TEAM", true},
                {456, 70, "SIDE", true},
                {34, 354, "GAME", false},
                {338, 354, "MAP", false}});
    Button("start", 180, 28, "START");
    Button("arrow_left", 22, 24, "<");
    Button("arrow_right", 22, 24, ">");
    Mask("mask_arrow.png", 22, 24);
    Button("side_vav", 64, 24, "VAV");
    Button("side_stone", 64, 24, "STONE");
    Mask("mask_side.png", 64, 24);
    Button("swatch", 28, 24, "");
    Mask("mask_swatch.png", 28, 24);
    for (int k = 0; k < 8; ++k) {
        Picture colour(28, 24, kSeatColours[k]);
        colour.Frame(0, 0, 28, 24, kBlack);
        Save(colour, "seat_colour_" + std::to_string(k + 1) + ".png");
        Picture team(28, 24, kNormal.fill);
        team.Frame(0, 0, 28, 24, kNormal.border);
        team.CentredText(14, 5, std::to_string(k + 1), 2, kNormal.text);
        Save(team, "seat_team_" + std::to_string(k + 1) + ".png");
    }
    Mask("seat_team_mask.png", 28, 24);
    Picture name(150, 24, {28, 36, 58});
    name.Frame(0, 0, 150, 24, {80, 96, 140});
    Save(name, "edit_name.png");

    // ---- the lobby options: with and without the computer's strength
    for (int variant : {0, 1}) {
        if (variant == 0)
            Screen("frame_lobby_options_0.png", "GAME OPTIONS",
                   {{64, 76, "RULES", true},
                    {334, 76, "MAP SIZE", true},
                    {334, 222, "COMPUTER", true},
                    {64, 382, "CASH", false}});
        else
            Screen("frame_lobby_options_1.png", "GAME OPTIONS",
                   {{64, 76, "RULES", true}, {334, 76, "MAP SIZE", true}, {64, 382, "CASH", false}});
    }
    Button("research", 180, 28, "RESEARCH");
    Button("repair", 180, 28, "REPAIR");
    Button("sell", 180, 28, "SELL");
    Button("no_harvest", 180, 28, "NO HARVEST");
    Button("defaults", 180, 28, "DEFAULTS");
    Button("size_small", 180, 28, "SMALL");
    Button("size_normal", 180, 28, "NORMAL");
    Button("size_huge", 180, 28, "HUGE");
    Button("strength_weak", 180, 28, "WEAK");
    Button("strength_normal", 180, 28, "NORMAL");
    Button("strength_hard", 180, 28, "HARD");
    return g_failures == 0 ? 0 : 1;
}
