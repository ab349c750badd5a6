// contentgen: writes the game's generated content into a staging folder, beside the files written by
// hand (data/brandelkorum), before the build packs the folder into brandelkorum.zrk.
//   contentgen FOLDER
// It makes the models (ASE meshes of triangles, LightWave scenes that animate them and carry their
// lights, trails and emitters, LightWave objects for the marks drawn with lines), the effect files, the
// HUD's models and scenes, the object class and object files of the two sides, the static sound effects
// (WAV) and, from the worlds' ENVIRONMENT files written by hand, those of the levels that open on a view
// of their own; the music and the voices come from musicgen and voicegen. Everything is computed: the
// same program writes the same bytes. Names inside the files use '\' between folders; shared files are
// named from the archive's root ("\models\...").

#include <png.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::filesystem::path g_root;

void Fail(const std::string& what)
{
    std::fprintf(stderr, "contentgen: %s\n", what.c_str());
    std::exit(1);
}

// Writes a file below the staging folder; `name` uses '/' here.
void Write(const std::string& name, const std::string& bytes)
{
    const std::filesystem::path path = g_root / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        Fail("cannot write " + path.string());
}

std::string Num(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", std::abs(v) < 5e-5 ? 0.0 : v);
    return text;
}

constexpr double kPi = 3.14159265358979323846;

// The plain lies well below the ships' flight and the buildings' decks, which stand on pylons: ships
// that dive on a target pass over the ground. The resources lie on the plain.
constexpr double kGroundLevel = -20;

// ---- meshes

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The corners of the triangle a, b, c of `points` in the order that makes it face away from `inside`
// (the renderer draws a one-sided triangle from where its corners' cross product points).
std::array<int, 3> FacingAway(const std::vector<V3>& points, int a, int b, int c, V3 inside)
{
    const V3 n = Cross(points[b] - points[a], points[c] - points[a]);
    const V3 mid = (points[a] + points[b] + points[c]) * (1.0 / 3.0);
    if (Dot(n, mid - inside) < 0)
        std::swap(b, c);
    return {a, b, c};
}

struct Colour {
    double r, g, b;
};

// One node of an ASE file: triangles in the file's frame (z up), one material.
struct Part {
    std::string name;
    int material = 0;
    std::vector<V3> vertices;
    std::vector<std::array<int, 3>> faces;
    // When set, every corner is lit as though it faced this way (a sky turned away from the sun takes
    // the same light everywhere); otherwise the reader works the normals out from the faces.
    std::optional<V3> cornerNormal;

    int Add(V3 v)
    {
        vertices.push_back(v);
        return static_cast<int>(vertices.size()) - 1;
    }
    // A triangle turned to face away from `inside` (the parts are convex or face outward from it).
    void Face(int a, int b, int c, V3 inside) { faces.push_back(FacingAway(vertices, a, b, c, inside)); }
    // A triangle facing up (+z) whatever its corners' order.
    void FaceUp(int a, int b, int c)
    {
        const V3 n = Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        if (n.z < 0)
            std::swap(b, c);
        faces.push_back({a, b, c});
    }
};

struct Material {
    std::string name;
    Colour diffuse;
    double selfIllumination = 0.0;
    double transparency = 0.0;
};

struct Model {
    std::vector<Material> materials;
    std::vector<Part> parts;

    int AddMaterial(const std::string& name, Colour c, double selfIllumination = 0.0, double transparency = 0.0)
    {
        materials.push_back({name, c, selfIllumination, transparency});
        return static_cast<int>(materials.size()) - 1;
    }
    Part& NewPart(const std::string& name, int material)
    {
        parts.push_back(Part{name, material, {}, {}, std::nullopt});
        return parts.back();
    }
};

// A box between two corners.
void Box(Model& m, const std::string& name, int material, V3 lo, V3 hi)
{
    Part& p = m.NewPart(name, material);
    int v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = p.Add({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    const V3 c = (lo + hi) * 0.5;
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        p.Face(v[q[0]], v[q[1]], v[q[2]], c);
        p.Face(v[q[0]], v[q[2]], v[q[3]], c);
    }
}

// A prism of `sides` sides around the z axis through `base`, from radius r0 at the bottom to r1 at the
// top (r1 = 0: a cone or pyramid).
void Prism(Model& m, const std::string& name, int material, V3 base, double r0, double r1, double height, int sides,
           double turn = 0.0)
{
    Part& p = m.NewPart(name, material);
    const V3 c = base + V3{0, 0, height * 0.5};
    const int bottom = p.Add(base);
    const int top = p.Add(base + V3{0, 0, height});
    std::vector<int> lo, hi;
    for (int i = 0; i < sides; ++i) {
        const double a = turn + 2 * kPi * i / sides;
        lo.push_back(p.Add(base + V3{r0 * std::cos(a), r0 * std::sin(a), 0}));
        if (r1 > 0)
            hi.push_back(p.Add(base + V3{r1 * std::cos(a), r1 * std::sin(a), height}));
    }
    for (int i = 0; i < sides; ++i) {
        const int j = (i + 1) % sides;
        p.Face(bottom, lo[j], lo[i], c);
        if (r1 > 0) {
            p.Face(top, hi[i], hi[j], c);
            p.Face(lo[i], lo[j], hi[j], c);
            p.Face(lo[i], hi[j], hi[i], c);
        } else {
            p.Face(lo[i], lo[j], top, c);
        }
    }
}

// A dome (half sphere) over `base`, `rings` bands high.
void Dome(Model& m, const std::string& name, int material, V3 base, double radius, int rings, int sides)
{
    Part& p = m.NewPart(name, material);
    std::vector<std::vector<int>> ring;
    for (int r = 0; r < rings; ++r) {
        const double e = 0.5 * kPi * r / rings;
        std::vector<int> row;
        for (int i = 0; i < sides; ++i) {
            const double a = 2 * kPi * i / sides;
            row.push_back(p.Add(base + V3{radius * std::cos(e) * std::cos(a), radius * std::cos(e) * std::sin(a),
                                          radius * std::sin(e)}));
        }
        ring.push_back(row);
    }
    const int top = p.Add(base + V3{0, 0, radius});
    const int bottom = p.Add(base);
    for (int r = 0; r < rings; ++r)
        for (int i = 0; i < sides; ++i) {
            const int j = (i + 1) % sides;
            if (r + 1 < rings) {
                p.Face(ring[r][i], ring[r][j], ring[r + 1][j], base);
                p.Face(ring[r][i], ring[r + 1][j], ring[r + 1][i], base);
            } else {
                p.Face(ring[r][i], ring[r][j], top, base);
            }
            if (r == 0)
                p.Face(ring[0][j], ring[0][i], bottom, base + V3{0, 0, radius});
        }
}

// A ship's hull: an elongated double wedge along +y (the file's forward), `length` long.
void Hull(Model& m, const std::string& name, int material, double length, double width, double height)
{
    Part& p = m.NewPart(name, material);
    const int nose = p.Add({0, length * 0.6, 0});
    const int tail = p.Add({0, -length * 0.4, 0});
    const int left = p.Add({-width * 0.5, -length * 0.25, 0});
    const int right = p.Add({width * 0.5, -length * 0.25, 0});
    const int top = p.Add({0, -length * 0.1, height * 0.5});
    const int under = p.Add({0, -length * 0.1, -height * 0.3});
    const V3 c{0, -length * 0.05, 0};
    p.Face(nose, left, top, c);
    p.Face(nose, top, right, c);
    p.Face(tail, top, left, c);
    p.Face(tail, right, top, c);
    p.Face(nose, under, left, c);
    p.Face(nose, right, under, c);
    p.Face(tail, left, under, c);
    p.Face(tail, under, right, c);
}

// A flat quad for the HUD's overlay scenes, whose camera looks along the world's forward axis: the file's
// x and z (right and up), both faces drawn.
void Quad(Model& m, const std::string& name, int material, double x0, double y0, double x1, double y1)
{
    Part& p = m.NewPart(name, material);
    const int a = p.Add({x0, 0, y0}), b = p.Add({x1, 0, y0}), c = p.Add({x1, 0, y1}), d = p.Add({x0, 0, y1});
    p.faces.push_back({a, b, c});
    p.faces.push_back({a, c, d});
    p.faces.push_back({a, c, b});
    p.faces.push_back({a, d, c});
}

// A band round an axis between two circles, both faces drawn: the circle of radius r0 at height h0 along
// the axis and the one of radius r1 at h1, in `sides` sectors, of which every `every`-th is drawn (above 1,
// a dashed band). The axis is the file's z (`axis` 2) or its forward y (1), the circles starting on x.
void RevolvedBand(Part& p, double r0, double h0, double r1, double h1, int sides, int every = 1, int axis = 2)
{
    const auto at = [axis](double r, double a, double h) {
        return axis == 2 ? V3{r * std::cos(a), r * std::sin(a), h} : V3{r * std::cos(a), h, r * std::sin(a)};
    };
    for (int i = 0; i < sides; i += every) {
        const double a0 = 2 * kPi * i / sides, a1 = 2 * kPi * (i + 1) / sides;
        const int v0 = p.Add(at(r0, a0, h0));
        const int v1 = p.Add(at(r1, a0, h1));
        const int v2 = p.Add(at(r1, a1, h1));
        const int v3 = p.Add(at(r0, a1, h0));
        for (const std::array<int, 3>& f : {std::array<int, 3>{v0, v1, v2}, std::array<int, 3>{v0, v2, v3},
                                            std::array<int, 3>{v0, v2, v1}, std::array<int, 3>{v0, v3, v2}})
            p.faces.push_back(f);
    }
}

// A flat ring on the ground (the file's z = `height`) between two radii, both faces drawn; with a `rise`,
// its outer edge stands that much higher than its inner one (a band sloping up and out, as a bowl's rim);
// with `every` above 1 only every such sector of the `sides` is drawn, a dashed ring.
void Annulus(Model& m, const std::string& name, int material, double inner, double outer, double height, int sides,
             double rise = 0, int every = 1)
{
    RevolvedBand(m.NewPart(name, material), inner, height, outer, height + rise, sides, every);
}

// The model's last `count` parts made one, under the first one's name and material.
void JoinLastParts(Model& m, std::size_t count)
{
    Part& into = m.parts[m.parts.size() - count];
    for (std::size_t k = m.parts.size() - count + 1; k < m.parts.size(); ++k) {
        const int offset = static_cast<int>(into.vertices.size());
        into.vertices.insert(into.vertices.end(), m.parts[k].vertices.begin(), m.parts[k].vertices.end());
        for (const std::array<int, 3>& f : m.parts[k].faces)
            into.faces.push_back({f[0] + offset, f[1] + offset, f[2] + offset});
    }
    m.parts.resize(m.parts.size() - count + 1);
}

// A flat triangle for the HUD, both faces drawn.
void Triangle(Model& m, const std::string& name, int material, V3 a, V3 b, V3 c)
{
    Part& p = m.NewPart(name, material);
    const int i = p.Add(a), j = p.Add(b), k = p.Add(c);
    p.faces.push_back({i, j, k});
    p.faces.push_back({i, k, j});
}

std::string Ase(const Model& m)
{
    std::ostringstream s;
    s << "*3DSMAX_ASCIIEXPORT\t200\n*MATERIAL_LIST {\n\t*MATERIAL_COUNT " << m.materials.size() << "\n";
    for (std::size_t i = 0; i < m.materials.size(); ++i) {
        const Material& t = m.materials[i];
        s << "\t*MATERIAL " << i << " {\n\t\t*MATERIAL_NAME \"" << t.name << "\"\n"
          << "\t\t*MATERIAL_DIFFUSE " << Num(t.diffuse.r) << "\t" << Num(t.diffuse.g) << "\t" << Num(t.diffuse.b)
          << "\n\t\t*MATERIAL_SPECULAR 0.2000\t0.2000\t0.2000\n\t\t*MATERIAL_SHINE 0.2000\n"
          << "\t\t*MATERIAL_TRANSPARENCY " << Num(t.transparency) << "\n\t\t*MATERIAL_SELFILLUM "
          << Num(t.selfIllumination) << "\n\t\t*MATERIAL_SHADING Blinn\n";
        // The reader draws a material's transparency only as a filter's: without this line it is opaque.
        if (t.transparency > 0)
            s << "\t\t*MATERIAL_XP_TYPE Filter\n";
        s << "\t}\n";
    }
    s << "}\n";
    for (const Part& p : m.parts) {
        s << "*GEOMOBJECT {\n\t*NODE_NAME \"" << p.name << "\"\n\t*NODE_TM {\n\t\t*NODE_NAME \"" << p.name
          << "\"\n\t\t*TM_ROW0 1.0000\t0.0000\t0.0000\n\t\t*TM_ROW1 0.0000\t1.0000\t0.0000\n"
          << "\t\t*TM_ROW2 0.0000\t0.0000\t1.0000\n\t\t*TM_ROW3 0.0000\t0.0000\t0.0000\n"
          << "\t\t*TM_POS 0.0000\t0.0000\t0.0000\n\t}\n\t*MESH {\n\t\t*TIMEVALUE 0\n"
          << "\t\t*MESH_NUMVERTEX " << p.vertices.size() << "\n\t\t*MESH_NUMFACES " << p.faces.size()
          << "\n\t\t*MESH_VERTEX_LIST {\n";
        for (std::size_t i = 0; i < p.vertices.size(); ++i)
            s << "\t\t\t*MESH_VERTEX " << i << "\t" << Num(p.vertices[i].x) << "\t" << Num(p.vertices[i].y) << "\t"
              << Num(p.vertices[i].z) << "\n";
        s << "\t\t}\n\t\t*MESH_FACE_LIST {\n";
        for (std::size_t i = 0; i < p.faces.size(); ++i)
            s << "\t\t\t*MESH_FACE " << i << ": A: " << p.faces[i][0] << " B: " << p.faces[i][1]
              << " C: " << p.faces[i][2] << " AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING 0 *MESH_MTLID 0\n";
        s << "\t\t}\n";
        if (p.cornerNormal) {
            const V3 n = *p.cornerNormal;
            const std::string v = Num(n.x) + "\t" + Num(n.y) + "\t" + Num(n.z) + "\n";
            s << "\t\t*MESH_NORMALS {\n";
            for (std::size_t i = 0; i < p.faces.size(); ++i) {
                s << "\t\t\t*MESH_FACENORMAL " << i << "\t" << v;
                for (int k = 0; k < 3; ++k)
                    s << "\t\t\t\t*MESH_VERTEXNORMAL " << p.faces[i][static_cast<std::size_t>(k)] << "\t" << v;
            }
            s << "\t\t}\n";
        }
        s << "\t}\n\t*MATERIAL_REF " << p.material << "\n}\n";
    }
    return s.str();
}

// ---- LightWave scenes (dialect 3): objects with their motions, in seconds at 30 frames a second

struct Key {
    double time;
    double value;
};

// One channel's envelope; a single key is a constant.
std::string Envelope(const std::vector<Key>& keys, bool repeat)
{
    std::ostringstream s;
    s << "{ Envelope\n  " << keys.size() << "\n";
    for (std::size_t i = 0; i < keys.size(); ++i)
        s << "  Key " << Num(keys[i].value) << " " << Num(keys[i].time) << " " << (i == 0 ? 0 : 3) << " 0 0 0 0 0 0\n";
    s << "  Behaviors 1 " << (repeat ? 2 : 1) << "\n}\n";
    return s.str();
}

struct Motion {
    // Per channel (x, y, z, heading, pitch, bank, scale x, y, z): the keys; empty: the default.
    std::array<std::vector<Key>, 9> channels;
    bool repeat = true;

    static Motion At(V3 p)
    {
        Motion m;
        m.channels[0] = {{0, p.x}};
        m.channels[1] = {{0, p.y}};
        m.channels[2] = {{0, p.z}};
        return m;
    }
};

std::string MotionText(const Motion& motion)
{
    std::ostringstream s;
    s << "NumChannels 9\n";
    for (int i = 0; i < 9; ++i) {
        std::vector<Key> keys = motion.channels[static_cast<std::size_t>(i)];
        if (keys.empty())
            keys = {{0, i >= 6 ? 1.0 : 0.0}};
        s << "Channel " << i << "\n" << Envelope(keys, motion.repeat);
    }
    return s.str();
}

struct SceneItem {
    std::string file;
    Motion motion;
    int parent = 0;              // 1-based object number, 0: none
    std::vector<Key> dissolve{}; // empty: always shown
};

std::string Lws(double seconds, const std::vector<SceneItem>& items)
{
    std::ostringstream s;
    s << "LWSC\n3\n\nFirstFrame 0\nLastFrame " << static_cast<int>(std::lround(seconds * 30))
      << "\nFrameStep 1\nFramesPerSecond 30\n\n";
    for (const SceneItem& item : items) {
        s << "LoadObjectLayer 1 " << item.file << "\nObjectMotion\n" << MotionText(item.motion);
        if (!item.dissolve.empty())
            s << "ObjectDissolve (envelope)\n" << Envelope(item.dissolve, false);
        if (item.parent > 0) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%08X", 0x10000000u | static_cast<unsigned>(item.parent - 1));
            s << "ParentItem " << hex << "\n";
        }
        s << "\n";
    }
    return s.str();
}

