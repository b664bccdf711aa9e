#include "app/core/profile.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>

namespace {

using app::OutputMode;
using app::PageSelection;
using app::Profile;
using app::StampDefaults;
using app::StampRecord;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// A profile file and a home folder in a fresh temporary folder.
class ProfileTest : public ::testing::Test {
protected:
    ProfileTest() { std::filesystem::create_directory(home()); }

    std::filesystem::path file() const { return dir_ / "Profile.ini"; }
    std::filesystem::path home() const { return dir_ / "home"; }
    Profile profile() const { return Profile(file(), home()); }
    void Write(const std::string &text) const { WriteFile(file(), text); }
    std::string Text() const { return ReadFile(file()); }

    TempDir dir_;
};

StampRecord TextStamp(const std::string &name)
{
    StampRecord s = app::DefaultStamp(StampDefaults::TextEditor);
    s.sname = name;
    s.salign = 1;
    return s;
}

StampRecord ImageStamp(const std::string &name)
{
    StampRecord s = app::DefaultStamp(StampDefaults::ImageEditor);
    s.sname = name;
    s.stext = "/pictures/logo.png";
    return s;
}

StampRecord LineStamp(const std::string &name)
{
    StampRecord s = app::DefaultStamp(StampDefaults::LineEditor);
    s.sname = name;
    return s;
}

std::vector<std::string> Names(const std::vector<StampRecord> &stamps)
{
    std::vector<std::string> names;
    for (const StampRecord &s : stamps)
        names.push_back(s.sname);
    return names;
}

TEST_F(ProfileTest, NoFileGivesTheDefaults)
{
    const app::AppSettings settings = profile().ReadAppSettings();
    EXPECT_EQ(settings.mode, OutputMode::CopyToFolder);
    EXPECT_EQ(settings.outputFolder, (home() / "My Doc").string() + "/");
    EXPECT_TRUE(std::filesystem::is_directory(home() / "My Doc")) << "the default output folder is created";
    EXPECT_EQ(settings.password, "");
    EXPECT_EQ(settings.pages.selection, PageSelection::All);
    EXPECT_EQ(settings.pages.customPages, "1");
    EXPECT_TRUE(profile().LoadEnabledStamps().empty());
    EXPECT_TRUE(profile().ReadAllStamps().empty());
    EXPECT_EQ(profile().ReadStampCount(-1), -1);
    EXPECT_EQ(profile().ReadAddFile(), home().string() + "/");
    EXPECT_FALSE(std::filesystem::exists(file())) << "reading creates no profile";
}

TEST_F(ProfileTest, SettingsAsStored)
{
    Write("[SET]\nMode=1\npath=/srv/out\npassword=  open sesame \npsel=5\ncpages=1,3,8-10\n");
    const app::AppSettings settings = profile().ReadAppSettings();
    EXPECT_EQ(settings.mode, OutputMode::InPlaceWithBackup);
    EXPECT_EQ(settings.outputFolder, "/srv/out/") << "the folder always ends with a slash";
    EXPECT_EQ(settings.password, "open sesame");
    EXPECT_EQ(settings.pages.selection, PageSelection::Custom);
    EXPECT_EQ(settings.pages.customPages, "1,3,8-10");
    EXPECT_FALSE(std::filesystem::exists(home() / "My Doc")) << "a stored folder needs no default";
}

TEST_F(ProfileTest, OutputModeOutsideTheRangeIsCopyToFolder)
{
    const std::pair<const char *, OutputMode> cases[] = {
        {"0", OutputMode::InPlace},      {"2", OutputMode::CopyToFolder}, {"3", OutputMode::CopyToFolder},
        {"-1", OutputMode::CopyToFolder}, {"x", OutputMode::InPlace},      {"", OutputMode::InPlace},
    };
    for (const auto &[value, mode] : cases) {
        Write(std::string("[Set]\nmode=") + value + "\npath=/out/\n");
        EXPECT_EQ(profile().ReadAppSettings().mode, mode) << "mode=" << value;
    }
}

TEST_F(ProfileTest, WritesSettingsKeyByKey)
{
    Write("[Set]\npassword=kept\n");
    ASSERT_TRUE(profile().WriteOutput(OutputMode::InPlace, "/data/stamped/"));
    ASSERT_TRUE(profile().WritePageChoice({PageSelection::Even, "2-4"}));
    ASSERT_TRUE(profile().WriteAddFile("/data/in/a.pdf"));
    EXPECT_EQ(Text(), "[Set]\npassword=kept\npath=/data/stamped/\nmode=0\npsel=3\ncpages=2-4\n"
                      "AddFile=/data/in/a.pdf\n");
    EXPECT_EQ(profile().ReadAddFile(), "/data/in/a.pdf");

    ASSERT_TRUE(profile().WritePageChoice({PageSelection::Custom, std::string(300, '1')}));
    EXPECT_EQ(profile().ReadPageChoice().customPages, std::string(255, '1'));
}

TEST_F(ProfileTest, LoadsOnlyEnabledStampsInOrder)
{
    Write("[Set]\nstCount=6\n"
          "[st0]\nscheck=1\nsname=zero\n"
          "[st1]\nscheck=0\nsname=one\n"
          "[st2]\nsCheck=1\nsname=two\n"   // key names are matched without case
          "[st3]\nscheck=2\nsname=three\n" // only 1 enables
          "[ST5]\nSCHECK=1\nsname=five\n"  // st4 is missing: disabled
          "[st6]\nscheck=1\nsname=beyond stCount\n");
    EXPECT_EQ(Names(profile().LoadEnabledStamps()), (std::vector<std::string>{"zero", "two", "five"}));
}

TEST_F(ProfileTest, MissingKeysTakeTheBatchRunDefaults)
{
    Write("[Set]\nstCount=1\n[st0]\nscheck=1\n");
    const std::vector<StampRecord> stamps = profile().LoadEnabledStamps();
    ASSERT_EQ(stamps.size(), 1u);
    StampRecord expected;
    expected.scheck = 1;
    expected.sname = "Text Stamp";
    expected.stext = "Stamp";
    expected.slink = "http://www.";
    expected.stopage = "1";
    expected.safont = "Times-Roman";
    expected.sfsize = "12";
    expected.sfcolor = 255;
    expected.simgw = "100";
    expected.simgh = "100";
    expected.slzoom = "100";
    expected.slw = "1";
    expected.srotate = "0";
    expected.soffx = "0";
    expected.soffy = "0";
    expected.sembed = 1;
    EXPECT_EQ(stamps[0], expected);
}

TEST_F(ProfileTest, EachReaderHasItsDefaults)
{
    Write("[Set]\nstCount=1\n[st0]\nscheck=1\n");
    const StampRecord list = profile().ReadStamp(0, StampDefaults::StampList);
    EXPECT_EQ(list.sfsize, "16");
    EXPECT_EQ(list.simgw, "0");
    EXPECT_EQ(list.simgh, "0");
    EXPECT_EQ(list.sname, "Text Stamp");
    EXPECT_EQ(profile().ReadStamp(0, StampDefaults::TextEditor).sfsize, "16");
    const StampRecord image = profile().ReadStamp(0, StampDefaults::ImageEditor);
    EXPECT_EQ(image.stype, app::kImageStamp);
    EXPECT_EQ(image.sname, "Image Example");
    EXPECT_EQ(image.stext, "");
    const StampRecord line = profile().ReadStamp(3, StampDefaults::LineEditor);
    EXPECT_EQ(line.stype, app::kLineStamp);
    EXPECT_EQ(line.sname, "Line Stamp");
    EXPECT_EQ(line.scheck, 1);
    EXPECT_EQ(profile().ReadStamp(3, StampDefaults::StampList).scheck, 0);
}

TEST_F(ProfileTest, TextsAreCutWhenRead)
{
    Write("[Set]\nstCount=1\n[st0]\nscheck=1\nstext=" + std::string(300, 't') + "\nsfsize=" + std::string(40, '9') +
          "\nsname=" + std::string(255, 'n') + "\n");
    const StampRecord stamp = profile().LoadEnabledStamps().at(0);
    EXPECT_EQ(stamp.stext, std::string(255, 't'));
    EXPECT_EQ(stamp.sfsize, std::string(31, '9'));
    EXPECT_EQ(stamp.sname, std::string(255, 'n'));
}

TEST(TextNumber, LeadingDigits)
{
    const std::pair<const char *, int> cases[] = {
        {"100", 100}, {"abc", 0}, {"", 0}, {"12pt", 12}, {"-5", 0}, {" 7", 0}, {"007", 7},
        {"99999999999", 2147483647},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(app::TextNumber(text), value) << text;
}

TEST(TextNumber, SignedForOffsets)
{
    const std::pair<const char *, int> cases[] = {
        {"15", 15},   {"-15", -15}, {"-", 0},  {"-0", 0},       {"--5", 0}, {"+5", 0},
        {" -5", 0},   {"-7px", -7}, {"", 0},   {"-99999999999", -2147483647},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(app::SignedTextNumber(text), value) << text;
}

TEST_F(ProfileTest, ImageWidthThatIsNoNumberReadsAsZero)
{
    Write("[Set]\nstCount=1\n[st0]\nscheck=1\nstype=1\nsicus=1\nsimgw=abc\nsimgh=40\n");
    const StampRecord stamp = profile().LoadEnabledStamps().at(0);
    EXPECT_EQ(app::TextNumber(stamp.simgw), 0);
    EXPECT_EQ(app::TextNumber(stamp.simgh), 40);
}

TEST_F(ProfileTest, CreatingATextStampWritesItsKeysInOrder)
{
    ASSERT_TRUE(profile().CreateStamp(0, TextStamp("Text Stamp")));
    EXPECT_EQ(Text(), "[Set]\nstCount=1\n"
                      "[st0]\nscheck=1\nstype=0\nsname=Text Stamp\nstext=Stamp\nsact=0\n"
                      "sfont=0\nsafont=Times-Roman\nsyfont=\nsfsize=16\nsfcolor=255\nsoutline=0\nsalign=1\nsembed=1\n"
                      "spos=0\nsoverlay=0\nsrotate=0\nsoffx=0\nsoffy=0\nsopacity=100\n");
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a new profile is private";

    const std::vector<StampRecord> stamps = profile().LoadEnabledStamps();
    ASSERT_EQ(stamps.size(), 1u) << "a new stamp is enabled";
    EXPECT_EQ(stamps[0].sname, "Text Stamp");
}

TEST_F(ProfileTest, SavingWritesOnlyTheTargetOfTheAction)
{
    Write("[st1]\nslink=http://old.example/\nstopage=9\n");
    StampRecord image = ImageStamp("Logo");
    image.sact = app::kWebLink;
    image.slink = "https://example.org/";
    image.stopage = "4";
    ASSERT_TRUE(profile().SaveStamp(1, image));
    EXPECT_EQ(Text(), "[st1]\nslink=https://example.org/\nstopage=9\n"
                      "sname=Logo\nstext=/pictures/logo.png\nsact=1\nsicus=0\nsimgw=100\nsimgh=100\n"
                      "skeepalpha=1\nspage=1\nspos=0\nsoverlay=0\nsrotate=0\nsoffx=0\nsoffy=0\nsopacity=100\n");

    StampRecord text = TextStamp("Go");
    text.sact = app::kGoToPage;
    text.stopage = "3";
    text.slink = "not written";
    ASSERT_TRUE(profile().SaveStamp(1, text));
    const StampRecord reread = profile().ReadStamp(1, StampDefaults::TextEditor);
    EXPECT_EQ(reread.stopage, "3");
    EXPECT_EQ(reread.slink, "https://example.org/") << "the other target keeps its value";

    text.sact = app::kNoAction;
    text.stopage = "5";
    ASSERT_TRUE(profile().SaveStamp(1, text));
    EXPECT_EQ(profile().ReadStamp(1, StampDefaults::TextEditor).stopage, "3");
}

TEST_F(ProfileTest, SavingALineStamp)
{
    StampRecord line = LineStamp("Rule");
    line.slzoom = "75";
    line.slcolor = 0x00FF00;
    line.slw = "2";
    line.slwoh = 1;
    line.spos = 7;
    line.soverlay = 1;
    line.srotate = "90";
    line.soffx = "10";
    line.soffy = "20";
    ASSERT_TRUE(profile().SaveStamp(0, line));
    EXPECT_EQ(Text(), "[st0]\nsname=Rule\nslzoom=75\nslcolor=65280\nslw=2\nslwoh=1\n"
                      "spos=7\nsoverlay=1\nsrotate=90\nsoffx=10\nsoffy=20\nsopacity=100\n");
}

// Opacity, transparency and the page of a PDF picture: missing keys keep what stamps always did
// (opaque, transparency kept, page 1) for every reader; stored values are read and written back.
TEST_F(ProfileTest, WatermarkKeys)
{
    Write("[Set]\nstCount=2\n[st0]\nscheck=1\nstype=1\n"
          "[st1]\nscheck=1\nstype=1\nsOpacity=40\nskeepalpha=0\nspage=3\n");
    for (StampDefaults reader : {StampDefaults::BatchRun, StampDefaults::StampList, StampDefaults::TextEditor,
                                 StampDefaults::ImageEditor, StampDefaults::LineEditor}) {
        const StampRecord missing = profile().ReadStamp(0, reader);
        EXPECT_EQ(missing.sopacity, 100);
        EXPECT_EQ(missing.skeepalpha, 1);
        EXPECT_EQ(missing.spage, 1);
    }
    EXPECT_EQ(StampRecord().sopacity, 100) << "a record made in code is opaque too";
    StampRecord stored = profile().ReadStamp(1, StampDefaults::ImageEditor);
    EXPECT_EQ(stored.sopacity, 40);
    EXPECT_EQ(stored.skeepalpha, 0);
    EXPECT_EQ(stored.spage, 3);

    stored.sopacity = 100; // back to opaque: written, not left at 40
    stored.spage = 2;
    ASSERT_TRUE(profile().SaveStamp(1, stored));
    const StampRecord reread = profile().ReadStamp(1, StampDefaults::ImageEditor);
    EXPECT_EQ(reread.sopacity, 100);
    EXPECT_EQ(reread.skeepalpha, 0);
    EXPECT_EQ(reread.spage, 2);
}

TEST_F(ProfileTest, UnknownTypesAndNumbersWriteNothing)
{
    StampRecord odd = TextStamp("odd");
    odd.stype = 3;
    EXPECT_FALSE(profile().SaveStamp(0, odd));
    EXPECT_FALSE(profile().CreateStamp(0, odd));
    EXPECT_FALSE(profile().SaveStamp(-1, TextStamp("negative")));
    EXPECT_FALSE(profile().CreateStamp(Profile::kMaxStampCount, TextStamp("too many")));
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(ProfileTest, TextsRoundTripWithoutBreakingTheFile)
{
    StampRecord text = TextStamp("Entwurf \xE2\x80\x93 vertraulich");
    text.stext = "  Seite \\p von \\c  ";
    text.syfont = "DejaVu Sans";
    text.sfont = 1;
    text.sfcolor = 0x123456;
    ASSERT_TRUE(profile().CreateStamp(0, text));
    StampRecord expected = text;
    expected.scheck = 1;
    EXPECT_EQ(profile().LoadEnabledStamps().at(0), expected);

    text.sname = "two\r\nlines\n[Set]\nstCount=0";
    ASSERT_TRUE(profile().SaveStamp(0, text));
    EXPECT_EQ(profile().ReadStamp(0, StampDefaults::StampList).sname, "two lines [Set] stCount=0");
    EXPECT_EQ(profile().ReadStampCount(0), 1) << "a value cannot add keys";
}

TEST_F(ProfileTest, EnabledFlags)
{
    ASSERT_TRUE(profile().CreateStamp(0, TextStamp("a")));
    ASSERT_TRUE(profile().CreateStamp(1, ImageStamp("b")));
    ASSERT_TRUE(profile().CreateStamp(2, LineStamp("c")));
    ASSERT_TRUE(profile().StoreEnabledFlags({false, true, false}));
    EXPECT_EQ(Names(profile().LoadEnabledStamps()), std::vector<std::string>{"b"});
    EXPECT_EQ(profile().ReadStampCount(0), 3);
    ASSERT_TRUE(profile().StoreEnabledFlags({true, true}));
    EXPECT_EQ(Names(profile().LoadEnabledStamps()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(profile().ReadAllStamps().size(), 2u);
}

TEST_F(ProfileTest, DeletingRenumbersTheRemainingStamps)
{
    ASSERT_TRUE(profile().CreateStamp(0, TextStamp("first")));
    ASSERT_TRUE(profile().CreateStamp(1, ImageStamp("second")));
    ASSERT_TRUE(profile().CreateStamp(2, LineStamp("third")));
    ASSERT_TRUE(profile().StoreEnabledFlags({true, false, true}));
    const std::vector<StampRecord> before = profile().ReadAllStamps();

    ASSERT_TRUE(profile().DeleteStamps({0}));

    EXPECT_EQ(profile().ReadStampCount(0), 2);
    const std::vector<StampRecord> after = profile().ReadAllStamps();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], before[1]) << "st0 holds the former stamp 1, with its own flag";
    EXPECT_EQ(after[1], before[2]);
    EXPECT_EQ(after[0].scheck, 0);
    EXPECT_EQ(Names(profile().LoadEnabledStamps()), std::vector<std::string>{"third"});
    EXPECT_TRUE(profile().Ini().Load()->HasSection("st2")) << "the last section stays, unread";
}

TEST_F(ProfileTest, DeletingSeveralRowsIgnoresRowsThatDoNotExist)
{
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(profile().CreateStamp(i, TextStamp("s" + std::to_string(i))));
    ASSERT_TRUE(profile().DeleteStamps({3, 1, 1, 7, -2}));
    EXPECT_EQ(Names(profile().ReadAllStamps()), (std::vector<std::string>{"s0", "s2"}));
}

TEST_F(ProfileTest, DeletingRewritesEveryKeyWithTheStampListDefaults)
{
    Write("[Set]\nstCount=2\n[st0]\nscheck=1\nsname=A\n[st1]\nscheck=1\nsname=B\n");
    ASSERT_TRUE(profile().DeleteStamps({0}));
    EXPECT_EQ(Text(), "[Set]\nstCount=1\n"
                      "[st0]\nscheck=1\nsname=B\n"
                      "stype=0\nstext=Stamp\nsact=0\nslink=http://www.\nstopage=1\nsfont=0\n"
                      "safont=Times-Roman\nsyfont=\nsfsize=16\nsfcolor=255\nsoutline=0\nsalign=0\nsicus=0\n"
                      "simgw=0\nsimgh=0\nslwoh=0\nslzoom=100\nslcolor=0\nslw=1\nspos=0\nsrotate=0\n"
                      "soffx=0\nsoffy=0\nsoverlay=0\nsopacity=100\nskeepalpha=1\nspage=1\nsembed=1\n"
                      "[st1]\nscheck=1\nsname=B\n");
}

TEST_F(ProfileTest, SwappingStampsExchangesTheirKeysAsWritten)
{
    // st0 lacks sfsize (the run reads 12 for it), st1 spells a key in other case and quotes a value.
    Write("[Set]\nstCount=3\n[st0]\nscheck=1\nsname=A\nsoffx=-5\n[st1]\nsCheck=0\nsname=\" B \"\nsfsize=30\n"
          "[st2]\nscheck=1\nsname=C\n");
    const std::vector<StampRecord> before = profile().ReadAllStamps(StampDefaults::BatchRun);
    ASSERT_TRUE(profile().SwapStamps(0, 1));
    const std::vector<StampRecord> after = profile().ReadAllStamps(StampDefaults::BatchRun);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[1]);
    EXPECT_EQ(after[1], before[0]);
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(after[1].sfsize, "12") << "a missing key stays missing";
    EXPECT_EQ(Names(profile().LoadEnabledStamps()), (std::vector<std::string>{"A", "C"}));
    // Back again: the same stamps in their first order.
    ASSERT_TRUE(profile().SwapStamps(1, 0));
    EXPECT_EQ(profile().ReadAllStamps(StampDefaults::BatchRun), before);

    const std::string text = Text();
    const std::pair<int, int> refused[] = {{0, 0}, {-1, 0}, {2, 3}, {0, 1000}};
    for (const auto &[a, b] : refused) {
        EXPECT_FALSE(profile().SwapStamps(a, b)) << a << "," << b;
        EXPECT_EQ(Text(), text);
    }
}

TEST_F(ProfileTest, HugeStampCountIsBounded)
{
    Write("[Set]\nstCount=2000000000\n[st0]\nscheck=1\n");
    EXPECT_EQ(profile().ReadStampCount(0), Profile::kMaxStampCount);
    EXPECT_EQ(profile().LoadEnabledStamps().size(), 1u);
    EXPECT_EQ(profile().ReadAllStamps().size(), static_cast<std::size_t>(Profile::kMaxStampCount));
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const std::string &value) : name_(name)
    {
        if (const char *old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char *name_;
    std::optional<std::string> old_;
};

TEST(ProfileLocation, UnderTheConfigFolder)
{
    TempDir dir;
    ScopedEnvironment config("XDG_CONFIG_HOME", (dir / "config").string());
    const std::filesystem::path path = Profile::DefaultLocation();
    EXPECT_EQ(path, dir / "config" / "Corvane" / "Plattero" / "Profile.ini");
    EXPECT_TRUE(std::filesystem::is_directory(path.parent_path()));
    EXPECT_FALSE(std::filesystem::exists(path));

    ScopedEnvironment noConfig("XDG_CONFIG_HOME", "");
    ScopedEnvironment home("HOME", (dir / "home").string());
    EXPECT_EQ(Profile::DefaultLocation(), dir / "home" / ".config" / "Corvane" / "Plattero" / "Profile.ini");
}

} // namespace
