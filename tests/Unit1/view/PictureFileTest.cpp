// The picture of the base as the view loads it, checked from the bytes of
// the compiled-in file.

#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

namespace {

// rowBytes is 183 × 3 = 549 rounded up to a multiple of 4, giving 552. headersBytes is the 14-byte
// file header plus the 40-byte info header that is checked at offset 14.
constexpr int width = 183;
constexpr int height = 172;
constexpr int rowBytes = 552;
constexpr int headersBytes = 54;

struct Pixel {
    std::uint8_t r, g, b;
    // Black means exactly zero in all three channels, with no tolerance.
    bool black() const { return r == 0 && g == 0 && b == 0; }
};

class PictureFile : public testing::Test {
protected:
    void SetUp() override
    {
        QFile file(QStringLiteral(":/pictures/base.bmp"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
    }

    std::uint32_t u32(int at) const
    {
        // The value is read little-endian. Each byte is cast to uint8_t first because QByteArray's
        // char may be signed, and sign extension would corrupt the higher bytes.
        return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8
               | std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
    }
    // Four bytes are read and the low two kept. At the offsets used (26, 28) those four bytes
    // still fall inside the headers.
    std::uint16_t u16(int at) const { return std::uint16_t(u32(at) & 0xFFFF); }

    // Top-down, as the picture is seen; the file stores the bottom row first.
    Pixel at(int x, int y) const
    {
        // Rows are stored bottom-up and each pixel as blue, green, red. For example, the top-left
        // pixel (0,0) starts at 54 + 171 × 552 = 94446, and its red value is at i + 2.
        const int i = headersBytes + (height - 1 - y) * rowBytes + x * 3;
        return {std::uint8_t(bytes[i + 2]), std::uint8_t(bytes[i + 1]), std::uint8_t(bytes[i])};
    }

    // Exact-black pixels reachable from the border through four-neighbours.
    std::vector<bool> background() const
    {
        // seen is both the visited mark and the result returned.
        std::vector<bool> seen(width * height, false);
        std::deque<std::pair<int, int>> open;
        // Every border pixel is seeded. Corners go in twice, and the seen check skips the repeat.
        for (int x = 0; x < width; ++x)
            open.insert(open.end(), {{x, 0}, {x, height - 1}});
        for (int y = 0; y < height; ++y)
            open.insert(open.end(), {{0, y}, {width - 1, y}});
        while (!open.empty()) {
            const auto [x, y] = open.front();
            open.pop_front();
            // The bounds are checked before at(), because queued neighbours can lie off the grid.
            // A non-black pixel ends the fill there.
            if (x < 0 || y < 0 || x >= width || y >= height || seen[y * width + x] || !at(x, y).black())
                continue;
            seen[y * width + x] = true;
            // Only four neighbours are queued, so black pixels that touch the background only
            // diagonally stay inner.
            open.insert(open.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
        }
        return seen;
    }

    QByteArray bytes;
};

TEST_F(PictureFile, HeadersDescribeAnUncompressedBottomUp24BitPicture)
{
    // 94944 = 552 × 172 bytes of pixel data.
    ASSERT_EQ(bytes.size(), headersBytes + 94944);
    EXPECT_EQ(bytes.left(2), QByteArray("BM"));
    EXPECT_EQ(u32(2), std::uint32_t(bytes.size()));
    EXPECT_EQ(u32(10), std::uint32_t(headersBytes)); // no colour table between headers and pixels
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(std::int32_t(u32(18)), width);
    EXPECT_EQ(std::int32_t(u32(22)), height); // positive: rows bottom-up
    EXPECT_EQ(u16(26), 1);
    EXPECT_EQ(u16(28), 24);
    // A compression field of zero means plain, uncompressed rows.
    EXPECT_EQ(u32(30), 0u);
    EXPECT_EQ(u32(34), 94944u);
    EXPECT_EQ(u32(46), 0u);
    // The check works out as (549 + 3) / 4 × 4 = 552.
    EXPECT_EQ(std::uint32_t(rowBytes), (width * 3 + 3) / 4 * 4);
}

TEST_F(PictureFile, RowsArePaddedWithZeros)
{
    // Each row has three padding bytes, at row offsets 549 to 551.
    ASSERT_EQ(bytes.size(), headersBytes + rowBytes * height);
    for (int row = 0; row < height; ++row)
        for (int i = width * 3; i < rowBytes; ++i)
            ASSERT_EQ(bytes[headersBytes + row * rowBytes + i], '\0') << "row " << row;
}

TEST_F(PictureFile, BlackIsTheBackgroundAndAFourPixelSlotAndNothingElseIsDark)
{
    ASSERT_EQ(bytes.size(), headersBytes + rowBytes * height);
    const std::vector<bool> outside = background();
    int black = 0, backgroundCount = 0;
    std::vector<std::pair<int, int>> inner;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Pixel p = at(x, y);
            if (!p.black()) {
                // Every pixel that is not black must have some channel of at least 17, so no pixel
                // is merely near black.
                ASSERT_GE(std::max({p.r, p.g, p.b}), 17) << x << "," << y;
                continue;
            }
            ++black;
            if (outside[y * width + x])
                ++backgroundCount;
            else
                inner.push_back({x, y});
        }
    // The counts fit together: 7740 black pixels = 7736 background pixels + 4 inner ones.
    EXPECT_EQ(black, 7740);
    EXPECT_EQ(width * height, 31476);
    EXPECT_EQ(backgroundCount, 7736);
    ASSERT_EQ(inner.size(), 4u);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const auto [x, y] = inner[i];
        // Inner pixels are collected row by row, so four pixels side by side come out in order
        // with x rising by one each time.
        EXPECT_EQ(y, inner[0].second) << "in one row";
        EXPECT_EQ(x, inner[0].first + int(i)) << "side by side";
        EXPECT_LT(y, 20) << "near the top edge";
        // A black border pixel is always seeded as background, so inner pixels lie at least one
        // pixel in from the edge. That keeps this 3×3 lookup inside the grid.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                EXPECT_FALSE(outside[(y + dy) * width + x + dx])
                    << "slot pixel " << x << "," << y << " touches the background";
    }
}

} // namespace
