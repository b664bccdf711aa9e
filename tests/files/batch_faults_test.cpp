// Faults met in the middle of a batch: a full disk, a read-only file, a file deleted or replaced
// after it was listed, a picture that cannot be read, a font that is not installed. The faulty
// file is the second of three; the run goes on, the other two are stamped as usual, and a file
// that cannot be stamped is left as it was with nothing beside it.
#include "app/core/batch_run.h"
#include "app/core/magick_image_converter.h"
#include "tests/files/all_kinds_stamps.h"
#include "tests/files/batch_checks.h"
#include "tests/support/corpus.h"
#include "tests/support/document_checks.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace testing_support;
using batch_checks::Listed;
using batch_checks::Names;
using batch_checks::FileSizeLimit;
using batch_checks::Recorder;

// Both take an update; the output of each stays below 20 KiB.
constexpr const char *kFirst = "libreoffice-writer-simple.pdf";
constexpr const char *kLast = "pdf11-no-info.pdf";
// Middle files: two that take an update, a large one among them, and one whose table is damaged,
// which is rebuilt.
constexpr const char *kSmall = "googledocs-skia.pdf";
constexpr const char *kLarge = "chrome-skia-45p.pdf";
// Its table is damaged: rebuilt (88691 bytes, larger once rebuilt and stamped).
constexpr const char *kRebuilt = "damaged-word2013-object-offsets-annots.pdf";

const char *ModeName(app::OutputMode mode)
{
    switch (mode) {
    case app::OutputMode::InPlace:
        return "in place";
    case app::OutputMode::InPlaceWithBackup:
        return "with backup";
    case app::OutputMode::CopyToFolder:
        return "copy to folder";
    }
    return "?";
}

// Three corpus copies listed as the desktop program lists them, the faulty one in the middle,
// and the six stamps of every kind.
struct Batch {
    explicit Batch(const std::string &middle)
    {
        EXPECT_TRUE(all_kinds_stamps::MakePicture(picture));
        for (const std::string &name : {std::string(kFirst), middle, std::string(kLast)}) {
            const auto path = CopyCorpusFile(name, in.path());
            files.push_back(Listed(path));
            original.push_back(ReadFile(path));
        }
    }

    app::BatchSettings Settings(app::OutputMode mode) const
    {
        app::BatchSettings settings;
        settings.mode = mode;
        settings.outputFolder = out.path();
        settings.stamps = app::RunStamps(all_kinds_stamps::SixStamps(picture));
        settings.temporaryFolder = temporary.path();
        return settings;
    }

    // Runs the batch as the desktop program does, pictures decoded with Magick++.
    void Run(const app::BatchSettings &settings)
    {
        app::BatchRun run(recorder, std::make_unique<app::MagickImageConverter>());
        ASSERT_TRUE(run.Run(files, settings));
        results = run.Results();
    }

    std::filesystem::path Output(std::size_t row, app::OutputMode mode) const
    {
        return mode == app::OutputMode::CopyToFolder ? app::OutputCopyPath(out.path(), files[row].path)
                                                     : files[row].path;
    }
    std::string Name(std::size_t row) const { return files[row].path.filename().string(); }

    TempDir in, out, pictures, temporary;
    std::filesystem::path picture = pictures / "seal.png";
    std::vector<app::FileEntry> files;
    std::vector<std::string> original; // as listed
    Recorder recorder;
    std::vector<app::FileResult> results;
};

// Text, pictures and lines on every page of a row's output, and what the mode keeps of the file.
void ExpectStamped(const Batch &batch, std::size_t row, app::OutputMode mode, const std::string &before,
                   int pictures = 2)
{
    SCOPED_TRACE("row " + std::to_string(row) + ", " + ModeName(mode));
    EXPECT_EQ(batch.recorder.Last(row), app::kStatusSucceeded) << batch.results[row].reason;
    const auto output = batch.Output(row, mode);
    std::string report;
    EXPECT_EQ(QpdfCheck(output, "", &report), 0) << report;
    const std::vector<std::string> texts = PageTexts(output);
    const int pages = static_cast<int>(texts.size());
    EXPECT_GT(pages, 0);
    for (int page = 1; page <= pages; ++page) {
        EXPECT_NE(texts[static_cast<std::size_t>(page - 1)].find(all_kinds_stamps::OverlayText(page, pages)), std::string::npos)
            << "page " << page;
    }
    const PlacedImages images = ImagesOfSize(output, pages, all_kinds_stamps::kPictureWidth, all_kinds_stamps::kPictureHeight);
    EXPECT_EQ(images.perPage, std::vector<int>(static_cast<std::size_t>(pages), pictures));
    if (mode == app::OutputMode::InPlaceWithBackup) {
        EXPECT_EQ(ReadFile(app::BackupPath(batch.files[row].path)), before);
    }
    if (mode == app::OutputMode::CopyToFolder) {
        EXPECT_EQ(ReadFile(batch.files[row].path), before) << "the listed file is not touched";
    }
}

