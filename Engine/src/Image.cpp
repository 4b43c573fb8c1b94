/*
 * Decodes PNG and JPEG bytes into rows of 8-bit pixels without padding, and encodes such pixels
 * into files. Loading goes by the signature in the bytes, saving by the ending of the path. The
 * init methods empty the image first and fill it only on success, so a failed load leaves it empty
 * instead of keeping the old picture. Files are written through FileUtils, which puts relative
 * paths under its writable folder.
 */
#include "Engine/Image.h"

#include <png.h>

#include "Engine/FileUtils.h"
// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Engine {

namespace {

const int kJpegQuality = 90;

// The 64-bit parameters keep the product exact for 32-bit sides: 65536 x 65536 would wrap to 0 in
// 32 bits and pass. The decoders ask this after reading the header and before allocating, so a
// small file that claims a huge size takes no pixel memory.
bool WithinLimits(std::uint64_t width, std::uint64_t height)
{
    return width > 0 && height > 0 && width * height <= Image::MAX_PIXELS;
}

struct PngPixels {
    std::vector<std::uint8_t> data;
    int width = 0;
    int height = 0;
    int channels = 0;
};

// Works in two steps: the first call reads only the header, then the output format is chosen, and
// the second call converts the pixels to it.
bool DecodePng(const std::uint8_t* data, std::size_t size, PngPixels& out)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        png_image_free(&image);
        return false;
    }
    if (!WithinLimits(image.width, image.height)) {
        png_image_free(&image);
        return false;
    }
    // Only the alpha flag decides the layout, so grey and palette pictures are expanded to RGB or
    // RGBA as well.
    out.channels = (image.format & PNG_FORMAT_FLAG_ALPHA) ? 4 : 3;
    image.format = out.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // The macro works from image.format, so the format must be set before. A 10 x 4 picture in
    // RGBA takes 160 bytes.
    out.data.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.data.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    out.width = int(image.width);
    out.height = int(image.height);
    png_image_free(&image);
    return true;
}

bool EncodePng(const std::uint8_t* pixels, int width, int height, int channels, std::vector<std::uint8_t>& out)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With a null buffer this call only works out the size needed; the second call does the
    // writing.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    out.resize(size);
    bool written = png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr) != 0;
    png_image_free(&image);
    // The second call has put the number of bytes really written into size.
    out.resize(size);
    return written;
}

// libjpeg reports errors through a callback that must not return; we jump
// back out of the library. Nothing with a destructor lives in the frames
// between setjmp and the jump.
struct JpegErrors {
    // Must stay the first member: libjpeg hands back a pointer to the manager, and the callbacks
    // cast it to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool truncated;
};

// Makes setjmp in DecodeJpeg or EncodeJpeg return 1, which leads into their clean-up branch. That
// function must therefore still be running.
void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Warnings come with a negative level and trace messages with zero or more. Nothing is printed for
// either.
void OnJpegMessage(j_common_ptr info, int level)
{
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
    // A picture cut short decodes with grey filler after a mere warning; we
    // call it what it is.
    if (level < 0 && errors->manager.msg_code == JWRN_JPEG_EOF) {
        errors->truncated = true;
    }
}

// jpeg_std_error fills in every handler, so ours must be set after it. This has to run before the
// codec object is created, as creating it can already report an error.
void SilenceJpeg(JpegErrors& errors)
{
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnJpegError;
    errors.manager.emit_message = OnJpegMessage;
    errors.truncated = false;
}

struct JpegPixels {
    std::vector<std::uint8_t> data;
    int width = 0;
    int height = 0;
};

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, JpegPixels& out)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = &errors.manager;
    SilenceJpeg(errors);
    // Gives 0 when first passed; a later libjpeg error comes back to this point with 1. It must
    // stand before the library calls that can fail.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !WithinLimits(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // jpeg_read_header sets its own default, so the choice has to follow it. Grey pictures are
    // expanded to RGB; a colour space that libjpeg cannot convert, such as CMYK, ends in
    // OnJpegError.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const std::size_t stride = std::size_t(info.output_width) * 3;
    // The buffer belongs to the caller's object, so a jump out of the library does not skip its
    // destructor.
    out.data.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        // libjpeg advances output_scanline itself. At a width of 100 the stride is 300, so row 2
        // starts at byte 600.
        JSAMPROW row = out.data.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    out.width = int(info.output_width);
    out.height = int(info.output_height);
    jpeg_destroy_decompress(&info);
    // A picture cut short has been decoded to the end by now, but is still refused.
    return !errors.truncated;
}

