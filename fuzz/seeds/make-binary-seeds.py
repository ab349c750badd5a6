#!/usr/bin/env python3
# Writes the binary seeds of the fuzz harnesses (WAV, PNG, MPEG audio, string edits, described archives)
# into the folders beside this script. Run it by hand after changing it; the seeds are kept in the
# repository. Each input is small and well-formed (or damaged on purpose where its name says so), so
# that a replay runs it through the whole reader.
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, data):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    with open(os.path.join(HERE, folder, name), "wb") as f:
        f.write(data)


# ---- WAV: RIFF chunks around PCM samples.
def wav(channels, rate, bits, frames, extra=b"", data_size=None):
    block = channels * bits // 8
    samples = bytearray()
    for i in range(frames * channels):
        if bits == 8:
            samples.append((128 + (i * 37) % 64) & 0xFF)
        else:
            samples += struct.pack("<h", ((i * 911) % 4000) - 2000)
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + extra
    body += b"data" + struct.pack("<I", len(samples) if data_size is None else data_size) + bytes(samples)
    return b"RIFF" + struct.pack("<I", len(body)) + body


write("wav_reader", "mono-16bit.wav", wav(1, 8000, 16, 64))
write("wav_reader", "stereo-8bit-list.wav", wav(2, 22050, 8, 48, extra=b"LIST" + struct.pack("<I", 4) + b"INFO"))
write("wav_reader", "data-longer-than-file.wav", wav(1, 11025, 16, 16, data_size=4096))


# ---- PNG: signature, IHDR, optional chunks, IDAT, IEND.
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, depth, colour, rows, extra=b"", interlace=0):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


RGBA_ROWS = [bytes(sum(([x * 60, y * 100, 50, 128 + x * 30] for x in range(4)), [])) for y in range(3)]
write("png", "rgba-4x3.png", png(4, 3, 8, 6, RGBA_ROWS))
write("png", "rgba-interlaced-4x3.png", png(4, 3, 8, 6, RGBA_ROWS, interlace=1)[:60])  # cut inside IDAT
write("png", "palette-alpha-5x2.png", png(5, 2, 4, 3, [bytes([0x01, 0x23, 0x40]), bytes([0x32, 0x10, 0x00])],
                                          extra=chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9, 200, 200, 0]))
                                          + chunk(b"tRNS", bytes([255, 128, 0]))))
write("png", "grey16-3x3.png", png(3, 3, 16, 0, [struct.pack(">HHH", 0, 30000 * y, 65535) for y in range(3)]))


# ---- MPEG audio: frames whose side information and data are all zero decode to silence. The first
# byte of a seed chooses the harness's decoder settings.
def frames(header, size, count):
    return (bytes(header) + bytes(size - 4)) * count


LAYER3 = frames([0xFF, 0xFB, 0x90, 0x64], 417, 6)  # MPEG-1 Layer III, 128 kbit/s, 44100 Hz, joint stereo
LAYER2 = frames([0xFF, 0xFD, 0x80, 0x04], 417, 4)  # MPEG-1 Layer II, 128 kbit/s, 44100 Hz, stereo
LAYER1 = frames([0xFF, 0xFF, 0x40, 0xC4], 136, 6)  # MPEG-1 Layer I, 128 kbit/s, 44100 Hz, mono
ID3 = b"ID3\x03\x00\x00\x00\x00\x00\x0a" + b"TIT2" + bytes(6)  # a ten-byte tag body
write("mpeg", "layer3-silence.mp3", b"\x00" + LAYER3)
write("mpeg", "layer2-settings.mp3", b"\x80" + LAYER2)
write("mpeg", "layer1-reduced.mp3", b"\x47" + LAYER1)
write("mpeg", "tag-junk-layer3.mp3", b"\x01" + ID3 + b"junk\x00\xff" + LAYER3[:417 * 3])

# ---- Strings: a mode byte, then edits (opcode byte, arguments; texts end at 0xFF).
write("strings", "single-byte-edits.bin", bytes([0x00,
                                                 0x00]) + "Zażółć gęślą".encode("cp1250") + bytes([0xFF,
                                                 0x01]) + b"abc" + bytes([0xFF,
                                                 0x02, 0x00, 0x41,
                                                 0x03, 0x02, 0x00, 0x5A,
                                                 0x04, 0x01, 0x02,
                                                 0x05, 0x0A,
                                                 0x06, 0xFE,
                                                 0x07, ord("a"), 0x00, 0x41,
                                                 0x08, 0x02,
                                                 0x09, 0x0B, 0x0A, 0x01]) + b"again" + bytes([0xFF]))
write("strings", "double-byte-edits.bin", bytes([0x01,
                                                 0x00, 0x81, 0x40, ord("x"), 0xE0, 0x41, 0xFF,
                                                 0x02, 0x81, 0x40,
                                                 0x03, 0x01, 0x9F, 0xFC,
                                                 0x0B,
                                                 0x04, 0x00, 0x01,
                                                 0x07, 0x81, 0xFF, 0x40,
                                                 0x05, 0xFF,
                                                 0x09, 0x0B]))

# ---- Archives described to the harness (first byte odd): entry count, then per entry the name's
# extra letters, its length (two bytes), stored or deflated, the stored bytes; then damage triples.
write("archive", "described-three-entries.bin", bytes([0x01,
                                                       0x02,  # three entries
                                                       0x02, 0x01, 0x02, 0x10, 0x00, 0x00]) + b"0123456789abcdef"
      + bytes([0x00, 0x40, 0x07, 0x01,      # deflated, 64 x 8 bytes
               0x03, 0x02, 0x03, 0x04, 0x04, 0x00, 0x00]) + b"wxyz")
write("archive", "described-damaged.bin", bytes([0x01, 0x01,
                                                 0x00, 0x20, 0x03, 0x01,         # deflated, 32 x 4 bytes
                                                 0x00, 0x02, 0x00, 0x00]) + b"hi"  # stored, 2 bytes
      + bytes([0x00, 0x05, 0x33,    # the archive's size in the header
               0x00, 0x30, 0x80]))  # a byte of the directory
