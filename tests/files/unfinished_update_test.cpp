// Telling an unfinished update of ours from damage and from other writers' bytes, and undoing an
// update only while the file is still the one we appended to.
#include "writer/file_handle.h"
#include "source/interrupted_update.h"

#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

using namespace testing_support;

// A small complete document: its last line is "%%EOF" without a line break, as some writers end.
std::string SmallDocument()
{
    std::string pdf = ClassicPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                  {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                  {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"}});
    pdf.pop_back();
    return pdf;
}

const std::string kOriginal = SmallDocument();
const auto kLength = static_cast<std::int64_t>(kOriginal.size());

class Descriptor {
public:
    explicit Descriptor(const std::filesystem::path &file) : fd_(open(file.c_str(), O_RDWR | O_CLOEXEC)) {}
    ~Descriptor() { close(fd_); }
    int get() const { return fd_; }

private:
    int fd_;
};

std::string Start(std::int64_t length) { return writer::UpdateStartLine(length); }
std::string Objects(std::size_t bytes) { return "4 0 obj << /Length 5 0 R >> stream\r\n" + std::string(bytes, 'x'); }
std::string CompleteEnd() { return "\rxref\r0 1\r0000000000 65535 f\r\rtrailer << >> \rstartxref\r\r1234\r%%EOF\r\n"; }

TEST(UnfinishedUpdate, FoundOnlyWhenOurUpdateWasCutShort)
{
    const std::int64_t big = (std::int64_t(1) << 20) + 5; // its start line sits across a block edge
    const struct {
        const char *name;
        std::string bytes;
        std::optional<std::int64_t> start;
    } cases[] = {
        {"complete document", kOriginal, std::nullopt},
        {"update cut short", kOriginal + Start(kLength) + Objects(300), kLength},
        {"update cut inside its start line", kOriginal + Start(kLength).substr(0, 9), std::nullopt},
        {"update cut right after its start line", kOriginal + Start(kLength), kLength},
        {"update cut inside its last line", kOriginal + Start(kLength) + Objects(10) + CompleteEnd().substr(0, 50),
         kLength},
        {"complete update", kOriginal + Start(kLength) + Objects(10) + CompleteEnd(), std::nullopt},
        {"start line naming another length", kOriginal + Start(kLength + 1) + Objects(300), std::nullopt},
        {"another writer's revision completed after ours began",
         kOriginal + Start(kLength) + Objects(10) + CompleteEnd() + "\n%%EOF", std::nullopt},
        {"bytes of another writer after the document", kOriginal + "\n9 0 obj << >> endobj\n", std::nullopt},
        {"our update cut short after a complete one of ours",
         kOriginal + Start(kLength) + Objects(10) + CompleteEnd() +
             Start(kLength + static_cast<std::int64_t>((Start(kLength) + Objects(10) + CompleteEnd()).size())) +
             Objects(20),
         kLength + static_cast<std::int64_t>((Start(kLength) + Objects(10) + CompleteEnd()).size())},
        {"a start line quoted inside the unfinished update",
         kOriginal + Start(kLength) + Objects(10) + Start(999) + Objects(10), kLength},
        {"update of a megabyte cut short", kOriginal + Start(kLength) + Objects(static_cast<std::size_t>(big)),
         kLength},
        {"empty file", "", std::nullopt},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "file.pdf", c.bytes);
        Descriptor file(dir / "file.pdf");
        EXPECT_EQ(writer::FindUnfinishedUpdate(file.get(), static_cast<std::int64_t>(c.bytes.size())), c.start);
        const std::int64_t cut = writer::CutOffUnfinishedUpdate(file.get());
        EXPECT_EQ(cut, c.start ? static_cast<std::int64_t>(c.bytes.size()) - *c.start : 0);
        EXPECT_EQ(ReadFile(dir / "file.pdf"), c.start ? c.bytes.substr(0, static_cast<std::size_t>(*c.start)) : c.bytes);
    }
}

// An update is undone only while the file holds the original bytes and nothing but what we
// wrote after them; a file another program has changed meanwhile is never cut or padded.
TEST(UnfinishedUpdate, UndoneOnlyWhileTheFileIsAsWeLeftIt)
{
    const std::string update = Start(kLength) + Objects(100);
    const auto written = kLength + static_cast<std::int64_t>(update.size());
    const struct {
        const char *name;
        std::string now; // the file when the update is undone
        bool undone;
    } cases[] = {
        {"as we left it", kOriginal + update, true},
        {"our write stopped part way", kOriginal + update.substr(0, 40), true},
        {"nothing written yet", kOriginal, true},
        {"rewritten shorter by another program", "%PDF-1.4\n% another document\n", false},
        {"rewritten at the same length", std::string(kOriginal.size() - 10, 'z') + "0123456789" + update, false},
        {"grown by another program", kOriginal + update + "more", false},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "file.pdf", kOriginal);
        Descriptor file(dir / "file.pdf");
        const std::optional<writer::AppendStart> start = writer::RecordAppendStart(file.get(), kLength);
        ASSERT_TRUE(start);
        // Changed in place (the same file), as a program writing through its own handle does.
        ASSERT_EQ(ftruncate(file.get(), 0), 0);
        ASSERT_EQ(pwrite(file.get(), c.now.data(), c.now.size(), 0), static_cast<ssize_t>(c.now.size()));
        EXPECT_EQ(writer::CutBackAppend(file.get(), *start, written), c.undone);
        EXPECT_EQ(ReadFile(dir / "file.pdf"), c.undone ? kOriginal : c.now);
    }
}

} // namespace
