// The writer's formatting directives, object numbering and tables.
#include "platform/version.h"
#include "writer/document_info_writer.h"
#include "writer/page_tree.h"
#include "writer/resource_names.h"
#include "writer/save.h"
#include "source/length_marker.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <regex>

namespace {

using namespace writer;

// A writer whose output lands in a string.
struct MemoryWriter {
    std::string bytes;
    Writer *w;
    MemoryWriter()
    {
        w = CreateWriter();
        ResetWriter(w);
        w->file = MakeMemoryHandle(&bytes);
        w->fileName = "memory";
    }
    ~MemoryWriter() { DeleteWriter(w); }
    std::string Written()
    {
        Flush(w);
        return bytes;
    }
};

TEST(WriterFormat, Directives)
{
    struct Case {
        const char *format;
        FormatArg arg;
        const char *text;
    } cases[] = {
        {"%010ld", FormatArg(0), "0000000000"},
        {"%05ld", FormatArg(7), "00007"},
        {"%f", FormatArg(32767.99996), "32768"},
        {"%f", FormatArg(100000.4), "100000"},
        {"%f", FormatArg(0.05), "0.05"},
        {"%d", FormatArg(-42), "-42"},
        {"%d", FormatArg(0), "0"},
        {"%5d", FormatArg(0), "00000"},
        {"%4d", FormatArg(7), "   7"},
        {"%05d", FormatArg(-7), "-0007"},
        {"%X", FormatArg(255), "FF"},
        {"%02X", FormatArg(10), "0A"},
        {"%lX", FormatArg(0xABCDEF), "ABCDEF"},
        {"%c", FormatArg('q'), "q"},
        {"%s", FormatArg("text"), "text"},
        {"100%%", FormatArg(), "100%"},
        {"a%zb", FormatArg(1), "ab"},
        {"%ld 0 obj ", FormatArg(121L), "121 0 obj "},
    };
    for (const auto &c : cases) {
        FormatArg args[] = {c.arg};
        EXPECT_EQ(FormatDirectives(c.format, args, 1), c.text) << c.format;
    }
}

TEST(WriterFormat, DecimalsAsTheFormatterWritesThem)
{
    for (long long value : {0LL, 7LL, -7LL, 12345LL, 9999999999LL, -123456789012LL}) {
        for (int width : {0, 5, 10}) {
            MemoryWriter fast, formatted;
            WriteDecimal(fast.w, value, width);
            WriteFormatted(formatted.w, width ? "%0" + std::to_string(width) + "ld" : std::string("%ld"),
                           static_cast<long>(value));
            EXPECT_EQ(fast.Written(), formatted.Written()) << value << " in " << width;
        }
    }
}

TEST(WriterCore, IgnoresNoWriter)
{
    WriteText(nullptr, "x");
    EXPECT_EQ(NewObjectId(nullptr), 0);
    EXPECT_FALSE(Flush(nullptr));
    EXPECT_FALSE(WriteFailure(nullptr));
}

// A file whose calls fail with the given errors (0: succeeds), counting the writes tried.
class FailingFile final : public FileHandle {
public:
    FailingFile(int writeError, int syncError, int closeError, int *writes)
        : writeError_(writeError), syncError_(syncError), closeError_(closeError), writes_(writes)
    {
    }
    bool WriteAt(std::int64_t, const char *, std::size_t) override
    {
        ++*writes_;
        return Result(writeError_);
    }
    std::size_t ReadAt(std::int64_t, char *, std::size_t) override { return 0; }
    std::int64_t Size() override { return 0; }
    bool Truncate(std::int64_t) override { return true; }
    bool Sync() override { return Result(syncError_); }
    bool Close() override { return Result(closeError_); }

private:
    static bool Result(int error)
    {
        errno = error;
        return error == 0;
    }
    int writeError_, syncError_, closeError_;
    int *writes_;
};

TEST(WriterCore, FirstFailedCallIsKeptWithItsCause)
{
    const struct {
        const char *name;
        int write, sync, close;
        WriteCall call;
        const char *message;
    } cases[] = {
        {"full disk", ENOSPC, 0, 0, WriteCall::Write, "No space left on device (write)"},
        {"file too large, then the sync fails too", EFBIG, EIO, 0, WriteCall::Write, "File too large (write)"},
        {"written, but not made durable", 0, EIO, EBADF, WriteCall::Sync, "Input/output error (fsync)"},
        {"a delayed error reported by close", 0, 0, EDQUOT, WriteCall::Close, "Disk quota exceeded (close)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int writes = 0;
        Writer *w = OpenOutputHandle(std::make_unique<FailingFile>(c.write, c.sync, c.close, &writes), "out.pdf", 14);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(WriteFailure(w));
        WriteText(w, "1 0 obj null endobj ");
        EXPECT_EQ(Flush(w), c.write == 0);
        WriteText(w, "2 0 obj null endobj ");
        Flush(w);
        // After a failed write nothing more is tried.
        EXPECT_EQ(writes, c.write == 0 ? 2 : 1);
        const SaveResult saved = SaveNewDocument(w);
        DeleteWriter(w);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error->call, c.call);
        EXPECT_EQ(saved.error->Message(), c.message);
    }
}

TEST(WriterCore, NumbersObjectsAfterTheSource)
{
    MemoryWriter m;
    EXPECT_EQ(BeginObject(m.w, 0), 1);
    WriteText(m.w, "null endobj ");
    m.w->objectBase = 120;
    long id = BeginObject(m.w, 0);
    EXPECT_EQ(ObjectNumber(m.w, id), 122);
    EXPECT_NE(m.Written().find("122 0 obj "), std::string::npos);
}

TEST(WriterCore, TablesGrowAndKeepOffsets)
{
    MemoryWriter m;
    long first = BeginObject(m.w, 0);
    std::int64_t offset = m.w->offsets[static_cast<std::size_t>(first)];
    for (int i = 0; i < 5000; ++i)
        NewObjectId(m.w);
    EXPECT_EQ(m.w->lastId, 5001);
    EXPECT_EQ(m.w->offsets[static_cast<std::size_t>(first)], offset);
    EXPECT_EQ(m.w->offsets[4000], -1);

    SetSourceOffset(m.w, 25000, 77, 3);
    EXPECT_GE(m.w->sourceOffsets.size(), 25001u);
    EXPECT_EQ(m.w->sourceOffsets[24999], -1);
    EXPECT_EQ(SourceGeneration(m.w, 25000), 3);

    TouchSourceObject(m.w, 9);
    TouchSourceObject(m.w, 4);
    TouchSourceObject(m.w, 9);
    EXPECT_EQ(m.w->touchedObjects, (std::vector<long>{9, 4}));
}

TEST(WriterCore, BufferGrowsAndCountsPositions)
{
    MemoryWriter m;
    std::string big(200000, 'a');
    WriteText(m.w, big);
    WriteChar(m.w, 'b');
    EXPECT_EQ(CurrentPosition(m.w), 200001);
    Flush(m.w);
    EXPECT_EQ(CurrentPosition(m.w), 200001);
    WriteText(m.w, "c");
    EXPECT_EQ(m.Written().size(), 200002u);
}

TEST(WriterCore, LeafNodesHoldTenPages)
{
    MemoryWriter m;
    long firstLeaf = 0;
    for (int i = 1; i <= 21; ++i) {
        long id = NewObjectId(m.w);
        AppendPage(m.w, id, 0);
        if (i == 1)
            firstLeaf = m.w->pageNodes.back();
    }
    ASSERT_EQ(m.w->pageNodes.size(), 3u);
    EXPECT_EQ(m.w->pageNodes[0], firstLeaf);
}

TEST(WriterNames, AlphabetDerivedNames)
{
    // A tick count shorter than five digits fills with X.
    EXPECT_EQ(FileNameFromTicks(1234)[0], 'X');
    EXPECT_EQ(FileNameFromTicks(1234).size(), 5u);
    // The last digit comes first: '4' is 52, 52 mod 26 = 0, which is X too.
    EXPECT_EQ(FileNameFromTicks(98765), std::string({kNameAlphabet['5' % 26], kNameAlphabet['6' % 26],
                                                      kNameAlphabet['7' % 26], kNameAlphabet['8' % 26],
                                                      kNameAlphabet['9' % 26]}));
    std::string prefix = ResourcePrefixFromTicks(123456);
    EXPECT_EQ(prefix.size(), 5u);
    EXPECT_TRUE(std::regex_match(prefix, std::regex("[A-Z]{5}")));
    EXPECT_EQ(prefix, ResourcePrefixFromTicks(123456));
    EXPECT_NE(prefix, ResourcePrefixFromTicks(123457));
}

TEST(WriterSave, HeaderAndLengthMarker)
{
    EXPECT_EQ(HeaderText(14).substr(0, 9), "%PDF-1.4 ");
    EXPECT_EQ(HeaderText(17).substr(0, 9), "%PDF-1.7 ");
    EXPECT_EQ(HeaderText(99).substr(0, 9), "%PDF-1.4 ");
    EXPECT_EQ(HeaderText(10).size(), HeaderText(18).size());
    EXPECT_EQ(HeaderText(14).size(), 9u + 16u);

    std::string marker = LengthMarker(12345);
    EXPECT_TRUE(std::regex_match(marker, std::regex("\\([a-z]{5}\\)")));
    // One letter per digit, the same letter for the same digit.
    std::string twice = LengthMarker(11);
    EXPECT_EQ(twice[1], twice[2]);
    EXPECT_NE(LengthMarker(12), LengthMarker(21));
}

TEST(WriterInfo, DatesCarryTheirOffset)
{
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 9;
    local.tm_min = 7;
    local.tm_sec = 3;
    EXPECT_EQ(FormatPdfDate(local, -8 * 3600), "D:20240305090703-08'00'");
    EXPECT_EQ(FormatPdfDate(local, 3600 + 1800), "D:20240305090703+01'30'");
    EXPECT_EQ(FormatPdfDate(local, 0), "D:20240305090703+00'00'");
}

TEST(WriterInfo, DictionaryText)
{
    MemoryWriter m;
    SetInfoSlot(m.w, InfoSlot::Title, "Report (draft)");
    SetInfoSlot(m.w, InfoSlot::Author, std::string("\xFE\xFF\x00\x41", 4));
    WriteInfoDictionary(m.w, 7, 0);
    std::string text = m.Written();
    EXPECT_EQ(text.rfind("7 0 obj  <</Title (Report \\(draft\\)) /Author <feff0041> /Producer (Corvane Plattero " +
                             std::string(platform::Version()) + ") /CreationDate (D:",
                         0),
              0u)
        << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("/ModDate \\(D:[0-9]{14}[-+][0-9]{2}'[0-9]{2}'\\) >> endobj $")));
}

} // namespace
