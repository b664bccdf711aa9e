// Documents for comparing stamping tools, drawn by the engine itself:
//   make_document document OUT.pdf PAGES   US Letter pages, each with a heading and a paragraph of
//                                          Helvetica text (page number written out, no fields)
//   make_document stamp OUT.pdf PICTURE    one US Letter page with "Stamped copy" in the bottom
//                                          right corner and the JPEG picture in the bottom left, the
//                                          overlay that tools without a stamping engine lay
//                                          onto every page
#include "engine/document.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr int kPageWidth = 612;
constexpr int kPageHeight = 792;
constexpr int kMaxPages = 100000;

constexpr engine::PageSize kLetter{kPageWidth, kPageHeight};

stamps::TextStamp Text(std::string text, int size, int offsetX, int offsetY)
{
    stamps::TextStamp stamp;
    stamp.font = "Helvetica";
    stamp.text = std::move(text);
    stamp.fontSize = size;
    stamp.wordWrap = true;
    stamp.placement.offsetX = offsetX;
    stamp.placement.offsetY = offsetY;
    return stamp;
}

bool MakeDocument(const char *path, int pages)
{
    auto document = engine::Document::Create(path);
    if (!document)
        return false;
    static constexpr const char *kParagraph =
        "This page was generated to measure how fast PDF files are stamped.\n"
        "Every page carries the same amount of text in one standard font, so that the\n"
        "tools compared read, change and write pages of the same kind. The page number\n"
        "in the heading is written out; the stamps add their own page numbers.";
    for (int page = 1; page <= pages; ++page) {
        const std::string heading = "Generated page " + std::to_string(page) + " of " + std::to_string(pages);
        const stamps::Job job{{Text(heading, 18, 72, 72), Text(kParagraph, 11, 72, 110)}};
        if (!document->AddPage(job, kLetter, 0))
            return false;
    }
    return document->Commit().ok();
}

bool MakeStamp(const char *path, const char *picture)
{
    auto document = engine::Document::Create(path);
    if (!document)
        return false;
    stamps::TextStamp text = Text("Stamped copy", 12, 0, 0);
    text.color = stamps::Color{255, 0, 0};
    text.placement.position = stamps::Anchor::BottomRight;
    stamps::PictureStamp image;
    image.file = picture;
    image.placement.position = stamps::Anchor::BottomLeft;
    image.width = 60;
    image.height = 30;
    return document->AddPage(stamps::Job{{text, image}}, kLetter, 0) && document->Commit();
}

int Usage()
{
    std::fputs("usage: make_document document OUT.pdf PAGES\n"
               "       make_document stamp OUT.pdf PICTURE.jpg\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return Usage();
    const std::string_view kind = argv[1];
    bool made = false;
    if (kind == "document") {
        const std::string_view count = argv[3];
        int pages = 0;
        const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), pages);
        if (error != std::errc() || end != count.data() + count.size() || pages < 1 || pages > kMaxPages)
            return Usage();
        made = MakeDocument(argv[2], pages);
    } else if (kind == "stamp") {
        made = MakeStamp(argv[2], argv[3]);
    } else {
        return Usage();
    }
    if (!made) {
        std::fprintf(stderr, "make_document: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
