#include "tests/support/corpus.h"

#include "tests/support/test_files.h"

#include <cstdio>
#include <sstream>
#include <system_error>

namespace testing_support {

std::vector<CorpusEntry> LoadCorpusManifest()
{
    std::vector<CorpusEntry> entries;
    if (!CorpusPresent())
        return entries;
    std::istringstream in(ReadFile(CorpusDir() / "MANIFEST.tsv"));
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::string field;
        std::istringstream row(line);
        while (std::getline(row, field, '\t'))
            fields.push_back(field);
        if (fields.size() < 11)
            continue;
        entries.push_back(CorpusEntry{.file = fields[0],
                                      .pages = std::atoi(fields[4].c_str()),
                                      .xref = fields[6],
                                      .encryption = fields[8],
                                      .userPassword = fields[9],
                                      .ownerPassword = fields[10],
                                      .features = fields.size() > 11 ? fields[11] : ""});
    }
    return entries;
}

bool CorpusPresent()
{
    std::error_code error;
    return std::filesystem::is_regular_file(CorpusDir() / "MANIFEST.tsv", error);
}

std::string CorpusAbsentMessage()
{
    return "needs the shared corpus of real PDF files at " + CorpusDir().string() +
           " (absent; PLATTERO_CORPUS_DIR names another folder)";
}

std::vector<CorpusEntry> CorpusCases(std::vector<CorpusEntry> entries)
{
    if (CorpusPresent())
        return entries;
    CorpusEntry standIn;
    standIn.file = "shared-corpus-absent.pdf";
    return {standIn};
}

namespace {

// ctest runs each case of a test list made while the corpus was there by name. Run without the
// corpus, the cases over its files are not registered, the name matches nothing and gtest calls the
// empty run a pass; this says why it is empty in the words ctest takes for a skip.
class EmptyRunWithoutCorpus : public ::testing::EmptyTestEventListener {
    void OnTestIterationEnd(const ::testing::UnitTest &unit, int) override
    {
        if (unit.test_to_run_count() == 0 && !CorpusPresent()) {
            std::printf("[  SKIPPED ] no such case without the corpus: %s\n", CorpusAbsentMessage().c_str());
            std::fflush(stdout);
        }
    }
};

[[maybe_unused]] const bool kEmptyRunReported = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new EmptyRunWithoutCorpus);
    return true;
}();

} // namespace

} // namespace testing_support
