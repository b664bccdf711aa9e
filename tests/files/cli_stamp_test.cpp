// plattero-cli run as a program on folders of corpus copies: a quick text stamp, the profile's
// stamps and settings, and protected files.
#include "app/core/batch_run.h"
#include "tests/files/batch_checks.h"
#include "tests/files/cli_program.h"
#include "tests/support/corpus.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_support;
using batch_checks::ExpectStampedUpdateOf;
using batch_checks::Names;
using cli_program::Contains;
using cli_program::Home;
using cli_program::Lines;
using cli_program::RunCli;

// Kept in name order, because the folder test compares the report line by line with this list.
// Other tests pick files by index, and some expect the 45-page document at index 0, so the order
// must not change.
const std::vector<std::string> kDocuments = {"chrome-skia-45p.pdf", "libreoffice-writer-simple.pdf",
                                             "pdf11-no-info.pdf"};
constexpr const char *kEncrypted = "enc-rc4-128-r3-libreoffice.pdf";

// Looks the file up in the corpus manifest, so the password is not repeated in this test. A file
// without an entry gives an empty string, not an error.
std::string UserPassword(const std::string &file)
{
    for (const auto &entry : LoadCorpusManifest())
        if (entry.file == file)
            return entry.userPassword;
    return "";
}

// A folder of corpus copies, a file that is no PDF document and a sub-folder with a PDF in it.
struct InputFolder {
    InputFolder()
    {
        // Each copy's bytes are stored as it is made, before any run can touch it; the tests
        // compare both untouched files and stamped updates with them.
        for (const auto &name : kDocuments)
            original[name] = ReadFile(CopyCorpusFile(name, dir.path()));
        WriteFile(dir / "notes.txt", "not a PDF document\n");
        std::filesystem::create_directory(dir / "inner");
        // The inner copy has the same name as a document of the outer folder, so a run that went
        // into sub-folders would show up as an extra line in the report.
        CopyCorpusFile(kDocuments[0], dir / "inner");
    }
    // Lets a test write in / name for the folder itself, as it does with a TempDir.
    std::filesystem::path operator/(const std::string &name) const { return dir / name; }

    TempDir dir;
    std::map<std::string, std::string> original;
};

TEST(CliStamp, QuickTextStampOnAFolder)
{
    PLATTERO_NEEDS_CORPUS();
    Home home;
    InputFolder in;
    TempDir out;
    // The backslashes are doubled for C++ only; the program receives \p and \c and fills in page
    // number and page count. The -90 also checks that a value starting with a minus sign is not
    // taken for an option.
    const auto result = RunCli(home, {"--text", "Draft-\\p-of-\\c", "--font", "helvetica-bold", "--size", "24", "--color",
                                   "0000FF", "--position", "bottom-right", "--rotate", "-90", "--offset", "20,10",
                                   "--underlay", "--output", out.path().string(), in.dir.path().string()});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;

    // One line per PDF document in the folder, in name order; the text file and the sub-folder are not listed.
    const auto lines = Lines(result.out);
    // The loop below indexes lines by document, so a different count has to end the test here.
    ASSERT_EQ(lines.size(), kDocuments.size()) << result.out;
    for (std::size_t i = 0; i < kDocuments.size(); ++i) {
        const std::string &name = kDocuments[i];
        EXPECT_EQ(lines[i], (in / name).string() + ": Succeed. -> " + (out / name).string());
        EXPECT_EQ(ReadFile(in / name), in.original[name]) << "the listed file is not touched";
        ExpectStampedUpdateOf(out / name, in.original[name]);
    }
    // Comparing the whole set of names also catches anything extra in the output folder, such as a
    // copy of notes.txt or of the inner folder.
    EXPECT_EQ(Names(out.path()), std::set<std::string>(kDocuments.begin(), kDocuments.end()));
    // Page 2 of the 45-page document must read 2 for \p and 45 for \c.
    EXPECT_TRUE(Contains(PdfText(out / "chrome-skia-45p.pdf", 2), "Draft-2-of-45")) << "the fields are filled in";
    EXPECT_TRUE(Contains(result.err, "Stamped 3 of 3 files.")) << result.err;
    EXPECT_FALSE(std::filesystem::exists(home.profile())) << "nothing is written to the profile";
}