// With a null buffer jpeg_mem_dest lets libjpeg allocate the memory by malloc, which is why
// SaveToFile releases it with free.
struct JpegOutput {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

// Expects three bytes per pixel without row padding; SaveToFile removes an alpha channel
// beforehand.
bool EncodeJpeg(const std::uint8_t* rgb, int width, int height, JpegOutput& out)
{
    jpeg_compress_struct info;
    JpegErrors errors;
    info.err = &errors.manager;
    SilenceJpeg(errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out.buffer, &out.size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before. They also reset the quality,
    // so that is set after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kJpegQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = std::size_t(width) * 3;
    while (info.next_scanline < info.image_height) {
        // The interface wants a non-const row, though the compressor only reads it.
        JSAMPROW row = const_cast<std::uint8_t*>(rgb) + stride * info.next_scanline;
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes out the last bytes and the final size; until then the output is not complete.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// Copies the colours as they are, without blending: {10, 20, 30, 128} becomes {10, 20, 30}.
std::vector<std::uint8_t> DropAlpha(const std::uint8_t* rgba, std::size_t pixels)
{
    std::vector<std::uint8_t> rgb(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
        std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);
    }
    return rgb;
}

// Compares backwards from the end and ignores case, so "A.PNG" matches ".png". The length test
// keeps the comparison from running past the front of a shorter text.
bool EndsWith(const std::string& text, const std::string& suffix)
{
    if (text.size() < suffix.size()) {
        return false;
    }
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

} // namespace

Image::Format Image::DetectFormat(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data && size >= sizeof(kPngSignature) && std::memcmp(data, kPngSignature, sizeof(kPngSignature)) == 0) {
        return Format::Png;
    }
    // JPEG has no longer fixed signature: these are the start marker and the first byte of the
    // next one.
    if (data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        return Format::Jpeg;
    }
    return Format::Unknown;
}

Image::Format Image::FormatForPath(const std::string& path)
{
    if (EndsWith(path, ".png")) {
        return Format::Png;
    }
    if (EndsWith(path, ".jpg") || EndsWith(path, ".jpeg")) {
        return Format::Jpeg;
    }
    return Format::Unknown;
}

void Image::Clear()
{
    m_data.clear();
    m_width = m_height = m_channels = 0;
    m_premultipliedAlpha = false;
    m_format = Format::Unknown;
}

// The data must not point into this image's own pixels, because Clear empties them before anything
// is decoded. Alpha from a PNG is not premultiplied, so the flag stays false as Clear left it.
bool Image::InitWithImageData(const std::uint8_t* data, std::size_t size)
{
    Clear();
    switch (DetectFormat(data, size)) {
    case Format::Png: {
        PngPixels pixels;
        if (!DecodePng(data, size, pixels)) {
            return false;
        }
        m_data = std::move(pixels.data);
        m_width = pixels.width;
        m_height = pixels.height;
        m_channels = pixels.channels;
        m_format = Format::Png;
        return true;
    }
    case Format::Jpeg: {
        JpegPixels pixels;
        if (!DecodeJpeg(data, size, pixels)) {
            return false;
        }
        m_data = std::move(pixels.data);
        m_width = pixels.width;
        m_height = pixels.height;
        m_channels = 3;
        m_format = Format::Jpeg;
        return true;
    }
    default:
        return false;
    }
}

// Takes four bytes per pixel and ignores what follows them: 2 x 2 needs 16 bytes, so 20 are
// accepted and 15 refused.
bool Image::InitWithRawData(const std::uint8_t* data, std::size_t size, int width, int height, bool premultipliedAlpha)
{
    Clear();
    // The signs are tested before the casts, as -1 by -1 turned into 64-bit unsigned numbers would
    // multiply to 1 and pass the limit.
    if (!data || width <= 0 || height <= 0 || !WithinLimits(std::uint64_t(width), std::uint64_t(height))) {
        return false;
    }
    const std::size_t needed = std::size_t(width) * std::size_t(height) * 4;
    if (size < needed) {
        return false;
    }
    m_data.assign(data, data + needed);
    m_width = width;
    m_height = height;
    m_channels = 4;
    m_premultipliedAlpha = premultipliedAlpha;
    m_format = Format::RawData;
    return true;
}

// An empty image or an unknown ending fails before the disk is touched. JPEG has no alpha channel,
// so four-channel pixels lose it there even when toRGB is false.
bool Image::SaveToFile(const std::string& path, bool toRGB) const
{
    const Format format = FormatForPath(path);
    if (IsEmpty() || format == Format::Unknown) {
        return false;
    }
    const std::size_t pixels = std::size_t(m_width) * std::size_t(m_height);
    // Declared out here because source may point into it until the encoding is done.
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* source = m_data.data();
    int channels = m_channels;
    if (channels == 4 && (toRGB || format == Format::Jpeg)) {
        rgb = DropAlpha(source, pixels);
        source = rgb.data();
        channels = 3;
    }
    FileUtils& files = FileUtils::GetInstance();
    bool encoded = false;
    bool written = false;
    if (format == Format::Png) {
        std::vector<std::uint8_t> bytes;
        encoded = EncodePng(source, m_width, m_height, channels, bytes);
        written = encoded && files.WriteBytes(path, bytes.data(), bytes.size());
    } else {
        JpegOutput bytes;
        encoded = EncodeJpeg(source, m_width, m_height, bytes);
        written = encoded && files.WriteBytes(path, bytes.buffer, bytes.size);
        std::free(bytes.buffer);
    }
    // If the encoding failed, nothing was written and an older picture at this path is left in
    // place.
    if (encoded && !written) {
        files.RemoveFile(path); // a half-written picture is worse than none
    }
    return written;
}

} // namespace Engine