// ---- LightWave objects (the first format), for the marks drawn with lines: a two-point polygon is drawn
// as a line a pixel wide however near or far it stands, so that a mark made of them neither widens into
// a band in front of the camera nor breaks into dots far off. The file's frame is the engine's: x right,
// y up, z forward.

struct LightWaveObject {
    struct Surface {
        std::string name;
        Colour colour;
        double transparency = 0.0;
    };
    std::vector<Surface> surfaces;
    std::vector<V3> points;
    std::vector<std::vector<int>> polygons; // two or three points, then the surface's index

    int AddSurface(const std::string& name, Colour c, double transparency = 0.0)
    {
        surfaces.push_back({name, c, transparency});
        return static_cast<int>(surfaces.size()) - 1;
    }
    int Add(V3 p)
    {
        points.push_back(p);
        return static_cast<int>(points.size()) - 1;
    }
    // A closed polyline through the points of those indices.
    void Loop(const std::vector<int>& corners, int surface)
    {
        const std::size_t n = corners.size();
        for (std::size_t i = 0; i < n; ++i)
            polygons.push_back({corners[i], corners[(i + 1) % n], surface});
    }
    // A triangle seen from the side away from `inside`.
    void Face(int a, int b, int c, V3 inside, int surface)
    {
        const std::array<int, 3> t = FacingAway(points, a, b, c, inside);
        polygons.push_back({t[0], t[1], t[2], surface});
    }
};

// The object file: every surface lit by itself (no diffuse light); its lines drawn from both sides, its
// triangles from outside.
std::string Lwob(const LightWaveObject& shape)
{
    auto u16 = [](std::string& out, unsigned v) {
        out += static_cast<char>((v >> 8) & 0xFF);
        out += static_cast<char>(v & 0xFF);
    };
    auto u32 = [&](std::string& out, std::uint32_t v) {
        u16(out, v >> 16);
        u16(out, v & 0xFFFF);
    };
    auto f32 = [&](std::string& out, double v) {
        const float f = static_cast<float>(v);
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        u32(out, bits);
    };
    auto name = [](std::string& out, const std::string& text) {
        out += text;
        out += '\0';
        if (out.size() % 2 != 0)
            out += '\0';
    };
    auto chunk = [&](std::string& out, const char* id, const std::string& body) {
        out += id;
        u32(out, static_cast<std::uint32_t>(body.size()));
        out += body;
        if (body.size() % 2 != 0)
            out += '\0';
    };
    auto sub = [&](std::string& out, const char* id, const std::string& body) {
        out += id;
        u16(out, static_cast<unsigned>(body.size()));
        out += body;
    };
    std::string points, names, polygons, surfaces;
    for (const V3& p : shape.points) {
        f32(points, p.x);
        f32(points, p.y);
        f32(points, p.z);
    }
    for (const LightWaveObject::Surface& s : shape.surfaces)
        name(names, s.name);
    for (const std::vector<int>& p : shape.polygons) {
        u16(polygons, static_cast<unsigned>(p.size() - 1));
        for (std::size_t k = 0; k + 1 < p.size(); ++k)
            u16(polygons, static_cast<unsigned>(p[k]));
        u16(polygons, static_cast<unsigned>(p.back() + 1));
    }
    for (const LightWaveObject::Surface& s : shape.surfaces) {
        std::string body;
        name(body, s.name);
        const auto byte = [](double v) { return static_cast<char>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
        sub(body, "COLR", std::string{byte(s.colour.r), byte(s.colour.g), byte(s.colour.b), '\0'});
        std::string v;
        f32(v, 1.0);
        sub(body, "VLUM", v);
        v.clear();
        f32(v, 0.0);
        sub(body, "VDIF", v);
        v.clear();
        f32(v, s.transparency);
        sub(body, "VTRN", v);
        chunk(surfaces, "SURF", body);
    }
    std::string form = "LWOB";
    chunk(form, "PNTS", points);
    chunk(form, "SRFS", names);
    chunk(form, "POLS", polygons);
    form += surfaces;
    std::string file;
    chunk(file, "FORM", form);
    return file;
}

// ---- sounds

constexpr int kRate = 22050;

std::string Wav(const std::vector<double>& samples)
{
    std::string b;
    auto u32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&b](uint16_t v) {
        b.push_back(static_cast<char>(v & 0xFF));
        b.push_back(static_cast<char>(v >> 8));
    };
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    b += "RIFF";
    u32(36 + bytes);
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    b += "data";
    u32(bytes);
    for (double v : samples)
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32000))));
    return b;
}

// A small deterministic noise source.
struct Noise {
    uint32_t state = 0x2545F491u;
    double Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state & 0xFFFF) / 32767.5 - 1.0;
    }
};

// A sound `seconds` long from a function of time.
template <class F> std::vector<double> Synth(double seconds, F f)
{
    std::vector<double> out(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = f(static_cast<double>(i) / kRate);
    return out;
}

// A short fade at both ends keeps the sounds from clicking.
std::vector<double> Faded(std::vector<double> s, double seconds = 0.01)
{
    const std::size_t n = std::min(s.size() / 2, static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < n; ++i) {
        const double k = static_cast<double>(i) / static_cast<double>(n);
        s[i] *= k;
        s[s.size() - 1 - i] *= k;
    }
    return s;
}

std::vector<double> Beeps(const std::vector<double>& pitches, double each)
{
    return Faded(Synth(each * static_cast<double>(pitches.size()), [&](double t) {
        const std::size_t i = std::min(pitches.size() - 1, static_cast<std::size_t>(t / each));
        const double local = t - each * static_cast<double>(i);
        return 0.4 * std::sin(2 * kPi * pitches[i] * t) * std::exp(-6 * local);
    }));
}

std::vector<double> Boom(double seconds, double low, uint32_t seed)
{
    Noise n;
    n.state ^= seed;
    double filtered = 0;
    return Faded(Synth(seconds, [&](double t) {
        filtered += (n.Next() - filtered) * low;
        return 2.5 * filtered * std::exp(-3.5 * t / seconds) + 0.3 * std::sin(2 * kPi * 45 * t) * std::exp(-4 * t);
    }));
}

void WriteSounds()
{
    Write("sounds/engine.wav", Wav(Faded(Synth(1.0, [](double t) {
              return 0.25 * std::sin(2 * kPi * 70 * t) + 0.12 * std::sin(2 * kPi * 140 * t + std::sin(2 * kPi * 3 * t));
          }))));
    Write("sounds/machine.wav", Wav(Faded(Synth(1.0, [](double t) {
              return 0.2 * std::sin(2 * kPi * 110 * t) * (0.6 + 0.4 * std::sin(2 * kPi * 4 * t));
          }))));
    Write("sounds/harvest.wav", Wav(Faded(Synth(0.8, [](double t) {
              return 0.2 * std::sin(2 * kPi * (200 + 60 * std::sin(2 * kPi * 5 * t)) * t);
          }))));
    Write("sounds/cannon.wav", Wav(Boom(0.35, 0.35, 1)));
    Write("sounds/laser.wav", Wav(Faded(Synth(0.3, [](double t) {
              return 0.35 * std::sin(2 * kPi * (1800 - 4000 * t) * t) * std::exp(-8 * t);
          }))));
    Write("sounds/explosion.wav", Wav(Boom(1.4, 0.08, 2)));
    Write("sounds/blast.wav", Wav(Boom(0.6, 0.2, 3)));
    Write("sounds/unselect.wav", Wav(Beeps({440}, 0.08)));
    // The radiation noise of the HUD.
    {
        Noise n;
        Write("sounds/noise.wav", Wav(Faded(Synth(1.0, [&n](double) { return 0.15 * n.Next(); }))));
    }
}

// ---- pictures

// A square RGBA picture of a soft glow: `core` white-hot in the middle fading through `colour` to nothing
// at the rim; `ring` adds a thin bright ring.
void WriteGlow(const std::string& name, Colour colour, double core, bool ring)
{
    constexpr int kSide = 64;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kSide * kSide * 4));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double dx = (x + 0.5) / kSide * 2 - 1, dy = (y + 0.5) / kSide * 2 - 1;
            const double r = std::min(1.0, std::sqrt(dx * dx + dy * dy));
            double glow = std::pow(1 - r, 2.2);
            if (ring)
                glow = std::max(glow, 0.8 * std::exp(-std::pow((r - 0.75) / 0.05, 2)));
            const double hot = std::exp(-std::pow(r / core, 2));
            unsigned char* p = &pixels[static_cast<std::size_t>((y * kSide + x) * 4)];
            const double c[3] = {colour.r, colour.g, colour.b};
            for (int i = 0; i < 3; ++i)
                p[i] = static_cast<unsigned char>(std::lround(255 * std::min(1.0, c[i] * glow + hot)));
            p[3] = static_cast<unsigned char>(std::lround(255 * std::min(1.0, glow + hot)));
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSide;
    image.height = kSide;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        Fail("cannot make " + name);
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr))
        Fail("cannot make " + name);
    bytes.resize(size);
    Write(name, bytes);
}

