// The shared corpus of real PDF files and what its manifest says about each. The corpus lives
// beside the checkout (CI puts it there); a fresh clone has none, so tests that need it skip.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testing_support {

struct CorpusEntry {
    std::string file;
    int pages = 0;
    std::string xref;        // table, stream or hybrid
    std::string encryption;  // none, RC4-40, RC4-128, AES-128, AES-256
    std::string userPassword;
    std::string ownerPassword;
    std::string features;

    bool Has(const std::string &feature) const { return features.find(feature) != std::string::npos; }
    bool Damaged() const { return Has("damaged(") || Has("xref-chain:broken") || Has("offsets-relative-to-header"); }
};

// Empty when the corpus is absent.
std::vector<CorpusEntry> LoadCorpusManifest();

// Whether the corpus folder (CorpusDir()) holds its MANIFEST.tsv.
bool CorpusPresent();
// Why a test that needs the corpus did not run, naming the folder where it is expected.
std::string CorpusAbsentMessage();

// The cases of a test over corpus files. When the corpus is absent there are none, and the suite
// gets one stand-in case instead (file "shared-corpus-absent.pdf") so that it reports its skip
// once; the test begins with PLATTERO_NEEDS_CORPUS(), as every test that needs the corpus does.
std::vector<CorpusEntry> CorpusCases(std::vector<CorpusEntry> entries);

} // namespace testing_support

// Skips the current test (or the fixture's SetUp) when the shared corpus is absent.
#define PLATTERO_NEEDS_CORPUS()                                                                                       \
    do {                                                                                                               \
        if (!::testing_support::CorpusPresent())                                                                       \
            GTEST_SKIP() << ::testing_support::CorpusAbsentMessage();                                                  \
    } while (false)

#include <ostream>

namespace testing_support {
inline void PrintTo(const CorpusEntry &entry, std::ostream *out) { *out << entry.file; }
} // namespace testing_support
