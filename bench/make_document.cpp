// Documents for comparing stamping tools, drawn by the engine itself:
//   make_document document OUT.pdf PAGES   US Letter pages, each with a heading and a paragraph of
//                                          Helvetica text (page number written out, no fields)
//   make_document stamp OUT.pdf PICTURE    one US Letter page with "Stamped copy" in the bottom
//                                          right corner and the JPEG picture in the bottom left, the
//                                          overlay that tools without a stamping engine lay
//                                          onto every page
#include "engine/stamper.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr int kPageWidth = 612;
constexpr int kPageHeight = 792;
constexpr int kMaxPages = 100000;

// The page setup of a new US Letter page.
engine::PageSetup LetterPage()
{
    engine::PageSetup setup;
    engine::InitPageSetup(setup);
    setup.sizeCode = 0;
    setup.width = kPageWidth;
    setup.height = kPageHeight;
    return setup;
}

engine::TextStampParams Text(const char *text, int size, int position, int offsetX, int offsetY)
{
    engine::TextStampParams params;
    engine::InitTextStampParams(params);
    params.fontName = "Helvetica";
    params.text = text;
    params.fontSize = size;
    params.color = 0; // black
    params.positionX = params.positionY = position;
    params.offsetX = offsetX;
    params.offsetY = offsetY;
    return params;
}

bool MakeDocument(const char *path, int pages)
{
    engine::Stamper stamper;
    if (stamper.CreateDocument(path, 14) != 1)
        return false;
    static constexpr const char *kParagraph =
        "This page was generated to measure how fast PDF files are stamped.\\n"
        "Every page carries the same amount of text in one standard font, so that the\\n"
        "tools compared read, change and write pages of the same kind. The page number\\n"
        "in the heading is written out; the stamps add their own page numbers.";
    for (int page = 1; page <= pages; ++page) {
        const std::string heading = "Generated page " + std::to_string(page) + " of " + std::to_string(pages);
        engine::StampJob job(LetterPage());
        job.AddTextStamp(Text(heading.c_str(), 18, engine::kTopLeft, 72, 72));
        job.AddTextStamp(Text(kParagraph, 11, engine::kTopLeft, 72, 110));
        if (stamper.Process(job, 1, 0) != 1)
            return false;
    }
    return stamper.CloseDocument() == 1;
}

bool MakeStamp(const char *path, const char *picture)
{
    engine::Stamper stamper;
    if (stamper.CreateDocument(path, 14) != 1)
        return false;
    engine::StampJob job(LetterPage());
    engine::TextStampParams text = Text("Stamped copy", 12, engine::kBottomRight, 0, 0);
    text.color = 0x0000FF; // red
    job.AddTextStamp(text);
    engine::ImageStampParams image;
    engine::InitImageStampParams(image);
    image.source = picture;
    image.positionX = image.positionY = engine::kBottomLeft;
    image.width = 60;
    image.height = 30;
    job.AddImageStamp(image);
    return stamper.Process(job, 1, 0) == 1 && stamper.CloseDocument() == 1;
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