// ---- effects

void WriteEffects()
{
    WriteGlow("effects/glow_orange.png", {1, 0.55, 0.2}, 0.08, false);
    WriteGlow("effects/glow_blue.png", {0.45, 0.75, 1}, 0.06, true);
    WriteGlow("effects/glow_fire.png", {1, 0.45, 0.1}, 0.35, false);
    WriteGlow("effects/glow_smoke.png", {0.55, 0.55, 0.6}, 0.01, false);
    WriteGlow("effects/glow_yellow.png", {1, 0.85, 0.35}, 0.2, false);
    WriteGlow("effects/glow_green.png", {0.35, 1, 0.45}, 0.2, false);
    Write("effects/engine.flare", "FLARE\n; The glow of an engine or a lamp.\nFadeWithDistance 1\nNominalDistance "
                                  "1.5\nMap glow_orange.png\nColor {1 0.7 0.35}\nBrightness 1\n"
                                  "Size 2\nGlow COLOR={1 0.6 0.3} SIZE=1 POWER=2\nDot COLOR={1 1 0.9} SIZE=0.2 "
                                  "POWER=4\nFadeOffScreen 1\n");
    Write("effects/lamp.flare",
          "FLARE\n; The lamp on a building's mast.\nFadeWithDistance 1\nNominalDistance 1.0\nMap glow_blue.png\nColor "
          "{0.6 0.9 1}\nBrightness 1\nSize 3\n"
          "Glow COLOR={0.5 0.8 1} SIZE=1 POWER=2\nRing COLOR={0.4 0.7 1} SIZE=0.7 "
          "THICKNESS=0.05\nPrimaryRays 4 SIZE=1 THICKNESS=0.02 BRIGHTNESS=0.6\n"
          "FadeOffScreen 1\n");
    Write("effects/fire.flare", "FLARE\n; The ball of fire of an explosion.\nFadeWithDistance 1\nNominalDistance "
                                "10\nMap glow_fire.png\nColor {1 0.55 0.2}\nBrightness 1\n"
                                "Size 6\nGlow COLOR={1 0.5 0.15} SIZE=1 POWER=1.5\nDisc COLOR={1 0.85 0.5} "
                                "SIZE=0.5 RIM=0.3\nRandomStreaks 12 SIZE=1 THICKNESS=0.03 BRIGHTNESS=0.5\n"
                                "FadeOffScreen 1\n");
    Write("effects/spark.flare", "FLARE\n; One spark of an explosion's shower.\nFadeWithDistance 1\nNominalDistance "
                                 "0.8\nMap glow_orange.png\nColor {1 0.8 0.4}\nBrightness 1\n"
                                 "Size 0.8\nGlow COLOR={1 0.7 0.3} SIZE=1 POWER=3\n");
    Write("effects/puff.flare",
          "FLARE\n; A puff of a trail.\nFadeWithDistance 1\nNominalDistance 1.2\nMap glow_smoke.png\nColor {0.8 0.8 "
          "0.85}\nBrightness 0.6\nSize 0.7\n"
          "Glow COLOR={0.85 0.85 0.9} SIZE=1 POWER=1.2\n");
    Write("effects/bolt.flare",
          "FLARE\n; The head of a cannon bolt.\nFadeWithDistance 1\nNominalDistance 1.5\nMap glow_yellow.png\nColor "
          "{1 0.9 0.5}\nBrightness 1\nSize 1.2\n"
          "Glow COLOR={1 0.85 0.4} SIZE=1 POWER=2\nDot COLOR={1 1 1} SIZE=0.3 POWER=4\n");
    Write("effects/beam.flare",
          "FLARE\n; The head of a laser beam.\nFadeWithDistance 1\nNominalDistance 1.5\nMap glow_green.png\nColor "
          "{0.5 1 0.6}\nBrightness 1\nSize 1.2\n"
          "Glow COLOR={0.4 1 0.5} SIZE=1 POWER=2\nDot COLOR={0.9 1 0.9} SIZE=0.3 POWER=4\n");
    Write("effects/smoke.trail", "TRAIL\n; The smoke behind a bolt or a ship.\nSegmentObject puff.flare\n"
                                 "Segments 8\nLifetime 0.6\nMeasure 0.8\nDissolving 1\n");
    Write("effects/sparks.emitter", "EMITTER\n; The shower of sparks of an explosion.\nExplosion\nRepeat 0\n"
                                    "ParticleObject spark.flare\nParticles 24\nDissolving 1\nVelocity MIN=6 MAX=18\n"
                                    "Angle MIN=0 MAX=180\nRadius 0.5\nLifetime MIN=0.4 MAX=1.2\nGravity 9.8\n");
    Write("effects/dust.emitter", "EMITTER\n; The dust a harvester raises.\nVolcano\nRepeat 1\n"
                                  "ParticleObject puff.flare\nParticles 8\nDissolving 1\nVelocity MIN=1 MAX=3\n"
                                  "Angle MIN=0 MAX=40\nRadius 0.8\nLifetime MIN=0.5 MAX=1.5\nGravity 1\n");

    // The explosion: a ball of fire that swells and a shower of sparks, 1.5 s; the shock wave a ring.
    Model debris;
    const int ash = debris.AddMaterial("Ash", {0.25, 0.22, 0.2});
    Prism(debris, "Debris", ash, {0, 0, 0}, 0.6, 0.0, 0.5, 4);
    Write("effects/debris.ase", Ase(debris));
    // An effect node stands at its first frame while it does not play: everything starts shrunk to
    // nothing there, and appears from the first twentieth of a second.
    constexpr double kNothing = 0.001;
    auto appearing = [](Motion m, std::vector<Key> scale) {
        m.repeat = false;
        for (int c = 6; c < 9; ++c)
            m.channels[static_cast<std::size_t>(c)] = scale;
        return m;
    };
    const Motion swell = appearing(Motion::At({0, 0, 0}), {{0, kNothing}, {0.05, 0.3}, {0.4, 1.4}, {1.5, kNothing}});
    Motion fall = appearing(Motion::At({0, 0, 0}), {{0, kNothing}, {0.05, 1}, {1.5, 1}});
    fall.channels[1] = {{0, 0}, {1.5, -1.5}};
    const Motion burst = appearing(Motion::At({0, 0, 0}), {{0, kNothing}, {0.05, 1}, {1.5, 1}});
    Write("effects/explosion.lws",
          Lws(1.5, {{"\\effects\\debris.ase", fall, 0},
                    {"\\effects\\fire.flare", swell, 0, {{0, 1}, {0.05, 0}, {1.2, 0}, {1.5, 1}}},
                    {"\\effects\\sparks.emitter", burst, 0}}));
    Model ring;
    const int glow = ring.AddMaterial("Shock", {1, 0.8, 0.5}, 1.0, 0.5);
    Prism(ring, "Ring", glow, {0, 0, 0}, 1.0, 1.0, 0.2, 16);
    Write("effects/ring.ase", Ase(ring));
    Motion wave = appearing(Motion::At({0, 0, 0}), {});
    for (int c = 6; c < 9; ++c)
        wave.channels[static_cast<std::size_t>(c)] = {{0, kNothing}, {0.05, 0.2}, {1.0, c == 7 ? 1.0 : 12.0}};
    Write("effects/shockwave.lws", Lws(1.0, {{"\\effects\\ring.ase", wave, 0}}));
    // The composition of a new object: a glowing frame that rises around it.
    Model frame;
    const int light = frame.AddMaterial("Frame", {0.5, 0.9, 1}, 1.0, 0.4);
    Prism(frame, "Frame", light, {0, 0, 0}, 3.0, 3.0, 0.3, 8);
    Write("effects/frame.ase", Ase(frame));
    Motion rise = appearing(Motion::At({0, 0, 0}), {{0, kNothing}, {0.05, 1}, {2, 1}});
    rise.channels[1] = {{0, 0}, {2.0, 6.0}};
    Write("effects/compose.lws", Lws(2.0, {{"\\effects\\frame.ase", rise, 0}}));
}

// ---- the sides' models and objects

struct Palette {
    Colour hull, accent, dark;
};

const Palette kVav{{0.62, 0.66, 0.74}, {0.2, 0.45, 0.95}, {0.25, 0.27, 0.32}};
const Palette kStone{{0.6, 0.48, 0.36}, {0.9, 0.5, 0.12}, {0.3, 0.24, 0.2}};
const Palette kDavozad{{0.42, 0.5, 0.4}, {0.55, 0.95, 0.3}, {0.2, 0.18, 0.26}};

// The kinds of model; each side draws every kind in its colours.
enum class Shape {
    Headquarters,
    Factory,
    Power,
    Lab,
    Turret,
    Harvester,
    Fighter,
    Heavy,
    Builder,
    Transporter,
    Destroyer
};

struct ShapeInfo {
    Shape shape;
    const char* file;
};

const ShapeInfo kShapes[] = {
    {Shape::Headquarters, "headquarters"},
    {Shape::Factory, "factory"},
    {Shape::Power, "power"},
    {Shape::Lab, "lab"},
    {Shape::Turret, "turret"},
    {Shape::Harvester, "harvester"},
    {Shape::Fighter, "fighter"},
    {Shape::Heavy, "heavy"},
    {Shape::Builder, "builder"},
    {Shape::Transporter, "transporter"},
    {Shape::Destroyer, "destroyer"},
};

