// The CRC-16 of XModem CRC: polynomial 0x1021, start 0, most significant bit first.
#include <array>

#include "xmodem/xmodem.h"

namespace {

constexpr uint16_t crcPolynomial = 0x1021;

// The bit-by-bit update, run once per byte value at compile time to fill the table.
constexpr uint16_t crc16Bitwise(uint16_t crc, uint8_t byte) {
    uint16_t work = static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
        if ((work ^ crc) & 0x8000) {
            crc = static_cast<uint16_t>((crc << 1) ^ crcPolynomial);
        } else {
            crc = static_cast<uint16_t>(crc << 1);
        }
        work = static_cast<uint16_t>(work << 1);
    }
    return crc;
}

constexpr std::array<uint16_t, 256> makeCrcTable() {
    std::array<uint16_t, 256> table{};
    for (int value = 0; value < 256; ++value) {
        table[value] = crc16Bitwise(0, static_cast<uint8_t>(value));
    }
    return table;
}

// A table lookup per byte keeps the engine's CPU cost per block low.
constexpr std::array<uint16_t, 256> crcTable = makeCrcTable();

}  // namespace

uint16_t crc16Update(uint16_t crc, uint8_t byte) {
    return static_cast<uint16_t>((crc << 8) ^ crcTable[((crc >> 8) ^ byte) & 0xFF]);
}
