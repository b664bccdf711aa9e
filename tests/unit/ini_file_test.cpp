#include "platform/ini_file.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <climits>
#include <sys/stat.h>

namespace {

using platform::IniDocument;
using platform::IniFile;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

unsigned PermissionsOf(const std::filesystem::path &path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

std::string Repeat(std::string_view piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

TEST(IniDocument, NamesMatchWithoutCaseAndSpaces)
{
    const IniDocument doc = IniDocument::Parse("top=ignored\n"
                                               "[Set]\n"
                                               "; mode=9\n"
                                               "# mode=8\n"
                                               "Mode = 1 \n"
                                               "mode=2\n"
                                               "no equals sign\n"
                                               "  [ St0 ]  \n"
                                               "sCheck=1\n"
                                               "[set]\n"
                                               "psel=4\n");
    EXPECT_EQ(doc.ReadInt("SET", "MODE", -1), 1) << "the first of two equal keys counts";
    EXPECT_EQ(doc.ReadInt("st0", "scheck", 0), 1);
    EXPECT_EQ(doc.ReadInt("Set", "psel", 0), 0) << "a repeated section is not read";
    EXPECT_FALSE(doc.Find("Set", "no equals sign"));
    EXPECT_FALSE(doc.Find("", "top")) << "lines before the first header hold no keys";
    EXPECT_TRUE(doc.HasSection("ST0"));
    EXPECT_EQ(doc.ReadString("nosuch", "key", "fallback"), "fallback");
    EXPECT_EQ(doc.ReadString("Set", "nosuch", "fallback"), "fallback");
}

TEST(IniDocument, Integers)
{
    struct Case {
        const char *value;
        int expected;
    };
    const Case cases[] = {
        {"12", 12},   {"-3", -3},          {"+7", 7},           {"  42  ", 42}, {"abc", 0},
        {"12abc", 12}, {"", 0},            {"-", 0},            {"\"5\"", 5},   {"0x10", 0},
        {"99999999999", INT_MAX},          {"-99999999999", INT_MIN},           {"2147483647", INT_MAX},
    };
    for (const Case &c : cases) {
        const IniDocument doc = IniDocument::Parse(std::string("[s]\nk=") + c.value + "\n");
        EXPECT_EQ(doc.ReadInt("s", "k", -77), c.expected) << "value '" << c.value << "'";
    }
    EXPECT_EQ(IniDocument::Parse("[s]\n").ReadInt("s", "k", -77), -77);
}

TEST(IniDocument, StringsAreCutAtTheBufferLength)
{
    IniDocument doc;
    doc.WriteString("s", "long", std::string(300, 'a'));
    doc.WriteString("s", "accents", Repeat("\xC3\xA9", 300)); // é, two bytes each
    EXPECT_EQ(doc.ReadString("s", "long", ""), std::string(255, 'a'));
    EXPECT_EQ(doc.ReadString("s", "long", "", platform::kIniShortText), std::string(31, 'a'));
    EXPECT_EQ(doc.ReadString("s", "accents", "", platform::kIniShortText), Repeat("\xC3\xA9", 31))
        << "cut by characters, never inside one";
    EXPECT_EQ(doc.ReadString("s", "missing", std::string(40, 'd'), platform::kIniShortText), std::string(31, 'd'))
        << "the default is cut like a value";
    EXPECT_EQ(doc.ReadString("s", "long", "", 0), "");
}

TEST(IniDocument, WritesInPlaceKeepingEverythingElse)
{
    IniDocument doc = IniDocument::Parse("; Plattero settings\n"
                                         "[Set]\n"
                                         "mode=0\n"
                                         "; the output folder\n"
                                         "Path=/old/\n"
                                         "\n"
                                         "[st0]\n"
                                         "sname=A\n");
    EXPECT_TRUE(doc.WriteString("set", "path", "/new/"));
    EXPECT_TRUE(doc.WriteInt("Set", "psel", 5));
    EXPECT_TRUE(doc.WriteInt("st0", "scheck", 1));
    EXPECT_TRUE(doc.WriteString("st1", "sname", "B"));
    EXPECT_EQ(doc.Text(), "; Plattero settings\n"
                          "[Set]\n"
                          "mode=0\n"
                          "; the output folder\n"
                          "Path=/new/\n"
                          "psel=5\n"
                          "\n"
                          "[st0]\n"
                          "sname=A\n"
                          "scheck=1\n"
                          "[st1]\n"
                          "sname=B\n");
}

TEST(IniDocument, LineEndingAndByteOrderMarkAreKept)
{
    IniDocument doc = IniDocument::Parse("\xEF\xBB\xBF[Set]\r\nmode=1\r\n");
    EXPECT_EQ(doc.ReadInt("Set", "mode", 0), 1);
    doc.WriteInt("Set", "psel", 2);
    EXPECT_EQ(doc.Text(), "\xEF\xBB\xBF[Set]\r\nmode=1\r\npsel=2\r\n");
}

TEST(IniDocument, ValuesNeverCarryALineBreak)
{
    IniDocument doc = IniDocument::Parse("[st0]\nsname=x\n");
    EXPECT_TRUE(doc.WriteString("st0", "sname", "a\r\n[Set]\rmode=0\nb"));
    EXPECT_TRUE(doc.WriteString("st0", "stext", std::string("nul\0byte", 8)));
    EXPECT_EQ(doc.Text(), "[st0]\nsname=a [Set] mode=0 b\nstext=nulbyte\n");

    const IniDocument reread = IniDocument::Parse(doc.Text());
    EXPECT_FALSE(reread.HasSection("Set"));
    EXPECT_EQ(reread.ReadString("st0", "sname", ""), "a [Set] mode=0 b");
}

TEST(IniDocument, NamesThatCannotBeReadBackAreRefused)
{
    IniDocument doc;
    EXPECT_FALSE(doc.WriteString("a]b", "k", "v"));
    EXPECT_FALSE(doc.WriteString("a\nb", "k", "v"));
    EXPECT_FALSE(doc.WriteString("", "k", "v"));
    EXPECT_FALSE(doc.WriteString("s", "k=x", "v"));
    EXPECT_FALSE(doc.WriteString("s", "k\r", "v"));
    EXPECT_FALSE(doc.WriteString("s", " ", "v"));
    EXPECT_FALSE(doc.WriteString("s", ";k", "v"));
    EXPECT_EQ(doc.Text(), "");
}

TEST(IniDocument, ValuesRoundTrip)
{
    const std::string values[] = {
        "",
        "plain",
        "  leading and trailing  ",
        "\"quoted\"",
        "'single'",
        "\"half",
        "'",
        "a=b;c#d[e]",
        "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xE4\xB8\xAD",
        "\t tab",
        "\\p \\c \\n",
    };
    IniDocument doc;
    for (const std::string &value : values) {
        ASSERT_TRUE(doc.WriteString("s", "k", value));
        const IniDocument reread = IniDocument::Parse(doc.Text());
        EXPECT_EQ(reread.ReadString("s", "k", "default"), value);
    }
}

TEST(IniFile, AFileWithoutItsEncodingKeepsReadingItsWindows1252Texts)
{
    TempDir dir;
    const auto path = dir / "Profile.ini";
    // An earlier version's file: Windows-1252 texts, no declaration.
    WriteFile(path, "[Set]\nstCount=1\n[st0]\nstext=Gepr\xFC" "ft \x80 5\nsname=caf\xC3\xA9\n");
    IniFile file(path);
    EXPECT_EQ(file.ReadString("st0", "stext", ""), "Gepr\xC3\xBC" "ft \xE2\x82\xAC 5");
    EXPECT_EQ(file.ReadString("st0", "sname", ""), "caf\xC3\xA9") << "UTF-8 written by us reads as it is";

    // Any change turns the whole file into declared UTF-8.
    ASSERT_TRUE(file.WriteString("st0", "stext2", "\xC5\x81\xC3\xB3" "d\xC5\xBA"));
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("stext=Gepr\xC3\xBC" "ft \xE2\x82\xAC 5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Set]\nstCount=1\nencoding=UTF-8\n"), std::string::npos) << text;
    EXPECT_EQ(file.ReadString("st0", "stext2", ""), "\xC5\x81\xC3\xB3" "d\xC5\xBA");
    EXPECT_EQ(file.ReadString("st0", "stext", ""), "Gepr\xC3\xBC" "ft \xE2\x82\xAC 5");

    // A file of ASCII only is the same in both: it needs no declaration.
    WriteFile(path, "[st0]\nstext=Stamp\n");
    ASSERT_TRUE(file.WriteString("st0", "soffx", "3"));
    EXPECT_EQ(ReadFile(path), "[st0]\nstext=Stamp\nsoffx=3\n");

    // Once declared, bytes that are not UTF-8 are not guessed at.
    WriteFile(path, "[Set]\nencoding=UTF-8\n[st0]\nstext=\xFC\n");
    EXPECT_EQ(file.ReadString("st0", "stext", ""), "\xFC");
}

TEST(IniDocument, DeletesKeysAndSections)
{
    IniDocument doc = IniDocument::Parse("[Set]\nstCount=2\nmode=1\n[st0]\nsname=A\n; note\n[ST1]\nsname=B\n");
    EXPECT_TRUE(doc.DeleteKey("set", "STCOUNT"));
    EXPECT_FALSE(doc.DeleteKey("set", "stCount"));
    EXPECT_TRUE(doc.DeleteSection("st0"));
    EXPECT_FALSE(doc.DeleteSection("st0"));
    EXPECT_FALSE(doc.DeleteKey("st0", "sname"));
    EXPECT_EQ(doc.Text(), "[Set]\nmode=1\n[ST1]\nsname=B\n");
}

TEST(IniFile, MissingFileReadsDefaultsAndIsNotCreated)
{
    TempDir dir;
    const IniFile ini(dir / "Profile.ini");
    EXPECT_EQ(ini.ReadInt("Set", "mode", 2), 2);
    EXPECT_EQ(ini.ReadString("Set", "cpages", "1"), "1");
    EXPECT_FALSE(ini.DeleteKey("Set", "mode"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Profile.ini"));
}

TEST(IniFile, NewFileIsPrivateAndRoundTrips)
{
    TempDir dir;
    const IniFile ini(dir / "Profile.ini");
    ASSERT_TRUE(ini.WriteString("Set", "password", "secret"));
    ASSERT_TRUE(ini.WriteInt("Set", "mode", 1));
    EXPECT_EQ(PermissionsOf(ini.Path()), 0600u);
    EXPECT_EQ(ReadFile(ini.Path()), "[Set]\npassword=secret\nmode=1\n");
    EXPECT_EQ(IniFile(dir / "Profile.ini").ReadString("set", "PASSWORD", ""), "secret");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
        << "no temporary file is left behind";
}

TEST(IniFile, ExistingFileKeepsItsPermissionsAndOtherLines)
{
    TempDir dir;
    const auto path = dir / "Profile.ini";
    WriteFile(path, "# mine\n[Set]\nmode=0\n");
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    const IniFile ini(path);
    ASSERT_TRUE(ini.WriteInt("Set", "mode", 2));
    ASSERT_TRUE(ini.DeleteKey("Set", "mode"));
    ASSERT_TRUE(ini.WriteString("Set", "path", "/out/"));
    EXPECT_EQ(PermissionsOf(path), 0640u);
    EXPECT_EQ(ReadFile(path), "# mine\n[Set]\npath=/out/\n");
    ASSERT_TRUE(ini.DeleteSection("SET"));
    EXPECT_EQ(ReadFile(path), "# mine\n");
}

TEST(IniFile, SymbolicLinkStaysALink)
{
    TempDir dir;
    WriteFile(dir / "real.ini", "[Set]\nmode=0\n");
    std::filesystem::create_symlink("real.ini", dir / "Profile.ini");
    ASSERT_TRUE(IniFile(dir / "Profile.ini").WriteInt("Set", "mode", 1));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "Profile.ini"));
    EXPECT_EQ(ReadFile(dir / "real.ini"), "[Set]\nmode=1\n");
}

TEST(IniFile, WhatCannotBeReadIsNotReplaced)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "Profile.ini");
    const IniFile ini(dir / "Profile.ini");
    EXPECT_FALSE(ini.Load().has_value());
    const platform::Status updated = ini.Update([](IniDocument &d) { d.WriteInt("Set", "mode", 1); });
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error().kind, platform::ErrorKind::Read);
    EXPECT_NE(updated.error().message.find("Profile.ini"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Profile.ini"));
    EXPECT_EQ(ini.ReadInt("Set", "mode", 2), 2);
}

TEST(IniFile, FailedSaveLeavesTheOldFile)
{
    TempDir dir;
    const auto folder = dir / "locked";
    std::filesystem::create_directory(folder);
    WriteFile(folder / "Profile.ini", "[Set]\nmode=0\n");
    std::filesystem::permissions(folder, std::filesystem::perms(0500));
    const bool ignoresPermissions = ::access(folder.c_str(), W_OK) == 0;
    const platform::Status saved = IniFile(folder / "Profile.ini").Save(IniDocument::Parse("[Set]\nmode=1\n"));
    std::filesystem::permissions(folder, std::filesystem::perms(0700));
    if (ignoresPermissions)
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    ASSERT_FALSE(saved);
    EXPECT_FALSE(saved.error().message.empty());
    EXPECT_EQ(ReadFile(folder / "Profile.ini"), "[Set]\nmode=0\n");
}

} // namespace