// The first and last rows: stamped as if nothing had happened in between.
void ExpectNeighboursStamped(const Batch &batch, app::OutputMode mode)
{
    for (std::size_t row : {0u, 2u}) {
        ExpectStamped(batch, row, mode, batch.original[row]);
        const std::string stamped = ReadFile(batch.Output(row, mode));
        EXPECT_EQ(stamped.compare(0, batch.original[row].size(), batch.original[row]), 0)
            << "row " << row << ": an update behind the original bytes";
    }
}

// What the folders hold after the run: the listed files, the backups of the stamped ones (and of
// the middle one when `middleBackup`), the copies of the stamped ones; nothing else.
void ExpectFolders(const Batch &batch, app::OutputMode mode, bool middleStamped, bool middleBackup)
{
    std::set<std::string> input, output;
    for (std::size_t row = 0; row < batch.files.size(); ++row) {
        const bool stamped = row != 1 || middleStamped;
        if (std::filesystem::exists(batch.files[row].path))
            input.insert(batch.Name(row));
        if (mode == app::OutputMode::InPlaceWithBackup && (stamped || (row == 1 && middleBackup)))
            input.insert(batch.Name(row) + ".bak");
        if (mode == app::OutputMode::CopyToFolder && stamped)
            output.insert(batch.Output(row, mode).filename().string());
    }
    EXPECT_EQ(Names(batch.in.path()), input) << ModeName(mode);
    EXPECT_EQ(Names(batch.out.path()), output) << ModeName(mode) << ": no copy of a failed file, no staging folder";
    EXPECT_TRUE(std::filesystem::is_empty(batch.temporary.path())) << "the converted pictures are removed";
}

// A fault that keeps the middle file from being stamped: "Failed.", the file as it was before
// the run (or still missing), the run goes on.
struct UnstampableFile {
    const char *name;
    app::OutputMode mode;
    const char *middle;
    std::function<void(const std::filesystem::path &)> fault; // after listing
    std::function<std::uintmax_t(std::uintmax_t)> sizeLimit;  // of the middle file's size; none when empty
    const char *reason;      // part of the reason the row gives
    bool backupLeft = false; // "<file>.bak" was complete before the stamping failed
};

void Delete(const std::filesystem::path &file) { std::filesystem::remove(file); }
void MakeReadOnly(const std::filesystem::path &file) { chmod(file.c_str(), 0444); }
void NoFault(const std::filesystem::path &) {}
// Room for a copy of the file, not for its stamped update.
std::uintmax_t CopyFits(std::uintmax_t size) { return size + 4096; }
std::uintmax_t CopyDoesNotFit(std::uintmax_t size) { return size / 2; }
// Room for a copy of the rebuilt file, not for the rebuilt file.
std::uintmax_t RebuildDoesNotFit(std::uintmax_t size) { return size + 2048; }