// Writes the still parts of a model (`name`.ase) and its moving part (`name`_moving.ase); answers the
// scene items that put them together with their lights, trails and emitters.
std::vector<SceneItem> BuildModel(const std::string& side, const std::string& name, Shape shape, const Palette& c)
{
    Model still, moving;
    const int hull = still.AddMaterial("Hull", c.hull);
    const int accent = still.AddMaterial("Accent", c.accent);
    const int dark = still.AddMaterial("Dark", c.dark);
    const int window = still.AddMaterial("Windows", {0.9, 0.95, 1.0}, 0.8);
    const int mHull = moving.AddMaterial("Hull", c.hull);
    const int mAccent = moving.AddMaterial("Accent", c.accent);
    std::vector<SceneItem> items;
    const std::string folder = "\\models\\" + side + "\\";
    Motion spin = Motion::At({0, 0, 0});
    spin.channels[3] = {{0, 0}, {2, 2 * kPi}};
    Motion bob = Motion::At({0, 0, 0});
    bob.channels[1] = {{0, 0}, {1, 0.3}, {2, 0}};
    // LightWave's frame: y up, z forward; the ASE files are z up, y forward.
    auto at = [](double x, double up, double forward) { return Motion::At({x, up, forward}); };
    bool hasMoving = true;
    // The buildings' decks stand on a pylon down to the plain.
    const bool building = shape == Shape::Headquarters || shape == Shape::Factory || shape == Shape::Power ||
                          shape == Shape::Lab || shape == Shape::Turret;
    if (building)
        Prism(still, "Pylon", dark, {0, 0, kGroundLevel}, shape == Shape::Turret ? 1.2 : 3.0,
              shape == Shape::Turret ? 1.0 : 2.2, -kGroundLevel, 6);
    Motion movingMotion = spin;
    switch (shape) {
    case Shape::Headquarters:
        Box(still, "Base", hull, {-7, -7, 0}, {7, 7, 4});
        Box(still, "Hall", dark, {-5, -5, 4}, {5, 5, 7});
        Box(still, "Windows", window, {-5.2, -3, 4.5}, {5.2, 3, 6});
        Prism(still, "Tower", accent, {4, 4, 7}, 1.2, 0.8, 7, 6);
        Prism(moving, "Dish", mAccent, {0, 0, 0}, 0.2, 2.5, 1.2, 8);
        movingMotion = at(4, 14, 4);
        movingMotion.channels[3] = spin.channels[3];
        items.push_back({"\\effects\\lamp.flare", at(-5, 8, -5), 1});
        break;
    case Shape::Factory:
        Box(still, "Hall", hull, {-6, -5, 0}, {6, 5, 5});
        Box(still, "Roof", dark, {-6.2, -5.2, 5}, {6.2, 5.2, 5.6});
        Box(still, "Door", accent, {-3, -5.3, 0}, {3, -4.8, 4});
        Prism(still, "Chimney", dark, {4, 3, 5.6}, 0.9, 0.7, 4, 8);
        Box(moving, "Crane", mAccent, {-4, -0.3, 0}, {4, 0.3, 0.5});
        movingMotion = at(0, 6, 0);
        movingMotion.channels[0] = {{0, -1.5}, {1, 1.5}, {2, -1.5}};
        items.push_back({"\\effects\\dust.emitter", at(4, 10, 3), 1});
        break;
    case Shape::Power:
        Prism(still, "Core", hull, {0, 0, 0}, 4, 3, 6, 8);
        Prism(still, "Cap", accent, {0, 0, 6}, 3, 1.5, 1.5, 8);
        Prism(moving, "Rotor", mHull, {0, 0, 0}, 2.2, 2.2, 0.4, 3);
        movingMotion = at(0, 8, 0);
        movingMotion.channels[3] = spin.channels[3];
        items.push_back({"\\effects\\lamp.flare", at(0, 9, 0), 1});
        break;
    case Shape::Lab:
        Prism(still, "Ring", hull, {0, 0, 0}, 5, 5, 2, 10);
        Dome(still, "Dome", window, {0, 0, 2}, 4, 4, 10);
        Prism(moving, "Antenna", mAccent, {0, 0, 0}, 0.3, 0.1, 3, 4);
        movingMotion = at(0, 6, 0);
        movingMotion.channels[3] = spin.channels[3];
        break;
    case Shape::Turret:
        Prism(still, "Base", dark, {0, 0, 0}, 2.2, 1.8, 1.5, 8);
        Box(moving, "Head", mHull, {-1.2, -1.2, 0}, {1.2, 1.2, 1.2});
        Box(moving, "Barrel", mAccent, {-0.2, 1.2, 0.4}, {0.2, 3.5, 0.8});
        movingMotion = at(0, 1.5, 0);
        movingMotion.channels[3] = {{0, -0.6}, {1.5, 0.6}, {3, -0.6}};
        break;
    case Shape::Harvester:
        Box(still, "Body", hull, {-1.5, -2.5, -0.8}, {1.5, 2, 0.8});
        Box(still, "Tank", accent, {-1.2, -2.2, 0.8}, {1.2, 0.5, 1.8});
        Box(moving, "Scoop", mHull, {-1.2, 0, -0.4}, {1.2, 1.5, 0.2});
        movingMotion = at(0, 0, 2);
        movingMotion.channels[4] = {{0, 0}, {1, 0.5}, {2, 0}};
        items.push_back({"\\effects\\dust.emitter", at(0, -1, 2.5), 1});
        break;
    case Shape::Fighter:
        Hull(still, "Hull", hull, 4, 3, 1.2);
        Box(still, "Wings", accent, {-2.5, -1.2, -0.1}, {2.5, -0.4, 0.1});
        hasMoving = false;
        break;
    case Shape::Heavy:
        Hull(still, "Hull", hull, 6, 4, 2);
        Box(still, "Wings", accent, {-3.5, -1.8, -0.2}, {3.5, -0.6, 0.2});
        Box(still, "Cabin", window, {-0.5, 0.5, 0.5}, {0.5, 1.5, 0.9});
        hasMoving = false;
        break;
    case Shape::Builder:
        Box(still, "Body", hull, {-1.5, -2, -0.8}, {1.5, 2, 0.8});
        Box(still, "Cabin", window, {-1, 1, 0.8}, {1, 1.8, 1.4});
        Box(moving, "Arm", mAccent, {-0.2, 0, -0.2}, {0.2, 2.5, 0.2});
        movingMotion = at(0, 1, -1);
        movingMotion.channels[3] = {{0, -0.8}, {1, 0.8}, {2, -0.8}};
        break;
    case Shape::Transporter:
        Box(still, "Hull", hull, {-2, -5, -1}, {2, 4, 1.2});
        Hull(still, "Nose", accent, 3, 4, 1.5);
        Box(still, "Hold", dark, {-2.2, -4, -1.2}, {2.2, 0, 0});
        hasMoving = false;
        break;
    case Shape::Destroyer:
        Hull(still, "Hull", hull, 9, 5, 2.5);
        Box(still, "Bridge", dark, {-1, -1.5, 0.5}, {1, 0.5, 1.8});
        Box(moving, "Gun", mAccent, {-0.3, 0, -0.3}, {0.3, 3, 0.3});
        movingMotion = at(0, 1.8, 0.5);
        movingMotion.channels[3] = {{0, -0.4}, {1.5, 0.4}, {3, -0.4}};
        break;
    }
    Write("models/" + side + "/" + name + ".ase", Ase(still));
    std::vector<SceneItem> scene = {{folder + name + ".ase", Motion::At({0, 0, 0}), 0}};
    if (hasMoving) {
        Write("models/" + side + "/" + name + "_moving.ase", Ase(moving));
        scene.push_back({folder + name + "_moving.ase", movingMotion, 1});
    }
    const bool ship = shape == Shape::Fighter || shape == Shape::Heavy || shape == Shape::Transporter ||
                      shape == Shape::Destroyer || shape == Shape::Harvester || shape == Shape::Builder;
    if (ship) {
        // Engines: a glow at the tail and the smoke behind it; the whole ship bobs a little.
        scene[0].motion = bob;
        scene.push_back({"\\effects\\engine.flare", at(0, 0, -2.5), 1});
        scene.push_back({"\\effects\\smoke.trail", at(0, 0, -2.8), 1});
    }
    scene.insert(scene.end(), items.begin(), items.end());
    return scene;
}

// One prototype of a side: its class, name, model and the numbers that make it play.
struct Unit {
    const char* cls;
    const char* name;
    Shape shape;
    int cost;
    double armor;
    double speed;    // 0: a building
    const char* gun; // shot file in \shots\, or null; only a fighter, destroyer or defender fires one
    double range;
    double interval; // seconds between shots
    double power;    // supply > 0, consumption < 0
};

const Unit kVavUnits[] = {
    {"Factory", "Headquarters", Shape::Headquarters, 1500, 30, 0, nullptr, 0, 0, 20},
    {"Factory", "Hi-Tech", Shape::Factory, 900, 4, 0, nullptr, 0, 0, -8},
    {"Harvester", "Hery", Shape::Harvester, 300, 2, 9, nullptr, 0, 0, 0},
    {"Fighter", "S5", Shape::Fighter, 250, 1.5, 16, "cannon", 40, 0.8, 0},
    {"Fighter", "Gabel", Shape::Fighter, 300, 2, 14, "laser", 45, 1.0, 0},
    {"Fighter", "S3", Shape::Fighter, 350, 2, 18, "laser", 50, 0.9, 0},
    {"Fighter", "Reven", Shape::Heavy, 600, 4, 10, "cannon", 55, 0.7, 0},
    {"Builder", "Rocky", Shape::Builder, 400, 2, 8, nullptr, 0, 0, 0},
    {"Defender", "Turret", Shape::Turret, 300, 4, 0, "cannon", 50, 0.9, -2},
    {"Defender", "Tracer", Shape::Turret, 450, 5, 0, "laser", 60, 0.8, -3},
    {"Destroyer", "Dubbler", Shape::Destroyer, 700, 5, 8, "cannon", 60, 1.1, 0},
    {"Destroyer", "Army Unit", Shape::Destroyer, 900, 6, 7, "laser", 65, 1.0, 0},
    {"Laboratory", "Reflector", Shape::Lab, 800, 4, 0, nullptr, 0, 0, -6},
    {"Power Station", "Flat", Shape::Power, 600, 4, 0, nullptr, 0, 0, 30},
    {"Transporter", "Whale", Shape::Transporter, 500, 3, 10, nullptr, 0, 0, 0},
};

const Unit kStoneUnits[] = {
    {"Factory", "Factor", Shape::Headquarters, 1500, 30, 0, nullptr, 0, 0, 20},
    {"Factory", "Metro", Shape::Factory, 900, 4, 0, nullptr, 0, 0, -8},
    {"Harvester", "Drain", Shape::Harvester, 300, 2, 9, nullptr, 0, 0, 0},
    {"Builder", "Cruncher", Shape::Builder, 400, 2, 8, nullptr, 0, 0, 0},
    {"Power Station", "Tytanus", Shape::Power, 600, 4, 0, nullptr, 0, 0, 30},
    {"Fighter", "En", Shape::Fighter, 250, 1.5, 16, "cannon", 40, 0.8, 0},
    {"Fighter", "Mitri", Shape::Fighter, 300, 2, 14, "laser", 45, 1.0, 0},
    {"Fighter", "Worm", Shape::Fighter, 350, 2, 17, "cannon", 45, 0.7, 0},
    {"Fighter", "Coulus", Shape::Heavy, 600, 4, 10, "laser", 55, 0.8, 0},
    {"Defender", "Buzzer", Shape::Turret, 300, 4, 0, "cannon", 50, 0.9, -2},
    {"Defender", "Drippin", Shape::Turret, 450, 5, 0, "laser", 60, 0.8, -3},
    {"Destroyer", "Dailin", Shape::Destroyer, 700, 5, 8, "cannon", 60, 1.1, 0},
    {"Destroyer", "Sconer", Shape::Destroyer, 900, 6, 7, "laser", 65, 1.0, 0},
    {"Transporter", "Tyonfus", Shape::Transporter, 500, 3, 10, nullptr, 0, 0, 0},
    {"Laboratory", "Kufus", Shape::Lab, 800, 4, 0, nullptr, 0, 0, -6},
};

// The third side: one factory builds everything; it needs no power station.
const Unit kDavozadUnits[] = {
    {"Factory", "Collapsar", Shape::Headquarters, 1500, 30, 0, nullptr, 0, 0, 20},
    {"Harvester", "Hoover", Shape::Harvester, 300, 2, 9, nullptr, 0, 0, 0},
    {"Defender", "Squeezer", Shape::Turret, 300, 4, 0, "cannon", 50, 0.9, -2},
    {"Defender", "Vexe", Shape::Turret, 450, 5, 0, "laser", 60, 0.8, -3},
    {"Fighter", "Ceylon", Shape::Fighter, 300, 2, 16, "laser", 45, 0.9, 0},
    {"Destroyer", "Lab", Shape::Destroyer, 700, 5, 8, "cannon", 60, 1.1, 0},
};

struct ClassInfo {
    const char* name;
    const char* file;
    double priority;
};

const ClassInfo kClasses[] = {
    {"Factory", "factory", 5},       {"Harvester", "harvester", 2},         {"Fighter", "fighter", 3},
    {"Builder", "builder", 2},       {"Defender", "defender", 4},           {"Destroyer", "destroyer", 4},
    {"Laboratory", "laboratory", 3}, {"Power Station", "power_station", 3}, {"Transporter", "transporter", 2},
};

std::string FileName(const std::string& name)
{
    std::string f;
    for (char ch : name)
        f += ch == ' ' ? '_' : ch == '-' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return f;
}

