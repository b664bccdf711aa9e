#include "engine/stamping_pass.h"

#include "engine/content_stack.h"
#include "engine/rebuild.h"
#include "engine/session.h"
#include "engine/signed_document.h"
#include "engine/stamp_drawing.h"
#include "writer/content_stream.h"
#include "writer/page_content.h"
#include "writer/page_update.h"
#include "source/source_document.h"
#include "writer/source_queries.h"
#include "writer/writer.h"

#include <algorithm>

namespace engine {

namespace {

void DrawStamps(Session &session, const stamps::Job &job, StampReport &report)
{
    writer::Writer *w = session.writer.get();
    report.findings.resize(job.stamps.size());
    for (std::size_t i = 0; i < job.stamps.size(); ++i) {
        stamps::StampFindings page;
        if (LeftOutOnSignedPage(session, job.stamps[i])) {
            page.underlayOnSigned = true;
            report.findings[i].Add(page);
            continue;
        }
        page.skipped = !DrawStamp(w, *session.resources, job.stamps[i], page); // a stamp that cannot be drawn is skipped
        report.findings[i].Add(page);
    }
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
    if (writer::StampsAsAnnotations(w))
        return; // the page's content is not touched
    writer::PageContent content = writer::ReadPageContent(source, writer::CurrentPageObjectNumber(w),
                                                            writer::CurrentPageObjectGeneration(w));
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

// A rebuilt document says so: its earlier revisions are not kept.
Result<StampReport> WithRebuildNote(Result<StampReport> report)
{
    if (!report)
        return report;
    report->route = WriteRoute::Rebuild;
    report->notes.push_back("its cross-reference data is damaged, so it was rebuilt as a new file instead of updated "
                            "(its earlier revisions are not kept)");
    return report;
}

void AddBlankPage(Session &session, const stamps::Job &job, PageSize size, int position, StampReport &report)
{
    writer::Writer *w = session.writer.get();
    writer::BeginNewPage(w, size.width, size.height, position);
    DrawStamps(session, job, report);
    writer::EndNewPage(w);
    writer::MarkModified(w);
}

} // namespace

void StampPage(Session &session, const stamps::Job &job, int pageNumber, long long ordinal, StampReport &report)
{
    writer::Writer *w = session.writer.get();
    if (!session.reader || !writer::BeginPageUpdate(w, *session.reader, pageNumber))
        return;
    writer::SetBatesOrdinal(w, ordinal);
    PreparePageContent(w, *session.reader);
    DrawStamps(session, job, report);
    writer::EndPageUpdate(w, *session.reader);
    ++report.pagesStamped;
}

Result<StampReport> StampDocument(Session &session, const stamps::Job &job, const PageFlags &pages,
                                  const BatesNumbering &bates)
{
    session.pages = pages;
    session.pages.resize(static_cast<std::size_t>(writer::SourcePageCount(*session.reader)), 0);
    writer::Writer *w = session.writer.get();
    writer::SetBatesNumbering(w, bates.documentOffset, bates.start);
    auto signedNotes = PrepareForSignatures(session, job);
    if (!signedNotes)
        return std::move(signedNotes).error();
    if (session.NeedsRebuild())
        return WithRebuildNote(RebuildAndStamp(session, job, bates));
    StampReport report;
    report.notes = std::move(*signedNotes);
    report.findings.resize(job.stamps.size());
    const auto selected = static_cast<int>(std::count_if(session.pages.begin(), session.pages.end(),
                                                          [](std::uint8_t flag) { return flag != 0; }));
    int stamped = 0;
    for (std::size_t i = 0; i < session.pages.size(); ++i) {
        if (!session.pages[i])
            continue;
        StampPage(session, job, static_cast<int>(i) + 1, stamped++, report);
        if (session.pageObserver)
            session.pageObserver(stamped, selected);
    }
    if (session.NeedsRebuild()) {
        // poppler found the file damaged while the pages were read: an update would sit on a
        // broken table. Start again as a rebuild, unless a rebuild would break signatures.
        if (session.signatures && !session.signatures->signatures.empty())
            return SignedAndDamaged();
        if (!session.RestartUpdate())
            return Error{ErrorKind::Damaged, "the document turned out damaged and its update cannot start again"};
        return WithRebuildNote(RebuildAndStamp(session, job, bates));
    }
    writer::MarkModified(session.writer.get());
    return report;
}

Result<StampReport> AddPageTo(Session &session, const stamps::Job &job, PageSize size, int position)
{
    StampReport report;
    if (session.kind == SessionKind::Opened && session.NeedsRebuild()) {
        if (!session.rebuilt) {
            auto rebuilt = RebuildBeside(session);
            if (!rebuilt)
                return std::move(rebuilt).error();
            session.rebuilt = std::make_unique<Document>(std::move(*rebuilt));
        }
        AddBlankPage(session.rebuilt->session(), job, size, position, report);
        return report;
    }
    AddBlankPage(session, job, size, position, report);
    return report;
}

Status ImportPageFrom(Session &target, const Session &source, int page, const ImportOptions &options)
{
    writer::Writer *w = target.writer.get();
    if (!writer::IsValid(w) || !source.IsOpened())
        return Error{ErrorKind::Invalid, "there is no page to import"};
    if (page < 1 || page > writer::SourcePageCount(*source.reader))
        return Error{ErrorKind::Invalid, "the document has no page " + std::to_string(page)};
    writer::SetImportOptions(w, {options.outlines, options.threads, options.forms, options.metadata,
                                 options.viewerPreferences, options.structure, options.annotations});
    if (!writer::ImportSourcePage(w, *source.reader, page, options.freshMap))
        return Error{ErrorKind::Damaged, "page " + std::to_string(page) + " cannot be copied"};
    return {};
}

} // namespace engine
