// A silent 16-bit mono WAV file of Seconds at Rate, written at Path.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace tessaro::test {

inline void WriteSilentWav(const std::string& path, double seconds, uint32_t rate = 44100)
{
    const uint32_t bytes = static_cast<uint32_t>(seconds * rate) * 2;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out << std::string(bytes, '\0');
}

}  // namespace tessaro::test
