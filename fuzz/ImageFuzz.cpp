// Decodes arbitrary bytes as a PNG or JPEG picture.
#include <cstddef>
#include <cstdint>

#include "Engine/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Engine::Image image;
    if (image.InitWithImageData(data, size)) {
        // Every pixel the image claims must be there.
        volatile std::uint8_t sink = 0;
        const std::size_t expected =
            std::size_t(image.GetWidth()) * std::size_t(image.GetHeight()) * std::size_t(image.GetBitsPerPixel() / 8);
        if (expected != image.GetDataLen()) {
            __builtin_trap();
        }
        for (std::size_t i = 0; i < image.GetDataLen(); i += 4096) {
            sink = sink ^ image.GetData()[i];
        }
    }
    return 0;
}
