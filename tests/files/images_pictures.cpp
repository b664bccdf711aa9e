/*
 * Makes pictures with external programs and turns them into pixels that can be compared.
 * WriteImageDocument builds a one-page PDF through the writer and reads the image dictionaries
 * back from the saved bytes. RenderFirstPage and DecodeWithImageMagick each produce a PPM, which
 * ParsePpm turns into a Picture for Compare. Both sides are enlarged by kRenderScale, so their
 * sizes agree only while the page measures one point per image pixel. A failed program or unusable
 * output gives nullopt, not a test failure, so callers must check for it.
 */
#include "tests/files/images_pictures.h"

#include "compose/drawing.h"
#include "compose/place_image.h"
#include "images/image_table.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"
#include "writer/content_stream.h"
#include "writer/page_tree.h"
#include "writer/resources.h"
#include "writer/save.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <cstdlib>
#include <sstream>

namespace images_testing {

namespace {

using testing_support::RunProgram;

// A binary PPM (P6) with 8-bit samples.
std::optional<Picture> ParsePpm(const std::string &bytes)
{
    std::size_t p = 0;
    // Skips white space and # comments before a word. At the end of the data it returns an empty
    // string, which atoi turns into 0, so a cut header fails the checks below.
    auto token = [&]() -> std::string {
        for (;;) {
            while (p < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[p])))
                ++p;
            if (p < bytes.size() && bytes[p] == '#') {
                while (p < bytes.size() && bytes[p] != '\n')
                    ++p;
                continue;
            }
            break;
        }
        std::size_t start = p;
        while (p < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[p])))
            ++p;
        return bytes.substr(start, p - start);
    };
    if (token() != "P6")
        return std::nullopt;
    Picture picture;
    picture.width = std::atoi(token().c_str());
    picture.height = std::atoi(token().c_str());
    if (token() != "255" || picture.width <= 0 || picture.height <= 0)
        return std::nullopt;
    // Exactly one byte is skipped, as the first sample may itself have the value of a space or
    // line feed.
    ++p; // the single white-space byte before the samples
    std::size_t size = std::size_t(picture.width) * picture.height * 3;
    if (bytes.size() < p + size)
        return std::nullopt;
    picture.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(p),
                       bytes.begin() + static_cast<std::ptrdiff_t>(p + size));
    return picture;
}

} // namespace

bool Convert(const std::vector<std::string> &arguments)
{
    std::vector<std::string> argv{"/usr/bin/convert"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProgram(argv).exitCode == 0;
}

std::optional<Picture> DecodeWithImageMagick(const std::string &picture)
{
    testing_support::TempDir dir;
    auto out = dir / "decoded.ppm";
    // -scale by a whole factor repeats pixels without blending them: 70 x 46 becomes 280 x 184.
    // -depth 8 gives the maximum of 255 that ParsePpm insists on.
    if (!Convert({picture, "-background", "white", "-alpha", "remove", "-alpha", "off", "-colorspace", "sRGB",
                  "-scale", std::to_string(kRenderScale * 100) + "%", "-depth", "8", "ppm:" + out.string()}))
        return std::nullopt;
    return ParsePpm(testing_support::ReadFile(out));
}

std::optional<Picture> RenderFirstPage(const std::filesystem::path &pdf)
{
    testing_support::TempDir dir;
    // A point is 1/72 inch, so 72 * 4 = 288 dpi gives four pixels per point. -singlefile keeps the
    // page number out of the name, hence page.ppm below.
    auto result = RunProgram({"pdftoppm", "-r", std::to_string(72 * kRenderScale), "-f", "1", "-l", "1", "-singlefile", pdf.string(),
                              (dir / "page").string()});
    if (result.exitCode != 0)
        return std::nullopt;
    return ParsePpm(testing_support::ReadFile(dir / "page.ppm"));
}

std::optional<Difference> Compare(const Picture &a, const Picture &b)
{
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size())
        return std::nullopt;
    Difference d;
    double sum = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        int diff = std::abs(int(a.rgb[i]) - int(b.rgb[i]));
        sum += diff;
        d.largest = std::max(d.largest, diff);
    }
    d.mean = a.rgb.empty() ? 0 : sum / static_cast<double>(a.rgb.size());
    return d;
}

ImageDocument WriteImageDocument(const std::filesystem::path &pdf, const std::string &kind,
                                 const std::filesystem::path &picture, const std::string &options, int page,
                                 int compressLevel)
{
    ImageDocument result;
    writer::Writer *w = writer::OpenOutputFile(pdf.string(), 14);
    if (!w)
        return result;
    if (compressLevel >= 0)
        w->compressLevel = compressLevel;
    // The number is reserved now, but the page object is written only after its content streams
    // are finished and can be listed.
    long pageId = writer::NewObjectId(w);
    writer::AppendPage(w, pageId, 0);
    long leaf = w->pageNodes.back();
    compose::ResetGraphicsState(w);
    writer::BeginContentStream(w);
    images::ImageTable table;
    result.index = images::OpenImageFile(w, table, kind, picture.string(), options, page);
    std::size_t firstEntry = 0;
    if (result.index >= 0) {
        result.width = images::ImageWidth(table, result.index);
        result.height = images::ImageHeight(table, result.index);
        // An image may be written as several XObjects, one per TIFF strip for example. All entries
        // from this one to the end of the list are taken as its parts.
        firstEntry = static_cast<std::size_t>(images::FindImage(table, result.index)->xobjectIndex);
        compose::PlaceImage(w, table, result.index, 0, 0, 1);
        images::CloseImage(table, result.index);
    }
    writer::EndContentStream(w);
    writer::BeginObject(w, pageId);
    // A refused image leaves the size at 0; the lower bound of 1 keeps the page from being empty.
    writer::WriteFormatted(w, " <</Type /Page /Parent %ld 0 R /MediaBox [0 0 %d %d] /Contents [",
                           writer::ObjectNumber(w, leaf), std::max(1, int(result.width)),
                           std::max(1, int(result.height)));
    for (const auto &stream : w->page.streams)
        writer::WriteReference(w, stream.id);
    writer::WriteText(w, "] /Resources <<");
    writer::WriteNewPageResources(w);
    writer::WriteText(w, ">> >> endobj ");
    // The numbers are copied out while the writer still exists; it is deleted before the file is
    // searched.
    std::vector<long> imageObjects;
    for (std::size_t i = firstEntry; i < w->xobjects.size(); ++i)
        imageObjects.push_back(writer::ObjectNumber(w, w->xobjects[i]));
    writer::SaveNewDocument(w);
    writer::DeleteWriter(w);
    std::string bytes = testing_support::ReadFile(pdf);
    for (long number : imageObjects) {
        std::size_t start = bytes.find(std::to_string(number) + " 0 obj  <<");
        std::size_t end = bytes.find(" stream\r\n", start);
        // An object that isn't found is left out, so a caller notices it by the count.
        if (start != std::string::npos && end != std::string::npos)
            result.objects.push_back(bytes.substr(start, end - start));
    }
    return result;
}

} // namespace images_testing
