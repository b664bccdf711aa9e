// The profile's stamps parsed into the engine's stamp model, field by field, and the job a
// document gets from a list of stamps.
#include "app/core/document_stamping.h"
#include "app/core/run_stamp.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <sys/stat.h>

namespace {

using app::StampRecord;

StampRecord Text()
{
    StampRecord s = app::DefaultStamp(app::StampDefaults::BatchRun);
    s.scheck = 1;
    s.stype = app::kTextStamp;
    return s;
}

StampRecord Image()
{
    StampRecord s = Text();
    s.stype = app::kImageStamp;
    s.stext = "/pictures/logo.png";
    return s;
}

StampRecord Line()
{
    StampRecord s = Text();
    s.stype = app::kLineStamp;
    return s;
}

template <typename Kind>
Kind Parsed(const StampRecord &record)
{
    const app::RunStamp run(record);
    EXPECT_TRUE(run.stamp.has_value());
    const Kind *stamp = run.stamp ? std::get_if<Kind>(&*run.stamp) : nullptr;
    EXPECT_NE(stamp, nullptr);
    return stamp ? *stamp : Kind{};
}

stamps::TextStamp ParsedText(const StampRecord &record) { return Parsed<stamps::TextStamp>(record); }
stamps::PictureStamp ParsedPicture(const StampRecord &record) { return Parsed<stamps::PictureStamp>(record); }
stamps::LineStamp ParsedLine(const StampRecord &record) { return Parsed<stamps::LineStamp>(record); }

std::string Where(const stamps::Position &position)
{
    if (const auto *distance = std::get_if<stamps::Distance>(&position))
        return std::to_string(distance->x) + "," + std::to_string(distance->y);
    return "anchor " + std::to_string(static_cast<int>(std::get<stamps::Anchor>(position)));
}

TEST(BatchStampRecords, Anchors)
{
    using stamps::Anchor;
    const struct {
        int spos;
        Anchor anchor;
    } cases[] = {
        {0, Anchor::TopLeft},     {1, Anchor::TopCenter},    {2, Anchor::TopRight},
        {3, Anchor::CenterLeft},  {4, Anchor::Center},       {5, Anchor::CenterRight},
        {6, Anchor::BottomLeft},  {7, Anchor::BottomCenter}, {8, Anchor::BottomRight},
        {-1, Anchor::TopLeft},    {9, Anchor::TopLeft},      {INT_MAX, Anchor::TopLeft},
        {INT_MIN, Anchor::TopLeft},
    };
    for (const auto &c : cases)
        EXPECT_EQ(app::AnchorOf(c.spos), c.anchor) << "spos " << c.spos;
}

TEST(BatchStampRecords, TextStampFieldByField)
{
    StampRecord s = Text();
    s.sname = "Footer";
    s.stext = "Page \\p of \\c";
    s.sfont = 0;
    s.safont = "Helvetica-Bold";
    s.syfont = "DejaVu Sans";
    s.sfsize = "24";
    s.sfcolor = 0x00336699;
    s.soutline = 1;
    s.srotate = "45";
    s.soverlay = 1;
    s.salign = 2;
    s.soffx = "10";
    s.soffy = "20";
    s.sact = app::kGoToPage;
    s.slink = "http://example.org/";
    s.stopage = "3";
    s.spos = 8;
    s.sembed = 1;

    const app::RunStamp run(s);
    EXPECT_EQ(run.name, "Footer");
    EXPECT_EQ(run.fontSizeText, "24");
    const stamps::TextStamp t = ParsedText(s);
    EXPECT_EQ(t.font, "Helvetica-Bold");
    EXPECT_EQ(t.text, "Page \\p of \\c") << "tokens are the engine's to expand";
    EXPECT_EQ(t.placement.position, stamps::Position(stamps::Anchor::BottomRight));
    EXPECT_EQ(t.color, (stamps::Color{0x99, 0x66, 0x33}));
    EXPECT_EQ(t.fontSize, 24);
    EXPECT_TRUE(t.outline);
    EXPECT_EQ(t.placement.rotation, 45);
    EXPECT_EQ(t.placement.layer, stamps::Layer::Underlay);
    EXPECT_TRUE(t.wordWrap) << "long lines break at a space before the page's edge";
    EXPECT_EQ(t.boxWidth, 0);
    EXPECT_EQ(t.boxHeight, 0);
    EXPECT_EQ(t.alignment, stamps::Alignment::Right);
    EXPECT_EQ(t.placement.offsetX, 10);
    EXPECT_EQ(t.placement.offsetY, 20);
    EXPECT_EQ(t.link.action, stamps::LinkAction::GoToPage);
    EXPECT_EQ(t.link.target, "http://example.org/");
    EXPECT_EQ(t.link.page, 3);
    EXPECT_TRUE(t.embedFont);
}

// One rule each: the stamp's field after parsing a record changed in one way.
TEST(BatchStampRecords, TextStampRules)
{
    const std::string longText(300, 'x');
    std::string longAccented;
    for (int i = 0; i < 300; ++i)
        longAccented += "\xC3\xA9"; // é

    const struct {
        const char *rule;
        std::function<void(StampRecord &)> change;
        std::function<std::string(const stamps::TextStamp &)> field;
        std::string expected;
    } cases[] = {
        {"standard font when sfont is 0", [](StampRecord &s) { s.sfont = 0, s.safont = "Courier", s.syfont = "Liberation Sans"; },
         [](const auto &t) { return t.font; }, "Courier"},
        {"installed font when sfont is 1", [](StampRecord &s) { s.sfont = 1, s.safont = "Courier", s.syfont = "Liberation Sans"; },
         [](const auto &t) { return t.font; }, "Liberation Sans"},
        {"installed font when sfont is any nonzero", [](StampRecord &s) { s.sfont = 7, s.syfont = "DejaVu Serif"; },
         [](const auto &t) { return t.font; }, "DejaVu Serif"},
        {"text stays UTF-8", [](StampRecord &s) { s.stext = "Gepr\xC3\xBC" "ft \xE2\x80\x93 5 \xE2\x82\xAC"; },
         [](const auto &t) { return t.text; }, "Gepr\xC3\xBC" "ft \xE2\x80\x93 5 \xE2\x82\xAC"},
        {"a character Windows-1252 lacks is kept", [](StampRecord &s) { s.stext = "r\xC4\x81ga"; },
         [](const auto &t) { return t.text; }, "r\xC4\x81ga"},
        {"text cut at 255 characters", [&](StampRecord &s) { s.stext = longText; },
         [](const auto &t) { return std::to_string(t.text.size()); }, "255"},
        {"the cut counts characters, not bytes", [&](StampRecord &s) { s.stext = longAccented; },
         [](const auto &t) { return t.text.size() == 510 ? "cut at 255" : t.text; }, "cut at 255"},
        {"font names stay UTF-8 too", [](StampRecord &s) { s.sfont = 1, s.syfont = "Fran\xC3\xA7ois"; },
         [](const auto &t) { return t.font; }, "Fran\xC3\xA7ois"},
        {"link written as Windows-1252", [](StampRecord &s) { s.sact = app::kWebLink, s.slink = "http://example.org/\xC3\xA4"; },
         [](const auto &t) { return t.link.target; }, "http://example.org/\xE4"},
        {"no action: no link", [](StampRecord &s) { s.sact = app::kNoAction, s.slink = "http://example.org/"; },
         [](const auto &t) { return t.link.action == stamps::LinkAction::None ? t.link.target : "a link"; }, ""},
        {"size from leading digits", [](StampRecord &s) { s.sfsize = "18pt"; },
         [](const auto &t) { return std::to_string(t.fontSize); }, "18"},
        {"size without digits is 0 (drawn at the default, with a note)", [](StampRecord &s) { s.sfsize = "abc"; },
         [](const auto &t) { return std::to_string(t.fontSize); }, "0"},
        {"a sign is no digit in a size", [](StampRecord &s) { s.sfsize = "-5"; },
         [](const auto &t) { return std::to_string(t.fontSize); }, "0"},
        {"an offset takes a minus sign", [](StampRecord &s) { s.soffx = "-5"; },
         [](const auto &t) { return std::to_string(t.placement.offsetX); }, "-5"},
        {"a huge number is the largest int", [](StampRecord &s) { s.srotate = "99999999999"; },
         [](const auto &t) { return std::to_string(t.placement.rotation); }, std::to_string(INT_MAX)},
        {"left", [](StampRecord &s) { s.salign = 0; },
         [](const auto &t) { return std::to_string(static_cast<int>(t.alignment)); }, "0"},
        {"centre", [](StampRecord &s) { s.salign = 1; },
         [](const auto &t) { return std::to_string(static_cast<int>(t.alignment)); }, "1"},
        {"right", [](StampRecord &s) { s.salign = 2; },
         [](const auto &t) { return std::to_string(static_cast<int>(t.alignment)); }, "2"},
        {"an unknown salign is left", [](StampRecord &s) { s.salign = INT_MAX; },
         [](const auto &t) { return std::to_string(static_cast<int>(t.alignment)); }, "0"},
        {"unknown position", [](StampRecord &s) { s.spos = 42; }, [](const auto &t) { return Where(t.placement.position); },
         "anchor 0"},
        {"centre-left", [](StampRecord &s) { s.spos = 3; }, [](const auto &t) { return Where(t.placement.position); },
         "anchor 3"},
        {"embedding asked", [](StampRecord &s) { s.sembed = 1; }, [](const auto &t) { return std::to_string(t.embedFont); }, "1"},
        {"embedding not asked", [](StampRecord &s) { s.sembed = 0; }, [](const auto &t) { return std::to_string(t.embedFont); }, "0"},
    };
    for (const auto &c : cases) {
        StampRecord s = Text();
        c.change(s);
        EXPECT_EQ(c.field(ParsedText(s)), c.expected) << c.rule;
    }
}

TEST(BatchStampRecords, PictureStampFields)
{
    const struct {
        const char *rule;
        int sicus;
        const char *simgw;
        const char *simgh;
        bool custom;
        int width;
        int height;
    } sizes[] = {
        {"custom size plus one", 1, "100", "50", true, 101, 51},
        {"custom size without digits", 1, "abc", "", true, 1, 1},
        {"a huge custom size stays the largest int", 1, "99999999999", "7", true, INT_MAX, 8},
        {"the picture's own size", 0, "100", "50", false, 0, 0},
        {"any other sicus: the picture's own size", 2, "100", "50", false, 0, 0},
    };
    for (const auto &c : sizes) {
        StampRecord s = Image();
        s.stext = "/pictures/\xC3\xBC/logo.png";
        s.sicus = c.sicus;
        s.simgw = c.simgw;
        s.simgh = c.simgh;
        s.spos = 4;
        s.soffx = "7";
        s.soffy = "8";
        s.srotate = "90";
        s.soverlay = 1;
        s.sact = app::kWebLink;
        s.slink = "http://example.org/\xC3\xB6";
        s.stopage = "2";
        s.skeepalpha = 0;
        s.spage = 3;
        const app::RunStamp run(s);
        EXPECT_EQ(run.picture, "/pictures/\xC3\xBC/logo.png") << "a path stays UTF-8";
        EXPECT_EQ(run.customSize, c.custom) << c.rule;
        EXPECT_FALSE(run.pictureOptions.keepTransparency);
        EXPECT_EQ(run.pictureOptions.page, 3);
        const stamps::PictureStamp p = ParsedPicture(s);
        EXPECT_EQ(p.width, c.width) << c.rule;
        EXPECT_EQ(p.height, c.height) << c.rule;
        EXPECT_EQ(p.placement.position, stamps::Position(stamps::Anchor::Center));
        EXPECT_EQ(p.placement.offsetX, 7);
        EXPECT_EQ(p.placement.offsetY, 8);
        EXPECT_EQ(p.placement.rotation, 90);
        EXPECT_EQ(p.placement.layer, stamps::Layer::Underlay);
        EXPECT_EQ(p.widthPercent, 0);
        EXPECT_EQ(p.heightPercent, 0);
        EXPECT_EQ(p.link.action, stamps::LinkAction::WebLink);
        EXPECT_EQ(p.link.target, "http://example.org/\xF6");
        EXPECT_EQ(p.link.page, 2);
    }
}

TEST(BatchStampRecords, LineStampFields)
{
    const struct {
        int slwoh;
        stamps::LineAlong along;
        int percent;
    } cases[] = {{0, stamps::LineAlong::PageWidth, 80}, {1, stamps::LineAlong::PageHeight, 80},
                 {2, stamps::LineAlong::PageWidth, 0}};
    for (const auto &c : cases) {
        StampRecord s = Line();
        s.slwoh = c.slwoh;
        s.slzoom = "80";
        s.slcolor = 0x00FF0000;
        s.slw = "3";
        s.spos = 7;
        s.soffx = "1";
        s.soffy = "2";
        s.srotate = "180";
        s.soverlay = 0;
        const stamps::LineStamp l = ParsedLine(s);
        EXPECT_EQ(l.along, c.along) << "slwoh " << c.slwoh;
        EXPECT_EQ(l.percent, c.percent) << "slwoh " << c.slwoh;
        EXPECT_EQ(l.placement.position, stamps::Position(stamps::Anchor::BottomCenter));
        EXPECT_EQ(l.color, (stamps::Color{0, 0, 0xFF}));
        EXPECT_EQ(l.width, 3);
        EXPECT_EQ(l.placement.offsetX, 1);
        EXPECT_EQ(l.placement.offsetY, 2);
        EXPECT_EQ(l.placement.rotation, 180);
        EXPECT_EQ(l.placement.layer, stamps::Layer::Overlay);
    }
}

TEST(BatchStampRecords, RecordsOfNoStampKindAreNoStamps)
{
    StampRecord s = Text();
    s.stype = 7;
    EXPECT_FALSE(app::RunStamp(s).stamp.has_value());
}

// Writes a marker into every target it is given and reports a fixed size; refuses ".bmp".
class FakeDecoder : public app::StampImageConverter {
public:
    std::optional<app::ImageSize> ConvertStampImage(const std::filesystem::path &source,
                                                    const std::filesystem::path &target) override
    {
        targets.push_back(target);
        if (source.extension() == ".bmp")
            return std::nullopt;
        testing_support::WriteFile(target, "JPEG of " + source.string());
        return app::ImageSize{32, 16};
    }
    std::vector<std::filesystem::path> targets;
};

// sopacity reaches every kind of stamp, held within 0 .. 100; the command line's opacity too.
TEST(BatchStampRecords, OpacityOfEveryKind)
{
    const struct {
        int sopacity;
        int opacity;
    } cases[] = {{100, 100}, {40, 40}, {0, 0}, {-5, 0}, {250, 100}};
    for (const auto &c : cases) {
        StampRecord text = Text(), image = Image(), line = Line();
        for (StampRecord *s : {&text, &image, &line})
            s->sopacity = c.sopacity;
        EXPECT_EQ(ParsedText(text).opacity, c.opacity) << c.sopacity;
        EXPECT_EQ(ParsedPicture(image).opacity, c.opacity) << c.sopacity;
        EXPECT_EQ(ParsedLine(line).opacity, c.opacity) << c.sopacity;
        app::RunStamp run(Text());
        app::SetOpacity(run, c.sopacity);
        EXPECT_EQ(std::get<stamps::TextStamp>(*run.stamp).opacity, c.opacity) << c.sopacity;
    }
    EXPECT_EQ(stamps::TextStamp{}.opacity, stamps::kOpaque) << "the model's default is opaque";
}

TEST(BatchStampJob, StampsInOrderWithTheirOwnPictures)
{
    testing_support::TempDir temp;
    StampRecord heightLine = Line();
    heightLine.slwoh = 1;
    StampRecord widthLine = Line();
    widthLine.slwoh = 0;
    StampRecord logo = Image();
    logo.stext = "/pictures/logo.png";
    StampRecord broken = Image();
    broken.stext = "/pictures/scan.bmp";
    StampRecord seal = Image();
    seal.stext = "/pictures/seal.png";
    StampRecord unknown = Text();
    unknown.stype = 7;
    StampRecord title = Text();
    title.stext = "Draft";

    FakeDecoder decoder;
    std::vector<app::LeftOutStamp> leftOut;
    std::vector<std::size_t> positions;
    std::filesystem::path pictureFolder;
    {
        app::PictureFiles pictures(temp.path());
        const stamps::Job job =
            app::BuildJob(app::RunStamps({heightLine, logo, broken, unknown, widthLine, seal, title}), decoder,
                          pictures, leftOut, &positions);

        ASSERT_EQ(job.stamps.size(), 5u);
        EXPECT_EQ(positions, (std::vector<std::size_t>{0, 1, 4, 5, 6})) << "each stamp knows its place in the run";
        const auto &s = job.stamps;
        ASSERT_TRUE(std::holds_alternative<stamps::LineStamp>(s[0]));
        ASSERT_TRUE(std::holds_alternative<stamps::PictureStamp>(s[1]));
        ASSERT_TRUE(std::holds_alternative<stamps::LineStamp>(s[2]));
        ASSERT_TRUE(std::holds_alternative<stamps::PictureStamp>(s[3]));
        ASSERT_TRUE(std::holds_alternative<stamps::TextStamp>(s[4]));
        EXPECT_EQ(std::get<stamps::LineStamp>(s[0]).along, stamps::LineAlong::PageHeight);
        EXPECT_EQ(std::get<stamps::LineStamp>(s[2]).along, stamps::LineAlong::PageWidth);
        EXPECT_EQ(std::get<stamps::LineStamp>(s[2]).percent, 100);
        EXPECT_EQ(std::get<stamps::TextStamp>(s[4]).text, "Draft");
        EXPECT_EQ(std::get<stamps::PictureStamp>(s[1]).width, 32) << "the converted picture's own size";

        // Each image stamp has its own converted file in one private folder.
        ASSERT_EQ(decoder.targets.size(), 3u);
        const std::string logoFile = std::get<stamps::PictureStamp>(s[1]).file;
        const std::string sealFile = std::get<stamps::PictureStamp>(s[3]).file;
        EXPECT_NE(logoFile, sealFile);
        EXPECT_EQ(testing_support::ReadFile(logoFile), "JPEG of /pictures/logo.png");
        EXPECT_EQ(testing_support::ReadFile(sealFile), "JPEG of /pictures/seal.png");
        pictureFolder = std::filesystem::path(logoFile).parent_path();
        EXPECT_EQ(pictureFolder.parent_path(), temp.path());
        struct stat st {};
        ASSERT_EQ(stat(pictureFolder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    EXPECT_FALSE(std::filesystem::exists(pictureFolder)) << "the pictures go with the document";
    ASSERT_EQ(leftOut.size(), 1u);
    EXPECT_EQ(leftOut[0].stamp, 2u);
    EXPECT_NE(leftOut[0].reason.find("scan.bmp"), std::string::npos);
}

// The stamp's picture options reach the converter, and the page it answers is the page drawn.
TEST(BatchStampJob, PictureOptionsAndThePageDrawn)
{
    class OptionsDecoder : public app::StampImageConverter {
    public:
        std::optional<app::ConvertedPicture> ConvertStampPicture(const std::filesystem::path &,
                                                                 const std::filesystem::path &,
                                                                 const app::PictureOptions &options) override
        {
            seen.push_back(options);
            return app::ConvertedPicture{{100, 50}, options.page + 10};
        }
        std::optional<app::ImageSize> ConvertStampImage(const std::filesystem::path &,
                                                        const std::filesystem::path &) override
        {
            return std::nullopt;
        }
        std::vector<app::PictureOptions> seen;
    };
    testing_support::TempDir temp;
    StampRecord flat = Image();
    flat.skeepalpha = 0;
    flat.spage = 4;
    StampRecord kept = Image();
    kept.spage = -3; // read from a hand-edited file: taken as page 1
    kept.sicus = 1;
    kept.simgw = "19";
    kept.simgh = "9";
    OptionsDecoder decoder;
    std::vector<app::LeftOutStamp> leftOut;
    stamps::Job job;
    {
        app::PictureFiles pictures(temp.path());
        job = app::BuildJob(app::RunStamps({flat, kept}), decoder, pictures, leftOut);
    }
    ASSERT_EQ(decoder.seen.size(), 2u);
    EXPECT_FALSE(decoder.seen[0].keepTransparency);
    EXPECT_EQ(decoder.seen[0].page, 4);
    EXPECT_TRUE(decoder.seen[1].keepTransparency);
    EXPECT_EQ(decoder.seen[1].page, 1);
    ASSERT_EQ(job.stamps.size(), 2u);
    const auto &first = std::get<stamps::PictureStamp>(job.stamps[0]);
    const auto &second = std::get<stamps::PictureStamp>(job.stamps[1]);
    EXPECT_EQ(first.page, 14);
    EXPECT_EQ(second.page, 11);
    EXPECT_EQ(first.width, 100);
    EXPECT_EQ(first.height, 50);
    EXPECT_EQ(second.width, 20) << "a custom size stays";
    EXPECT_EQ(second.height, 10);
}

TEST(BatchStampJob, DefaultDecoderLeavesImageStampsOut)
{
    testing_support::TempDir temp;
    app::NoPictureDecoder decoder;
    std::vector<app::LeftOutStamp> leftOut;
    stamps::Job job;
    {
        app::PictureFiles pictures(temp.path());
        job = app::BuildJob(app::RunStamps({Image(), Text()}), decoder, pictures, leftOut);
    }
    ASSERT_EQ(job.stamps.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<stamps::TextStamp>(job.stamps[0]));
    ASSERT_EQ(leftOut.size(), 1u);
    EXPECT_EQ(leftOut[0].stamp, 0u);
    EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "no picture file is left behind";
}

TEST(BatchStampRecords, OffsetsMoveLeftAndUpWhenNegative)
{
    const struct {
        const char *soffx;
        const char *soffy;
        int x, y;
    } cases[] = {
        {"10", "20", 10, 20},      {"-10", "-5", -10, -5},  {"-0", "-", 0, 0},
        {"--3", "+4", 0, 0},       {"-12pt", "7-", -12, 7}, {"-99999999999", "99999999999", -INT_MAX, INT_MAX},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.soffx) + "," + c.soffy);
        StampRecord text = Text(), image = Image(), line = Line();
        for (StampRecord *s : {&text, &image, &line}) {
            s->soffx = c.soffx;
            s->soffy = c.soffy;
        }
        for (const stamps::Placement &placement :
             {ParsedText(text).placement, ParsedPicture(image).placement, ParsedLine(line).placement}) {
            EXPECT_EQ(placement.offsetX, c.x);
            EXPECT_EQ(placement.offsetY, c.y);
        }
    }
}

} // namespace
