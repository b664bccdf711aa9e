// Bounds on what the run reads: pictures beyond our own limits of bytes and pixels are refused
// with a clear reason (before the decoder asks for their memory), only regular files are read as
// pictures or documents (a pipe is never waited on, a device never read without end), and a
// program that holds a password writes no core file.
#include "app/core/batch_run.h"
#include "app/core/magick_image_converter.h"
#include "app/core/secret.h"
#include "tests/files/batch_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

using namespace testing_support;
using batch_checks::Listed;
using batch_checks::Recorder;
namespace fs = std::filesystem;

std::uint32_t Crc32(const std::string &bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string BigEndian(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

std::string Chunk(const std::string &type, const std::string &data)
{
    return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data + BigEndian(Crc32(type + data));
}

// A black RGB picture of width x height as PNG: a few hundred kilobytes for tens of megapixels,
// written row by row without ever holding the pixels.
std::string BlackPng(std::uint32_t width, std::uint32_t height)
{
    const std::string header = BigEndian(width) + BigEndian(height) + std::string("\x08\x02\x00\x00\x00", 5);
    std::string row(1 + std::size_t(width) * 3, '\0'); // filter byte 0, then black pixels
    std::string data;
    z_stream stream{};
    deflateInit(&stream, 9);
    std::string out(1 << 16, '\0');
    for (std::uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = reinterpret_cast<Bytef *>(row.data());
        stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
        int result = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = static_cast<uInt>(out.size());
            result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            data.append(out.data(), out.size() - stream.avail_out);
        } while (stream.avail_out == 0 || (last && result != Z_STREAM_END));
    }
    deflateEnd(&stream);
    return "\x89PNG\r\n\x1a\n" + Chunk("IHDR", header) + Chunk("IDAT", data) + Chunk("IEND", "");
}

TEST(InputLimits, PicturesBeyondOurBoundsOrNotFilesAreRefused)
{
    TempDir dir;
    WriteFile(dir / "huge.png", BlackPng(8000, 8000));
    WriteFile(dir / "tall.png", BlackPng(40000, 2));
    {
        // Sparse: no disk space used for its 200 MiB.
        WriteFile(dir / "large.bmp", "BM");
        fs::resize_file(dir / "large.bmp", std::uintmax_t(200) << 20);
    }
    ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.png");
    const struct {
        const char *name;
        fs::path picture;
        std::string reason;
    } cases[] = {
        {"8000 x 8000 pixels", dir / "huge.png", "is too large: 8000 x 8000 pixels (at most 40000000)"},
        {"wider than any side may be", dir / "tall.png", ""},
        {"200 MiB", dir / "large.bmp", "is too large: 209715200 bytes (at most 134217728)"},
        {"a pipe", dir / "pipe.png", "is not a regular file"},
        {"a device", dir / "zero.png", "is not a regular file"},
    };
    app::MagickImageConverter converter;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const app::ConversionResult result = converter.Convert(c.picture, dir / "out.jpg");
        if (c.reason.empty()) {
            EXPECT_NE(result.outcome, app::ConversionOutcome::Converted); // refused by the decoder's own bound
        } else {
            EXPECT_EQ(result.outcome, app::ConversionOutcome::Refused);
            EXPECT_EQ(result.message, c.reason);
        }
    }

    // In a run the row tells which picture and why; the document is stamped with the rest.
    TempDir in, temporary;
    WriteFile(in / "a.pdf", FlatTreePdf(2, false));
    app::BatchSettings settings;
    settings.mode = app::OutputMode::InPlace;
    settings.temporaryFolder = temporary.path();
    app::StampRecord picture = app::DefaultStamp(app::StampDefaults::BatchRun);
    picture.scheck = 1;
    picture.stype = app::kImageStamp;
    picture.stext = (dir / "huge.png").string();
    settings.stamps = {picture, batch_checks::TextStamp("Checked")};
    Recorder recorder;
    app::BatchRun run(recorder, std::make_unique<app::MagickImageConverter>());
    ASSERT_TRUE(run.Run({Listed(in / "a.pdf")}, settings));
    EXPECT_EQ(recorder.Last(0), app::kStatusSucceeded);
    EXPECT_EQ(recorder.leftOut,
              std::vector<std::string>{"0:0 the picture '" + (dir / "huge.png").string() +
                                       "' is too large: 8000 x 8000 pixels (at most 40000000)"});
}

TEST(InputLimits, OnlyRegularFilesAreReadAsDocuments)
{
    TempDir in, out;
    ASSERT_EQ(mkfifo((in / "pipe.pdf").c_str(), 0600), 0);
    EXPECT_FALSE(app::ProbeFile(in / "pipe.pdf", app::Secret()).opened) << "listed without waiting";
    for (auto mode : {app::OutputMode::InPlace, app::OutputMode::InPlaceWithBackup, app::OutputMode::CopyToFolder}) {
        app::FileEntry entry;
        entry.path = in / "pipe.pdf";
        entry.pageCount = 1; // as if it had been a document when it was listed
        app::BatchSettings settings;
        settings.mode = mode;
        settings.outputFolder = out.path();
        settings.stamps = {batch_checks::TextStamp("Checked")};
        Recorder recorder;
        app::BatchRun run(recorder);
        ASSERT_TRUE(run.Run({entry}, settings));
        EXPECT_EQ(recorder.Last(0), app::kStatusFailed);
        EXPECT_NE(run.Results()[0].reason.find("it is not a regular file"), std::string::npos)
            << run.Results()[0].reason;
    }
    EXPECT_EQ(batch_checks::Names(in.path()), (std::set<std::string>{"pipe.pdf"}));
    EXPECT_TRUE(fs::is_empty(out.path()));
}

TEST(InputLimits, NoCoreFileOnceAPasswordIsHeld)
{
    const app::Secret password("open sesame");
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &limit), 0);
    EXPECT_EQ(limit.rlim_cur, 0u);
}

} // namespace
