#include "tests/support/page_readers.h"

#include "tests/support/test_files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace testing_support {

namespace {

// The number after "Page" at the start of a pdfinfo line, or 0.
int PageOfLine(const std::string &line)
{
    if (line.rfind("Page ", 0) != 0)
        return 0;
    std::istringstream in(line.substr(5));
    int page = 0;
    in >> page;
    return in ? page : 0;
}

// The MuPDF script that prints one line per page: its bounds and its transform.
constexpr const char *kGeometryScript = R"(var doc = new PDFDocument(scriptArgs[0]);
for (var i = 0; i < doc.countPages(); ++i) {
  var page = doc.loadPage(i);
  print("bounds " + page.bound().join(" ") + " transform " + page.getTransform().join(" "));
}
)";

} // namespace

std::vector<std::string> PopplerPageGeometry(const std::filesystem::path &file, int pages)
{
    const CommandResult result =
        RunProgram({"pdfinfo", "-box", "-f", "1", "-l", std::to_string(pages), file.string()});
    std::vector<std::string> geometry;
    if (result.exitCode != 0)
        return geometry;
    geometry.assign(static_cast<std::size_t>(pages), std::string());
    std::istringstream in(result.output);
    std::string line;
    while (std::getline(in, line)) {
        const int page = PageOfLine(line);
        if (page < 1 || page > pages)
            continue;
        // "Page    3 MediaBox:  ..." and "Page    3 rot:  90"; the size line repeats the crop box.
        std::size_t label = line.find_first_not_of(' ', 4);
        label = line.find_first_not_of("0123456789", label);
        label = line.find_first_not_of(' ', label);
        if (label == std::string::npos || line.compare(label, 5, "size:") == 0)
            continue;
        geometry[static_cast<std::size_t>(page - 1)] += line.substr(label) + "; ";
    }
    return geometry;
}

std::vector<std::string> MupdfPageGeometry(const std::filesystem::path &file)
{
    TempDir dir;
    const auto script = dir / "geometry.js";
    WriteFile(script, kGeometryScript);
    const CommandResult result = RunProgram({"mutool", "run", script.string(), file.string()});
    std::vector<std::string> geometry;
    if (result.exitCode != 0)
        return geometry;
    std::istringstream in(result.output);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("bounds ", 0) == 0)
            geometry.push_back(line);
    }
    return geometry;
}

std::vector<std::string> MupdfPageTexts(const std::filesystem::path &file)
{
    TempDir dir;
    const auto pattern = dir / "page-%d.txt";
    std::vector<std::string> texts;
    if (RunProgram({"mutool", "draw", "-q", "-F", "txt", "-o", pattern.string(), file.string()}).exitCode != 0)
        return texts;
    for (int page = 1;; ++page) {
        const auto text = dir / ("page-" + std::to_string(page) + ".txt");
        if (!std::filesystem::exists(text))
            break;
        texts.push_back(ReadFile(text));
    }
    return texts;
}

const char *RasterizerName(Rasterizer rasterizer)
{
    switch (rasterizer) {
    case Rasterizer::Poppler:
        return "poppler";
    case Rasterizer::Mupdf:
        return "MuPDF";
    case Rasterizer::Ghostscript:
        return "Ghostscript";
    }
    return "";
}

Rgb Raster::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {-1, -1, -1};
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

namespace {

std::optional<Raster> ReadPpm(const std::filesystem::path &file)
{
    const std::string ppm = ReadFile(file);
    // "P6", width, height, maximum value, each after whitespace and comments (Ghostscript
    // writes one), then one whitespace byte before the pixels.
    std::size_t at = 0;
    auto field = [&]() {
        for (;;) {
            while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at])))
                ++at;
            if (at >= ppm.size() || ppm[at] != '#')
                break;
            at = ppm.find('\n', at);
            if (at == std::string::npos)
                at = ppm.size();
        }
        const std::size_t start = at;
        while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at])))
            ++at;
        return ppm.substr(start, at - start);
    };
    const std::string magic = field(), width = field(), height = field(), maxValue = field();
    Raster raster;
    raster.width = std::atoi(width.c_str());
    raster.height = std::atoi(height.c_str());
    if (magic != "P6" || maxValue != "255" || raster.width <= 0 || raster.height <= 0 || raster.width > 20000 ||
        raster.height > 20000)
        return std::nullopt;
    const std::size_t start = at + 1;
    const std::size_t size = static_cast<std::size_t>(raster.width) * static_cast<std::size_t>(raster.height) * 3;
    if (ppm.size() < start + size)
        return std::nullopt;
    raster.rgb.assign(ppm.begin() + static_cast<long>(start), ppm.begin() + static_cast<long>(start + size));
    return raster;
}