// --no-embed: a Chinese font is referred to by name and its text written in its code page; the
// text still reads back.
TEST(CliStamp, QuickTextStampWithoutEmbedding)
{
    Home home;
    TempDir dir;
    const auto file = WritePlainPdf(dir.path(), "plain.pdf", 2);
    const auto result = RunCli(home, {"--text", "第 \\p 页 共 \\c 页", "--font", "WenQuanYi Zen Hei", "--no-embed",
                                      "--size", "20", "--mode", "overwrite", file.string()});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    // Reading back page 2 shows that the characters survive the code page and that both fields
    // were filled in for that page.
    EXPECT_TRUE(Contains(PdfText(file, 2), "第 2 页 共 2 页")) << PdfText(file, 2);
    const std::string fonts = RunProgram({"pdffonts", file.string()}).output;
    // pdffonts lists the encoding of each font. GBKp-EUC-H is a predefined CMap for GBK codes, so
    // it shows text stored in the code page; an Identity encoding would mean that the text was
    // stored as CID numbers instead.
    EXPECT_TRUE(Contains(fonts, "GBKp-EUC-H")) << fonts;
    EXPECT_FALSE(Contains(fonts, "Identity")) << "nothing of the stamp embedded: " << fonts;
}

TEST(CliStamp, ProfileStampsAndSettings)
{
    PLATTERO_NEEDS_CORPUS();
    Home home;
    InputFolder in;
    // Written by hand, as a user would: backup mode, first page, one enabled and one disabled stamp.
    home.WriteProfile("[Set]\n"
                      "mode=1\n"
                      "psel=1\n"
                      "stCount=2\n"
                      "[st0]\n"
                      "sCheck=1\n"
                      "stype=0\n"
                      "stext=Approved\n"
                      "safont=Courier\n"
                      "[st1]\n"
                      "scheck=0\n"
                      "stype=0\n"
                      "stext=Rejected\n");
    // Kept to compare at the end, after a run whose options differ from what the profile says.
    const std::string profileText = ReadFile(home.profile());

    // No option is given, so mode, page selection and stamps all have to come from the profile
    // that Home's config folder holds.
    const auto backup = RunCli(home, {(in / kDocuments[0]).string(), (in / kDocuments[1]).string()});
    EXPECT_EQ(backup.exitCode, 0) << backup.out << backup.err;
    EXPECT_EQ(Lines(backup.out).size(), 2u) << backup.out;
    for (std::size_t i = 0; i < 2; ++i) {
        const auto &name = kDocuments[i];
        // The path comes from the application's own BackupPath, so the test follows its naming.
        // The backup must hold the bytes from before the stamp, while the named file becomes the
        // update.
        EXPECT_EQ(ReadFile(app::BackupPath(in / name)), in.original[name]);
        ExpectStampedUpdateOf(in / name, in.original[name]);
    }
    EXPECT_EQ(ReadFile(in / kDocuments[2]), in.original[kDocuments[2]]) << "not named, not stamped";
    // The enabled stamp, on the first page only.
    batch_checks::ExpectStampTextOnPages(in / kDocuments[0], "Approved", {1}, 3);
    // The text of the whole document is searched, so the disabled stamp must be missing from every
    // page, not only from the first.
    EXPECT_FALSE(Contains(PdfText(in / kDocuments[0]), "Rejected"));

    // The same profile named with --profile, the mode changed for this run only.
    TempDir out;
    // The profile says mode=1, so the copy in the output folder shows that --mode wins over it. No
    // --text is given, so the stamp still comes from the profile.
    const auto folder = RunCli(home, {"--profile", home.profile().string(), "--mode", "folder", "--output",
                                   out.path().string(), (in / kDocuments[2]).string()});
    EXPECT_EQ(folder.exitCode, 0) << folder.out << folder.err;
    // The third document was not named in the backup run, so its stored bytes are still the right
    // starting point.
    ExpectStampedUpdateOf(out / kDocuments[2], in.original[kDocuments[2]]);
    EXPECT_EQ(ReadFile(home.profile()), profileText) << "options are never written back";
}

