#include "writer/link_annotations.h"

#include "writer/pdf_format.h"
#include "writer/string_encryption.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <algorithm>

namespace writer {

namespace {

int ViewFromName(std::string_view view, int fallback)
{
    if (view == "retain")
        return 0;
    if (view == "fitpage")
        return 1;
    if (view == "fitwidth")
        return 2;
    if (view == "fitheight")
        return 3;
    if (view == "fitbbox")
        return 4;
    return fallback;
}

void AddLink(Writer *writer, LinkRecord link)
{
    if (!IsValid(writer))
        return;
    link.border = writer->border;
    writer->page.annotations.push_back(std::move(link));
}

// A string of the annotation: literal, or encrypted for the annotation's object.
void WriteLinkString(Writer *writer, std::string_view value, long number)
{
    if (IsOutputEncrypted(writer)) {
        WriteChar(writer, '<');
        WriteText(writer, HexString(EncryptString(writer, value, number, 0), true));
        WriteChar(writer, '>');
    } else {
        WriteText(writer, SourceLiteralString(value));
    }
}

void WriteBorder(Writer *writer, const BorderSettings &border)
{
    const bool dashed = border.style == 1;
    if (!dashed && border.width == 1 && border.color == std::array<double, 3>{0, 0, 0} &&
        border.dash == std::array<double, 2>{3, 3})
        return;
    // /W in the border style: without it a reader takes a width of 1 and frames the link, even
    // though /Border says 0.
    WriteText(writer, "/BS <</Type/Border ");
    WriteFormatted(writer, "/W %f ", border.width);
    if (dashed) {
        WriteText(writer, "/S/D ");
        WriteFormatted(writer, "/D[%f %f] ", border.dash[0], border.dash[1]);
    }
    WriteText(writer, ">> ");
    WriteFormatted(writer, "/Border[0 0 %f", border.width);
    if (dashed && (border.dash[0] != 0 || border.dash[1] != 0))
        WriteFormatted(writer, "[%f %f]", border.dash[0], border.dash[1]);
    WriteText(writer, "] ");
    WriteFormatted(writer, "/C[%f %f %f] ", border.color[0], border.color[1], border.color[2]);
}

void WriteRect(Writer *writer, const Rect &r) { WriteFormatted(writer, "/Rect[%f %f %f %f] ", r[0], r[1], r[2], r[3]); }

long PageObjectNumber(Writer *writer, int page)
{
    if (page < 1 || page > writer->pageCount)
        return 0;
    return ObjectNumber(writer, writer->pageIds[static_cast<std::size_t>(page)]);
}

int PageGeneration(Writer *writer, int page)
{
    if (page < 1 || page > writer->pageCount)
        return 0;
    return writer->pageGenerations[static_cast<std::size_t>(page)];
}

} // namespace

void AddPageLink(Writer *writer, const Rect &rect, int page, std::string_view view)
{
    LinkRecord link;
    link.kind = LinkKind::GoToPage;
    link.rect = rect;
    link.page = page;
    link.view = ViewFromName(view, 0);
    AddLink(writer, std::move(link));
}

void AddRemoteLink(Writer *writer, const Rect &rect, std::string_view file, int page, std::string_view view)
{
    LinkRecord link;
    link.kind = LinkKind::GoToRemotePage;
    link.rect = rect;
    link.target = std::string(file);
    link.page = page;
    link.view = ViewFromName(view, 1);
    AddLink(writer, std::move(link));
}

void AddWebLink(Writer *writer, const Rect &rect, std::string_view address)
{
    LinkRecord link;
    link.kind = LinkKind::WebAddress;
    link.rect = rect;
    link.target = std::string(address);
    AddLink(writer, std::move(link));
}

void AddLaunchLink(Writer *writer, const Rect &rect, std::string_view file)
{
    LinkRecord link;
    link.kind = LinkKind::LaunchFile;
    link.rect = rect;
    link.target = std::string(file);
    AddLink(writer, std::move(link));
}

void SetBorderStyle(Writer *writer, std::string_view style, double width)
{
    if (!IsValid(writer))
        return;
    if (style == "solid")
        writer->border.style = 0;
    else if (style == "dashed")
        writer->border.style = 1;
    writer->border.width = width;
}

void WriteLinkAnnotations(Writer *writer, const std::vector<long> &ids)
{
    if (!IsValid(writer))
        return;
    auto &links = writer->page.annotations;
    for (std::size_t i = 0; i < ids.size() && i < links.size(); ++i) {
        const LinkRecord &link = links[i];
        const long number = ObjectNumber(writer, ids[i]);
        BeginObject(writer, ids[i]);
        WriteText(writer, " <<");
        switch (link.kind) {
        case LinkKind::GoToPage: {
            static const char *const views[] = {"/XYZ null null 0", "/Fit", "/FitH 0", "/FitV 0", "/FitB"};
            WriteText(writer, "/Subtype/Link ");
            WriteRect(writer, link.rect);
            WriteBorder(writer, link.border);
            WriteFormatted(writer, "/Dest[%ld %d R %s] ", PageObjectNumber(writer, link.page),
                           PageGeneration(writer, link.page), views[std::clamp(link.view, 0, 4)]);
            break;
        }
        case LinkKind::GoToRemotePage: {
            static const char *const views[] = {"/XYZ null null 0] ", "/Fit] ", "/FitH 2000] ", "/FitV 0] ", "/FitB] "};
            WriteRect(writer, link.rect);
            WriteBorder(writer, link.border);
            WriteFormatted(writer, "/A <</Type/Action/S/GoToR /D[%d %s", std::max(link.page - 1, 0),
                           views[std::clamp(link.view, 0, 4)]);
            WriteText(writer, "/F <</Type/FileSpec /F");
            WriteLinkString(writer, link.target, number);
            WriteText(writer, " >> >> /Subtype/Link ");
            break;
        }
        case LinkKind::WebAddress:
            WriteRect(writer, link.rect);
            WriteBorder(writer, link.border);
            if (IsOutputEncrypted(writer)) {
                WriteText(writer, "/A<</S/URI/URI<");
                WriteText(writer, HexString(EncryptString(writer, link.target, number, 0), true));
                WriteText(writer, "> >> ");
            } else {
                WriteText(writer, "/A<</S/URI/URI");
                WriteText(writer, SourceLiteralString(link.target));
                WriteText(writer, ">> ");
            }
            WriteText(writer, "/Subtype /Link ");
            break;
        case LinkKind::LaunchFile:
            WriteRect(writer, link.rect);
            WriteBorder(writer, link.border);
            WriteText(writer, "/A <</Type /Action /S /Launch /F <</Type /FileSpec /F");
            WriteLinkString(writer, link.target, number);
            WriteText(writer, " >> >> /Subtype /Link ");
            break;
        }
        WriteText(writer, "/Type /Annot >> endobj ");
    }
    links.clear();
}

} // namespace writer
