// libFuzzer entry point: the input is a PDF document that gets a text, a picture and a line
// stamp on each of its first pages, written back as an update or, when it needs one, a rebuild.
// The replay driver (replay_main.cpp) calls the same function on saved inputs.
#include "engine/document.h"
#include "engine/poppler_globals.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

// No input may stamp for minutes, whatever page count it claims.
constexpr int kMaxStampedPages = 50;

// An 8 x 8 colour JPEG for the picture stamp.
constexpr unsigned char kPicture[] = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01,
    0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43,
    0x00, 0x06, 0x04, 0x05, 0x06, 0x05, 0x04, 0x06, 0x06, 0x05, 0x06, 0x07,
    0x07, 0x06, 0x08, 0x0a, 0x10, 0x0a, 0x0a, 0x09, 0x09, 0x0a, 0x14, 0x0e,
    0x0f, 0x0c, 0x10, 0x17, 0x14, 0x18, 0x18, 0x17, 0x14, 0x16, 0x16, 0x1a,
    0x1d, 0x25, 0x1f, 0x1a, 0x1b, 0x23, 0x1c, 0x16, 0x16, 0x20, 0x2c, 0x20,
    0x23, 0x26, 0x27, 0x29, 0x2a, 0x29, 0x19, 0x1f, 0x2d, 0x30, 0x2d, 0x28,
    0x30, 0x25, 0x28, 0x29, 0x28, 0xff, 0xdb, 0x00, 0x43, 0x01, 0x07, 0x07,
    0x07, 0x0a, 0x08, 0x0a, 0x13, 0x0a, 0x0a, 0x13, 0x28, 0x1a, 0x16, 0x1a,
    0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28,
    0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28,
    0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28,
    0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28,
    0x28, 0x28, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x08, 0x00, 0x08, 0x03,
    0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xc4, 0x00,
    0x15, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0xff, 0xc4, 0x00, 0x16,
    0x10, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x15, 0x62, 0xff, 0xc4, 0x00, 0x15,
    0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x07, 0xff, 0xc4, 0x00, 0x19, 0x11,
    0x00, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x16, 0x53, 0x91, 0xf0, 0xff, 0xda,
    0x00, 0x0c, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00,
    0x8d, 0xd9, 0xd0, 0x0a, 0xd3, 0x35, 0x26, 0x3d, 0x43, 0x2e, 0xc5, 0x39,
    0x35, 0x9f, 0xff, 0xd9
};

// The engine opens documents by name, so every input goes through a file in a private folder,
// in memory where the machine has /dev/shm. The folder goes when the process ends normally.
class WorkFolder {
public:
    WorkFolder()
    {
        const char *parents[] = {"/dev/shm", std::getenv("TMPDIR"), "/tmp"};
        for (const char *parent : parents) {
            if (!parent || !*parent)
                continue;
            std::string pattern = std::string(parent) + "/plattero-fuzz-XXXXXX";
            if (mkdtemp(pattern.data())) {
                path_ = pattern;
                break;
            }
        }
        if (path_.empty())
            std::abort(); // nothing can be tested without a folder
        picture_ = path_ / "picture.jpg";
        WriteFile(picture_, kPicture, sizeof kPicture);
        document_ = path_ / "document.pdf";
    }
    ~WorkFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    const std::filesystem::path &document() const { return document_; }
    const std::filesystem::path &picture() const { return picture_; }

    static bool WriteFile(const std::filesystem::path &file, const void *data, std::size_t size)
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
        return static_cast<bool>(out);
    }

    // Everything but the picture: the document and whatever a rebuild left next to it.
    void Clear() const
    {
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(path_, error)) {
            if (entry.path() != picture_) {
                std::error_code ignored;
                std::filesystem::remove_all(entry.path(), ignored);
            }
        }
    }

private:
    std::filesystem::path path_;
    std::filesystem::path picture_;
    std::filesystem::path document_;
};

// poppler's globals are made once, not again for every input.
struct Process {
    engine::PopplerGlobalsScope keepsGlobals;
    WorkFolder folder;
};

Process &TheProcess()
{
    static Process process;
    return process;
}

platform::Result<engine::Document> OpenForStamping(const std::string &path)
{
    auto opened = engine::Document::Open(path, {});
    if (opened || opened.error().kind != platform::ErrorKind::NeedsPassword)
        return opened;
    // Many encrypted files open with an empty user password.
    return engine::Document::Open(path, engine::Passwords{std::string(), std::string()});
}

stamps::Job Stamps(const std::string &picture)
{
    stamps::TextStamp text;
    text.font = "Helvetica-Bold";
    text.text = "Page \\p of \\c\\n\\f \\T \\A \\S \\d \\t \\P+1 \\b[000] \\B[2]";
    text.placement.position = stamps::Anchor::BottomRight;
    text.placement.rotation = 30;
    text.outline = true;
    text.wordWrap = true;
    text.link = {stamps::LinkAction::WebLink, "https://example.org/stamp", 1};

    stamps::PictureStamp image;
    image.file = picture;
    image.width = image.height = 24;
    image.placement.rotation = 90;
    image.placement.layer = stamps::Layer::Underlay;
    image.link = {stamps::LinkAction::GoToPage, "", 1};

    stamps::LineStamp line;
    line.placement.position = stamps::Anchor::BottomCenter;
    line.color = stamps::Color{255, 0, 0};
    line.width = 2;
    line.percent = 80;
    return stamps::Job{{text, image, line}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Process &process = TheProcess();
    const std::string document = process.folder.document().string();
    if (WorkFolder::WriteFile(process.folder.document(), data, size)) {
        if (auto opened = OpenForStamping(document)) {
            engine::PageFlags pages(static_cast<std::size_t>(std::max(opened->PageCount(), 0)), 0);
            std::fill_n(pages.begin(), std::min<std::size_t>(pages.size(), kMaxStampedPages), 1);
            if (opened->Stamp(Stamps(process.folder.picture().string()), pages))
                (void)opened->Commit();
        }
    }
    process.folder.Clear();
    return 0;
}