TEST(CliStamp, DefaultOutputFolderOfANewUser)
{
    PLATTERO_NEEDS_CORPUS();
    Home home;
    InputFolder in;
    // With neither --output nor --mode nor a profile, the program falls back to its defaults. HOME
    // points into the test's own folder, so the default output folder is created there and not in
    // the tester's home.
    const auto result = RunCli(home, {"--text", "Draft", (in / kDocuments[1]).string()});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    const auto copy = home.path() / "My Doc" / kDocuments[1];
    EXPECT_TRUE(Contains(result.out, copy.string())) << result.out;
    ExpectStampedUpdateOf(copy, in.original[kDocuments[1]]);
}

TEST(CliStamp, Passwords)
{
    PLATTERO_NEEDS_CORPUS();
    Home home;
    TempDir in, out, secrets;
    const std::string password = UserPassword(kEncrypted);
    const auto locked = CopyCorpusFile(kEncrypted, in.path());
    const std::string original = ReadFile(locked);
    // The password is followed by a line end, as an editor would leave it, so this case succeeds
    // only if the line end is not taken as part of the password. The wrong one ends in a Windows
    // line end.
    WriteFile(secrets / "right", password + "\n");
    WriteFile(secrets / "wrong", "not-the-password\r\n");
    const std::vector<std::string> args = {"--text", "Draft", "--output", out.path().string(), locked.string()};
    // Puts the extra options ahead of the common arguments, which end with the file name, and
    // returns a new list so that args stays the same for every case.
    const auto with = [&](std::vector<std::string> extra) {
        extra.insert(extra.end(), args.begin(), args.end());
        return extra;
    };

    // Each row gives one way of supplying the password. Where file and environment are both set,
    // the environment holds a wrong one, so success shows that the file's password was used in
    // spite of it.
    const struct {
        const char *how;
        std::vector<std::string> args;
        cli_program::Environment env;
        int exitCode;
        std::string status;
    } cases[] = {
        {"no password", args, {}, 1, "Incorrect password (it needs a password"},
        {"password file", with({"--password-file", (secrets / "right").string()}), {}, 0, "Succeed."},
        {"environment", args, {{"PLATTERO_PASSWORD", password}}, 0, "Succeed."},
        {"the file wins over the environment", with({"--password-file", (secrets / "right").string()}),
         {{"PLATTERO_PASSWORD", "not-the-password"}}, 0, "Succeed."},
        {"wrong password", with({"--password-file", (secrets / "wrong").string()}), {}, 1,
         "Incorrect password (the password given does not open it)"},
    };
    for (const auto &c : cases) {
        // The copy of an earlier case is removed first; otherwise the check for its existence
        // could be satisfied by a run that stamped nothing.
        std::filesystem::remove(out / kEncrypted);
        const auto result = RunCli(home, c.args, c.env);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.how << "\n" << result.out << result.err;
        EXPECT_TRUE(Contains(result.out, locked.string() + ": " + c.status)) << c.how << "\n" << result.out;
        EXPECT_EQ(std::filesystem::exists(out / kEncrypted), c.exitCode == 0) << c.how;
        // Both streams are searched in every case, including those that fail, where a message
        // might be tempted to quote what was tried.
        EXPECT_FALSE(Contains(result.out + result.err, password)) << c.how << ": the password is never shown";
        EXPECT_EQ(ReadFile(locked), original);
    }
    // The profile's password is tried too.
    home.WriteProfile("[Set]\npassword=" + password + "\n");
    // These are the arguments of the "no password" case, which failed, and RunCli clears
    // PLATTERO_PASSWORD, so only the profile can make this run succeed.
    const auto result = RunCli(home, args);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
}

