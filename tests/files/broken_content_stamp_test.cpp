// Pages whose own content is broken: a stream that cannot be inflated to its end, content that
// ends inside a string, array or dictionary, an inline image without its end, a text object or
// operands left unfinished. Readers take the stamps drawn after such content into the unfinished
// construct, or drop them with it. Stamped, every such page shows its stamp in poppler, MuPDF and
// Ghostscript, and its own marks as before; a sound page keeps its plain rewrite.
#include "stamper/stamper.h"
#include "tests/files/stamp_pictures.h"
#include "tests/support/document_checks.h"
#include "tests/support/page_readers.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"
#include "tests/support/stamping.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace testing_support;

constexpr int kPageSize = 300;
constexpr int kBand = 16;  // the stamp: a red line near the top edge, within this many points of it

std::string Deflate(const std::string &data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(data.data()),
              static_cast<uLong>(data.size()), 9);
    packed.resize(size);
    return packed;
}

// zlib data whose back-references reach into a preset dictionary that its header does not
// announce: inflating it stops with "invalid distance too far back" at the first of them.
std::string DeflateReachingTooFarBack(const std::string &data, const std::string &dictionary)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    deflateSetDictionary(&z, reinterpret_cast<const Bytef *>(dictionary.data()), static_cast<uInt>(dictionary.size()));
    std::string raw(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef *>(raw.data());
    z.avail_out = static_cast<uInt>(raw.size());
    deflate(&z, Z_FINISH);
    raw.resize(raw.size() - z.avail_out);
    deflateEnd(&z);
    const uLong check = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(data.data()),
                                static_cast<uInt>(data.size()));
    std::string packed = "\x78\xda" + raw;
    for (int shift = 24; shift >= 0; shift -= 8)
        packed.push_back(static_cast<char>((check >> shift) & 0xff));
    return packed;
}

std::string StreamObject(const std::string &data, const std::string &entries = "")
{
    return "<< /Length " + std::to_string(data.size()) + " " + entries + ">>\nstream\n" + data + "\nendstream";
}

// The page's own marks: a blue square and a word, drawn before whatever breaks the content.
const std::string kMarks = "0 0 1 rg 50 50 100 100 re f BT /F1 24 Tf 60 200 Td (Own) Tj ET\n";
// Points (from the top left) inside the blue square, inside the green one some pages draw
// after the damage, and on the empty page.
const std::pair<int, int> kMarkPoints[] = {{100, 200}, {230, 220}, {250, 120}};

enum class Kind {
    Sound,   // keeps the plain rewrite
    Broken,  // drawn from a form of its own after the stamping
    // Broken, and the readers decode its data differently: poppler reads on past the damage,
    // Ghostscript stops there, MuPDF drops the whole stream. The form holds what poppler reads.
    ReadDifferently,
};

struct Breakage {
    const char *what;
    std::string stream;  // the content stream object
    Kind kind;
};

