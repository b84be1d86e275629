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

// sliceTables[k][b]: what byte b contributes when k zero bytes follow it. Eight bytes then
// cost eight independent look-ups instead of a chain of eight dependent ones.
using SliceTables = std::array<std::array<uint16_t, 256>, 8>;
constexpr SliceTables makeSliceTables() {
    SliceTables tables{};
    tables[0] = crcTable;
    for (size_t k = 1; k < tables.size(); ++k) {
        for (size_t value = 0; value < 256; ++value) {
            const uint16_t before = tables[k - 1][value];
            tables[k][value] = static_cast<uint16_t>((before << 8) ^ crcTable[before >> 8]);
        }
    }
    return tables;
}
constexpr SliceTables sliceTables = makeSliceTables();

}  // namespace

uint16_t crc16Update(uint16_t crc, uint8_t byte) {
    return static_cast<uint16_t>((crc << 8) ^ crcTable[((crc >> 8) ^ byte) & 0xFF]);
}

uint16_t crc16Block(uint16_t crc, const uint8_t* bytes, size_t count) {
    const SliceTables& t = sliceTables;
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const uint8_t* b = bytes + i;
        crc =
            static_cast<uint16_t>(t[7][(crc >> 8) ^ b[0]] ^ t[6][(crc & 0xFF) ^ b[1]] ^ t[5][b[2]] ^
                                  t[4][b[3]] ^ t[3][b[4]] ^ t[2][b[5]] ^ t[1][b[6]] ^ t[0][b[7]]);
    }
    for (; i < count; ++i)
        crc = crc16Update(crc, bytes[i]);
    return crc;
}
