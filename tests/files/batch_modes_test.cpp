// The batch run on copies of real documents in each output mode: which files change, what the
// backups and copies hold, and what a failure leaves behind.
#include "app/core/batch_run.h"
#include "tests/files/batch_checks.h"
#include "tests/support/corpus.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace testing_support;
using batch_checks::ExpectStampedUpdateOf;
using batch_checks::Listed;
using batch_checks::Names;
using batch_checks::Recorder;
using batch_checks::TextStamp;

// The order matters: these become rows 0 to 2. Row 1 is the file that the failure tests spoil, and
// the first file must have a single page for the file name test.
const char *const kPlainFiles[] = {"libreoffice-writer-simple.pdf", "chrome-skia-45p.pdf", "pdf11-no-info.pdf"};
// Has to open with the manifest's user password and be refused without one. The protected file
// test depends on both.
constexpr const char *kEncrypted = "enc-rc4-128-r3-libreoffice.pdf";

// Takes the password from the first manifest entry for the file. An unlisted file gives "" just as
// an entry without a password does, so a caller that depends on a password has to check for that.
std::string UserPassword(const std::string &file)
{
    for (const auto &entry : LoadCorpusManifest())
        if (entry.file == file)
            return entry.userPassword;
    return "";
}

// The output folder matters for CopyToFolder. Some tests pass one to the in-place modes too and
// then check that nothing was written there.
app::BatchSettings Settings(app::OutputMode mode, const std::filesystem::path &output = {})
{
    app::BatchSettings settings;
    settings.mode = mode;
    settings.outputFolder = output;
    settings.stamps = {TextStamp("Approved")};
    return settings;
}

// Copies of the plain corpus files in dir, listed, with their original bytes by path.
struct Batch {
    // A row number in a run's results or in the recorder is an index into this list.
    std::vector<app::FileEntry> files;
    // Look up only paths that were added: operator[] creates an empty string for an unknown path,
    // and ExpectStampedUpdateOf would accept any non-empty file as an update of that.
    std::map<std::filesystem::path, std::string> original;

    // Takes the page count and the bytes as they are now, so call it after the file has been
    // prepared and before the run changes it.
    void Add(const std::filesystem::path &path, const std::string &password = "")
    {
        files.push_back(Listed(path, password));
        original[path] = ReadFile(path);
    }
};

// The rows follow the order of kPlainFiles, so tests can refer to a file by its index.
Batch PlainBatch(const std::filesystem::path &dir)
{
    Batch batch;
    for (const char *name : kPlainFiles)
        batch.Add(CopyCorpusFile(name, dir));
    return batch;
}