TEST(CliStamp, NamedFileThatIsNoPdfDocument)
{
    PLATTERO_NEEDS_CORPUS();
    Home home;
    InputFolder in;
    TempDir out;
    // The text file is named directly here. In a folder it is passed over without a line, but a
    // named file must be accounted for, so it becomes a failed row.
    const auto result = RunCli(home, {"--text", "Draft", "--output", out.path().string(), (in / "notes.txt").string(),
                                   (in / kDocuments[1]).string()});
    EXPECT_EQ(result.exitCode, 1);
    const auto lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 2u) << result.out;
    EXPECT_EQ(lines[0], (in / "notes.txt").string() + ": Failed. (it is not a PDF document: it does not begin with a PDF header)");
    // The second file is stamped although the one before it failed: a bad file costs its own row
    // and the exit code, not the rest of the run.
    EXPECT_EQ(lines[1], (in / kDocuments[1]).string() + ": Succeed. -> " + (out / kDocuments[1]).string());
    EXPECT_TRUE(Contains(result.err, "Stamped 1 of 2 files.")) << result.err;
}

TEST(CliStamp, QuietPrintsNothingButStillStamps)
{
    PLATTERO_NEEDS_CORPUS();
    Home home;
    InputFolder in;
    const auto result = RunCli(home, {"--quiet", "--text", "Draft", "--mode", "overwrite", (in / kDocuments[1]).string()});
    // With both streams silent, the exit code is the only thing that tells a caller how the run
    // went.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    // The file is compared with its original to show that --quiet takes away the messages and not
    // the work.
    ExpectStampedUpdateOf(in / kDocuments[1], in.original[kDocuments[1]]);
}

} // namespace

namespace {

TEST(CliStamp, NothingStampedAndNotesAreSaid)
{
    Home home;
    TempDir dir;
    // Small documents written on the spot are enough here, so this test does not depend on the
    // corpus.
    const auto one = WritePlainPdf(dir.path(), "one.pdf");
    const auto three = WritePlainPdf(dir.path(), "three.pdf", 3);
    const std::string oneBytes = ReadFile(one);

    // Even pages: none in a one-page document.
    auto result = RunCli(home, {"--text", "Noted", "--mode", "overwrite", "--pages", "even", one.string(),
                                three.string()});
    // One file was stamped and one was not, which gives the same exit code as a failure.
    EXPECT_EQ(result.exitCode, 1) << "not every file was stamped\n" << result.out << result.err;
    const auto lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 2u) << result.out;
    EXPECT_EQ(lines[0], one.string() + ": Nothing stamped. (the page selection holds none of the document's 1 page, "
                                       "so nothing was stamped)");
    EXPECT_EQ(lines[1], three.string() + ": Succeed.");
    // A file with nothing to stamp must stay byte for byte as it was, without even an empty update
    // added.
    EXPECT_EQ(ReadFile(one), oneBytes);

    // The next run on the stamped file notes that it was stamped before, and a range past its end.
    result = RunCli(home, {"--text", "Again", "--mode", "overwrite", "--pages", "3-9", three.string()});
    // The range 3-9 still selects page 3 of the three pages, so the file is stamped and the run
    // succeeds; pages 4 to 9 do not exist and lead only to a note.
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    // This depends on the first run having stamped three.pdf on page 2. Both remarks about the
    // file share one note, joined by a semicolon, and the page named is the last of the range, 9.
    EXPECT_TRUE(Contains(result.err, "note: " + three.string() +
                                         ": stamped before: it already carried stamps of an earlier run; the page "
                                         "range names page 9, but the document has 3 pages"))
        << result.err;
}

} // namespace
