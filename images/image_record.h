// One loaded image: what the readers found out about a picture file and what
// writing its image object needs. The readers fill a record; the table writes it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace images {

// Filters by index, as records hold them.
enum Filter : int {
    kFilterNone = 0,
    kFilterLzw = 1,
    kFilterRunLength = 2,
    kFilterCcittFax = 3,
    kFilterDct = 4,
    kFilterFlate = 5,
};

// Colour spaces by code. The readers produce gray, RGB, CMYK and indexed (over RGB);
// the other codes only have names.
enum ColorSpace : int {
    kDeviceGray = 0,
    kDeviceRgb = 1,
    kDeviceCmyk = 2,
    kCalGray = 3,
    kCalRgb = 4,
    kLab = 5,
    kIndexed = 6,
    kPattern = 7,
    kSeparation = 8,
    kImageMask = 9,
};

// "LZWDecode" ... "FlateDecode"; empty for none or an unknown index.
std::string FilterName(int filter);
// "DeviceGray" ... "Separation"; empty for an unknown code.
std::string ColorSpaceName(int colorSpace);

// Hands the stream data of an image to the object writer, chunk by chunk. Copied
// data comes in the file's own compression; decoded data as raw samples.
class DataSource {
public:
    virtual ~DataSource() = default;
    // Prepares the data of one strip (0 for images written as one object).
    virtual bool Begin(int strip) = 0;
    // Fills `chunk` with the next bytes; false once the data has ended.
    virtual bool Next(std::vector<unsigned char> &chunk) = 0;
    virtual void End() {}
};

struct ImageRecord {
    std::string name;                 // the file path once loaded
    float width = 0;                  // pixels
    float height = 0;                 // pixels, all strips together
    int bitsPerComponent = 8;         // 1, 2, 4 or 8
    int components = 1;               // 1, 3 or 4
    int filter = kFilterNone;
    int colorSpace = kDeviceGray;
    bool invert = false;              // write a /Decode array that inverts every component
    bool hasTransparentColor = false; // colour-key mask
    std::array<int, 4> transparentColor{};
    int predictor = 1;                // of copied Flate or LZW data; 1 = none
    int paletteSize = 0;
    std::array<unsigned char, 3 * 256> palette{}; // red, green, blue
    float resolutionX = 0;            // dots per inch; both negative: aspect ratio only; 0: unknown
    float resolutionY = 0;
    bool inUse = false;
    int stripCount = 1;               // separately written parts (TIFF strips)
    long paletteObjectId = -1;
    bool copied = false;              // data copied in its own compression, with /DecodeParms
    std::uint64_t dataStart = 0;      // where copied data begins in the file
    int currentStrip = 0;
    int rowsPerStrip = 0;             // 0: the whole height
    int xobjectIndex = -1;            // the (first) entry in the writer's XObject table
    std::unique_ptr<DataSource> source;
    std::vector<unsigned char> chunk; // the source's chunk buffer
    std::string extraDecodeParameters; // text inside /DecodeParms (CCITT and GIF)
    // The picture's alpha, one 8-bit sample per pixel (rows from the top): written as the
    // image's soft mask. Empty for pictures without one.
    std::vector<unsigned char> softMask;
};

// Rows of strip `strip` (the last one may be shorter).
int StripRows(const ImageRecord &record, int strip);

} // namespace images