std::string ObjectFile(const std::string& side, const Unit& u, const std::string& shapeFile)
{
    const bool building = u.speed == 0;
    const std::string cls = u.cls;
    std::ostringstream s;
    s << "OBJECT\n";
    s << "Nickname \"" << u.name << "\"\n";
    s << "Shape \\models\\" << side << "\\" << shapeFile << ".lws LOOP_START=0 LOOP_END=2 OPERATION_START=0 "
      << "OPERATION_END=2 OPERATION_LOOP_START=0 OPERATION_LOOP_END=2 MOTION_START=0 MOTION_END=2 "
      << "MOTION_LOOP_START=0 MOTION_LOOP_END=2 EXPLOSION=\\effects\\explosion.lws SHOCK_WAVE=\\effects\\shockwave.lws "
      << "COMPOSITION=\\effects\\compose.lws\n";
    s << "Sound \\sounds\\" << (building ? "machine" : "engine") << ".wav OPERATION=\\sounds\\"
      << (cls == "Harvester" ? "harvest" : "machine") << ".wav EXPLOSION=\\sounds\\explosion.wav\n";
    s << "Cost " << u.cost << "\n";
    s << "Armor " << Num(u.armor) << "\n";
    s << "ShieldQuality 1\nSensibilityFactor 1\nImpactForceFactor 0.5\nPerturbationDuration 0.5\n";
    s << "SensorEfficiency 1\nRepairable 1\nSellable 1\n";
    if (u.power > 0)
        s << "PowerSupply " << Num(u.power) << "\n";
    else if (u.power < 0)
        s << "PowerConsumption " << Num(-u.power) << "\n";
    if (building) {
        s << "Stationary 1\n";
    } else {
        s << "Maneuverable 1\nAvoidance 1\n";
        s << "LinearVelocity " << Num(u.speed) << "\nLinearAcceleration " << Num(u.speed * 0.8) << "\n";
        s << "AngularVelocity 120\nAngularAcceleration 240\nInertiaFactor 0.5\n";
    }
    if (cls == "Fighter" || cls == "Destroyer" || cls == "Defender") {
        s << "Military 1\n";
        if (!building)
            s << "Formation Delta\n";
    }
    if (u.gun != nullptr)
        s << "AddGun Main \\shots\\" << u.gun << ".obj RANGE=" << Num(u.range)
          << " FIELD_OF_FIRE=" << (building ? 360 : 90) << " FIRE_DURATION=0.1 FIRE_INTERVAL=" << Num(u.interval)
          << " POSITION={0 1 1} THRUST=1\n";
    if (cls == "Harvester")
        s << "Harvester 1\nCapacity 200\nHarvestPlace {0 0 3}\n";
    if (cls == "Transporter")
        s << "Transporter 1\nDockRadius 4\nCapacity 4\nDockingPlace POSITION={0 0 -4}\n";
    if (cls == "Builder")
        s << "Builder 1\nBuildInterval 4\nBuildPlace POSITION={0 0 6}\n";
    if (cls == "Factory") {
        s << "Factory 1\nBuildInterval 3\nBuildPlace POSITION={0 0 12}\nLaunchInterval 2\n"
          << "LaunchPlace POSITION={0 0 12}\n";
        // A side's headquarters takes its harvesters' loads.
        if (u.shape == Shape::Headquarters)
            s << "Depot 1\nDockRadius 6\nDockingPlace POSITION={8 0 0}\n";
    }
    if (cls == "Laboratory")
        s << "ChargeEfficiency 0.1\n";
    s << "RegenerationEfficiency 0.002\nShockWaveEfficiency 1\nShockWaveForceFactor 1\n";
    return s.str();
}

void WriteSide(const std::string& side, const Palette& palette, const Unit* units, std::size_t count)
{
    std::vector<bool> written(std::size(kShapes), false);
    for (std::size_t i = 0; i < std::size(kShapes); ++i) {
        bool used = false;
        for (std::size_t u = 0; u < count; ++u)
            used = used || units[u].shape == kShapes[i].shape;
        if (!used)
            continue;
        Write("models/" + side + "/" + kShapes[i].file + ".lws",
              Lws(2.0, BuildModel(side, kShapes[i].file, kShapes[i].shape, palette)));
    }
    for (const ClassInfo& c : kClasses) {
        std::ostringstream cls;
        cls << "OBJECT_CLASS\nPriority " << Num(c.priority) << "\n";
        for (std::size_t u = 0; u < count; ++u)
            if (std::string(units[u].cls) == c.name) {
                const char* shapeFile = "";
                for (const ShapeInfo& s : kShapes)
                    if (s.shape == units[u].shape)
                        shapeFile = s.file;
                const std::string file = FileName(units[u].name);
                Write("sides/" + side + "/" + file + ".obj", ObjectFile(side, units[u], shapeFile));
                cls << "AddObject \"" << units[u].name << "\" " << file << ".obj\n";
            }
        // The units' spoken requests and acknowledgements, in the side's voice (tools/voices/words.txt).
        for (int n = 1; n <= 3; ++n)
            cls << "AddRequest Request" << n << " \\speech\\" << side << "\\request_" << n << ".wav\n";
        for (int n = 1; n <= 3; ++n)
            cls << "AddAcknowledge Acknowledge" << n << " \\speech\\" << side << "\\acknowledge_" << n << ".wav\n";
        Write("sides/" + side + "/" + c.file + ".cls", cls.str());
    }
}

// The invention classes a mission's research tree switches on; every side defines all of them, each
// with one invention that costs more the further down the tree it stands.
struct InventionInfo {
    const char* name;
    int cost;
};

const InventionInfo kInventions[] = {
    {"Harvest", 400}, {"Harvester", 500}, {"Mothership", 900}, {"Power", 600}, {"Production", 700},
    {"Sell", 300},    {"Shield", 800},    {"Spark", 500},      {"Blast", 700}, {"Chaos", 900},
    {"Shock", 800},   {"Nullify", 1000},  {"Outburst", 1200},
};

void WriteInventions(const std::string& side)
{
    for (const InventionInfo& i : kInventions) {
        const std::string file = "research_" + FileName(i.name);
        Write("sides/" + side + "/" + file + ".icl",
              "INVENTION_CLASS\nAddInvention \"" + std::string(i.name) + "\" " + file + ".inv\n");
        Write("sides/" + side + "/" + file + ".inv",
              "INVENTION\nNickname \"" + std::string(i.name) + "\"\nCost " + std::to_string(i.cost) + "\n");
    }
}

// ---- shots and resources

void WriteShots()
{
    Model bolt;
    const int metal = bolt.AddMaterial("Bolt", {1, 0.85, 0.4}, 1.0);
    Prism(bolt, "Bolt", metal, {0, -0.6, 0}, 0.15, 0.0, 1.2, 4);
    Write("models/shots/bolt.ase", Ase(bolt));
    Model beam;
    const int green = beam.AddMaterial("Beam", {0.4, 1, 0.5}, 1.0, 0.3);
    Box(beam, "Beam", green, {-0.08, -2, -0.08}, {0.08, 2, 0.08});
    Write("models/shots/beam.ase", Ase(beam));
    Write("models/shots/bolt.lws", Lws(1.0, {{"\\models\\shots\\bolt.ase", Motion::At({0, 0, 0}), 0},
                                             {"\\effects\\bolt.flare", Motion::At({0, 0, 0}), 1},
                                             {"\\effects\\smoke.trail", Motion::At({0, 0, -0.8}), 1}}));
    Write("models/shots/beam.lws", Lws(1.0, {{"\\models\\shots\\beam.ase", Motion::At({0, 0, 0}), 0},
                                             {"\\effects\\beam.flare", Motion::At({0, 0, 2}), 1}}));
    Write("shots/cannon.obj", "OBJECT\nNickname \"Cannon bolt\"\nMissile 1\n"
                              "Shape \\models\\shots\\bolt.lws EXPLOSION=\\effects\\explosion.lws\n"
                              "Sound \\sounds\\cannon.wav EXPLOSION=\\sounds\\blast.wav\n"
                              "LinearVelocity 60\nLinearAcceleration 200\nArmor 3\nShockWaveEfficiency 0\nCost 0\n");
    Write("shots/laser.obj", "OBJECT\nNickname \"Laser beam\"\nLaser 1\n"
                             "Shape \\models\\shots\\beam.lws\n"
                             "Sound \\sounds\\laser.wav EXPLOSION=\\sounds\\blast.wav\n"
                             "LinearVelocity 90\nLinearAcceleration 400\nArmor 1\nShockWaveEfficiency 0\nCost 0\n");

    // The resources: a crystal outcrop (ferrum) and a vent of gas (hydrogenium). A harvester works with
    // its harvest place against the source's middle, so a source does no harm to what touches it.
    Model crystal;
    const int ore = crystal.AddMaterial("Ore", {0.55, 0.7, 0.8}, 0.2);
    const int rock = crystal.AddMaterial("Rock", {0.45, 0.42, 0.4});
    Prism(crystal, "Foot", rock, {0, 0, 0}, 3.5, 2.5, 1.5, 7);
    Prism(crystal, "Crystal A", ore, {0.5, 0, 1.5}, 1.0, 0.0, 5, 5);
    Prism(crystal, "Crystal B", ore, {-1.3, 0.8, 1.5}, 0.7, 0.0, 3.5, 5, 0.5);
    Prism(crystal, "Crystal C", ore, {0.6, -1.4, 1.5}, 0.6, 0.0, 2.8, 5, 1.0);
    Write("models/resources/crystal.ase", Ase(crystal));
    Write("models/resources/crystal.lws", Lws(2.0, {{"\\models\\resources\\crystal.ase", Motion::At({0, 0, 0}), 0},
                                                    {"\\effects\\lamp.flare", Motion::At({0, 5, 0}), 1}}));
    Model vent;
    const int stone = vent.AddMaterial("Vent", {0.5, 0.45, 0.35});
    Prism(vent, "Vent", stone, {0, 0, 0}, 3, 1.5, 2, 9);
    Write("models/resources/vent.ase", Ase(vent));
    Write("models/resources/vent.lws", Lws(2.0, {{"\\models\\resources\\vent.ase", Motion::At({0, 0, 0}), 0},
                                                 {"\\effects\\dust.emitter", Motion::At({0, 2, 0}), 1}}));
    Write("resources/crystal.obj", "OBJECT\nNickname \"Crystal\"\nResource FERRUM\nCapacity 3000\n"
                                   "Shape \\models\\resources\\crystal.lws LOOP_START=0 LOOP_END=2\n"
                                   "Stationary 1\nArmor 10\nImpactForceFactor 0\nHarvestPlace {0 0 5}\n");
    // The portal joining two environments of a level: a ring over the plain that hums. Its foot glows a
    // deep cyan of its own, so that the pad stands out from any ground by day or by night (a grey foot
    // took the ground's colour and showed at night as a dark disc); the ring is paler, so that its rim
    // reads against the foot. Both keep a low red, so that the world's light brightens them without
    // washing them out to white. The shapes set the portal's volume: only the colours are the look's.
    Model ring;
    const int glow = ring.AddMaterial("Portal", {0.7, 0.95, 1.0}, 1.0, 0.3);
    const int frame = ring.AddMaterial("Frame", {0.12, 0.42, 0.68}, 0.45);
    Prism(ring, "Foot", frame, {0, 0, 0}, 6, 5, 1, 12);
    Annulus(ring, "Ring", glow, 4, 5.5, 0.6, 16);
    Write("models/resources/portal.ase", Ase(ring));
    Write("models/resources/portal.lws", Lws(2.0, {{"\\models\\resources\\portal.ase", Motion::At({0, 1, 0}), 0},
                                                   {"\\effects\\lamp.flare", Motion::At({0, 3, 0}), 1}}));
    // A traveller waits in front of the ring, to its left, and is sent over half a second into the
    // portal's window of a second (a window no longer than the delay passes nobody); it comes out in front
    // of the destination's ring, to its right, and drives on. Both places lie clear of the ring's volume
    // (radius 10) by the largest traveller's radius (PortalRadius). The ring is an obstacle without
    // damage (no impact force): a unit whose way crosses it is not hurt by touching it.
    Write("resources/portal.obj", "OBJECT\nNickname \"Portal\"\nPortal 1\nPortalRadius 12\n"
                                  "TeleportingDuration 0.5\nTeleportingInterval 1\nDockingPlace POSITION={-12 2 20}\n"
                                  "LaunchPlace POSITION={12 2 20}\n"
                                  "Shape \\models\\resources\\portal.lws LOOP_START=0 LOOP_END=2\n"
                                  "Sound \\sounds\\machine.wav\nStationary 1\nArmor 50\nImpactForceFactor 0\n");
    Write("resources/vent.obj", "OBJECT\nNickname \"Gas vent\"\nResource HYDROGENIUM\nCapacity 2000\n"
                                "Shape \\models\\resources\\vent.lws LOOP_START=0 LOOP_END=2\n"
                                "Stationary 1\nArmor 10\nImpactForceFactor 0\nHarvestPlace {0 0 4}\n");
}