// The renderer's arguments for pages `first` to `last` into files named by `pattern` (a
// "%d" in it for the page number) or, for pdftoppm, starting with `prefix`.
std::vector<std::string> RenderArguments(const std::filesystem::path &file, int first, int last, int dpi,
                                         Rasterizer rasterizer, const std::string &pattern,
                                         const std::string &prefix, const std::string &password = "")
{
    const std::string resolution = std::to_string(dpi);
    std::vector<std::string> args;
    switch (rasterizer) {
    case Rasterizer::Poppler:
        args = {"pdftoppm", "-cropbox", "-r", resolution, "-f", std::to_string(first), "-l", std::to_string(last)};
        if (!password.empty())
            args.insert(args.end(), {"-upw", password});
        args.insert(args.end(), {file.string(), prefix});
        break;
    case Rasterizer::Mupdf:
        args = {"mutool", "draw", "-q", "-r", resolution, "-o", pattern};
        if (!password.empty())
            args.insert(args.end(), {"-p", password});
        args.insert(args.end(), {file.string(), std::to_string(first) + "-" + std::to_string(last)});
        break;
    case Rasterizer::Ghostscript:
        args = {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-dUseCropBox", "-sDEVICE=ppmraw",
                "-r" + resolution, "-dFirstPage=" + std::to_string(first), "-dLastPage=" + std::to_string(last)};
        if (!password.empty())
            args.push_back("-sPDFPassword=" + password);
        args.insert(args.end(), {"-o", pattern, file.string()});
        break;
    }
    return args;
}

} // namespace

std::optional<Raster> RenderPage(const std::filesystem::path &file, int page, int dpi, Rasterizer rasterizer)
{
    TempDir dir;
    const auto out = dir / "page.ppm";
    std::vector<std::string> args =
        RenderArguments(file, page, page, dpi, rasterizer, out.string(), (dir / "page").string());
    if (rasterizer == Rasterizer::Poppler)
        args.insert(args.end() - 2, "-singlefile"); // before the file and the prefix
    if (RunProgram(args).exitCode != 0 || !std::filesystem::exists(out))
        return std::nullopt;
    return ReadPpm(out);
}

std::vector<Raster> RenderPages(const std::filesystem::path &file, int dpi, Rasterizer rasterizer,
                                const std::string &userPassword)
{
    TempDir dir;
    const int pages = PdfinfoPages(file, userPassword);
    std::vector<Raster> rasters;
    if (pages < 1)
        return rasters;
    const auto args = RenderArguments(file, 1, pages, dpi, rasterizer, (dir / "page-%d.ppm").string(),
                                      (dir / "page").string(), userPassword);
    // A reader may report a page it could not draw to its end and still write every page.
    RunProgram(args);
    // pdftoppm numbers its files with as many digits as the last page number has.
    const int digits = static_cast<int>(std::to_string(pages).size());
    for (int page = 1; page <= pages; ++page) {
        std::string number = std::to_string(page);
        if (rasterizer == Rasterizer::Poppler)
            number.insert(0, static_cast<std::size_t>(digits) - number.size(), '0');
        const auto raster = ReadPpm(dir / ("page-" + number + ".ppm"));
        if (!raster)
            return {};
        rasters.push_back(*raster);
    }
    return rasters;
}

InkBox RedInk(const Raster &raster)
{
    InkBox box;
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            const Rgb c = raster.At(x, y);
            if (c.r > 150 && c.g < 110 && c.b < 110) {
                box.found = true;
                box.xMin = std::min(box.xMin, x);
                box.xMax = std::max(box.xMax, x);
                box.yMin = std::min(box.yMin, y);
                box.yMax = std::max(box.yMax, y);
            }
        }
    }
    return box;
}

} // namespace testing_support
