// Helpers for tests that write real files and check them with independent tools.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// A fresh directory under the system temp folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The shared corpus of real PDF files: $PLATTERO_CORPUS_DIR when set, else ../shared/corpus beside
// the checkout. Tests that use it begin with PLATTERO_NEEDS_CORPUS() (tests/support/corpus.h).
std::filesystem::path CorpusDir();
// Copies a corpus file into dir and returns the copy's path.
std::filesystem::path CopyCorpusFile(const std::string &name, const std::filesystem::path &dir);

std::string ReadFile(const std::filesystem::path &path);

// A classic PDF file with a correct cross-reference table from object bodies numbered
// 1..n (numbers left out are free); object 1 is the catalog.
std::string ClassicPdf(const std::map<int, std::string> &objects);
void WriteFile(const std::filesystem::path &path, const std::string &bytes);
// A small plain document for tests that only need pages to stamp: a classic table, A4 pages each
// showing "Page n of N" in Helvetica near the top, no information dictionary.
std::string PlainPdf(int pages = 1);
// PlainPdf written to dir/name; returns its path.
std::filesystem::path WritePlainPdf(const std::filesystem::path &dir, const std::string &name, int pages = 1);

// A classic PDF file of `pages` pages in a flat tree: one /Pages node lists them all and passes
// its media box and resources down; the pages share one content stream. With `damagedTable` the
// table's offsets are all wrong, so readers reconstruct it and the engine rebuilds the document.
std::string FlatTreePdf(int pages, bool damagedTable);

// The same document with every object moved from where its cross-reference data says (a comment
// line put after the header): readers rebuild the table, and the engine rebuilds the document.
std::string ShiftedObjects(const std::string &pdf);

struct CommandResult {
    int exitCode = -1;
    std::string output; // stdout and stderr together
};
// Runs a program with arguments (no shell involved) and collects its output.
CommandResult RunProgram(const std::vector<std::string> &argv);

// One blank A4 page without content or resources.
std::string BlankPagePdf();
// Runs of whitespace (as text extractors put between words and lines) as one space, none at
// the ends.
std::string CollapsedSpaces(const std::string &text);
// How often `what` occurs in `text` (overlapping occurrences count).
std::size_t Occurrences(const std::string &text, const std::string &what);
// The file as qpdf writes it with its streams uncompressed and no object streams, so that its
// objects read as text; `work` is a folder for the copy.
std::string UncompressedObjects(const std::filesystem::path &file, const std::filesystem::path &work);

} // namespace testing_support
