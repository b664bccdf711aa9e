// Every written result is read back before it counts as stamped. A result that
// differs from its document is named by what differs, and the stamper cuts the
// update off again so that the file is exactly what it was.
#include "source/result_check.h"
#include "engine/document.h"
#include "engine/session.h"
#include "stamper/stamper.h"
#include "source/source_bytes.h"
#include "source/source_document.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <PDFDoc.h>

#include <algorithm>
#include <map>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace testing_support;

const std::string kText = "BT /F1 20 Tf 72 700 Td (Words) Tj ET";

// A one-page document with objects 1 to 5. The page has no /MediaBox, /CropBox or /Rotate of its
// own and inherits its media box from object 2, so an update can change the page's geometry by
// adding one entry to object 3.
std::map<int, std::string> Objects()
{
    return {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 500 800] >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>"},
        {4, "<< /Length " + std::to_string(kText.size()) + " >>\nstream\n" + kText + "\nendstream"},
        {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
    };
}

// An update appended by hand: the given objects, a table for them and a trailer.
std::string Appended(const std::string &original, const std::map<int, std::string> &objects)
{
    // /Size is one more than the highest object number and at least 6 for objects 0 to 5: an
    // update that ends with object 7 gives 8. The map must not be empty, since its last key is
    // read.
    const int size = std::max(6, objects.rbegin()->first + 1);
    std::string bytes = original;
    std::string table = "xref\n0 1\n0000000000 65535 f \n";
    for (const auto &[number, body] : objects) {
        char entry[40];
        // The object's offset is the length of the bytes before it is appended, so the entry has
        // to be made first. Every object gets a subsection of its own, such as "6 1", which allows
        // gaps between the numbers.
        std::snprintf(entry, sizeof entry, "%d 1\n%010zu 00000 n \n", number, bytes.size());
        table += entry;
        bytes += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    const std::size_t xref = bytes.size();
    const std::size_t previous = original.rfind("startxref");
    // Ten characters are skipped, the nine of "startxref" and the line break after it. The digits
    // up to the next line break are the offset of the original's section, which the new trailer
    // needs as /Prev.
    const std::string prev = original.substr(previous + 10, original.find('\n', previous + 10) - previous - 10);
    bytes += table + "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R /Prev " + prev +
             " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return bytes;
}

struct Fault {
    std::string name;
    std::map<int, std::string> objects;  // what the update writes
    std::string expected;                // part of the check's answer; empty: sound
};

// GoogleTest finds this by its name and prints the case's name in place of the raw bytes of the
// struct.
void PrintTo(const Fault &fault, std::ostream *out) { *out << fault.name; }

const std::string kStamp = "BT /F1 10 Tf 10 10 Td (Stamp) Tj ET";
const std::string kStampStream = "<< /Length " + std::to_string(kStamp.size()) + " >>\nstream\n" + kStamp + "\nendstream";
// The dictionary is left open: a case adds the entries it needs and closes it with ">>". Its
// /Contents already lists the stamp, object 6, after the original content.
const std::string kPage = "<< /Type /Page /Parent 2 0 R /Contents [4 0 R 6 0 R] /Resources << /Font << /F1 5 0 R >> >> ";

// The cases are updates to the document from Objects(). An added page is sound, because the
// original page is still there, though now in second place. When the page tree lists a new page in
// place of the old one, none of the document's pages is left and the answer counts 0 instead of 1.
std::vector<Fault> Faults()
{
    return {
        {"Sound", {{3, kPage + ">>"}, {6, kStampStream}}, ""},
        {"MediaBoxChanged", {{3, kPage + "/MediaBox [0 0 612 792] >>"}, {6, kStampStream}}, "media box"},
        {"CropBoxAdded", {{3, kPage + "/CropBox [0 0 100 100] >>"}, {6, kStampStream}}, "crop box"},
        {"Turned", {{3, kPage + "/Rotate 90 >>"}, {6, kStampStream}}, "turned by 90"},
        {"StampNotReferenced", {{6, kStampStream}}, "not part of its content"},
        {"ResourceMissing",
         {{3, "<< /Type /Page /Parent 2 0 R /Contents [4 0 R 6 0 R] /Resources << >> >>"}, {6, kStampStream}},
         "/F1"},
        {"PageAdded",
         {{2, "<< /Type /Pages /Kids [7 0 R 3 0 R] /Count 2 /MediaBox [0 0 500 800] >>"}, {3, kPage + ">>"},
          {6, kStampStream}, {7, "<< /Type /Page /Parent 2 0 R >>"}},
         ""},
        {"PageReplaced",
         {{2, "<< /Type /Pages /Kids [7 0 R] /Count 1 /MediaBox [0 0 500 800] >>"}, {6, kStampStream},
          {7, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>"}},
         "0 of its pages instead of 1"},
    };
}

class ResultCheck : public ::testing::TestWithParam<Fault> {};

TEST_P(ResultCheck, NamesWhatDiffers)
{
    const Fault &fault = GetParam();
    TempDir dir;
    const std::string original = ClassicPdf(Objects());
    WriteFile(dir / "original.pdf", original);
    WriteFile(dir / "result.pdf", Appended(original, fault.objects));

    engine::OpenOptions reading;
    reading.access = engine::Access::Read;
    auto reference = engine::Document::Open(dir / "original.pdf", {}, reading);
    ASSERT_TRUE(reference) << reference.error().message;
    const int descriptor = open((dir / "result.pdf").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    writer::ResultExpectation expected;
    // This is a bare pointer into the reference document, which therefore has to stay open until
    // the check is done.
    expected.reference = reference->session().reader.get();
    expected.stampedPages = {1};
    // The original ends with object 5, so numbers from 6 on belong to the update.
    expected.firstNewObject = 6;
    const auto answer = writer::CheckWrittenResult(descriptor, static_cast<std::int64_t>(ReadFile(dir / "result.pdf").size()),
                                                   expected);
    // Closed ahead of the assertions, because a failing ASSERT leaves the test at once and would
    // leak the descriptor.
    close(descriptor);
    if (fault.expected.empty()) {
        // The message is evaluated when the expectation fails, and then there is an answer to
        // print.
        EXPECT_FALSE(answer.has_value()) << *answer;
    } else {
        ASSERT_TRUE(answer.has_value());
        EXPECT_NE(answer->find(fault.expected), std::string::npos) << *answer;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ResultCheck, ::testing::ValuesIn(Faults()),
                         [](const ::testing::TestParamInfo<Fault> &info) { return info.param.name; });

// A result that fails its check is cut off again: the row would read "Failed." with
// the reason, and the file is byte for byte what it was. Compared here with another
// document, which no sound result can match.
TEST(ResultCheckRollback, FailedResultLeavesTheFileAsItWas)
{
    TempDir dir;
    const std::filesystem::path file = WritePlainPdf(dir.path(), "one.pdf", 1);
    const std::filesystem::path other = WritePlainPdf(dir.path(), "three.pdf", 3);
    const std::string before = ReadFile(file);

    engine::OpenOptions reading;
    reading.access = engine::Access::Read;
    auto otherDocument = engine::Document::Open(other, {}, reading);
    ASSERT_TRUE(otherDocument) << otherDocument.error().message;
    auto document = engine::Document::Open(file, {});
    ASSERT_TRUE(document) << document.error().message;
    // The result will be compared with the three-page document instead of its own. The session is
    // held by pointer, so otherDocument has to outlive the commit.
    document->session().checkReference = &otherDocument->session();
    stamps::TextStamp text;
    text.text = "Stamp";
    // Stamping itself succeeds; the mismatch comes to light in Commit, when the written result is
    // checked.
    ASSERT_TRUE(document->Stamp(stamps::Job{{text}}, engine::PageFlags{1}));
    const platform::Status committed = document->Commit();
    // This has to stop the test if the commit went through, since the lines below read its error.
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error().kind, platform::ErrorKind::Check);
    EXPECT_NE(committed.error().message.find("1 of its pages instead of 3"), std::string::npos)
        << committed.error().message;
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(QpdfCheck(file), 0);
}

} // namespace
