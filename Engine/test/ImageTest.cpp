/*
 * Decodes and saves pictures through Image and compares the resulting pixels, using fixture files,
 * raw pixels and files the tests have just saved. The fixture makes a temporary folder the
 * writable path of the shared FileUtils, so relative save names land there, and resets it
 * afterwards. Broken input is made by cutting or patching valid files, so that each case fails at
 * a chosen depth of the decoder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Engine/FileUtils.h"
#include "Engine/Image.h"
#include "TestSupport/TempFolder.h"

using Engine::Image;

namespace {

std::vector<std::uint8_t> ReadFixture(const std::string& name)
{
    // The fixture folder is a macro supplied by the build. A file that cannot be opened gives an
    // empty vector and no error.
    std::ifstream in(std::string(ENGINE_TEST_FIXTURES) + "/images/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> Pixels(const Image& image)
{
    return std::vector<std::uint8_t>(image.GetData(), image.GetData() + image.GetDataLen());
}

class ImageTest : public ::testing::Test {
protected:
    ImageTest() { Engine::FileUtils::GetInstance().SetWritablePath(folder.Path()); }
    // Resets the shared instance while the temporary folder still exists, since members are
    // destroyed after this body.
    ~ImageTest() override { Engine::FileUtils::GetInstance().Reset(); }

    TestSupport::TempFolder folder;
};

// Computes the CRC-32 that PNG chunks carry, one bit at a time, so that a patched header can be
// given a matching checksum.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // The subtraction turns the lowest bit into a mask: 1 gives all ones and applies the
            // polynomial, 0 gives zero and leaves just the shift.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Four RGBA pixels in rows: opaque red, half transparent green, fully transparent blue and opaque
// white. The blue keeps its 255 at alpha 0, so multiplying colours by alpha would show.
const std::vector<std::uint8_t> kRgba2x2 = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255};

TEST_F(ImageTest, DecodesPngPixelsAsWritten)
{
    Image image;
    std::vector<std::uint8_t> bytes = ReadFixture("rgba-2x2.png");
    ASSERT_TRUE(image.InitWithImageData(bytes.data(), bytes.size()));
    EXPECT_EQ(image.GetFileType(), Image::Format::Png);
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_TRUE(image.HasAlpha());
    EXPECT_EQ(image.GetBitsPerPixel(), 32);
    EXPECT_EQ(Pixels(image), kRgba2x2);

    // The same object is filled again, so nothing of the first picture may remain. Grey is widened
    // to three equal channels, which makes nine bytes for three pixels.
    bytes = ReadFixture("grey-3x1.png");
    ASSERT_TRUE(image.InitWithImageData(bytes.data(), bytes.size()));
    EXPECT_FALSE(image.HasAlpha());
    EXPECT_EQ(Pixels(image), (std::vector<std::uint8_t>{0, 0, 0, 128, 128, 128, 255, 255, 255}));
}

TEST_F(ImageTest, RefusesWhatIsNoCompletePicture)
{
    const std::vector<std::uint8_t> png = ReadFixture("rgba-2x2.png");
    Image jpegSource;
    ASSERT_TRUE(jpegSource.InitWithRawData(kRgba2x2.data(), kRgba2x2.size(), 2, 2, false));
    ASSERT_TRUE(jpegSource.SaveToFile("whole.jpg", true));
    const std::vector<std::uint8_t> jpeg = ReadFile(folder.Path() + "whole.jpg");
    // Makes sure that the cuts below, 20 bytes from the start and 40 from the end, stay inside the
    // file.
    ASSERT_GT(jpeg.size(), 100u);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"nothing", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"png signature only", std::vector<std::uint8_t>(png.begin(), png.begin() + 8)},
        {"png cut in its pixels", ReadFixture("rgba-2x2-truncated.png")},
        {"jpeg header only", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 20)},
        {"jpeg cut in its scan", std::vector<std::uint8_t>(jpeg.begin(), jpeg.end() - 40)},
    };
    for (const Case& c : cases) {
        Image image;
        EXPECT_FALSE(image.InitWithImageData(c.bytes.data(), c.bytes.size())) << c.what;
        // A failed decode must not leave a half-filled picture behind.
        EXPECT_TRUE(image.IsEmpty()) << c.what;
    }
}

TEST_F(ImageTest, RefusesAForgedHugeSizeWithoutAllocatingIt)
{
    // 60000 x 60000 in the header, with a matching checksum: a decoder that
    // trusted it would ask for 14 GB before finding the pixels missing.
    std::vector<std::uint8_t> png = ReadFixture("rgba-2x2.png");
    // 60000 is 0xEA60, stored with the highest byte first. Width and height sit at 16 and 20,
    // after the 8-byte signature and the chunk's 4-byte length and 4-byte type.
    const std::uint8_t side[4] = {0x00, 0x00, 0xEA, 0x60};
    std::copy(side, side + 4, png.begin() + 16);
    std::copy(side, side + 4, png.begin() + 20);
    // The checksum covers the chunk type and its 13 data bytes, 17 from offset 12, and is
    // therefore stored at 12 + 17 = 29.
    const std::uint32_t crc = Crc32(&png[12], 17);
    for (int i = 0; i < 4; ++i) {
        png[29 + i] = std::uint8_t(crc >> (24 - 8 * i));
    }
    Image image;
    EXPECT_FALSE(image.InitWithImageData(png.data(), png.size()));
}

TEST_F(ImageTest, SavesPngWithOrWithoutAlphaAndJpegWithout)
{
    Image source;
    ASSERT_TRUE(source.InitWithRawData(kRgba2x2.data(), kRgba2x2.size(), 2, 2, false));
    ASSERT_TRUE(source.SaveToFile("with-alpha.png", false));
    // The flag drops the alpha channel. The extension is in capitals and still selects PNG, and an
    // absolute path is accepted as well as a relative name.
    ASSERT_TRUE(source.SaveToFile(folder.Path() + "no-alpha.PNG", true));
    // The flag asks to keep alpha, but JPEG has none, so the file comes back without it.
    ASSERT_TRUE(source.SaveToFile("photo.jpeg", false));

    Image back;
    std::vector<std::uint8_t> bytes = ReadFile(folder.Path() + "with-alpha.png");
    ASSERT_TRUE(back.InitWithImageData(bytes.data(), bytes.size()));
    EXPECT_EQ(Pixels(back), kRgba2x2);

    bytes = ReadFile(folder.Path() + "no-alpha.PNG");
    ASSERT_TRUE(back.InitWithImageData(bytes.data(), bytes.size()));
    EXPECT_FALSE(back.HasAlpha());
    // Alpha is cut off without blending: the transparent blue pixel stays 0, 0, 255.
    EXPECT_EQ(Pixels(back), (std::vector<std::uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));

    bytes = ReadFile(folder.Path() + "photo.jpeg");
    ASSERT_TRUE(back.InitWithImageData(bytes.data(), bytes.size()));
    EXPECT_EQ(back.GetFileType(), Image::Format::Jpeg);
    EXPECT_FALSE(back.HasAlpha());
    // JPEG is lossy, so the size is compared here and not the pixels.
    EXPECT_EQ(back.GetWidth(), 2);
}

TEST_F(ImageTest, SavingFailsForUnknownFormatsEmptyImagesAndMissingFolders)
{
    Image source;
    ASSERT_TRUE(source.InitWithRawData(kRgba2x2.data(), kRgba2x2.size(), 2, 2, false));
    EXPECT_FALSE(source.SaveToFile("picture.bmp", true));
    EXPECT_FALSE(source.SaveToFile("picture", true));
    EXPECT_FALSE(source.SaveToFile("no/such/folder/picture.png", true));
    EXPECT_FALSE(Image().SaveToFile("empty.png", true));
    // A refused save must not leave a file behind either.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "empty.png"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "picture.bmp"));

    // Raw pixels shorter than their size say are refused.
    Image small;
    // 2 x 2 pixels of four bytes need 16 bytes, and 15 are given.
    EXPECT_FALSE(small.InitWithRawData(kRgba2x2.data(), kRgba2x2.size() - 1, 2, 2, false));
    EXPECT_FALSE(small.InitWithRawData(kRgba2x2.data(), kRgba2x2.size(), 0, 2, false));
    // Two negative sides multiply to a positive 4, which fits the 16 bytes given, so the sign has
    // to be checked for each side.
    EXPECT_FALSE(small.InitWithRawData(kRgba2x2.data(), kRgba2x2.size(), -2, -2, false));
}

} // namespace
