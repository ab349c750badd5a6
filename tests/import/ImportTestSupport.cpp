/*
 * Builds test inputs and reads them back through the engine. ChunkWriter appends bytes in its
 * chosen byte order and keeps a stack of open chunks: each begin writes a header with a zero size
 * and records where the size sits, and each end pops the latest one and patches that size, so
 * begins and ends must pair up like brackets. ModelFiles registers the readers and puts named byte
 * strings into a memory file table, which ReadScene and ReadObject then open by name. Elements,
 * TriangleElement and FindMesh walk the linked lists of what was built, and MakePng assembles a
 * PNG with zlib's CRC and compressor.
 */
#include "tests/import/ImportTestSupport.h"

#include <cstring>
#include <zlib.h>

#include "base/filesystem/MemoryFile.h"
#include "import/ImportReaders.h"

namespace brktest {

ChunkWriter& ChunkWriter::u8(uint8_t v)
{
    out_.push_back(static_cast<char>(v));
    return *this;
}

ChunkWriter& ChunkWriter::u16(uint16_t v)
{
    // Big-endian writes the high byte first: 0x0104 becomes 01 04, and little-endian gives 04 01.
    if (big_)
        return u8(static_cast<uint8_t>(v >> 8)).u8(static_cast<uint8_t>(v));
    return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8));
}

ChunkWriter& ChunkWriter::u32(uint32_t v)
{
    // Built from u16 halves in the same order, so 0x12345678 big-endian is 12 34 56 78.
    if (big_)
        return u16(static_cast<uint16_t>(v >> 16)).u16(static_cast<uint16_t>(v));
    return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16));
}

ChunkWriter& ChunkWriter::f32(float v)
{
    uint32_t bits;
    // memcpy takes the float's bit pattern, which u32 then writes in the chosen order; 1.0
    // big-endian is 3F 80 00 00.
    std::memcpy(&bits, &v, 4);
    return u32(bits);
}

ChunkWriter& ChunkWriter::bytes(const std::string& s)
{
    out_ += s;
    return *this;
}

ChunkWriter& ChunkWriter::str(const std::string& s, bool pad)
{
    out_ += s;
    out_.push_back('\0');
    // Counting the zero, an odd length gets one more zero: "Skin" takes 6 bytes and the empty
    // string takes 2.
    if (pad && ((s.size() + 1) & 1))
        out_.push_back('\0');
    return *this;
}

ChunkWriter& ChunkWriter::begin3ds(uint16_t id)
{
    // at is the offset of the id, and the length placeholder follows it.
    open_.push_back({out_.size(), 4, false});
    return u16(id).u32(0);
}

ChunkWriter& ChunkWriter::begin_iff(const char* four, int width)
{
    // The id goes out first, so at records the offset of the size field itself.
    id(four);
    open_.push_back({out_.size(), width, true});
    return width == 4 ? u32(0) : u16(0);
}

ChunkWriter& ChunkWriter::end()
{
    const Open o = open_.back();
    open_.pop_back();
    if (o.iff) {
        // The IFF size counts only what follows the size field and is written most significant
        // byte first whatever big_ says; an odd size gets a pad byte after it, which the size does
        // not include.
        const std::size_t size = out_.size() - o.at - static_cast<std::size_t>(o.width);
        for (int i = 0; i < o.width; ++i)
            out_[o.at + i] = static_cast<char>(size >> (8 * (o.width - 1 - i)));
        if (size & 1)
            out_.push_back('\0');
    } else {
        // The 3D Studio length runs from the id, so the 6-byte header counts: an empty chunk gets
        // 6, written little-endian after the 2-byte id.
        const uint32_t length = static_cast<uint32_t>(out_.size() - o.at);
        for (int i = 0; i < 4; ++i)
            out_[o.at + 2 + i] = static_cast<char>(length >> (8 * i));
    }
    return *this;
}

ModelFiles::ModelFiles() { import_readers::register_all(); }

bool ModelFiles::AddTestData(const std::string& relative)
{
    const auto bytes = ReadWholeFile(TestDataPath(relative));
    if (!bytes)
        return false;
    const std::size_t slash = relative.rfind('/');
    // Only the last path component becomes the name a test later opens: "a/b.ase" is stored as
    // "b.ase".
    files_.Add(slash == std::string::npos ? relative : relative.substr(slash + 1), *bytes);
    return true;
}

std::unique_ptr<scene_c> ReadScene(const std::string& name, renderer_c* renderer)
{
    const CMemoryFile file(name.c_str());
    // The memory file only needs to last through the call, and the caller owns the scene returned.
    return std::unique_ptr<scene_c>(scene_c::create_from_buffer(name.c_str(), file, renderer));
}

std::unique_ptr<mesh_c> ReadObject(const std::string& name, int layer, renderer_c* renderer)
{
    const CMemoryFile file(name.c_str());
    // The loaded object is taken as a mesh_c.
    geom_object_c* object = mesh_c::load(name.c_str(), file, layer, true, true, 64, renderer);
    return std::unique_ptr<mesh_c>(static_cast<mesh_c*>(object));
}

std::vector<const mesh_c::element_c*> Elements(const mesh_c& mesh)
{
    std::vector<const mesh_c::element_c*> out;
    for (const auto* list : {&mesh.opaque_elements(), &mesh.transparent_elements()})
        for (const mesh_c::element_c* e = list->head(); e; e = e->next)
            out.push_back(e);
    return out;
}

const mesh_c::triangle_mesh_c* TriangleElement(const mesh_c& mesh, const std::string& name)
{
    // Returns the first element with the name that is a triangle mesh; point or line elements of
    // the same name are passed by.
    for (const mesh_c::element_c* e : Elements(mesh))
        if (name == e->get_name())
            if (auto* t = dynamic_cast<const mesh_c::triangle_mesh_c*>(e))
                return t;
    return nullptr;
}

const mesh_c* FindMesh(const scene_c& scene, const std::string& name)
{
    for (const geom_object_c* o = scene.objects().head(); o; o = o->next)
        if (name == o->get_name())
            return dynamic_cast<const mesh_c*>(o);
    return nullptr;
}

namespace {

void png_chunk(std::string& out, const char* type, const std::string& data)
{
    // PNG chunk: the data length big-endian, then the type and the data, then a CRC-32 over the
    // type and data only.
    const uint32_t n = static_cast<uint32_t>(data.size());
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<char>(n >> (8 * i)));
    std::string body = std::string(type, 4) + data;
    out += body;
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<char>(crc >> (8 * i)));
}

} // namespace

std::string MakePng(int width, int height)
{
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    for (uint32_t v : {static_cast<uint32_t>(width), static_cast<uint32_t>(height)})
        for (int i = 3; i >= 0; --i)
            header.push_back(static_cast<char>(v >> (8 * i)));
    // Bit depth 8 and colour type 2 (RGB), then zeros for compression, filter method and
    // interlace.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    png_chunk(out, "IHDR", header);
    std::string raw;
    for (int y = 0; y < height; ++y) {
        // Each scanline starts with filter byte 0, so the pixel bytes follow unchanged.
        raw.push_back('\0');
        for (int x = 0; x < width; ++x)
            raw += std::string{static_cast<char>(x * 40), static_cast<char>(y * 40), '\x80'};
    }
    // compressBound gives the worst case; compress writes the real size back into size, which the
    // resize then keeps.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    packed.resize(size);
    png_chunk(out, "IDAT", packed);
    png_chunk(out, "IEND", "");
    return out;
}

} // namespace brktest
