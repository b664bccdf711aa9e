// Every document of the corpus, copied into a folder of its own, stamped in place through the
// batch run with a text, a picture and a line above and below the page content on all pages,
// and read back by tools no one here wrote.
#include "app/core/batch_run.h"
#include "app/core/magick_image_converter.h"
#include "tests/files/all_kinds_stamps.h"
#include "tests/files/batch_checks.h"
#include "tests/support/corpus.h"
#include "tests/support/document_checks.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

using namespace testing_support;

// What a user types to open the file: its user password, else the owner's when it is known.
std::string OpenPassword(const CorpusEntry &entry)
{
    if (!entry.userPassword.empty())
        return entry.userPassword;
    return entry.ownerPassword == "(unknown)" ? "" : entry.ownerPassword;
}

// Every document whose cross-reference data can be trusted is extended by an update, whatever
// its form; only damaged ones are rebuilt.
bool TakesAnUpdate(const CorpusEntry &entry) { return !entry.Damaged(); }

bool StartsWith(const std::string &bytes, const std::string &prefix)
{
    return bytes.size() >= prefix.size() && bytes.compare(0, prefix.size(), prefix) == 0;
}

// The update appended to the original bytes: one section in the form of the section the
// original's startxref names, pointing back at it.
void ExpectAppendedUpdate(const std::string &stamped, const std::string &original)
{
    const std::vector<std::string> before = XrefSectionKinds(original);
    ASSERT_FALSE(before.empty());
    std::vector<std::string> expected = {before.front()};
    expected.insert(expected.end(), before.begin(), before.end());
    EXPECT_EQ(XrefSectionKinds(stamped), expected);
    EXPECT_GT(LastStartxref(stamped), static_cast<long long>(original.size()));
}

// A fresh file with classic tables only and nothing of the source's cross-reference streams.
void ExpectFreshClassicFile(const std::string &stamped, const std::string &original)
{
    EXPECT_TRUE(StartsWith(stamped, "%PDF-")) << "no bytes before the header";
    EXPECT_FALSE(StartsWith(stamped, original.substr(0, std::min<std::size_t>(original.size(), 4096))))
        << "a rebuilt file starts anew";
    const std::vector<std::string> kinds = XrefSectionKinds(stamped);
    EXPECT_FALSE(kinds.empty());
    EXPECT_TRUE(std::all_of(kinds.begin(), kinds.end(), [](const std::string &k) { return k == "table"; }))
        << ::testing::PrintToString(kinds);
    EXPECT_EQ(stamped.find("/XRefStm"), std::string::npos);
    EXPECT_EQ(stamped.find("/ObjStm"), std::string::npos) << "objects of object streams are written out";
}

class CorpusSweep : public ::testing::TestWithParam<CorpusEntry> {};

TEST_P(CorpusSweep, StampedInPlace)
{
    PLATTERO_NEEDS_CORPUS();
    const CorpusEntry &entry = GetParam();
    const std::string password = OpenPassword(entry);
    const std::string reader = entry.userPassword; // an empty user password opens the others

    TempDir dir, pictures, temporary;
    const auto picture = pictures / "seal.png";
    ASSERT_TRUE(all_kinds_stamps::MakePicture(picture));
    const auto file = CopyCorpusFile(entry.file, dir.path());
    const std::string original = ReadFile(file);
    const int severityBefore = QpdfSeverity(file, password);

    const app::FileEntry listed = batch_checks::Listed(file, password);
    ASSERT_EQ(listed.pageCount, entry.pages);

    app::BatchSettings settings;
    settings.mode = app::OutputMode::InPlace;
    settings.stamps = app::RunStamps(all_kinds_stamps::SixStamps(picture));
    settings.temporaryFolder = temporary.path();
    batch_checks::Recorder recorder;
    app::BatchRun run(recorder, std::make_unique<app::MagickImageConverter>());
    ASSERT_TRUE(run.Run({listed}, settings));

    // Whatever the outcome, nothing is left beside the file or among the converted pictures.
    EXPECT_EQ(batch_checks::Names(dir.path()), std::set<std::string>{entry.file});
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
    EXPECT_TRUE(recorder.leftOut.empty()) << ::testing::PrintToString(recorder.leftOut);
    const std::string stamped = ReadFile(file);
    if (recorder.Last(0) == app::kStatusFailed) {
        EXPECT_EQ(stamped, original) << "a file that cannot be stamped stays as it was";
        FAIL() << "not stamped: " << run.Results()[0].reason;
    }
    ASSERT_EQ(recorder.Last(0), app::kStatusSucceeded);

    // The route: an update behind the unchanged original bytes, or a fresh classic file.
    const bool appended = stamped.size() > original.size() && StartsWith(stamped, original);
    if (TakesAnUpdate(entry)) {
        EXPECT_TRUE(appended) << "the original bytes are the stamped file's prefix";
        EXPECT_EQ(run.Results()[0].route, engine::WriteRoute::Update);
    }
    if (appended)
        ExpectAppendedUpdate(stamped, original);
    else
        ExpectFreshClassicFile(stamped, original);

    // Readers accept it as well as they did before, with the same pages.
    std::string report;
    EXPECT_LE(QpdfSeverity(file, password, &report), severityBefore) << report;
    EXPECT_TRUE(MutoolReadsTrailer(file, password, &report)) << report;
    EXPECT_EQ(PdfinfoPages(file, reader), entry.pages);
    if (entry.encryption != "none") {
        EXPECT_NE(PdfinfoField(file, "Encrypted", reader).find("yes"), std::string::npos) << "it stays encrypted";
    }

    // Both texts on every page, with the fields filled in.
    const std::vector<std::string> texts = PageTexts(file, reader);
    ASSERT_EQ(texts.size(), static_cast<std::size_t>(entry.pages));
    for (int page = 1; page <= entry.pages; ++page) {
        const std::string &text = texts[static_cast<std::size_t>(page - 1)];
        EXPECT_NE(text.find(all_kinds_stamps::OverlayText(page, entry.pages)), std::string::npos) << "page " << page;
        EXPECT_NE(text.find(all_kinds_stamps::UnderlayText(page, entry.pages)), std::string::npos) << "page " << page;
    }
    // The picture twice on every page, from one image object per picture stamp.
    const PlacedImages images = ImagesOfSize(file, entry.pages, all_kinds_stamps::kPictureWidth, all_kinds_stamps::kPictureHeight, reader);
    EXPECT_EQ(images.perPage, std::vector<int>(static_cast<std::size_t>(entry.pages), 2));
    EXPECT_EQ(images.objects.size(), 2u);
    // The overlay line shows across the first page in a second reader.
    const ColorBox red = RedBoxOfCropBox(file, 1, 36, Renderer::Mupdf, password);
    ASSERT_TRUE(red.found);
    EXPECT_GE(red.xMax - red.xMin + 1, red.pageWidth * 9 / 10);
}

std::string TestName(const ::testing::TestParamInfo<CorpusEntry> &info)
{
    std::string name = info.param.file.substr(0, info.param.file.rfind('.'));
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusSweep, ::testing::ValuesIn(CorpusCases(LoadCorpusManifest())), TestName);

} // namespace