TEST(BatchFaults, UnstampableFileFailsAndTheRunGoesOn)
{
    // A file size limit stops writes as a full disk would; the reason names the call that failed.
    const char *kFullDisk = "could not be written: File too large (write)";
    PLATTERO_NEEDS_CORPUS();
    using Mode = app::OutputMode;
    const UnstampableFile cases[] = {
        {"read-only file", Mode::InPlace, kSmall, MakeReadOnly, {}, "cannot be opened for stamping"},
        {"read-only file", Mode::InPlaceWithBackup, kSmall, MakeReadOnly, {}, "cannot be opened for stamping"},
        {"deleted after listing", Mode::InPlace, kLarge, Delete, {}, "cannot be opened for stamping"},
        {"deleted after listing", Mode::InPlaceWithBackup, kLarge, Delete, {}, "the backup cannot be written"},
        {"deleted after listing", Mode::CopyToFolder, kLarge, Delete, {}, "the copy cannot be written"},
        {"full disk: the update", Mode::InPlace, kLarge, NoFault, CopyFits, kFullDisk},
        {"full disk: the backup", Mode::InPlaceWithBackup, kLarge, NoFault, CopyDoesNotFit,
         "the backup cannot be written"},
        {"full disk: the update after the backup", Mode::InPlaceWithBackup, kLarge, NoFault, CopyFits,
         kFullDisk, true},
        {"full disk: the copy", Mode::CopyToFolder, kLarge, NoFault, CopyDoesNotFit, "the copy cannot be written"},
        {"full disk: the update of the copy", Mode::CopyToFolder, kLarge, NoFault, CopyFits, kFullDisk},
        {"full disk: the rebuilt file", Mode::InPlace, kRebuilt, NoFault, RebuildDoesNotFit, kFullDisk},
        {"full disk: the rebuilt file after the backup", Mode::InPlaceWithBackup, kRebuilt, NoFault,
         RebuildDoesNotFit, kFullDisk, true},
        {"full disk: the rebuilt copy", Mode::CopyToFolder, kRebuilt, NoFault, RebuildDoesNotFit,
         kFullDisk},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + ModeName(c.mode));
        Batch batch(c.middle);
        const auto &middle = batch.files[1].path;
        const std::uintmax_t size = std::filesystem::file_size(middle);
        c.fault(middle);
        const bool present = std::filesystem::exists(middle);
        const std::string before = ReadFile(middle);
        {
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit)
                limit.emplace(c.sizeLimit(size));
            batch.Run(batch.Settings(c.mode));
        }
        EXPECT_EQ(batch.recorder.Last(1), app::kStatusFailed);
        EXPECT_EQ(batch.results[1].outcome, app::FileOutcome::Failed);
        EXPECT_NE(batch.results[1].reason.find(c.reason), std::string::npos) << batch.results[1].reason;
        EXPECT_EQ(std::filesystem::exists(middle), present);
        EXPECT_EQ(ReadFile(middle), before) << "byte for byte as it was";
        if (c.backupLeft) {
            EXPECT_EQ(ReadFile(app::BackupPath(middle)), before) << "a complete backup of the unchanged file";
        }
        ExpectNeighboursStamped(batch, c.mode);
        ExpectFolders(batch, c.mode, false, c.backupLeft);
    }
}

TEST(BatchFaults, FileReplacedByAnotherDocumentIsStampedAsItIsNow)
{
    PLATTERO_NEEDS_CORPUS();
    // Listed with one page and a classic table; when it is stamped it has four pages and a
    // cross-reference stream, so its update is a stream.
    for (auto mode : {app::OutputMode::InPlace, app::OutputMode::InPlaceWithBackup, app::OutputMode::CopyToFolder}) {
        Batch batch(kSmall);
        const auto &middle = batch.files[1].path;
        const std::string replacement = ReadFile(CorpusDir() / "latex-outline-links.pdf");
        WriteFile(middle, replacement);
        batch.Run(batch.Settings(mode));

        ExpectStamped(batch, 1, mode, replacement);
        EXPECT_EQ(PdfinfoPages(batch.Output(1, mode)), 4) << ModeName(mode);
        ExpectNeighboursStamped(batch, mode);
        ExpectFolders(batch, mode, true, true);
    }
}

