// Support for the image file tests: pictures made and decoded by ImageMagick,
// documents with one image drawn on a page of the image's size, and renderings by
// pdftoppm to compare with.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace images_testing {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb; // 8 bits per component, rows top first
};

// Pictures are compared four times enlarged, each pixel a block of 4 × 4: at that
// scale pdftoppm draws images without smoothing them.
constexpr int kRenderScale = 4;

// Runs ImageMagick's convert with the arguments; true when it succeeded.
bool Convert(const std::vector<std::string> &arguments);
// The picture as ImageMagick decodes it, transparent parts laid on white, enlarged.
std::optional<Picture> DecodeWithImageMagick(const std::string &picture);
// Page 1 rendered at kRenderScale pixels per point.
std::optional<Picture> RenderFirstPage(const std::filesystem::path &pdf);

struct Difference {
    double mean = 0;   // mean absolute difference per component
    int largest = 0;   // largest difference of one component
};
// Nullopt when the sizes differ.
std::optional<Difference> Compare(const Picture &a, const Picture &b);

// What a document written by WriteImageDocument holds.
struct ImageDocument {
    int index = -1;                   // the result of OpenImageFile
    float width = 0, height = 0;
    // The image XObjects as written, from "N 0 obj" to the stream keyword.
    std::vector<std::string> objects;
};

// A new document with one page the size of the image, which is drawn on it at
// scale 1. The page is written even when the image is refused. A compression level
// of 0 or more replaces the writer's own.
ImageDocument WriteImageDocument(const std::filesystem::path &pdf, const std::string &kind,
                                 const std::filesystem::path &picture, const std::string &options = "",
                                 int page = 0, int compressLevel = -1);

} // namespace images_testing