std::vector<Breakage> Breakages()
{
    const std::string tail = ") Tj ET 0 1 0 rg 200 50 60 60 re f\n";
    // Bytes found nowhere before them: the first reference back into the dictionary is there.
    const std::string farBack(64, '~');
    std::string longString = kMarks + "BT /F1 12 Tf 20 150 Td (";
    for (int i = 0; i < 400; ++i)
        longString += "word" + std::to_string(i * 7919 % 1000) + " ";
    longString += ") Tj ET\n";
    const std::string cut = Deflate(longString);
    return {
        {"a stream that cannot be inflated to its end (invalid distance too far back)",
         StreamObject(DeflateReachingTooFarBack(kMarks + "BT /F1 12 Tf 20 150 Td (Broken " + farBack + tail, farBack),
                      "/Filter /FlateDecode "),
         Kind::ReadDifferently},
        {"a deflate stream cut short", StreamObject(cut.substr(0, cut.size() * 2 / 3), "/Filter /FlateDecode "),
         Kind::Broken},
        {"content that ends inside a literal string", StreamObject(kMarks + "BT /F1 12 Tf 20 150 Td (unfinished"),
         Kind::Broken},
        {"content that ends inside a hex string", StreamObject(kMarks + "BT /F1 12 Tf 20 150 Td <4142"),
         Kind::Broken},
        {"content that ends inside an array", StreamObject(kMarks + "BT /F1 12 Tf 20 150 Td [(a) 5 (b)"),
         Kind::Broken},
        {"content that ends inside a dictionary", StreamObject(kMarks + "/Span << /ActualText (x) "), Kind::Broken},
        {"an inline image without its end",
         StreamObject(kMarks + "q 10 0 0 10 200 200 cm BI /W 2 /H 2 /BPC 8 /CS /G ID " +
                      std::string("\x00\xff\x00\xff", 4)),
         Kind::Broken},
        {"an inline image cut off in its dictionary", StreamObject(kMarks + "BI /W 2 /H 2 /BPC"), Kind::Broken},
        {"a text object not ended", StreamObject(kMarks + "BT /F1 12 Tf 20 150 Td (x) Tj"), Kind::Broken},
        {"operands without their operator", StreamObject(kMarks + "0 1 0 rg 200 50 60"), Kind::Broken},
        {"a state left pushed", StreamObject(kMarks + "q 1 0 0 1 5000 5000 cm"), Kind::Sound},
        {"sound content", StreamObject(kMarks), Kind::Sound},
        {"sound compressed content", StreamObject(Deflate(kMarks), "/Filter /FlateDecode "), Kind::Sound},
    };
}

std::string BrokenPagesDocument(const std::vector<Breakage> &breakages)
{
    std::map<int, std::string> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
    };
    std::string kids;
    for (std::size_t i = 0; i < breakages.size(); ++i) {
        const int page = 10 + 2 * static_cast<int>(i);
        kids += std::to_string(page) + " 0 R ";
        objects[page] = "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                        std::to_string(page + 1) + " 0 R >>";
        objects[page + 1] = breakages[i].stream;
    }
    objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(breakages.size()) +
                 " /MediaBox [0 0 " + std::to_string(kPageSize) + " " + std::to_string(kPageSize) + "] >>";
    return ClassicPdf(objects);
}

bool IsRed(Rgb c) { return c.r > 200 && c.g < 80 && c.b < 80; }

// Stamps every page with a red line along the top edge; 1 on success.
int StampTopLine(const std::filesystem::path &file, const std::string &password)
{
    testing_support::EveryPageOptions options;
    options.userPassword = password;
    return testing_support::StampEveryPage(
        file,
        [](engine::StampJob &job) {
            auto line = stamp_pictures::LineStamp(engine::kTopCenter, 6, 0x0000FF);  // red (the colour is BGR)
            line.widthPercent = 80;
            job.AddLineStamp(line);
        },
        options);
}

enum class Route { Update, Rebuild, EncryptedUpdate };

