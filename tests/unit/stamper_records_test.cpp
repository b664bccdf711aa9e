// The integer interface's records become the engine's stamps: position codes, alignments,
// actions, opacities and line lengths translated, records that cannot be drawn refused.
#include "stamper/stamp_job.h"

#include <gtest/gtest.h>

namespace {

engine::TextStampParams Text()
{
    engine::TextStampParams params;
    engine::InitTextStampParams(params);
    params.fontName = "Helvetica";
    params.text = "x";
    return params;
}

TEST(StamperRecords, PositionsBecomeAnchorsOrDistances)
{
    using stamps::Anchor;
    using stamps::Distance;
    const struct {
        int x, y;
        stamps::Position position;
    } cases[] = {
        {engine::kTopLeft, engine::kTopLeft, Anchor::TopLeft},
        {engine::kTopCenter, engine::kTopCenter, Anchor::TopCenter},
        {engine::kTopRight, engine::kTopRight, Anchor::TopRight},
        {engine::kCenterRight, engine::kCenterRight, Anchor::CenterRight},
        {engine::kBottomRight, engine::kBottomRight, Anchor::BottomRight},
        {engine::kBottomCenter, engine::kBottomCenter, Anchor::BottomCenter},
        {engine::kBottomLeft, engine::kBottomLeft, Anchor::BottomLeft},
        {engine::kCenterLeft, engine::kCenterLeft, Anchor::CenterLeft},
        {engine::kCenter, engine::kCenter, Anchor::Center},
        {64, 30, Distance{64, 30}},
        {0, 0, Distance{0, 0}},
        {engine::kCenter, 40, Distance{0, 40}},       // a code beside a distance keeps to that edge
        {engine::kTopLeft, engine::kCenter, Distance{0, 0}},
        {-20, 5, Distance{0, 5}},                      // no code: no negative distance
    };
    for (const auto &c : cases) {
        engine::TextStampParams params = Text();
        params.positionX = c.x;
        params.positionY = c.y;
        EXPECT_EQ(engine::TextStampFrom(params).placement.position, c.position) << c.x << "," << c.y;
    }
}

TEST(StamperRecords, TextFields)
{
    engine::TextStampParams params = Text();
    params.color = 0x00336699;
    params.alignment = engine::kAlignCenter;
    params.layer = 1;
    params.rotation = 30;
    params.offsetX = -4;
    params.offsetY = 9;
    params.action = engine::kActionGoToFilePage;
    params.link = "other.pdf";
    params.targetPage = 7;
    params.embedFont = 1;
    const stamps::TextStamp text = engine::TextStampFrom(params);
    EXPECT_EQ(text.color, (stamps::Color{0x99, 0x66, 0x33}));
    EXPECT_EQ(text.alignment, stamps::Alignment::Center);
    EXPECT_EQ(text.placement.layer, stamps::Layer::Underlay);
    EXPECT_EQ(text.placement.rotation, 30);
    EXPECT_EQ(text.placement.offsetX, -4);
    EXPECT_EQ(text.placement.offsetY, 9);
    EXPECT_EQ(text.link, (stamps::Link{stamps::LinkAction::GoToFilePage, "other.pdf", 7}));
    EXPECT_TRUE(text.embedFont);
    EXPECT_TRUE(text.wordWrap) << "the record's default";

    const struct {
        int alignment;
        stamps::Alignment expected;
    } alignments[] = {{engine::kAlignLeft, stamps::Alignment::Left},
                      {engine::kAlignRight, stamps::Alignment::Right},
                      {0, stamps::Alignment::Left}};
    for (const auto &c : alignments) {
        params.alignment = c.alignment;
        EXPECT_EQ(engine::TextStampFrom(params).alignment, c.expected) << c.alignment;
    }
    params.action = 99;
    EXPECT_EQ(engine::TextStampFrom(params).link.action, stamps::LinkAction::None);
}

TEST(StamperRecords, OpacityOutsideTheRangeIsOpaque)
{
    const struct {
        int given, taken;
    } cases[] = {{0, 0}, {55, 55}, {99, 99}, {100, 100}, {-1, 100}, {250, 100}};
    for (const auto &c : cases) {
        engine::LineStampParams line;
        engine::InitLineStampParams(line);
        line.opacity = c.given;
        EXPECT_EQ(engine::LineStampFrom(line).opacity, c.taken) << c.given;
    }
}

TEST(StamperRecords, LineLengthAlongHeightWinsOverWidth)
{
    const struct {
        int widthPercent, heightPercent;
        stamps::LineAlong along;
        int percent;
    } cases[] = {{80, 0, stamps::LineAlong::PageWidth, 80},
                 {80, 50, stamps::LineAlong::PageHeight, 50},
                 {0, 0, stamps::LineAlong::PageWidth, 0},
                 {-5, -5, stamps::LineAlong::PageWidth, 0}};
    for (const auto &c : cases) {
        engine::LineStampParams line;
        engine::InitLineStampParams(line);
        line.widthPercent = c.widthPercent;
        line.heightPercent = c.heightPercent;
        const stamps::LineStamp stamp = engine::LineStampFrom(line);
        EXPECT_EQ(stamp.along, c.along) << c.widthPercent << "/" << c.heightPercent;
        EXPECT_EQ(stamp.percent, c.percent) << c.widthPercent << "/" << c.heightPercent;
    }
}

TEST(StamperRecords, RecordsThatCannotBeDrawnAreRefused)
{
    engine::StampJob job;
    engine::TextStampParams noText = Text();
    noText.text = nullptr;
    EXPECT_EQ(job.AddTextStamp(noText), 0);
    engine::TextStampParams noFont = Text();
    noFont.fontName = nullptr;
    EXPECT_EQ(job.AddTextStamp(noFont), 0);

    const unsigned char pixels[12] = {};
    engine::ImageStampParams raw;
    engine::InitImageStampParams(raw);
    raw.sourceKind = 1; // raw pixels instead of a file
    raw.source = reinterpret_cast<const char *>(pixels);
    raw.width = 2;
    raw.height = 2;
    raw.components = 3;
    EXPECT_EQ(job.AddImageStamp(raw), 0);
    engine::ImageStampParams noFile;
    engine::InitImageStampParams(noFile);
    EXPECT_EQ(job.AddImageStamp(noFile), 0);

    EXPECT_EQ(job.AddTextStamp(Text()), 1);
    engine::ImageStampParams picture;
    engine::InitImageStampParams(picture);
    picture.source = "logo.png";
    picture.tiffPage = 3;
    EXPECT_EQ(job.AddImageStamp(picture), 1);
    ASSERT_EQ(job.job().stamps.size(), 2u);
    const auto &stamp = std::get<stamps::PictureStamp>(job.job().stamps[1]);
    EXPECT_EQ(stamp.file, "logo.png");
    EXPECT_EQ(stamp.page, 3);
}

} // namespace