// ---- the ground and the sky

double Height(double x, double y)
{
    // Rolling hills, flattened over the battlefield (x within 90, y from -40 to 150).
    const double hills = 6 * std::sin(x * 0.021) * std::cos(y * 0.017) + 3 * std::sin((x + y) * 0.05) +
                         10 * std::pow(std::min(1.0, std::hypot(x, y - 55) / 450), 2);
    const double dx = std::max(0.0, std::abs(x) - 90) / 60;
    const double dy = std::max(0.0, std::max(-40 - y, y - 150)) / 60;
    const double k = std::min(1.0, std::hypot(dx, dy));
    return hills * k * k + kGroundLevel;
}

void WriteWorld(const std::string& folder, Colour grass, Colour earth, Colour rockColour, Colour sky, Colour horizon)
{
    Model ground;
    const int g = ground.AddMaterial("Grass", grass);
    const int e = ground.AddMaterial("Earth", earth);
    ground.NewPart("Ground", g);
    ground.NewPart("Ground Patches", e);
    constexpr int kCells = 30;
    constexpr double kSize = 900;
    for (int i = 0; i < kCells; ++i)
        for (int j = 0; j < kCells; ++j) {
            Part& p = ground.parts[(i * 7 + j * 13) % 11 == 0 ? 1 : 0];
            const double x0 = -kSize / 2 + kSize * i / kCells, x1 = x0 + kSize / kCells;
            const double y0 = 55 - kSize / 2 + kSize * j / kCells, y1 = y0 + kSize / kCells;
            const int a = p.Add({x0, y0, Height(x0, y0)}), b = p.Add({x1, y0, Height(x1, y0)});
            const int c = p.Add({x1, y1, Height(x1, y1)}), d = p.Add({x0, y1, Height(x0, y1)});
            p.FaceUp(a, b, c);
            p.FaceUp(a, c, d);
        }
    Write("worlds/" + folder + "/ground.ase", Ase(ground));

    Model rocks;
    const int r = rocks.AddMaterial("Rock", rockColour);
    Noise n;
    for (int i = 0; i < 24; ++i) {
        const double a = 2 * kPi * i / 24 + 0.2 * n.Next();
        const double d = 130 + 40 * std::abs(n.Next());
        const double x = d * std::cos(a), y = 55 + d * std::sin(a);
        // One draw a statement: the order of a call's arguments is the compiler's choice.
        const double turn = n.Next();
        const double height = 4 + 5 * std::abs(n.Next());
        const double top = 1 + std::abs(n.Next());
        const double base = 3 + 2 * std::abs(n.Next());
        Prism(rocks, "Rock " + std::to_string(i), r, {x, y, Height(x, y) - 0.5}, base, top, height, 5 + i % 3, turn);
    }
    Write("worlds/" + folder + "/rocks.ase", Ase(rocks));

    // The sky: a dome of bands, lit by themselves, darker toward the top. Its corners all face one way
    // (down), so whatever the sun's direction every face takes the same light (faces turned to it one
    // by one would show as vertical stripes); narrow bands keep the steps of colour toward the top small.
    Model dome;
    constexpr int kBands = 16;
    for (int band = 0; band < kBands; ++band) {
        const double k = static_cast<double>(band) / (kBands - 1);
        const int m = dome.AddMaterial("Sky " + std::to_string(band),
                                       {horizon.r + (sky.r - horizon.r) * k, horizon.g + (sky.g - horizon.g) * k,
                                        horizon.b + (sky.b - horizon.b) * k},
                                       0.55);
        Part& p = dome.NewPart("Sky " + std::to_string(band), m);
        p.cornerNormal = V3{0, 0, -1};
        const double e0 = 0.5 * kPi * band / kBands - (band == 0 ? 0.1 : 0), e1 = 0.5 * kPi * (band + 1) / kBands;
        constexpr int kSides = 24;
        constexpr double kRadius = 520;
        const V3 centre{0, 55, kGroundLevel};
        for (int i = 0; i < kSides; ++i) {
            const double a0 = 2 * kPi * i / kSides, a1 = 2 * kPi * (i + 1) / kSides;
            auto at = [&](double e, double a) {
                return centre + V3{kRadius * std::cos(e) * std::cos(a), kRadius * std::cos(e) * std::sin(a),
                                   kRadius * std::sin(e)};
            };
            const int v0 = p.Add(at(e0, a0)), v1 = p.Add(at(e0, a1)), v2 = p.Add(at(e1, a1)), v3 = p.Add(at(e1, a0));
            // Seen from inside: the faces turn toward the centre.
            const V3 outside = centre * 1.0 + (p.vertices[static_cast<std::size_t>(v0)] - centre) * 2.0;
            p.Face(v0, v1, v2, outside);
            if (band + 1 < kBands)
                p.Face(v0, v2, v3, outside);
        }
    }
    Write("worlds/" + folder + "/sky.ase", Ase(dome));
}

// ---- the glacier: an ice field under a pale sky, with singing ice spires

// The glacier's ground, rocks and sky, and its spire: a neutral object whose looping sound, the wind
// through the ice, is the field's ambience.
void WriteGlacier()
{
    WriteWorld("glacier", {0.82, 0.88, 0.94}, {0.62, 0.74, 0.86}, {0.45, 0.55, 0.68}, {0.42, 0.55, 0.78},
               {0.88, 0.92, 0.96});
    Model spire;
    const int ice = spire.AddMaterial("Ice", {0.7, 0.85, 1.0}, 0.3, 0.2);
    const int rock = spire.AddMaterial("Rock", {0.42, 0.48, 0.56});
    Prism(spire, "Foot", rock, {0, 0, 0}, 4, 3, 1.5, 6);
    Prism(spire, "Spire", ice, {0, 0, 1.5}, 2.2, 0.0, 14, 5, 0.3);
    Prism(spire, "Shard", ice, {2.5, 1, 1}, 1, 0.0, 6, 4, 0.8);
    // The see-through ice is one part: the renderer orders see-through parts by depth in steps, so two
    // parts that overlap on the screen could change places from one frame to the next.
    JoinLastParts(spire, 2);
    Write("models/resources/ice_spire.ase", Ase(spire));
    Write("models/resources/ice_spire.lws",
          Lws(2.0, {{"\\models\\resources\\ice_spire.ase", Motion::At({0, 0, 0}), 0}}));
    Write("resources/ice_spire.obj", "OBJECT\nNickname \"Ice spire\"\n"
                                     "Shape \\models\\resources\\ice_spire.lws LOOP_START=0 LOOP_END=2\n"
                                     "Sound \\sounds\\wind.wav\nStationary 1\nArmor 40\n");
    // Wind: noise through a slowly swaying low-pass, its gusts repeating every four seconds. The half
    // second made past the end is blended into the start, so the looping sound joins without a seam.
    Noise n;
    double low = 0, band = 0;
    const std::vector<double> raw = Synth(4.5, [&](double t) {
        const double gust = 0.55 + 0.45 * std::sin(2 * kPi * t / 2.0) * std::sin(2 * kPi * t / 4.0 + 1);
        const double k = 0.02 + 0.03 * gust;
        low += k * (n.Next() - low);
        band += 0.2 * (low - band);
        return 0.9 * gust * (low - 0.6 * band);
    });
    const std::size_t length = static_cast<std::size_t>(4.0 * kRate), blend = raw.size() - length;
    std::vector<double> wind(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(length));
    for (std::size_t i = 0; i < blend; ++i) {
        const double k = static_cast<double>(i) / static_cast<double>(blend);
        wind[i] = raw[i] * k + raw[length + i] * (1 - k);
    }
    Write("sounds/wind.wav", Wav(wind));
}

// ---- the levels' own views of their worlds