void ExpectStampsOverBrokenContent(Route route)
{
    const std::vector<Breakage> breakages = Breakages();
    const int pages = static_cast<int>(breakages.size());
    TempDir dir;
    const auto plain = dir / "broken.pdf";
    WriteFile(plain, BrokenPagesDocument(breakages));
    auto file = plain;
    if (route == Route::Rebuild) {
        // The same pages behind a table the readers must rebuild.
        file = dir / "damaged.pdf";
        WriteFile(file, ShiftedObjects(ReadFile(plain)));
    }
    std::string password;
    if (route == Route::EncryptedUpdate) {
        // AES-128 with a user password: the form and its stream are written encrypted.
        password = "user";
        file = dir / "encrypted.pdf";
        ASSERT_EQ(RunProgram({"qpdf", "--stream-data=preserve", "--encrypt", password, "owner", "128",
                              "--use-aes=y", "--", plain.string(), file.string()})
                      .exitCode,
                  0);
    }
    const Rasterizer rasterizers[] = {Rasterizer::Poppler, Rasterizer::Mupdf, Rasterizer::Ghostscript};
    std::map<Rasterizer, std::vector<Raster>> before;
    for (Rasterizer rasterizer : rasterizers) {
        before[rasterizer] = RenderPages(file, 72, rasterizer, password);
        ASSERT_EQ(before[rasterizer].size(), breakages.size()) << RasterizerName(rasterizer);
    }
    const std::string original = ReadFile(file);

    ASSERT_EQ(StampTopLine(file, password), 1);
    std::string report;
    EXPECT_LE(QpdfCheck(file, password, &report), 3) << report;  // the broken streams stay as they were
    if (route == Route::Rebuild) {
        EXPECT_EQ(XrefSectionKinds(ReadFile(file)).back(), "table") << "the file was not rebuilt";
    }

    for (Rasterizer rasterizer : rasterizers) {
        const std::vector<Raster> after = RenderPages(file, 72, rasterizer, password);
        ASSERT_EQ(after.size(), breakages.size()) << RasterizerName(rasterizer);
        for (int page = 1; page <= pages; ++page) {
            SCOPED_TRACE(std::string(RasterizerName(rasterizer)) + ", page " + std::to_string(page) + ": " +
                         breakages[static_cast<std::size_t>(page - 1)].what);
            const Raster &stamped = after[static_cast<std::size_t>(page - 1)];
            const Raster &unstamped = before[rasterizer][static_cast<std::size_t>(page - 1)];
            ASSERT_EQ(stamped.width, kPageSize);
            ASSERT_EQ(stamped.height, kPageSize);
            // The stamp: red near the top edge over 80 % of the width.
            int red = 0;
            for (int y = 0; y < kBand; ++y) {
                int inRow = 0;
                for (int x = 0; x < kPageSize; ++x)
                    inRow += IsRed(stamped.At(x, y)) ? 1 : 0;
                red = std::max(red, inRow);
            }
            EXPECT_GE(red, kPageSize * 3 / 4) << "the stamp is missing";
            const Breakage &breakage = breakages[static_cast<std::size_t>(page - 1)];
            if (breakage.kind == Kind::ReadDifferently && rasterizer != Rasterizer::Poppler) {
                // The page's own marks as poppler drew them before.
                const Raster &popplers = before[Rasterizer::Poppler][static_cast<std::size_t>(page - 1)];
                for (const auto &[x, y] : kMarkPoints) {
                    const Rgb a = stamped.At(x, y), b = popplers.At(x, y);
                    EXPECT_TRUE(std::abs(a.r - b.r) < 16 && std::abs(a.g - b.g) < 16 && std::abs(a.b - b.b) < 16)
                        << "at " << x << "," << y << ": " << stamp_pictures::Show(a) << " where poppler drew "
                        << stamp_pictures::Show(b);
                }
                continue;
            }
            // The page's own marks, as before: every pixel below the stamp.
            int changed = 0;
            for (int y = kBand; y < kPageSize; ++y)
                for (int x = 0; x < kPageSize; ++x) {
                    const Rgb a = stamped.At(x, y), b = unstamped.At(x, y);
                    changed += a.r != b.r || a.g != b.g || a.b != b.b ? 1 : 0;
                }
            EXPECT_EQ(changed, 0) << "pixels of the page's own content differ from the unstamped page";
        }
    }

    // Broken pages draw their content from a form; sound ones keep the plain rewrite.
    const std::string update = ReadFile(file).substr(route == Route::Rebuild ? 0 : original.size());
    std::size_t forms = 0;
    for (std::size_t at = update.find("/Subtype /Form"); at != std::string::npos;
         at = update.find("/Subtype /Form", at + 1))
        ++forms;
    std::size_t broken = 0;
    for (const Breakage &breakage : breakages)
        broken += breakage.kind != Kind::Sound ? 1 : 0;
    EXPECT_EQ(forms, broken);
}

TEST(BrokenContentStamps, VisibleInTheUpdateRoute) { ExpectStampsOverBrokenContent(Route::Update); }

TEST(BrokenContentStamps, VisibleInTheRebuildRoute) { ExpectStampsOverBrokenContent(Route::Rebuild); }

TEST(BrokenContentStamps, VisibleInAnEncryptedDocument) { ExpectStampsOverBrokenContent(Route::EncryptedUpdate); }

} // namespace
