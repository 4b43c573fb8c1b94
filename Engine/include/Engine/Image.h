#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

// A decoded picture: 8-bit RGB or RGBA pixels in row order, top row first.
//
//   Image image;
//   if (image.InitWithImageData(bytes.data(), bytes.size()))
//       image.SaveToFile(writable + "pic.png", true);   // PNG without alpha
//
// Decodes PNG and JPEG (told apart by their signatures) from memory; saves
// PNG or JPEG, chosen by the file name's extension (".png", ".jpg" or
// ".jpeg", any case). Grey pictures decode to RGB, grey with alpha to RGBA;
// JPEG never has alpha. Pictures over MAX_PIXELS are refused rather than
// allocated. An image is a value: copies own their pixels.
class Image {
public:
    enum class Format { Unknown, Png, Jpeg, RawData };

    // Large enough for any picture of this game, small enough that a forged
    // header cannot make us allocate gigabytes.
    static constexpr std::uint64_t MAX_PIXELS = 4096ull * 4096ull;

    Image() = default;

    // Replaces the picture; false (and an empty image) when the bytes are no
    // complete PNG or JPEG picture.
    bool InitWithImageData(const std::uint8_t* data, std::size_t size);
    // Takes 8-bit RGBA pixels (4 bytes each); false when size is below
    // width x height x 4 or a side is not positive.
    bool InitWithRawData(const std::uint8_t* data, std::size_t size, int width, int height, bool premultipliedAlpha);

    // Writes the picture; with toRGB an alpha channel is dropped. A JPEG is
    // always written without alpha. False when the extension names no
    // supported format, the image is empty, or writing failed (no partial
    // file is left behind).
    bool SaveToFile(const std::string& path, bool toRGB) const;

    bool IsEmpty() const { return m_data.empty(); }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool HasAlpha() const { return m_channels == 4; }
    int GetBitsPerPixel() const { return m_channels * 8; }
    bool HasPremultipliedAlpha() const { return m_premultipliedAlpha; }
    Format GetFileType() const { return m_format; }
    const std::uint8_t* GetData() const { return m_data.data(); }
    std::size_t GetDataLen() const { return m_data.size(); }

    // The format of encoded bytes by their signature.
    static Format DetectFormat(const std::uint8_t* data, std::size_t size);
    // The format a file name's extension selects; Unknown for anything else.
    static Format FormatForPath(const std::string& path);

private:
    void Clear();

    std::vector<std::uint8_t> m_data;
    int m_width = 0;
    int m_height = 0;
    int m_channels = 0;
    bool m_premultipliedAlpha = false;
    Format m_format = Format::Unknown;
};

} // namespace Engine
