#include "engine/stamping_pass.h"

#include "engine/content_stack.h"
#include "engine/page_content.h"
#include "engine/progress.h"
#include "engine/rebuild.h"
#include "engine/stamp_drawing.h"
#include "engine/stamper.h"
#include "writer/content_stream.h"
#include "writer/page_update.h"
#include "writer/source_document.h"
#include "writer/writer.h"

#include <Object.h>

namespace engine {

namespace {

void DrawStamps(Stamper &stamper, const StampJob &job)
{
    for (std::size_t i = 0; i < job.stamps().size(); ++i)
        DrawStamp(stamper.writer(), *stamper.resources(), job, i); // a stamp that cannot be drawn is skipped
}

// Writes `count` times the operator into a stream of its own in the given layer.
void WriteLevels(writer::Writer *w, const char *op, int count, bool underlay)
{
    if (count <= 0)
        return;
    const int first = writer::CurrentStreamIndex(w);
    for (int i = 0; i < count; ++i)
        writer::WriteText(w, op);
    writer::NextContentStream(w);
    writer::SetStreamLayer(w, first, underlay);
}

// The update wraps the page's content in "q" and "Q". A content that pops more states than it
// pushed gets that many more pushes before it, and the states it pops or leaves pushed are
// popped after it, so that the overlay stamps start from the state before the page's content.
// A content that is broken (cut off, or ending inside an unfinished construct) would take the
// overlay stamps in with it: it is drawn from a form of its own instead, which ends it.
void PreparePageContent(writer::Writer *w, writer::SourceDocument &source)
{
    const Ref page{static_cast<int>(w->page.objectNumber), w->page.objectGeneration};
    PageContent content = ReadPageContent(source, page);
    if (!content.complete)
        return; // larger than any page's content should be: left as it is
    const ContentScan scan = ScanContent(content.data);
    if (content.damaged || scan.open != OpenConstruct::None) {
        writer::IsolatePageContent(w, std::move(content.data));
        return;
    }
    WriteLevels(w, "q ", scan.balance.deficit, true);
    WriteLevels(w, "Q ", scan.balance.Closing(), false);
}

// Stamps the selected pages through an update of the document itself.
void StampSelectedPages(Stamper &stamper, StampJob &job)
{
    writer::Writer *w = stamper.writer();
    const int count = stamper.GetPageCount();
    int *progress = stamper.progress();
    SetProgress(progress, 21);
    ProgressSteps steps(progress, count, 59);
    long long stamped = 0;
    for (int i = 1; i <= count && static_cast<std::size_t>(i) <= w->pageSelection.size(); ++i) {
        if (!w->pageSelection[static_cast<std::size_t>(i - 1)])
            continue;
        w->bates.ordinal = stamped++;
        StampPage(stamper, job, i);
        steps.PageDone(i);
    }
}

} // namespace

void StampPage(Stamper &stamper, const StampJob &job, int pageNumber)
{
    writer::Writer *w = stamper.writer();
    writer::SourceDocument *source = stamper.reader();
    if (!source || !writer::BeginPageUpdate(w, *source, pageNumber))
        return;
    PreparePageContent(w, *source);
    DrawStamps(stamper, job);
    writer::EndPageUpdate(w, *source);
}

void AddBlankPage(Stamper &stamper, StampJob &job, int position)
{
    writer::Writer *w = stamper.writer();
    writer::BeginNewPage(w, job.PageWidth(-1), job.PageHeight(-1), position);
    DrawStamps(stamper, job);
    writer::EndNewPage(w);
    w->source.modified = true;
}

int RunStampingPass(Stamper &stamper, StampJob &job, int mode, int page)
{
    writer::Writer *w = stamper.writer();
    if (!writer::IsValid(w))
        return 0;
    if (stamper.documentState() == kNewDocument) {
        if (job.templateSource())
            return ImportTemplatePage(stamper, job);
        AddBlankPage(stamper, job, page);
        return 1;
    }
    if (stamper.documentState() != kOpenedDocument)
        return 0;
    const int count = stamper.GetPageCount();
    if (mode != 1) {
        if (!stamper.NeedsRebuild()) {
            AddBlankPage(stamper, job, page);
            return 1;
        }
        if (Stamper *rebuilt = stamper.rebuilt()) {
            AddBlankPage(*rebuilt, job, page);
            return 1;
        }
        return RebuildAndStamp(stamper, job, page);
    }
    if (!w->hasPageSelection) {
        if (page < 1 || page > count)
            return 0;
        StampPage(stamper, job, page);
        w->source.modified = true;
        return 1;
    }
    if (stamper.NeedsRebuild())
        return RebuildAndStamp(stamper, job, kRebuildForStamping);
    StampSelectedPages(stamper, job);
    if (stamper.NeedsRebuild()) {
        // poppler found the file damaged while the pages were read: an update
        // would sit on a broken table. Start again as a rebuild.
        if (!stamper.RestartUpdate())
            return 0;
        return RebuildAndStamp(stamper, job, kRebuildForStamping);
    }
    stamper.writer()->source.modified = true;
    return 1;
}

} // namespace engine
