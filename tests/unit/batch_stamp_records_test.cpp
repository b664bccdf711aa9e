// The profile's stamps as the engine's parameter records, field by field, and the job a document
// gets from a list of stamps.
#include "app/core/document_stamping.h"
#include "app/core/stamp_filling.h"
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

engine::TextStampParams FreshText()
{
    engine::TextStampParams p;
    engine::InitTextStampParams(p);
    return p;
}

TEST(BatchStampRecords, PositionCodes)
{
    const struct {
        int spos;
        int code;
    } cases[] = {
        {0, -1}, {1, -2}, {2, -3}, {3, -8}, {4, -9}, {5, -4}, {6, -7}, {7, -6}, {8, -5},
        {-1, -1}, {9, -1}, {INT_MAX, -1}, {INT_MIN, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(app::PositionCode(c.spos), c.code) << "spos " << c.spos;
}

TEST(BatchStampRecords, TextStampFieldByField)
{
    StampRecord s = Text();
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

    app::TextStampTexts texts;
    engine::TextStampParams p = FreshText();
    app::FillTextStamp(s, texts, p);

    EXPECT_STREQ(p.fontName, "Helvetica-Bold");
    EXPECT_STREQ(p.text, "Page \\p of \\c") << "tokens are the engine's to expand";
    EXPECT_EQ(p.positionX, -5);
    EXPECT_EQ(p.positionY, -5);
    EXPECT_EQ(p.color, 0x00336699);
    EXPECT_EQ(p.fontSize, 24);
    EXPECT_EQ(p.outline, 1);
    EXPECT_EQ(p.rotation, 45);
    EXPECT_EQ(p.layer, 1);
    EXPECT_EQ(p.reserved1, 1) << "not named: keeps its default";
    EXPECT_EQ(p.wordWrap, 1) << "not named: keeps its default";
    EXPECT_EQ(p.boxWidth, 0);
    EXPECT_EQ(p.boxHeight, 0);
    EXPECT_EQ(p.reserved2, -1);
    EXPECT_EQ(p.alignment, engine::kAlignRight);
    EXPECT_EQ(p.offsetX, 10);
    EXPECT_EQ(p.offsetY, 20);
    EXPECT_EQ(p.action, app::kGoToPage);
    EXPECT_STREQ(p.link, "http://example.org/");
    EXPECT_EQ(p.targetPage, 3);
    EXPECT_EQ(p.fontName, texts.fontName.c_str()) << "the record points at the caller's strings";
}

// One rule each: the record's field after filling a record changed in one way.
TEST(BatchStampRecords, TextStampRules)
{
    const std::string longText(300, 'x');
    std::string longAccented;
    for (int i = 0; i < 300; ++i)
        longAccented += "\xC3\xA9"; // é

    const struct {
        const char *rule;
        std::function<void(StampRecord &)> change;
        std::function<std::string(const engine::TextStampParams &)> field;
        std::string expected;
    } cases[] = {
        {"standard font when sfont is 0", [](StampRecord &s) { s.sfont = 0, s.safont = "Courier", s.syfont = "Liberation Sans"; },
         [](const auto &p) { return std::string(p.fontName); }, "Courier"},
        {"installed font when sfont is 1", [](StampRecord &s) { s.sfont = 1, s.safont = "Courier", s.syfont = "Liberation Sans"; },
         [](const auto &p) { return std::string(p.fontName); }, "Liberation Sans"},
        {"installed font when sfont is any nonzero", [](StampRecord &s) { s.sfont = 7, s.syfont = "DejaVu Serif"; },
         [](const auto &p) { return std::string(p.fontName); }, "DejaVu Serif"},
        {"text stays UTF-8", [](StampRecord &s) { s.stext = "Gepr\xC3\xBC" "ft \xE2\x80\x93 5 \xE2\x82\xAC"; },
         [](const auto &p) { return std::string(p.text); }, "Gepr\xC3\xBC" "ft \xE2\x80\x93 5 \xE2\x82\xAC"},
        {"a character Windows-1252 lacks is kept", [](StampRecord &s) { s.stext = "r\xC4\x81ga"; },
         [](const auto &p) { return std::string(p.text); }, "r\xC4\x81ga"},
        {"text cut at 255 characters", [&](StampRecord &s) { s.stext = longText; },
         [](const auto &p) { return std::to_string(std::string(p.text).size()); }, "255"},
        {"the cut counts characters, not bytes", [&](StampRecord &s) { s.stext = longAccented; },
         [](const auto &p) { return std::string(p.text).size() == 510 ? "cut at 255" : std::string(p.text); },
         "cut at 255"},
        {"font names stay UTF-8 too", [](StampRecord &s) { s.sfont = 1, s.syfont = "Fran\xC3\xA7ois"; },
         [](const auto &p) { return std::string(p.fontName); }, "Fran\xC3\xA7ois"},
        {"link converted", [](StampRecord &s) { s.slink = "http://example.org/\xC3\xA4"; },
         [](const auto &p) { return std::string(p.link); }, "http://example.org/\xE4"},
        {"size from leading digits", [](StampRecord &s) { s.sfsize = "18pt"; },
         [](const auto &p) { return std::to_string(p.fontSize); }, "18"},
        {"size without digits is 0", [](StampRecord &s) { s.sfsize = "abc"; },
         [](const auto &p) { return std::to_string(p.fontSize); }, "0"},
        {"a sign is no digit in a size", [](StampRecord &s) { s.sfsize = "-5"; },
         [](const auto &p) { return std::to_string(p.fontSize); }, "0"},
        {"an offset takes a minus sign", [](StampRecord &s) { s.soffx = "-5"; },
         [](const auto &p) { return std::to_string(p.offsetX); }, "-5"},
        {"a huge number is the largest int", [](StampRecord &s) { s.srotate = "99999999999"; },
         [](const auto &p) { return std::to_string(p.rotation); }, std::to_string(INT_MAX)},
        {"left", [](StampRecord &s) { s.salign = 0; }, [](const auto &p) { return std::to_string(p.alignment); }, "16"},
        {"centre", [](StampRecord &s) { s.salign = 1; }, [](const auto &p) { return std::to_string(p.alignment); }, "17"},
        {"right", [](StampRecord &s) { s.salign = 2; }, [](const auto &p) { return std::to_string(p.alignment); }, "18"},
        {"a huge salign does not overflow", [](StampRecord &s) { s.salign = INT_MAX; },
         [](const auto &p) { return std::to_string(p.alignment); }, std::to_string(INT_MAX)},
        {"unknown position", [](StampRecord &s) { s.spos = 42; },
         [](const auto &p) { return std::to_string(p.positionX) + "," + std::to_string(p.positionY); }, "-1,-1"},
        {"centre-left", [](StampRecord &s) { s.spos = 3; },
         [](const auto &p) { return std::to_string(p.positionX) + "," + std::to_string(p.positionY); }, "-8,-8"},
    };
    for (const auto &c : cases) {
        StampRecord s = Text();
        c.change(s);
        app::TextStampTexts texts;
        engine::TextStampParams p = FreshText();
        app::FillTextStamp(s, texts, p);
        EXPECT_EQ(c.field(p), c.expected) << c.rule;
    }
}

TEST(BatchStampRecords, ImageStampFields)
{
    const struct {
        const char *rule;
        int sicus;
        const char *simgw;
        const char *simgh;
        int width;
        int height;
    } sizes[] = {
        {"custom size plus one", 1, "100", "50", 101, 51},
        {"custom size without digits", 1, "abc", "", 1, 1},
        {"a huge custom size stays the largest int", 1, "99999999999", "7", INT_MAX, 8},
        {"the picture's own size", 0, "100", "50", 640, 480},
        {"any other sicus: the picture's own size", 2, "100", "50", 640, 480},
    };
    for (const auto &c : sizes) {
        StampRecord s = Image();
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
        engine::ImageStampParams p;
        engine::InitImageStampParams(p);
        app::ImageStampTexts texts;
        const std::string picture = "/tmp/plattero-pictures-\xC3\xBC/stamp-1.jpg";
        app::FillImageStamp(s, picture, {640, 480}, texts, p);

        EXPECT_EQ(p.width, c.width) << c.rule;
        EXPECT_EQ(p.height, c.height) << c.rule;
        EXPECT_EQ(p.sourceKind, 0);
        EXPECT_STREQ(p.source, picture.c_str()) << "a path stays UTF-8";
        EXPECT_EQ(p.tiffPage, 1);
        EXPECT_EQ(p.positionX, -9);
        EXPECT_EQ(p.positionY, -9);
        EXPECT_EQ(p.components, 0);
        EXPECT_EQ(p.offsetX, 7);
        EXPECT_EQ(p.offsetY, 8);
        EXPECT_EQ(p.rotation, 90);
        EXPECT_EQ(p.layer, 1);
        EXPECT_EQ(p.widthPercent, 0);
        EXPECT_EQ(p.heightPercent, 0);
        EXPECT_EQ(p.action, app::kWebLink);
        EXPECT_STREQ(p.link, "http://example.org/\xF6");
        EXPECT_EQ(p.targetPage, 2);
    }
}

TEST(BatchStampRecords, LineStampFields)
{
    const struct {
        int slwoh;
        int widthPercent;
        int heightPercent;
    } cases[] = {{0, 80, 0}, {1, 0, 80}, {2, 0, 0}};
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
        engine::LineStampParams p;
        engine::InitLineStampParams(p);
        app::FillLineStamp(s, p);

        EXPECT_EQ(p.widthPercent, c.widthPercent) << "slwoh " << c.slwoh;
        EXPECT_EQ(p.heightPercent, c.heightPercent) << "slwoh " << c.slwoh;
        EXPECT_EQ(p.reserved1, 0);
        EXPECT_EQ(p.reserved2, 0);
        EXPECT_EQ(p.positionX, -6);
        EXPECT_EQ(p.positionY, -6);
        EXPECT_EQ(p.reserved3, -6);
        EXPECT_EQ(p.reserved4, -6);
        EXPECT_EQ(p.color, 0x00FF0000);
        EXPECT_EQ(p.lineWidth, 3);
        EXPECT_EQ(p.offsetX, 1);
        EXPECT_EQ(p.offsetY, 2);
        EXPECT_EQ(p.rotation, 180);
        EXPECT_EQ(p.layer, 0);
    }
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

// sopacity reaches every kind of stamp, held within 0 .. 100.
TEST(BatchStampRecords, OpacityOfEveryKind)
{
    const struct {
        int sopacity;
        int opacity;
    } cases[] = {{100, 100}, {40, 40}, {0, 0}, {-5, 0}, {250, 100}};
    for (const auto &c : cases) {
        StampRecord s;
        s.sopacity = c.sopacity;
        engine::TextStampParams text;
        engine::InitTextStampParams(text);
        app::TextStampTexts textTexts;
        app::FillTextStamp(s, textTexts, text);
        engine::ImageStampParams image;
        engine::InitImageStampParams(image);
        app::ImageStampTexts imageTexts;
        app::FillImageStamp(s, "/tmp/p.png", {10, 10}, imageTexts, image);
        engine::LineStampParams line;
        engine::InitLineStampParams(line);
        app::FillLineStamp(s, line);
        EXPECT_EQ(text.opacity, c.opacity) << c.sopacity;
        EXPECT_EQ(image.opacity, c.opacity) << c.sopacity;
        EXPECT_EQ(line.opacity, c.opacity) << c.sopacity;
    }
    engine::TextStampParams fresh;
    engine::InitTextStampParams(fresh);
    EXPECT_EQ(fresh.opacity, engine::kOpaque) << "the engine's default is opaque";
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
    engine::StampJob job;
    std::filesystem::path pictureFolder;
    {
        app::PictureFiles pictures(temp.path());
        app::FillStampJob(job, {heightLine, logo, broken, unknown, widthLine, seal, title}, decoder, pictures,
                          leftOut);

        ASSERT_EQ(job.stamps().size(), 5u);
        const auto &s = job.stamps();
        EXPECT_EQ(s[0].kind, engine::StampKind::Line);
        EXPECT_EQ(s[1].kind, engine::StampKind::Image);
        EXPECT_EQ(s[2].kind, engine::StampKind::Line);
        EXPECT_EQ(s[3].kind, engine::StampKind::Image);
        EXPECT_EQ(s[4].kind, engine::StampKind::Text);
        EXPECT_EQ(s[0].line->params.heightPercent, 100);
        EXPECT_EQ(s[2].line->params.heightPercent, 0) << "the refilled record measures the second line by width";
        EXPECT_EQ(s[2].line->params.widthPercent, 100);
        EXPECT_EQ(s[4].text->text, "Draft");
        EXPECT_EQ(s[1].image->params.width, 32);

        // Each image stamp has its own converted file in one private folder.
        ASSERT_EQ(decoder.targets.size(), 3u);
        const std::string logoFile = s[1].image->source, sealFile = s[3].image->source;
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
    OptionsDecoder decoder;
    std::vector<app::LeftOutStamp> leftOut;
    engine::StampJob job;
    {
        app::PictureFiles pictures(temp.path());
        app::FillStampJob(job, {flat, kept}, decoder, pictures, leftOut);
    }
    ASSERT_EQ(decoder.seen.size(), 2u);
    EXPECT_FALSE(decoder.seen[0].keepTransparency);
    EXPECT_EQ(decoder.seen[0].page, 4);
    EXPECT_TRUE(decoder.seen[1].keepTransparency);
    EXPECT_EQ(decoder.seen[1].page, 1);
    ASSERT_EQ(job.stamps().size(), 2u);
    EXPECT_EQ(job.stamps()[0].image->params.tiffPage, 14);
    EXPECT_EQ(job.stamps()[1].image->params.tiffPage, 11);
}

TEST(BatchStampJob, DefaultDecoderLeavesImageStampsOut)
{
    testing_support::TempDir temp;
    app::NoPictureDecoder decoder;
    std::vector<app::LeftOutStamp> leftOut;
    engine::StampJob job;
    {
        app::PictureFiles pictures(temp.path());
        app::FillStampJob(job, {Image(), Text()}, decoder, pictures, leftOut);
    }
    ASSERT_EQ(job.stamps().size(), 1u);
    EXPECT_EQ(job.stamps()[0].kind, engine::StampKind::Text);
    ASSERT_EQ(leftOut.size(), 1u);
    EXPECT_EQ(leftOut[0].stamp, 0u);
    EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "no picture file is left behind";
}

} // namespace

namespace {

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
        app::TextStampTexts textTexts;
        engine::TextStampParams t = FreshText();
        app::FillTextStamp(text, textTexts, t);
        engine::ImageStampParams i;
        engine::InitImageStampParams(i);
        app::ImageStampTexts imageTexts;
        app::FillImageStamp(image, "/tmp/p.jpg", {10, 10}, imageTexts, i);
        engine::LineStampParams l;
        engine::InitLineStampParams(l);
        app::FillLineStamp(line, l);
        EXPECT_EQ(t.offsetX, c.x);
        EXPECT_EQ(t.offsetY, c.y);
        EXPECT_EQ(i.offsetX, c.x);
        EXPECT_EQ(i.offsetY, c.y);
        EXPECT_EQ(l.offsetX, c.x);
        EXPECT_EQ(l.offsetY, c.y);
    }
}

} // namespace
