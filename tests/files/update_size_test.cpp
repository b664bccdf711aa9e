// What a stamped page costs in the update: the "q " and "Q " around every page's content and a
// drawing that repeats are written once per document, lengths are direct, a stream that draws
// nothing is not written, and a page number's stamp shares its unchanging beginning; readers
// still show every page's own stamp.
#include "tests/files/cli_program.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_support;
using cli_program::Home;
using cli_program::RunCli;

std::size_t Count(const std::string &text, const std::string &what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

TEST(UpdateSize, APageNumberStampCostsAFewHundredBytesPerPage)
{
    constexpr int kPages = 200;
    Home home;
    TempDir dir;
    const auto file = WritePlainPdf(dir.path(), "numbered.pdf", kPages);
    const std::string original = ReadFile(file);
    const auto result = RunCli(home, {"--text", "Page \\p of \\c", "--font", "Helvetica", "--mode", "overwrite",
                                      file.string()});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;

    const std::string update = ReadFile(file).substr(original.size());
    const double perPage = static_cast<double>(update.size()) / kPages;
    EXPECT_LE(perPage, 330.0) << update.size() << " bytes for " << kPages << " pages";
    // One stream per page (the part of its number that changes), plus the shared ones: "q ",
    // "Q " and the stamp's beginning.
    EXPECT_LE(Count(update, "endstream"), static_cast<std::size_t>(kPages) + 3);
    EXPECT_EQ(Count(update, "0 R 0 R"), 0u);
    EXPECT_EQ(Count(update, "/Length 0"), 0u) << "no empty stream";

    std::string report;
    EXPECT_EQ(QpdfCheck(file, "", &report), 0) << report;
    for (int page : {1, 2, 117, kPages}) {
        const std::string expected = "Page " + std::to_string(page) + " of " + std::to_string(kPages);
        EXPECT_NE(PdfText(file, page).find(expected), std::string::npos) << "poppler, page " << page;
        const auto mutool = RunProgram({"mutool", "draw", "-F", "txt", file.string(), std::to_string(page)});
        EXPECT_NE(mutool.output.find(expected), std::string::npos) << "MuPDF, page " << page;
        const auto gs = RunProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=txtwrite",
                                    "-dFirstPage=" + std::to_string(page), "-dLastPage=" + std::to_string(page),
                                    "-sOutputFile=-", file.string()});
        EXPECT_NE(gs.output.find(expected), std::string::npos) << "Ghostscript, page " << page;
    }
}

} // namespace
