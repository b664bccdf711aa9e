// Opening a real document for stamping, marking it modified and closing it appends
// an incremental update that independent readers accept.
#include "stamper/stamper.h"
#include "tests/support/corpus.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace testing_support;

// Encrypted entries are left out because AppendEmptyUpdate opens each file with null passwords.
std::vector<CorpusEntry> UpdatableFiles()
{
    std::vector<CorpusEntry> files;
    for (const auto &entry : LoadCorpusManifest()) {
        if (entry.encryption == "none" && entry.xref != "stream" && !entry.Damaged())
            files.push_back(entry);
    }
    return files;
}

// Opens, selects no page, processes and closes: the update holds an unchanged set of pages.
int AppendEmptyUpdate(const std::filesystem::path &file)
{
    engine::Stamper stamper;
    // The negative results tell the failing step apart: the test's ASSERT_EQ prints -100 for the
    // open and -101 for the processing.
    if (stamper.OpenDocument(file.c_str(), nullptr, nullptr, nullptr, engine::kOpenForStamping) != 1)
        return -100;
    // One byte per page, all zero, selects none. SetParameter gets a bare pointer, so the vector
    // stays in scope until after CloseDocument.
    std::vector<unsigned char> selection(static_cast<std::size_t>(stamper.GetPageCount()), 0);
    stamper.SetParameter(engine::kParamPageSelection, 0, 0, selection.data(), nullptr);
    engine::StampJob job;
    if (stamper.Process(job, 1, 0) != 1)
        return -101;
    return stamper.CloseDocument();
}

class UpdateRoundTrip : public ::testing::TestWithParam<CorpusEntry> {};

TEST_P(UpdateRoundTrip, AppendsAValidUpdate)
{
    PLATTERO_NEEDS_CORPUS();
    const CorpusEntry &entry = GetParam();
    TempDir dir;
    auto file = CopyCorpusFile(entry.file, dir.path());
    const std::string original = ReadFile(file);
    // Taken before stamping as a baseline, since a corpus file may already fall short of a clean
    // result.
    const int originalCheck = QpdfCheck(file);
    const int originalPages = PdfinfoPages(file);

    ASSERT_EQ(AppendEmptyUpdate(file), 1);

    const std::string updated = ReadFile(file);
    ASSERT_GT(updated.size(), original.size());
    EXPECT_EQ(updated.compare(0, original.size(), original), 0) << "original bytes changed";

    std::string report;
    int check = QpdfCheck(file, "", &report);
    EXPECT_TRUE(check == 0 || check <= originalCheck) << report;
    EXPECT_EQ(PdfinfoPages(file), originalPages);
    EXPECT_EQ(PdfinfoPages(file), entry.pages);

    // The new trailer points back at the section the original startxref named.
    std::string update = updated.substr(original.size());
    // Only the appended bytes are searched, so a /Prev in the original cannot match. The match
    // holds iterators into `update`, which must stay unchanged while `prev` is read.
    std::smatch prev;
    ASSERT_TRUE(std::regex_search(update, prev, std::regex("/Prev ([0-9]+)")));
    EXPECT_EQ(std::stoll(prev[1]), LastStartxref(original));
    // The last startxref must lie in the appended part: for an original of 1000 bytes, beyond
    // 1000.
    EXPECT_GT(LastStartxref(updated), static_cast<long long>(original.size()));
    EXPECT_NE(update.find("/Zuruved ("), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Corpus, UpdateRoundTrip, ::testing::ValuesIn(CorpusCases(UpdatableFiles())),
                         [](const ::testing::TestParamInfo<CorpusEntry> &info) {
                             // Drops a four-character extension, then replaces what gtest forbids
                             // in test names: "a/b-1.pdf" becomes "a_b_1". Two files must not end
                             // up with the same name, as gtest requires unique ones.
                             std::string name = info.param.file.substr(0, info.param.file.size() - 4);
                             for (char &c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