// A picture is converted once per run, when the first file needs it, and that conversion (or its
// refusal) serves every file of the run.
TEST(BatchFaults, PictureThatCannotBeReadIsLeftOutOfEveryFileAndTheOtherStampsApplied)
{
    PLATTERO_NEEDS_CORPUS();
    const struct {
        const char *name;
        std::function<void(const std::filesystem::path &)> spoil;
    } cases[] = {
        {"garbage", [](const std::filesystem::path &p) { WriteFile(p, "this is not a picture\n"); }},
        {"missing", [](const std::filesystem::path &p) { std::filesystem::remove(p); }},
        {"cut short", [](const std::filesystem::path &p) { WriteFile(p, ReadFile(p).substr(0, 40)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Batch batch(kLarge);
        c.spoil(batch.picture);
        batch.Run(batch.Settings(app::OutputMode::InPlace));

        std::vector<std::string> expected;
        for (const char *row : {"0:", "1:", "2:"})
            for (const char *stamp : {"1 ", "4 "})
                expected.push_back(std::string(row) + stamp);
        ASSERT_EQ(batch.recorder.leftOut.size(), expected.size()) << ::testing::PrintToString(batch.recorder.leftOut);
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(batch.recorder.leftOut[i].rfind(expected[i], 0), 0u) << batch.recorder.leftOut[i];
        for (std::size_t row = 0; row < batch.files.size(); ++row)
            ExpectStamped(batch, row, app::OutputMode::InPlace, batch.original[row], 0);
        ExpectFolders(batch, app::OutputMode::InPlace, true, false);
    }
}

TEST(BatchFaults, PictureSpoiltDuringTheRunIsNotReadAgain)
{
    PLATTERO_NEEDS_CORPUS();
    Batch batch(kLarge);
    batch.recorder.onFileDone = [&](std::size_t row, const app::FileResult &) {
        if (row == 0)
            WriteFile(batch.picture, "this is not a picture\n");
    };
    batch.Run(batch.Settings(app::OutputMode::InPlace));
    EXPECT_TRUE(batch.recorder.leftOut.empty()) << ::testing::PrintToString(batch.recorder.leftOut);
    ExpectStamped(batch, 1, app::OutputMode::InPlace, batch.original[1]);
    ExpectNeighboursStamped(batch, app::OutputMode::InPlace);
    ExpectFolders(batch, app::OutputMode::InPlace, true, false);
}

TEST(BatchFaults, FontThatIsNotInstalled)
{
    PLATTERO_NEEDS_CORPUS();
    const struct {
        const char *name;
        const char *face;
        bool drawn;
    } cases[] = {
        // fontconfig, like the Windows font mapper, serves an unknown face with another font.
        {"unknown face", "No Such Face Anywhere", true},
        // A face name of 32 bytes or more names no font: the text stamps are skipped.
        {"face that cannot be named", "A face name far longer than thirty-one bytes", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Batch batch(kLarge);
        app::BatchSettings settings = batch.Settings(app::OutputMode::InPlace);
        std::vector<app::StampRecord> records = all_kinds_stamps::SixStamps(batch.picture);
        for (auto &stamp : records) {
            stamp.sfont = 1;
            stamp.syfont = c.face;
        }
        settings.stamps = app::RunStamps(records);
        batch.Run(settings);

        for (std::size_t row = 0; row < batch.files.size(); ++row) {
            const auto &file = batch.files[row].path;
            EXPECT_EQ(batch.recorder.Last(row), app::kStatusSucceeded) << "row " << row;
            EXPECT_EQ(ReadFile(file).compare(0, batch.original[row].size(), batch.original[row]), 0);
            EXPECT_EQ(QpdfCheck(file), 0) << "row " << row;
            const std::vector<std::string> texts = PageTexts(file);
            ASSERT_FALSE(texts.empty());
            const int pages = static_cast<int>(texts.size());
            for (int page = 1; page <= pages; ++page) {
                const std::string &text = texts[static_cast<std::size_t>(page - 1)];
                EXPECT_EQ(text.find(all_kinds_stamps::OverlayText(page, pages)) != std::string::npos, c.drawn)
                    << "row " << row << " page " << page;
                EXPECT_EQ(text.find(all_kinds_stamps::UnderlayText(page, pages)) != std::string::npos, c.drawn)
                    << "row " << row << " page " << page;
            }
            // The other stamps are drawn either way.
            const PlacedImages images = ImagesOfSize(file, pages, all_kinds_stamps::kPictureWidth, all_kinds_stamps::kPictureHeight);
            EXPECT_EQ(images.perPage, std::vector<int>(static_cast<std::size_t>(pages), 2)) << "row " << row;
        }
        EXPECT_TRUE(batch.recorder.leftOut.empty());
        ExpectFolders(batch, app::OutputMode::InPlace, true, false);
    }
}

} // namespace
