#include "tests/support/document_checks.h"

#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace testing_support {

namespace {

// Arguments for a poppler tool that opens the file with the user password.
std::vector<std::string> PopplerTool(const std::string &tool, const std::string &userPassword)
{
    std::vector<std::string> args = {tool};
    if (!userPassword.empty())
        args.insert(args.end(), {"-upw", userPassword});
    return args;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number after the first "/Prev" in [from, to), or -1.
long long PrevIn(const std::string &bytes, std::size_t from, std::size_t to)
{
    const std::size_t key = bytes.find("/Prev", from);
    if (key == std::string::npos || key >= to)
        return -1;
    std::size_t at = key + 5;
    while (at < to && std::isspace(static_cast<unsigned char>(bytes[at])))
        ++at;
    long long value = -1;
    for (int digits = 0; at < to && IsDigit(bytes[at]) && digits < 18; ++at, ++digits)
        value = (value < 0 ? 0 : value * 10) + (bytes[at] - '0');
    return value;
}

} // namespace

int QpdfSeverity(const std::filesystem::path &file, const std::string &password, std::string *output)
{
    switch (QpdfCheck(file, password, output)) {
    case 0:
        return 0;
    case 3:
        return 1;
    default:
        return 2;
    }
}

std::vector<std::string> PageTexts(const std::filesystem::path &file, const std::string &userPassword)
{
    std::vector<std::string> args = PopplerTool("pdftotext", userPassword);
    args.insert(args.end(), {"-q", "-raw", file.string(), "-"});
    const CommandResult result = RunProgram(args);
    std::vector<std::string> pages;
    if (result.exitCode != 0)
        return pages;
    // Every page, the last one too, ends with a form feed.
    std::size_t start = 0;
    for (std::size_t end; (end = result.output.find('\f', start)) != std::string::npos; start = end + 1)
        pages.push_back(result.output.substr(start, end - start));
    return pages;
}

PlacedImages ImagesOfSize(const std::filesystem::path &file, int pages, int width, int height,
                          const std::string &userPassword)
{
    PlacedImages placed;
    placed.perPage.assign(static_cast<std::size_t>(std::max(pages, 0)), 0);
    std::vector<std::string> args = PopplerTool("pdfimages", userPassword);
    args.insert(args.end(), {"-list", file.string()});
    std::istringstream lines(RunProgram(args).output);
    std::string line;
    while (std::getline(lines, line)) {
        // page num type width height color comp bpc enc interp object ...
        std::istringstream fields(line);
        int page = 0, w = 0, h = 0, object = 0;
        std::string num, type, color, comp, bpc, enc, interp;
        if (!(fields >> page >> num >> type >> w >> h >> color >> comp >> bpc >> enc >> interp >> object))
            continue; // the heading
        if (type != "image" || w != width || h != height || page < 1 || page > pages)
            continue;
        ++placed.perPage[static_cast<std::size_t>(page - 1)];
        if (std::find(placed.objects.begin(), placed.objects.end(), object) == placed.objects.end())
            placed.objects.push_back(object);
    }
    return placed;
}

ColorBox RedBoxOfCropBox(const std::filesystem::path &file, int page, int dpi, Renderer renderer,
                         const std::string &password)
{
    ColorBox box;
    TempDir dir;
    std::vector<std::string> args;
    if (renderer == Renderer::Poppler) {
        args = PopplerTool("pdftoppm", password);
        args.insert(args.end(), {"-cropbox", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l",
                                 std::to_string(page), "-singlefile", file.string(), (dir / "page").string()});
    } else {
        args = {"mutool", "draw", "-q"};
        if (!password.empty())
            args.insert(args.end(), {"-p", password});
        args.insert(args.end(), {"-r", std::to_string(dpi), "-o", (dir / "page.ppm").string(), file.string(),
                                 std::to_string(page)});
    }
    if (RunProgram(args).exitCode != 0)
        return box;
    const std::string ppm = ReadFile(dir / "page.ppm");
    std::istringstream header(ppm);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    header >> magic >> width >> height >> maxValue;
    if (magic != "P6" || !header || maxValue != 255 || width <= 0 || height <= 0)
        return box;
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    if (ppm.size() < start + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
        return box;
    box.pageWidth = width;
    box.pageHeight = height;
    box.xMin = width;
    box.yMin = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at =
                start + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
            const auto r = static_cast<unsigned char>(ppm[at]);
            const auto g = static_cast<unsigned char>(ppm[at + 1]);
            const auto b = static_cast<unsigned char>(ppm[at + 2]);
            if (r > 180 && g < 90 && b < 90) {
                box.found = true;
                box.xMin = std::min(box.xMin, x);
                box.yMin = std::min(box.yMin, y);
                box.xMax = std::max(box.xMax, x);
                box.yMax = std::max(box.yMax, y);
            }
        }
    }
    return box;
}

bool MutoolReadsTrailer(const std::filesystem::path &file, const std::string &password, std::string *output)
{
    std::vector<std::string> args = {"mutool", "show"};
    if (!password.empty())
        args.insert(args.end(), {"-p", password});
    args.insert(args.end(), {file.string(), "trailer"});
    const CommandResult result = RunProgram(args);
    if (output)
        *output = result.output;
    return result.exitCode == 0 && result.output.find("/Root") != std::string::npos;
}

std::vector<std::string> XrefSectionKinds(const std::string &bytes)
{
    std::vector<std::string> kinds;
    long long offset = LastStartxref(bytes);
    for (int guard = 0; guard < 100 && offset >= 0; ++guard) {
        if (offset >= static_cast<long long>(bytes.size())) {
            kinds.push_back("bad");
            break;
        }
        std::size_t at = static_cast<std::size_t>(offset);
        while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at])))
            ++at;
        std::size_t end = std::string::npos;
        if (bytes.compare(at, 4, "xref") == 0) {
            kinds.push_back("table");
            end = bytes.find("startxref", at);
        } else if (at < bytes.size() && IsDigit(bytes[at]) && bytes.find(" obj", at) < at + 24) {
            kinds.push_back("stream");
            end = bytes.find("stream", bytes.find(" obj", at) + 4);
        } else {
            kinds.push_back("bad");
            break;
        }
        offset = PrevIn(bytes, at, end == std::string::npos ? bytes.size() : end);
    }
    return kinds;
}

} // namespace testing_support
