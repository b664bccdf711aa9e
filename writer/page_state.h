// What the writer keeps about the page being stamped: its box, its content
// streams, the graphics state of the drawing layer and the annotations to add.
#pragma once

#include "source/page_attributes.h"

#include <array>
#include <string>
#include <vector>

namespace writer {

// Content state of the open stream.
enum ContentState : int {
    kContentNone = 0,
    kContentPage = 1,
    kContentPath = 2,
    kContentText = 3,
};

struct Color {
    int kind = 0;                       // 0 grey, 1 RGB, 2 CMYK
    std::array<double, 4> components{}; // grey uses the first
};

// One level of the graphics-state stack.
struct GraphicsLevel {
    std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
    double lineWidth = 1;
    int lineCap = 0;
    int lineJoin = 0;
    double miterLimit = 10;
    Color fill;
    Color stroke;
    double charSpacing = 0;
    double wordSpacing = 0;
    double horizontalScaling = 1;
    double leading = 0;
    int font = -1;
    double fontSize = 0;
    double textX = 0, textY = 0;
    double lineStartX = 0, lineStartY = 0;
    int renderingMode = 0;
    double rise = 0;
};

constexpr int kMaxGraphicsLevels = 10;

struct GraphicsState {
    std::array<GraphicsLevel, kMaxGraphicsLevels> levels{};
    int depth = 0;                      // number of open saves
    int contentState = kContentNone;
    bool lineSetupDone = false;

    GraphicsLevel &current() { return levels[static_cast<std::size_t>(depth)]; }
    const GraphicsLevel &current() const { return levels[static_cast<std::size_t>(depth)]; }
    void Reset()
    {
        levels = {};
        depth = 0;
        lineSetupDone = false;
    }
};

struct ContentStreamEntry {
    long id;
    bool beforeExisting;
};

// Border of link annotations.
struct BorderSettings {
    int style = 0;                      // 0 solid, 1 dashed
    double width = 1;
    std::array<double, 3> color{0, 0, 0};
    std::array<double, 2> dash{3, 3};
};

enum class LinkKind : int {
    GoToPage = 1,
    GoToRemotePage = 2,
    WebAddress = 3,
    LaunchFile = 4,
};

// A link annotation waiting for its page to be closed.
struct LinkRecord {
    LinkKind kind = LinkKind::WebAddress;
    std::array<double, 4> rect{};       // left, bottom, right, top in page space
    BorderSettings border;
    std::string target;                 // address or file name (kinds 2 to 4)
    int page = 0;                       // target page (kinds 1 and 2)
    int view = 0;                       // 0 retain, 1 fit page, 2 width, 3 height, 4 bounding box
};

// Procedure sets used on a page.
enum ProcSet : int {
    kProcImageB = 1,
    kProcImageC = 2,
    kProcImageI = 4,
    kProcText = 8,
};

struct PageRecord {
    int index = 0;                      // 1-based page number
    int llx = 0, lly = 0, width = 0, height = 0; // page box, truncated toward zero
    double x0 = 0, y0 = 0, realWidth = 0, realHeight = 0;
    int rotation = 0;
    long objectNumber = 0;              // the page object being rewritten (update route)
    int objectGeneration = 0;
    bool isNewPage = false;
    PageAttributes attributes;          // the rewritten page's boxes and rotation as poppler reads them

    // The page's own content when it is broken (it could not be read to its end, or it ends
    // inside an unfinished construct): it is drawn from a form XObject of its own instead.
    bool isolateContent = false;
    std::string isolatedContent;
    long ownContentStream = 0;          // the stream that draws that form, in place of the content

    std::vector<ContentStreamEntry> streams;
    // Annotation mode: the drawing of the stamp being drawn, and each finished stamp's.
    std::string pendingAppearance;
    std::vector<std::string> appearances;
    bool streamOpen = false;            // its bytes are collected in the writer's output buffer
    std::size_t drawnStreams = 0;       // streams that ended holding something

    int procSets = 0;
    std::vector<LinkRecord> annotations;
    GraphicsState graphics;

    void Reset()
    {
        streams.clear();
        pendingAppearance.clear();
        appearances.clear();
        streamOpen = false;
        drawnStreams = 0;
        procSets = 0;
        isolateContent = false;
        isolatedContent.clear();
        ownContentStream = 0;
        annotations.clear();
        graphics.Reset();
        graphics.contentState = kContentNone;
    }
};

} // namespace writer