// Sets RLIMIT_FSIZE for the scope, as a full disk would stop writes past that size.
class FileSizeLimit {
public:
    // The limit holds for every file the process writes, not only for those of the run. Keep the
    // scope down to the call to Run and set up the test's own files before it.
    explicit FileSizeLimit(std::size_t bytes)
    {
        // By default this signal ends the process. When it is ignored, a write past the limit
        // fails with EFBIG, which the run can report.
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may
        // raise the soft one again without privileges.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

TEST(BatchRunModes, InPlaceStampsTheListedFilesOnly)
{
    PLATTERO_NEEDS_CORPUS();
    TempDir dir;
    Batch batch = PlainBatch(dir.path());
    // Lies in the same folder but is not listed, which shows that the run works from its list and
    // not from the folder's contents.
    const auto bystander = CopyCorpusFile("googledocs-skia.pdf", dir.path());
    const std::string bystanderBytes = ReadFile(bystander);
    const std::set<std::string> before = Names(dir.path());

    Recorder recorder;
    app::BatchRun run(recorder);
    ASSERT_TRUE(run.Run(batch.files, Settings(app::OutputMode::InPlace)));

    for (std::size_t row = 0; row < batch.files.size(); ++row) {
        const auto &path = batch.files[row].path;
        EXPECT_EQ(recorder.Last(row), "Succeed.") << path;
        EXPECT_EQ(run.Results()[row].outcome, app::FileOutcome::Succeeded);
        EXPECT_EQ(run.Results()[row].output, path);
        ExpectStampedUpdateOf(path, batch.original[path]);
        // The appended update must leave the document with as many pages as the probe counted when
        // the file was listed.
        EXPECT_EQ(PdfinfoPages(path), batch.files[row].pageCount);
    }
    EXPECT_EQ(ReadFile(bystander), bystanderBytes);
    EXPECT_EQ(Names(dir.path()), before) << "no backup, no copy, no temporary file";
}

TEST(BatchRunModes, BackupHoldsTheOldBytesAndIsReplacedByTheNextRun)
{
    PLATTERO_NEEDS_CORPUS();
    TempDir dir;
    Batch batch = PlainBatch(dir.path());
    const auto &first = batch.files[0].path;
    // Closed to others on purpose: a backup created with the common default of 0644 would differ
    // from this mode and be caught below.
    chmod(first.c_str(), 0640);

    Recorder recorder;
    app::BatchRun run(recorder);
    ASSERT_TRUE(run.Run(batch.files, Settings(app::OutputMode::InPlaceWithBackup)));
    std::set<std::string> expectedNames;
    for (std::size_t row = 0; row < batch.files.size(); ++row) {
        const auto &path = batch.files[row].path;
        EXPECT_EQ(recorder.Last(row), "Succeed.") << path;
        EXPECT_EQ(ReadFile(app::BackupPath(path)), batch.original[path]) << "report.pdf.bak holds the old bytes";
        ExpectStampedUpdateOf(path, batch.original[path]);
        // Each row contributes exactly two names, so a leftover temporary file or a missing backup
        // makes the sets differ.
        expectedNames.insert(path.filename().string());
        expectedNames.insert(path.filename().string() + ".bak");
    }
    EXPECT_EQ(Names(dir.path()), expectedNames) << "no temporary file is left";
    struct stat st {};
    ASSERT_EQ(stat(app::BackupPath(first).c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the backup is no more readable than its file";

    // The second run backs up the once-stamped file.
    const std::string once = ReadFile(first);
    // The same BatchRun object is used again. The backup must now hold the once-stamped bytes, no
    // longer the original ones.
    ASSERT_TRUE(run.Run({batch.files[0]}, Settings(app::OutputMode::InPlaceWithBackup)));
    EXPECT_EQ(ReadFile(app::BackupPath(first)), once);
    // The second update follows the first, so the once-stamped file is a prefix of the
    // twice-stamped one.
    ExpectStampedUpdateOf(first, once);
}

TEST(BatchRunModes, CopiesGetTheBaseNameWithPdfInTheOutputFolder)
{
    PLATTERO_NEEDS_CORPUS();
    TempDir in, out;
    Batch batch;
    // The three naming cases: an upper-case extension becomes ".pdf", only the last extension of
    // "report.v2.pdf" counts, and a name without an extension gets one added.
    const struct {
        const char *corpus;
        const char *listedAs;
        const char *output;
    } names[] = {
        {"libreoffice-writer-simple.pdf", "Scan.PDF", "Scan.pdf"},
        {"chrome-skia-45p.pdf", "report.v2.pdf", "report.v2.pdf"},
        {"pdf11-no-info.pdf", "no extension", "no extension.pdf"},
    };
    for (const auto &n : names) {
        std::filesystem::copy_file(CorpusDir() / n.corpus, in / n.listedAs);
        chmod((in / n.listedAs).c_str(), 0444); // a read-only original is still copied and stamped
        batch.Add(in / n.listedAs);
    }
    // Takes the name that the first row's copy will need, so that row has to replace an existing
    // file.
    WriteFile(out / "Scan.pdf", "an older file of that name");
    const std::set<std::string> inputNames = Names(in.path());

    Recorder recorder;
    app::BatchRun run(recorder);
    ASSERT_TRUE(run.Run(batch.files, Settings(app::OutputMode::CopyToFolder, out.path())));

    std::set<std::string> expectedOutput;
    for (std::size_t row = 0; row < batch.files.size(); ++row) {
        const auto &path = batch.files[row].path;
        // The rows were added in the order of the table, so the row number also finds the expected
        // output name.
        const auto copy = out / names[row].output;
        EXPECT_EQ(recorder.Last(row), "Succeed.") << path;
        EXPECT_EQ(run.Results()[row].output, copy);
        EXPECT_EQ(ReadFile(path), batch.original[path]) << "the listed file is not touched";
        ExpectStampedUpdateOf(copy, batch.original[path]);
        expectedOutput.insert(names[row].output);
    }
    EXPECT_EQ(Names(out.path()), expectedOutput) << "the older Scan.pdf is replaced; no temporary folder is left";
    EXPECT_EQ(Names(in.path()), inputNames);
}

TEST(BatchRunModes, ProtectedFiles)
{
    PLATTERO_NEEDS_CORPUS();
    TempDir in, out;
    const std::string password = UserPassword(kEncrypted);
    // With an empty password the unlocked entry would be listed just like the locked one, and the
    // test would prove nothing.
    ASSERT_FALSE(password.empty());
    const auto locked = CopyCorpusFile(kEncrypted, in.path());
    // CopyCorpusFile keeps the corpus name, so further copies of the same document need folders of
    // their own.
    std::filesystem::create_directory(in / "b");
    const auto unlocked = CopyCorpusFile(kEncrypted, in / "b");
    std::filesystem::create_directory(in / "c");
    const auto replaced = CopyCorpusFile(kEncrypted, in / "c");
    const std::string original = ReadFile(locked);

    // Listed without the password: page count 0, so the run skips it and leaves its row alone.
    app::FileEntry lockedEntry = Listed(locked);
    EXPECT_EQ(lockedEntry.pageCount, 0);
    app::FileEntry unlockedEntry = Listed(unlocked, password);
    EXPECT_EQ(unlockedEntry.pageCount, 1);
    // Listed with its password, then replaced by a file that needs another one.
    app::FileEntry replacedEntry = Listed(replaced, password);
    // The entry keeps the page count and password from its listing. The run therefore does not
    // skip it but tries to open it, and fails on the password.
    std::filesystem::copy_file(CorpusDir() / "enc-rc4-128-r3-userpw.pdf", replaced,
                               std::filesystem::copy_options::overwrite_existing);
    const std::string replacedBytes = ReadFile(replaced);

    // Both modes can use the same files because neither run may change them. The checks at the end
    // of each pass confirm that for the next one.
    for (auto mode : {app::OutputMode::InPlace, app::OutputMode::CopyToFolder}) {
        Recorder recorder;
        app::BatchRun run(recorder);
        ASSERT_TRUE(run.Run({lockedEntry, replacedEntry}, Settings(mode, out.path())));
        EXPECT_EQ(run.Results()[0].outcome, app::FileOutcome::Skipped);
        EXPECT_EQ(recorder.Last(0), "") << "a skipped row keeps its text";
        EXPECT_EQ(recorder.Last(1), "Failed.");
        EXPECT_EQ(ReadFile(locked), original);
        EXPECT_EQ(ReadFile(replaced), replacedBytes);
        EXPECT_TRUE(std::filesystem::is_empty(out.path())) << "no copy remains in the output folder";
    }

    // With its password the file is stamped and stays encrypted.
    Recorder recorder;
    app::BatchRun run(recorder);
    ASSERT_TRUE(run.Run({unlockedEntry}, Settings(app::OutputMode::InPlaceWithBackup)));
    EXPECT_EQ(recorder.Last(0), "Succeed.");
    // These bytes were read from the locked copy. They serve here as well because both files are
    // copies of the same corpus document.
    EXPECT_EQ(ReadFile(app::BackupPath(unlocked)), original);
    ExpectStampedUpdateOf(unlocked, original, password);
    // pdfinfo lists permissions after the "yes", so the field is searched and not compared as a
    // whole.
    EXPECT_NE(PdfinfoField(unlocked, "Encrypted", password).find("yes"), std::string::npos);
    batch_checks::ExpectStampTextOnPages(unlocked, "Approved", {1}, 1, password);
}

TEST(BatchRunModes, PasswordTypedOnAnotherSystemOpensTheFile)
{
    PLATTERO_NEEDS_CORPUS();
    // A password with characters beyond ASCII: AES-256 documents take its UTF-8 bytes.
    TempDir dir;
    const char *file = "enc-aes256-r5-nonascii-pw.pdf";
    const auto path = CopyCorpusFile(file, dir.path());
    app::FileEntry entry = Listed(path, UserPassword(file));
    // Listed gives 0 when the probe fails, so a count of 1 shows that the password was accepted.
    // No run is needed for that.
    EXPECT_EQ(entry.pageCount, 1);
}

TEST(BatchRunModes, GarbageAfterListingFailsAndLeavesNothingBehind)
{
    PLATTERO_NEEDS_CORPUS();
    for (auto mode : {app::OutputMode::InPlace, app::OutputMode::InPlaceWithBackup, app::OutputMode::CopyToFolder}) {
        TempDir in, out;
        Batch batch = PlainBatch(in.path());
        const auto &spoiled = batch.files[1].path;
        // Done after listing, so the row keeps the page count of the good document. The run
        // therefore tries the file and fails, where a count of 0 would have made it skip the row.
        WriteFile(spoiled, "this is no longer a PDF document\n");
        if (mode == app::OutputMode::InPlaceWithBackup)
            WriteFile(app::BackupPath(spoiled), "the backup of an earlier run");
        // Taken after the older backup was written, so that name is already in the set and only
        // the two new backups are added below.
        const std::set<std::string> inputNames = Names(in.path());

        Recorder recorder;
        app::BatchRun run(recorder);
        ASSERT_TRUE(run.Run(batch.files, Settings(mode, out.path())));
        const int m = static_cast<int>(mode);
        EXPECT_EQ(recorder.Last(0), "Succeed.") << "mode " << m;
        EXPECT_EQ(recorder.Last(1), "Failed.") << "mode " << m;
        EXPECT_EQ(recorder.Last(2), "Succeed.") << "the run goes on after a failure";
        EXPECT_FALSE(run.Results()[1].reason.empty());
        EXPECT_EQ(ReadFile(spoiled), "this is no longer a PDF document\n");
        if (mode == app::OutputMode::InPlaceWithBackup) {
            EXPECT_EQ(ReadFile(app::BackupPath(spoiled)), "the backup of an earlier run") << "an older backup stays";
        }
        const std::string good0 = batch.files[0].path.filename().string();
        const std::string good2 = batch.files[2].path.filename().string();
        std::set<std::string> expectedInput = inputNames;
        if (mode == app::OutputMode::InPlaceWithBackup)
            expectedInput.insert({good0 + ".bak", good2 + ".bak"});
        EXPECT_EQ(Names(in.path()), expectedInput) << "mode " << m;
        // The failed row must leave no copy, and the two in-place modes must leave the output
        // folder empty.
        const std::set<std::string> expectedOutput =
            mode == app::OutputMode::CopyToFolder ? std::set<std::string>{good0, good2} : std::set<std::string>{};
        EXPECT_EQ(Names(out.path()), expectedOutput) << "mode " << m;
    }
}

// Writes stop past a size limit, as on a full disk.
TEST(BatchRunModes, FailedWritesLeaveEveryFileAsItWas)
{
    PLATTERO_NEEDS_CORPUS();
    const auto name = kPlainFiles[1];
    // Both limits below are derived from this size, so that each one makes a different step fail.
    const std::size_t size = std::filesystem::file_size(CorpusDir() / name);

    // The backup cannot be written: the file is not stamped and an older backup stays.
    {
        TempDir dir;
        const auto path = CopyCorpusFile(name, dir.path());
        const std::string original = ReadFile(path);
        WriteFile(app::BackupPath(path), "the backup of an earlier run");
        app::FileEntry entry = Listed(path);
        Recorder recorder;
        app::BatchRun run(recorder);
        {
            // Half the size stops the copying of the backup partway, before any stamping. The
            // limit ends with this block, ahead of the checks.
            FileSizeLimit limit(size / 2);
            run.Run({entry}, Settings(app::OutputMode::InPlaceWithBackup));
        }
        EXPECT_EQ(recorder.Last(0), "Failed.");
        // The reason has to name the backup, which tells this failure from one while stamping.
        EXPECT_NE(run.Results()[0].reason.find("backup"), std::string::npos) << run.Results()[0].reason;
        EXPECT_EQ(ReadFile(path), original);
        EXPECT_EQ(ReadFile(app::BackupPath(path)), "the backup of an earlier run");
        // Just the file and its older backup: the half-written new backup must be gone.
        EXPECT_EQ(Names(dir.path()), (std::set<std::string>{name, std::string(name) + ".bak"}));
    }
    // The copy is made but the stamped update cannot be appended.
    for (auto mode : {app::OutputMode::InPlace, app::OutputMode::CopyToFolder}) {
        TempDir in, out;
        const auto path = CopyCorpusFile(name, in.path());
        const std::string original = ReadFile(path);
        // For the copy mode this is the file that a successful run would replace. For the in-place
        // mode it only shows that the output folder is left alone.
        WriteFile(out / name, "an older copy");
        app::FileEntry entry = Listed(path);
        Recorder recorder;
        app::BatchRun run(recorder);
        {
            // The whole file fits with 100 bytes to spare, so a copy succeeds and the failure
            // falls on the stamped update. The listed file must still end up with exactly its old
            // bytes.
            FileSizeLimit limit(size + 100);
            run.Run({entry}, Settings(mode, out.path()));
        }
        EXPECT_EQ(recorder.Last(0), "Failed.") << "mode " << static_cast<int>(mode);
        EXPECT_EQ(ReadFile(path), original);
        EXPECT_EQ(ReadFile(out / name), "an older copy");
        EXPECT_EQ(Names(out.path()), std::set<std::string>{name}) << "no half-written copy";
    }
}

TEST(BatchRunModes, PicturesAreConvertedPrivatelyAndRemoved)
{
    PLATTERO_NEEDS_CORPUS();
    // Records where it is asked to write and copies a real JPEG there.
    class CopyingDecoder : public app::StampImageConverter {
    public:
        std::optional<app::ImageSize> ConvertStampImage(const std::filesystem::path &,
                                                        const std::filesystem::path &target) override
        {
            targets.push_back(target);
            return app::ImageSize{16, 16};
        }
        std::vector<std::filesystem::path> targets;
    };
    TempDir dir, temp;
    Batch batch = PlainBatch(dir.path());
    app::StampRecord picture = app::DefaultStamp(app::StampDefaults::ImageEditor);
    picture.scheck = 1;
    // The path need not exist, because the decoder below ignores its source argument.
    picture.stext = "/pictures/logo.png";
    app::BatchSettings settings = Settings(app::OutputMode::InPlace);
    // The same picture is used twice, around a text stamp, to show that two stamps with one source
    // still get targets of their own.
    settings.stamps = {picture, TextStamp("Approved"), picture};
    settings.temporaryFolder = temp.path();

    auto decoder = std::make_unique<CopyingDecoder>();
    // Taken before the pointer is moved into the run, which owns the decoder from then on. The
    // reference stays usable as long as the run lives.
    CopyingDecoder &seen = *decoder;
    Recorder recorder;
    app::BatchRun run(recorder, std::move(decoder));
    ASSERT_TRUE(run.Run(batch.files, settings));

    ASSERT_EQ(seen.targets.size(), 2 * batch.files.size()) << "one conversion per image stamp and file";
    // A set drops duplicates, so equal sizes mean that no target path was handed out twice.
    EXPECT_EQ(std::set<std::filesystem::path>(seen.targets.begin(), seen.targets.end()).size(), seen.targets.size());
    for (const auto &target : seen.targets) {
        // Each target lies exactly two levels down, as temporary folder, then a folder of the
        // run's own, then the file.
        EXPECT_EQ(target.parent_path().parent_path(), temp.path());
        EXPECT_FALSE(std::filesystem::exists(target.parent_path())) << "removed when the document is done";
    }
    for (std::size_t row = 0; row < batch.files.size(); ++row)
        EXPECT_EQ(recorder.Last(row), "Succeed.");
}

TEST(BatchRunModes, UndecodablePictureIsLeftOutAndTheFileStillStamped)
{
    PLATTERO_NEEDS_CORPUS();
    TempDir dir;
    Batch batch;
    batch.Add(CopyCorpusFile(kPlainFiles[0], dir.path()));
    app::StampRecord picture = app::DefaultStamp(app::StampDefaults::ImageEditor);
    picture.scheck = 1;
    // No such file is created in the folder, and the converter used here would not decode one
    // either.
    picture.stext = (dir / "logo.png").string();
    app::BatchSettings settings = Settings(app::OutputMode::InPlace);
    // The picture comes second, which makes it stamp 1 in the report checked below.
    settings.stamps = {TextStamp("Approved"), picture};

    Recorder recorder;
    app::BatchRun run(recorder); // the default decoder decodes nothing
    ASSERT_TRUE(run.Run(batch.files, settings));
    EXPECT_EQ(recorder.Last(0), "Succeed.");
    ASSERT_EQ(recorder.leftOut.size(), 1u);
    // The entry reads row, colon, stamp index, space, reason. Only the part up to the space is
    // fixed, so the wording of the reason may change.
    EXPECT_EQ(recorder.leftOut[0].rfind("0:1 ", 0), 0u) << recorder.leftOut[0];
}

TEST(BatchRunStampText, OnTheSelectedPages)
{
    PLATTERO_NEEDS_CORPUS();
    // The custom text counts only for Custom: Last with "1" still selects page 4. On this document
    // of four pages "5-" starts past the end and selects page 4, and "3,1-2" shows that the parts
    // may come in any order.
    const struct {
        app::PageSelection selection;
        const char *custom;
        std::set<int> pages;
    } cases[] = {
        {app::PageSelection::All, "1", {1, 2, 3, 4}},
        {app::PageSelection::First, "1", {1}},
        {app::PageSelection::Last, "1", {4}},
        {app::PageSelection::Even, "1", {2, 4}},
        {app::PageSelection::Odd, "1", {1, 3}},
        {app::PageSelection::Custom, "5-", {4}},
        {app::PageSelection::Custom, "3,1-2", {1, 2, 3}},
        {app::PageSelection::Custom, "1;2", {}},
    };
    for (const auto &c : cases) {
        TempDir dir;
        Batch batch;
        // Every case needs a fresh copy, since a stamp from an earlier case would still be found
        // on its pages.
        batch.Add(CopyCorpusFile("latex-outline-links.pdf", dir.path()));
        app::BatchSettings settings = Settings(app::OutputMode::InPlace);
        // The check searches the extracted text of each page, so the marker must be a word that
        // the document itself does not contain.
        settings.stamps = {TextStamp("PLATTEROMARK")};
        settings.pages = {c.selection, c.custom};
        Recorder recorder;
        app::BatchRun run(recorder);
        ASSERT_TRUE(run.Run(batch.files, settings));
        // A range that does not parse selects no page: the file is left as it was and says so.
        EXPECT_EQ(recorder.Last(0), c.pages.empty() ? "Nothing stamped." : "Succeed.") << c.custom;
        // An empty set makes this check that the marker is on none of the four pages.
        batch_checks::ExpectStampTextOnPages(batch.files[0].path, "PLATTEROMARK", c.pages, 4);
    }
}

TEST(BatchRunStampText, FileNameFieldShowsTheOutputName)
{
    PLATTERO_NEEDS_CORPUS();
    TempDir in, out;
    // Listed with an upper-case extension so that the input name and the output name differ and
    // the stamp can show which one was used.
    std::filesystem::copy_file(CorpusDir() / kPlainFiles[0], in / "Scan.PDF");
    Batch batch;
    batch.Add(in / "Scan.PDF");
    app::BatchSettings settings = Settings(app::OutputMode::CopyToFolder, out.path());
    // The stamp text is a backslash followed by f, two characters, and not a form feed.
    settings.stamps = {TextStamp("\\f")};
    Recorder recorder;
    app::BatchRun run(recorder);
    ASSERT_TRUE(run.Run(batch.files, settings));
    // The search is case-sensitive, so the listed name "Scan.PDF" would not pass for the output
    // name.
    batch_checks::ExpectStampTextOnPages(out / "Scan.pdf", "Scan.pdf", {1}, 1);
}

} // namespace
