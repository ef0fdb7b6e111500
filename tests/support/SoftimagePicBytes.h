// A Softimage PIC file made by hand: the header, the channel packets and the packed data.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

inline std::vector<uint8_t> PicFile(int width, int height,
                                    const std::vector<std::array<uint8_t, 4>>& packets,
                                    const std::vector<uint8_t>& data) {
  std::vector<uint8_t> file(88, 0);
  file[0] = 0x53;
  file[1] = 0x80;
  file[2] = 0xF6;
  file[3] = 0x34;
  for (char c : std::string("PICT")) file.push_back(uint8_t(c));
  file.push_back(uint8_t(width >> 8));
  file.push_back(uint8_t(width));
  file.push_back(uint8_t(height >> 8));
  file.push_back(uint8_t(height));
  file.insert(file.end(), 8, 0);
  for (const auto& packet : packets) file.insert(file.end(), packet.begin(), packet.end());
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

}  // namespace test_support
