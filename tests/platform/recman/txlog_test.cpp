// The transaction log's record checksum stays what logs already on disk
// carry (CRC-32 as zip computes it): a log written before an upgrade is
// still read after it, so a transaction it holds is not taken for a record
// cut short.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "txlog.hpp"

namespace {

std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i % 251);
    return b;
}

TEST(TxLog, ARecordsChecksumIsTheCrc32ThatLogsOnDiskCarry)
{
    const std::string digits = "123456789";
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t sum;
        size_t skip = 0;  // bytes left out at the start (an odd address)
    } cases[] = {
        {{}, 0x00000000u},
        {std::vector<uint8_t>(digits.begin(), digits.end()), 0xCBF43926u},
        {Pattern(13), 0xE6FE46B8u},  // a step of eight bytes and five after it
        {Pattern(1000), 0x721746A6u},
        // lengths around the 64- and 16-byte steps of long records
        {Pattern(64), 0x100ECE8Cu},
        {Pattern(79), 0x936B1B98u},
        {Pattern(128), 0x24650D57u},
        {Pattern(643), 0x932BC0C9u},
        {Pattern(300), 0xB66162ADu, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recman::logChecksum(c.bytes.data() + c.skip, c.bytes.size() - c.skip), c.sum)
            << c.bytes.size() << " from " << c.skip;
}

}  // namespace
