// Whole-document checks for sweeps over many files: one reader call per check, whatever the
// page count, and passwords for every reader.
#pragma once

#include "tests/support/pdf_checks.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// How bad qpdf --check finds a file: 0 clean, 1 warnings only, 2 errors (or qpdf failed).
int QpdfSeverity(const std::filesystem::path &file, const std::string &password = "",
                 std::string *output = nullptr);

// The text of every page, from one pdftotext call split at its form feeds; empty when
// pdftotext fails.
std::vector<std::string> PageTexts(const std::filesystem::path &file, const std::string &userPassword = "");

// Counts, page by page (index 0 is page 1), the images of exactly width x height pixels that
// pdfimages lists, and the object numbers they come from.
struct PlacedImages {
    std::vector<int> perPage;
    std::vector<int> objects; // distinct, in order of appearance
};
PlacedImages ImagesOfSize(const std::filesystem::path &file, int pages, int width, int height,
                          const std::string &userPassword = "");

// The box of the strongly red pixels of a page as viewers show it: its crop box rendered at
// `dpi` by poppler (pdftoppm) or by MuPDF (mutool draw, much faster on some pages).
enum class Renderer { Poppler, Mupdf };
ColorBox RedBoxOfCropBox(const std::filesystem::path &file, int page, int dpi, Renderer renderer,
                         const std::string &password = "");

// mutool shows the trailer of the file: true when it exits with 0 and the trailer names a
// /Root. `output` gets what it printed, warnings included.
bool MutoolReadsTrailer(const std::filesystem::path &file, const std::string &password, std::string *output);

// The kinds of the cross-reference sections of the bytes, newest first, following /Prev:
// "table" or "stream" each; "bad" for an offset that names neither.
std::vector<std::string> XrefSectionKinds(const std::string &bytes);

} // namespace testing_support