// A level whose headquarters or first objective lie where its world's view does not show them opens on
// a view of its own. An environment's view starts from the first camera of the scene its ENVIRONMENT
// file names ("Video"), and a camera motion hands the camera back to that pose when it ends, so such a
// level's layout names an ENVIRONMENT file of its own: its world's, word for word but for the scene,
// which is the level's, written by hand beside the world's (the world's scene included, its camera
// placed anew). The HUD, the motions and every other line stay the world's one text; the motions'
// count too, so that the level's objects take the same ids.
void WriteLevelViews()
{
    struct LevelView {
        const char* world;
        const char* level;
    };
    const LevelView views[] = {{"dunes", "vav_03"}, {"highland", "vav_04"}, {"highland", "vav_09"}};
    for (const LevelView& v : views) {
        const std::string folder = std::string("worlds/") + v.world + "/";
        const std::string source = folder + v.world + ".env";
        std::ifstream in(g_root / source, std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        if (!in)
            Fail("cannot read " + source);
        std::string text = read.str();
        const std::string scene = std::string("\nVideo ") + v.world + ".scene";
        const std::size_t at = text.find(scene);
        if (at == std::string::npos || text.find(scene, at + 1) != std::string::npos)
            Fail(source + " names its scene on no line or on more than one");
        text.replace(at, scene.size(), std::string("\nVideo ") + v.level + ".scene");
        // Said after the header line, for whoever reads the archive.
        const std::size_t header = text.find('\n');
        text.insert(header + 1, std::string("; Made by contentgen from ") + v.world + ".env for the level " + v.level +
                                    ": the same but for the scene, the level's view.\n");
        Write(folder + v.level + ".env", text);
    }
}

// ---- the HUD

// The build menu's queue count over an icon: a badge in its upper right corner with the number of queued
// jobs drawn as a digit of seven bars, one scene frame per count (the menu holds the picture at the frame
// of the count). Frame 0 shows nothing, frames 1 to 9 their digit, frame 10 a 9 with a plus, which stays
// for every longer queue (the envelopes keep their last value). Each part is a plate of its own whose
// dissolve envelope shows it at the frames that need it; the plates lie a little in front of the icon.
constexpr int kQueueFrames = 10;

void WriteQueueCount()
{
    // A flat plate in the icon's plane (x right, y up), `depth` towards the viewer.
    auto plate = [](const char* file, Colour c, double x0, double y0, double x1, double y1, double depth,
                    double transparency) {
        Model m;
        const int mat = m.AddMaterial("Count", c, 1.0, transparency);
        Part& p = m.NewPart("Count", mat);
        const int a = p.Add({x0, -depth, y0}), b = p.Add({x1, -depth, y0});
        const int cc = p.Add({x1, -depth, y1}), d = p.Add({x0, -depth, y1});
        p.faces.push_back({a, b, cc});
        p.faces.push_back({a, cc, d});
        p.faces.push_back({a, cc, b});
        p.faces.push_back({a, d, cc});
        Write(std::string("interface/") + file, Ase(m));
    };
    // The badge and the digit's cell, in the icon's units (it spans -0.5 to 0.5).
    constexpr double kLeft = 0.04, kBottom = 0.04, kRight = 0.5, kTop = 0.5;
    constexpr double kX0 = 0.12, kX1 = 0.32, kY0 = 0.1, kY1 = 0.44, kBar = 0.045;
    constexpr double kYm = (kY0 + kY1) / 2;
    const Colour bright{0.45, 1, 0.55};
    struct Bar {
        const char* file;
        double x0, y0, x1, y1;
        const char* digits; // the counts that show it; '+' for the last frame
    };
    const Bar bars[] = {
        {"count_a.ase", kX0, kY1 - kBar, kX1, kY1, "02356789+"},
        {"count_b.ase", kX1 - kBar, kYm, kX1, kY1, "01234789+"},
        {"count_c.ase", kX1 - kBar, kY0, kX1, kYm, "013456789+"},
        {"count_d.ase", kX0, kY0, kX1, kY0 + kBar, "0235689+"},
        {"count_e.ase", kX0, kY0, kX0 + kBar, kYm, "0268"},
        {"count_f.ase", kX0, kYm, kX0 + kBar, kY1, "045689+"},
        {"count_g.ase", kX0, kYm - kBar / 2, kX1, kYm + kBar / 2, "2345689+"},
        {"count_plus_across.ase", 0.35, 0.36, 0.47, 0.36 + kBar * 0.8, "+"},
        {"count_plus_up.ase", 0.41 - kBar * 0.4, 0.3, 0.41 + kBar * 0.4, 0.42 + kBar * 0.8, "+"},
    };
    std::vector<SceneItem> items;
    // Shown (dissolve 0) at the listed frames, gone (1) at the others.
    auto at = [](const std::string& shown) {
        std::vector<Key> keys;
        for (int n = 0; n <= kQueueFrames; ++n) {
            const char c = n == kQueueFrames ? '+' : static_cast<char>('0' + n);
            keys.push_back({static_cast<double>(n), n > 0 && shown.find(c) != std::string::npos ? 0.0 : 1.0});
        }
        return keys;
    };
    plate("count_badge.ase", {0.04, 0.1, 0.06}, kLeft, kBottom, kRight, kTop, 0.01, 0.15);
    items.push_back({"\\interface\\count_badge.ase", Motion::At({0, 0, 0}), 0, at("123456789+")});
    for (const Bar& bar : bars) {
        plate(bar.file, bright, bar.x0, bar.y0, bar.x1, bar.y1, 0.02, 0);
        items.push_back({std::string("\\interface\\") + bar.file, Motion::At({0, 0, 0}), 0, at(bar.digits)});
    }
    for (SceneItem& item : items)
        item.motion.repeat = false;
    Write("interface/icon_stack.lws", Lws(kQueueFrames, items));
}

// interface/NAME_bar.lws: the shape interface/NAME.ase as a bar drawn at the time of its value (0 to 1), none
// at 0 and whole at 1, growing along one axis (0: x, 1: y) from its foot, the shape's own coordinate `foot`
// on that axis, which stays in place: at time v the shape is scaled by v along the axis and moved by
// foot x (1 - v).
void GrowingBar(const char* name, int axis, double foot)
{
    Motion grow;
    grow.repeat = false;
    if (foot != 0)
        grow.channels[static_cast<std::size_t>(axis)] = {{0, foot}, {1, 0.0}};
    grow.channels[static_cast<std::size_t>(6 + axis)] = {{0, 0.0}, {1, 1.0}};
    Write(std::string("interface/") + name + "_bar.lws",
          Lws(1, {{std::string("\\interface\\") + name + ".ase", grow}}));
}

void WriteHud()
{
    auto flat = [](const char* file, Colour c, double x0, double y0, double x1, double y1, double transparency) {
        Model m;
        const int mat = m.AddMaterial("Hud", c, 1.0, transparency);
        Quad(m, "Hud", mat, x0, y0, x1, y1);
        Write(std::string("interface/") + file, Ase(m));
    };
    // The status bars are placed at the unit's x with a scale of 4 x size across the overlay's field of 8
    // units, the tactics icon at x - size: two units across, so that a bar reaches from x - size to
    // x + size and ends at the icon.
    flat("energy.ase", {0.3, 0.95, 0.35}, -1, -0.05, 1, 0.05, 0);
    flat("resource.ase", {0.95, 0.8, 0.2}, -1, -0.05, 1, 0.05, 0);
    flat("charge.ase", {0.3, 0.7, 1}, -1, -0.05, 1, 0.05, 0);
    // The indicator draws each bar at the time of its value (0 to 1): the bar grows rightwards from its
    // left end, where the tactics icon sits, so that its length reads the value.
    for (const char* bar : {"energy", "resource", "charge"})
        GrowingBar(bar, 0, -1);
    // The repair icon: a cross one unit across. Its scale of 3 x size in the field 6 units high makes a
    // shape 2 across as tall as its unit where size is the unit's projected radius, so this one half as
    // tall; at the environments' largest size (0.1) it is a twentieth of the screen's height.
    {
        Model m;
        const int mat = m.AddMaterial("Repair", {0.75, 1, 0.8}, 1.0, 0.2);
        Quad(m, "Across", mat, -0.5, -0.14, 0.5, 0.14);
        Quad(m, "Down", mat, -0.14, -0.5, 0.14, 0.5);
        Write("interface/repair.ase", Ase(m));
    }
    // The HUD's plate behind the pause prompt, the objective, the saving message and the curtain: one unit
    // square, opaque, as texts stand on it.
    flat("plate.ase", {0.1, 0.12, 0.18}, -0.5, -0.5, 0.5, 0.5, 0);
    // The objective's plate: opaque and darker than the other plates, so that the objective, written in
    // the player's side colour, reads on it at 4.5 : 1 or more in every side's colour (VAV's blue the
    // darkest) and at nine tenths or more of the contrast it has on black.
    flat("objective_plate.ase", {0.04, 0.048, 0.072}, -0.5, -0.5, 0.5, 0.5, 0);
    // The team number's plate, scaled by its text's size plus the borders times the factors 4 and 3 of the
    // overlay's field: two units across, as dark as the objective's and opaque, so that the small digit in
    // its side's colour reads on it over any ground (on a see-through one over the highland's grass VAV's
    // blue read at half the contrast it has on black).
    flat("team_plate.ase", {0.04, 0.048, 0.072}, -1, -1, 1, 1, 0);
    // The lasso's band, scaled by the drag times the same factors: two units across, mostly see-through so
    // that the units it frames stay in sight, inside a solid edge that shows where it ends.
    {
        Model m;
        const int fill = m.AddMaterial("Band", {0.5, 0.9, 1}, 1.0, 0.7);
        const int edge = m.AddMaterial("Edge", {0.7, 0.95, 1}, 1.0);
        constexpr double e = 0.98;
        Quad(m, "Band", fill, -e, -e, e, e);
        Quad(m, "Left", edge, -1, -1, -e, 1);
        Quad(m, "Right", edge, e, -1, 1, 1);
        Quad(m, "Bottom", edge, -e, -1, e, -e);
        Quad(m, "Top", edge, -e, e, e, 1);
        Write("interface/band.ase", Ase(m));
    }
    {
        Model m;
        const int mat = m.AddMaterial("Pointer", {1, 1, 1}, 1.0);
        Triangle(m, "Pointer", mat, {0, 0, 0}, {0.03, 0, -0.08}, {0.08, 0, -0.03});
        Write("interface/pointer.ase", Ase(m));
        Model a;
        const int red = a.AddMaterial("Aggressive", {1, 0.35, 0.25}, 1.0);
        Triangle(a, "Aggressive", red, {-0.05, 0, -0.04}, {0.05, 0, -0.04}, {0, 0, 0.05});
        Write("interface/aggressive.ase", Ase(a));
        Model e;
        const int blue = e.AddMaterial("Evasive", {0.3, 0.8, 1}, 1.0);
        Quad(e, "Evasive", blue, -0.04, -0.04, 0.04, 0.04);
        Write("interface/evasive.ase", Ase(e));
    }
    // The order a click would give, beside the pointer, in the colour of the order's mark in the world:
    // attack a cross, harvest a square, dock a wedge pointing down into its target, unload one pointing up
    // out of it. A unit of the pointer scene is half the window's height and 3/8 of its width. The mark
    // stands above the tip and a little left of it, clear of the pointer's body (below right of the tip)
    // and of the object tooltip's box: the box comes up below right of the tip; pushed back inside the
    // window near its right edge it moves left but stays below the tip, near its bottom edge it moves up
    // but stays right of the tip, and in the bottom right corner it rises no higher than one line of text
    // and its borders (under 0.04 of the window's height) above the bottom edge, below the mark's foot
    // (0.0425 of the height above the tip) even with the tip in the window's last row.
    {
        constexpr double kX = -0.06, kZ = 0.11, kHalf = 0.025, kBar = 0.008;
        auto mark = [](Colour c) {
            Model m;
            m.AddMaterial("Order", c, 1.0);
            return m;
        };
        Model attack = mark({1, 0.3, 0.2});
        Quad(attack, "Order", 0, kX - kHalf, kZ - kBar, kX + kHalf, kZ + kBar);
        Quad(attack, "Order", 0, kX - kBar, kZ - kHalf, kX + kBar, kZ + kHalf);
        Write("interface/pointer_attack.ase", Ase(attack));
        Model harvest = mark({1, 0.85, 0.3});
        Quad(harvest, "Order", 0, kX - kHalf * 0.8, kZ - kHalf * 0.8, kX + kHalf * 0.8, kZ + kHalf * 0.8);
        Write("interface/pointer_harvest.ase", Ase(harvest));
        Model dock = mark({0.4, 0.7, 1});
        Triangle(dock, "Order", 0, {kX - kHalf, 0, kZ + kHalf}, {kX + kHalf, 0, kZ + kHalf}, {kX, 0, kZ - kHalf});
        Write("interface/pointer_dock.ase", Ase(dock));
        Model unload = mark({0.7, 0.9, 1});
        Triangle(unload, "Order", 0, {kX - kHalf, 0, kZ - kHalf}, {kX + kHalf, 0, kZ - kHalf}, {kX, 0, kZ + kHalf});
        Write("interface/pointer_unload.ase", Ase(unload));
    }
    // Markers in the world: a ring on the ground, a line of unit length along the forward axis.
    auto ring = [](const char* file, Colour c) {
        Model m;
        const int mat = m.AddMaterial("Marker", c, 1.0, 0.3);
        Annulus(m, "Marker", mat, 1.6, 2, 0.1, 16);
        Write(std::string("interface/") + file, Ase(m));
    };
    ring("move.ase", {0.4, 1, 0.4});
    ring("attack.ase", {1, 0.3, 0.2});
    ring("harvest.ase", {1, 0.85, 0.3});
    ring("dock.ase", {0.4, 0.7, 1});
    ring("rally.ase", {1, 1, 1});
    // The sides' mark under a selected object, sized by half the object's box: a ring just round the
    // box's corners (at 1.41) at the box's floor, not one twice the box's size through its middle, which
    // a camera level with a near unit sees as a band across the screen. A band edged outside by a fainter
    // line: near, the band shows the ring's width; far off, where the band is thinner than a pixel and
    // would break into dashes (the more so as a flat unit's short box leaves it no height to show), the
    // line keeps it whole, however the box is shaped and however far the unit stands. The line lets
    // what passes under it (a route line from the unit) show through.
    {
        constexpr int kSides = 48;
        // A twentieth of the box's half height over its floor: a building's box reaches down to the
        // plain, where a ring in the ground's own plane would show only where it won the depth test.
        constexpr double kInner = 1.4, kOuter = 1.55, kFloor = -0.95;
        LightWaveObject shape;
        const int band = shape.AddSurface("Marker", {0.3, 1, 0.4}, 0.3);
        const int edge = shape.AddSurface("Edge", {0.3, 1, 0.4}, 0.6);
        std::vector<int> in, out;
        for (int i = 0; i < kSides; ++i) {
            const double a = 2 * kPi * i / kSides;
            in.push_back(shape.Add({kInner * std::cos(a), kFloor, kInner * std::sin(a)}));
            out.push_back(shape.Add({kOuter * std::cos(a), kFloor, kOuter * std::sin(a)}));
        }
        for (int i = 0; i < kSides; ++i) {
            const std::size_t k = static_cast<std::size_t>(i), j = static_cast<std::size_t>((i + 1) % kSides);
            for (const V3 side : {V3{0, kFloor - 1, 0}, V3{0, kFloor + 1, 0}}) {
                shape.Face(in[k], out[k], out[j], side, band);
                shape.Face(in[k], out[j], in[j], side, band);
            }
        }
        shape.Loop(out, edge);
        Write("interface/selection.lwo", Lwob(shape));
    }
    // The highlight's ring about a unit, scaled by the unit's radius (or, for a unit small on the screen,
    // by the least size its class keeps there): it hugs the unit, so that a flash over a near army does
    // not cover the field. Its band slopes up and out at 45 degrees: a flat band of the same width is
    // seen edge on in front of and behind a far unit, where the camera looks along the ground, and breaks
    // up into dashes there; the sloping one keeps a whole ring about it.
    {
        Model m;
        const int mat = m.AddMaterial("Marker", {1, 1, 0.6}, 1.0, 0.3);
        Annulus(m, "Marker", mat, 0.89, 1, -0.055, 32, 0.11);
        Write("interface/highlight.ase", Ase(m));
    }
    // Every line of unit length along the forward axis (the order lines, the route lines, the pointer's
    // depth lines) is scaled uniformly by its length (to the order's point, to the goal, a distance), so
    // its thickness grows with it: a thread of 1 % of its length stays a line of a few pixels however far
    // it reaches, where a wider one lays a slab over the field for a far order.
    auto line = [](const char* file, Colour c) {
        Model m;
        const int mat = m.AddMaterial("Line", c, 1.0, 0.4);
        Box(m, "Line", mat, {-0.005, 0, -0.005}, {0.005, 1, 0.005});
        Write(std::string("interface/") + file, Ase(m));
    };
    line("move_line.ase", {0.4, 1, 0.4});
    line("attack_line.ase", {1, 0.3, 0.2});
    line("harvest_line.ase", {1, 0.85, 0.3});
    line("dock_line.ase", {0.4, 0.7, 1});
    line("route_line.ase", {0.7, 1, 0.85});
    line("depth_line.ase", {1, 1, 1});
    // The radar's, toolbar's and build menu's pictures, the meters, the range spheres and cones.
    // The radar's picture is opaque: the map's and the radar's contacts are points and strokes in the
    // sides' colours, and a building behind a see-through picture would read as one of them. The
    // announcements' panel lets the field show a little through it, not so much that the subtitles on it
    // lose their dark ground.
    flat("radar.ase", {0.05, 0.12, 0.08}, -0.5, -0.5, 0.5, 0.5, 0);
    flat("panel.ase", {0.1, 0.12, 0.16}, -0.5, -0.5, 0.5, 0.5, 0.15);
    // Opaque: the pointer's ray finds a button by its opaque parts only.
    flat("button.ase", {0.3, 0.4, 0.55}, -0.5, -0.5, 0.5, 0.5, 0);
    // The tooltips' box: dark and nearly opaque behind the text in a side's colour, so that every side's
    // colour reads on it over any ground (a light box under a light colour over sand did not); two units
    // across, as the tooltips scale it by a quarter of the screen's eight units.
    flat("tooltip_box.ase", {0.06, 0.07, 0.1}, -1, -1, 1, 1, 0.1);
    // Opaque: the frame behind a build menu's item, whose picture (dissolved while the menu rests) is
    // drawn over it.
    flat("icon_empty.ase", {0.2, 0.22, 0.26}, -0.5, -0.5, 0.5, 0.5, 0);
    // The build menu's marks over an icon (shown strongest while it is hovered): the progress as a thin
    // bar along its foot, the queue as a badge in its upper right corner, so the icon stays in sight.
    flat("icon_time.ase", {0.95, 0.8, 0.2}, -0.5, -0.5, 0.5, -0.4, 0.5);
    WriteQueueCount();
    // The curtain's bands, drawn at the time of the curtain's closing (0 open, 1 closed): each slides in
    // from beyond its edge of the screen (one band's height, in the band's own units) to its place.
    for (const auto& [file, beyond] : {std::pair{"curtain_top.lws", 1.0}, std::pair{"curtain_bottom.lws", -1.0}}) {
        Motion slide;
        slide.repeat = false;
        slide.channels[1] = {{0, beyond}, {1, 0.0}};
        Write(std::string("interface/") + file, Lws(1, {{"\\interface\\plate.ase", slide}}));
    }
    // The radar's region on the map: an outline of unit radius, scaled by the radar's radius, so that the
    // contacts inside stay clear.
    {
        Model m;
        const int mat = m.AddMaterial("Region", {1, 1, 1}, 1.0, 0.3);
        Annulus(m, "Region", mat, 0.97, 1.0, 0, 48);
        Write("interface/region.ase", Ase(m));
    }
    // The 3D radar's horizon: the circle of unit radius round the camera's point on the radar's ground,
    // so that the tilted radar shows the edge of what it sees (the forward line of the distance indicator
    // is another mark). It hangs from the radar's camera, scaled by the radar's radius, so it is made in
    // that camera's frame for a radius of 1: the camera stands kRadarScale radii back from the ring's
    // middle, looking down at it by kRadarAngle (the worlds' RADAR_SCALE and RADAR_ANGLE), so a ground
    // point (x, z) of the ring lies at (x, z sin a, kRadarScale + z cos a) before it (right, up, ahead),
    // a the angle.
    {
        constexpr double kRadarScale = 2, kRadarAngle = 30;
        const double s = std::sin(kRadarAngle * kPi / 180), c = std::cos(kRadarAngle * kPi / 180);
        Model m;
        const int mat = m.AddMaterial("Horizon", {0.45, 0.9, 0.55}, 1.0, 0.3);
        Annulus(m, "Horizon", mat, 0.97, 1.0, 0, 64);
        // The file's frame has z up and y ahead: the ground's (x, z) are its (x, y).
        for (V3& v : m.parts.back().vertices)
            v = {v.x, kRadarScale + v.y * c, v.y * s};
        Write("interface/horizon.ase", Ase(m));
    }
    flat("power.ase", {1, 0.85, 0.2}, -0.05, 0, 0.05, 1, 0);
    flat("charge_meter.ase", {0.3, 0.7, 1}, -0.05, 0, 0.05, 1, 0);
    // The meters draw their scenes at the time of their values (0 to 1): each bar grows up from its foot,
    // so that its height reads the value.
    for (const char* bar : {"power", "charge_meter"})
        GrowingBar(bar, 1, 0);
    flat("noise.ase", {0.6, 0.6, 0.6}, -0.5, -0.5, 0.5, 0.5, 0.6);
    {
        Model m;
        const int mat = m.AddMaterial("Indicator", {1, 1, 1}, 1.0);
        Triangle(m, "Indicator", mat, {-0.03, 0, -0.03}, {0.03, 0, -0.03}, {0, 0, 0.05});
        Write("interface/radar_mark.ase", Ase(m));
    }
    // The map's mark of the camera: a ring of unit width lying on the ground, as the map's camera looking
    // straight down sees it, the same whichever way it is turned, the contacts inside it in sight; the
    // environments' files scale it to a few of the map's pixels.
    {
        Model m;
        const int mat = m.AddMaterial("Mark", {1, 1, 1}, 1.0);
        Annulus(m, "Mark", mat, 0.25, 0.5, 0, 12);
        Write("interface/map_mark.ase", Ase(m));
    }
    // The map's mark of the last alarm: a hollow diamond on the ground round the attacked object, its
    // contact in sight inside; in magenta, a colour no side has (a red one would be lost among the red
    // side's contacts), and a shape of its own beside the camera's white ring. The radar plays its scene
    // from the alarm's time: shown for the alarms' least spacing (the worlds' EVENT_PERIOD, 20 s) and gone
    // half a second later, held gone at the scene's end. Before any alarm the radar starts the scene at
    // the earliest time there is, so that any time since stands past its end: nothing shows.
    {
        Model m;
        const int mat = m.AddMaterial("Alarm", {1, 0.25, 0.85}, 1.0);
        // Four sides: a square on its corner, its corners on the ground's axes (up, down, left, right on
        // the map); the band a fifth of a unit wide.
        Annulus(m, "Alarm", mat, 0.7 - 0.2 * std::sqrt(2.0), 0.7, 0, 4);
        Write("interface/alarm_mark.ase", Ase(m));
        SceneItem mark{"\\interface\\alarm_mark.ase", Motion::At({0, 0, 0})};
        mark.dissolve = {{0, 0.0}, {20, 0.0}, {20.5, 1.0}};
        Write("interface/alarm_mark.lws", Lws(21, {mark}));
    }
    // The focus distance on the map and in the radar: a dashed ring of unit radius on the ground round
    // the camera's point, scaled by the distance; a ring shows how far, not which way.
    {
        Model m;
        const int mat = m.AddMaterial("Distance", {0.8, 1, 0.8}, 1.0, 0.3);
        Annulus(m, "Distance", mat, 0.98, 1.0, 0, 64, 0, 2);
        Write("interface/distance_ring.ase", Ase(m));
    }
    // A range is a sphere of unit radius about its object, scaled by the range. The camera often stands
    // inside several of them at once, or close to their surface, where shells or bands of any width in
    // the world add up over the whole view or swell to a stripe across it, and a band narrow enough for
    // the near ones breaks into dots far off: each is drawn as its equator, a ring of lines a pixel wide
    // at any distance, through which the field stays in sight and which stays whole however far off the
    // sphere stands. (Rings of latitude beside it, a pixel wide each, still cover more than a tenth of a
    // 640 x 480 window where a selected army's spheres crowd round the camera.)
    auto sphere = [](const char* file, Colour c) {
        constexpr int kSegments = 96;
        LightWaveObject shape;
        std::vector<int> equator;
        for (int i = 0; i < kSegments; ++i) {
            const double a = 2 * kPi * i / kSegments;
            equator.push_back(shape.Add({std::cos(a), 0, std::sin(a)}));
        }
        shape.Loop(equator, shape.AddSurface("Sphere", c));
        Write(std::string("interface/") + file, Lwob(shape));
    };
    sphere("sensor_sphere.lwo", {0.3, 0.8, 1});
    sphere("radioactivity_sphere.lwo", {0.6, 1, 0.2});
    sphere("shock_wave_sphere.lwo", {1, 0.6, 0.2});
    sphere("gun_sphere.lwo", {1, 0.3, 0.3});
    // A collision box: the box of half extents 1 about its centre, as the volume display scales it by the
    // half extents of an object's box; faint, so that boxes in front of others, and the objects inside
    // them, show through.
    {
        Model m;
        const int mat = m.AddMaterial("Box", {1, 1, 1}, 1.0, 0.8);
        Box(m, "Box", mat, {-1, -1, -1}, {1, 1, 1});
        Write("interface/clash_box.ase", Ase(m));
    }
    // A gun's field of fire: the gun at the apex, the length along the forward axis and the base of unit
    // radius one unit ahead, as the range display scales it by the gun's range and the field's half
    // width. The cone itself is a tint only, as the cones of a selected army overlap in front of the
    // camera and many layers of a stronger one wash the field out; a line round its far end shows where
    // each gun's reach ends and how wide it fires, in a colour of its own (magenta), apart from the gun
    // sphere's red on whose surface it lies and from every world's field.
    {
        constexpr int kSides = 48;
        LightWaveObject shape;
        const int cone = shape.AddSurface("Cone", {1, 0.3, 0.3}, 0.97);
        const int rim = shape.AddSurface("Rim", {1, 0.3, 1});
        const V3 inside{0, 0, 0.75};
        const int apex = shape.Add({0, 0, 0});
        const int centre = shape.Add({0, 0, 1});
        std::vector<int> corners;
        for (int i = 0; i < kSides; ++i) {
            const double a = 2 * kPi * i / kSides;
            corners.push_back(shape.Add({std::cos(a), std::sin(a), 1}));
        }
        for (int i = 0; i < kSides; ++i) {
            const int a = corners[static_cast<std::size_t>(i)], b = corners[static_cast<std::size_t>((i + 1) % kSides)];
            shape.Face(apex, a, b, inside, cone);
            shape.Face(centre, b, a, inside, cone);
        }
        shape.Loop(corners, rim);
        Write("interface/gun_cone.lwo", Lwob(shape));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: contentgen FOLDER\n");
        return 2;
    }
    g_root = argv[1];
    WriteSounds();
    WriteEffects();
    WriteShots();
    WriteSide("vav", kVav, kVavUnits, std::size(kVavUnits));
    WriteSide("stone", kStone, kStoneUnits, std::size(kStoneUnits));
    WriteSide("davozad", kDavozad, kDavozadUnits, std::size(kDavozadUnits));
    for (const char* side : {"vav", "stone", "davozad"})
        WriteInventions(side);
    WriteWorld("highland", {0.32, 0.52, 0.24}, {0.4, 0.45, 0.25}, {0.5, 0.48, 0.45}, {0.18, 0.35, 0.75},
               {0.55, 0.7, 0.9});
    WriteWorld("dunes", {0.72, 0.6, 0.4}, {0.66, 0.52, 0.34}, {0.55, 0.4, 0.3}, {0.3, 0.35, 0.65}, {0.85, 0.72, 0.6});
    WriteGlacier();
    WriteWorld("crater", {0.3, 0.3, 0.34}, {0.22, 0.2, 0.24}, {0.4, 0.38, 0.42}, {0.05, 0.05, 0.12}, {0.35, 0.25, 0.4});
    WriteHud();
    WriteLevelViews();
    return 0;
}
