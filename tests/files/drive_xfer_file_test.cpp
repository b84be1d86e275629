// The transfer file over the drive layer: bytes pass untouched both ways (no text-mode
// CR, LF or Ctrl-Z handling), through a drive path.
#include "files/drive_xfer_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/drive_tree.h"

namespace {

const std::string binaryBytes("\r\n\x1a\0\xff\nA\r", 8);

TEST_F(DriveTree, TransferFileWritesAndReadsBinaryBytesUnchanged) {
    DosFile* out = dosOpen("C:\\FILES\\UP.BIN", "wb");
    ASSERT_NE(out, nullptr);
    DriveXferFile writer(out);
    const auto* bytes = reinterpret_cast<const uint8_t*>(binaryBytes.data());
    EXPECT_EQ(writer.write(bytes, binaryBytes.size()), binaryBytes.size());
    EXPECT_FALSE(writer.error());
    dosClose(out);
    EXPECT_EQ(readFile("c/FILES/UP.BIN"), binaryBytes);

    DosFile* in = dosOpen("c:/files/up.bin", "rb");
    ASSERT_NE(in, nullptr);
    DriveXferFile reader(in);
    uint8_t buffer[16] = {};
    EXPECT_EQ(reader.read(buffer, 5), 5u);
    EXPECT_EQ(reader.read(buffer + 5, sizeof buffer - 5), 3u);  // short at the end
    EXPECT_FALSE(reader.error());                               // the end is no error
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), binaryBytes);
    dosClose(in);
}

TEST_F(DriveTree, TransferFileReportsAFailedReadAsAnError) {
    DosFile* out = dosOpen("C:\\FILES\\UP.BIN", "wb");  // not open for reading
    ASSERT_NE(out, nullptr);
    DriveXferFile file(out);
    uint8_t buffer[4];
    EXPECT_EQ(file.read(buffer, sizeof buffer), 0u);
    EXPECT_TRUE(file.error());
    dosClose(out);
}

}  // namespace
