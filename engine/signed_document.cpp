/*
 * Settles how a signed or certified document may be stamped. PrepareForSignatures picks between
 * annotations and page content, records the choice in the writer and in the session, and then
 * either returns an Error or collects notes for the caller. LeftOutOnSignedPage reads that choice
 * back from the writer for one stamp, so its answer counts only after PrepareForSignatures has run
 * for the session.
 */
#include "engine/signed_document.h"

#include "engine/session.h"
#include "source/signatures.h"
#include "writer/writer.h"

#include <algorithm>
#include <variant>

namespace engine {

namespace {

bool IsUnderlay(const stamps::Stamp &stamp)
{
    // The generic lambda serves every alternative of the variant, so each stamp type needs a
    // placement with a layer.
    return std::visit([](const auto &s) { return s.placement.layer == stamps::Layer::Underlay; }, stamp);
}

// "signed by A on T (field F)", for each signature.
std::string Signers(const std::vector<SignatureInfo> &signatures)
{
    std::string text;
    for (std::size_t i = 0; i < signatures.size(); ++i) {
        const SignatureInfo &s = signatures[i];
        std::string one = "by " + (s.signer.empty() ? std::string("an unnamed signer") : s.signer);
        if (!s.signedAt.empty())
            one += " on " + s.signedAt;
        if (!s.field.empty())
            one += " (field '" + s.field + "')";
        // Three signatures read "by A, by B and by C"; with two, the second is already the last
        // and gets " and ".
        text += (i == 0 ? "" : i + 1 == signatures.size() ? " and " : ", ") + one;
    }
    return text;
}

bool CertificationForbids(writer::CertifiedChanges allowed, bool annotations)
{
    switch (allowed) {
    case writer::CertifiedChanges::None:
    case writer::CertifiedChanges::FormsAndSignatures:
        return true;
    case writer::CertifiedChanges::Annotations:
        return !annotations;
    }
    // A value outside the enumeration counts as forbidding, matching the text CertificationText
    // gives for it.
    return true;
}

std::string CertificationText(writer::CertifiedChanges allowed)
{
    switch (allowed) {
    case writer::CertifiedChanges::None:
        return "permits no change";
    case writer::CertifiedChanges::FormsAndSignatures:
        return "permits only filling in forms and signing";
    case writer::CertifiedChanges::Annotations:
        return "permits only filling in forms, signing and annotations, not changes to the pages' content";
    }
    return "permits no change";
}

} // namespace

Error SignedAndDamaged()
{
    return Error{ErrorKind::Damaged, "it is signed and its structure is damaged: rewriting it would break its signatures"};
}

bool LeftOutOnSignedPage(const Session &session, const stamps::Stamp &stamp)
{
    return session.signatures && !session.signatures->signatures.empty() &&
           writer::StampsAsAnnotations(session.writer.get()) && IsUnderlay(stamp);
}

Result<std::vector<std::string>> PrepareForSignatures(Session &session, const stamps::Job &job)
{
    std::vector<std::string> notes;
    const bool isSigned = session.signatures && !session.signatures->signatures.empty();
    const StampsAs asked = session.options.stampsAs;
    // With AnnotationsOnSigned, an unsigned document still gets its stamps in the page content.
    const bool annotations = asked == StampsAs::Annotations || (asked == StampsAs::AnnotationsOnSigned && isSigned);
    // Set before the early return, so that an unsigned document does not keep an earlier mode.
    writer::SetStampsAsAnnotations(session.writer.get(), annotations);
    session.stampsAsAnnotations = annotations;
    if (!isSigned)
        return notes;
    // A rebuild moves the bytes the signatures cover, so it is refused even when
    // allowSignedChanges is set.
    if (session.NeedsRebuild())
        return SignedAndDamaged();

    const SignedState &state = *session.signatures;
    if (state.certification && CertificationForbids(*state.certification, annotations)) {
        const std::string certification = "it is certified and its certification " + CertificationText(*state.certification);
        if (!session.options.allowSignedChanges)
            return Error{ErrorKind::Unsupported,
                         certification + ": stamping it would break the certification (allow signed changes to stamp it all the same)"};
        notes.push_back(certification + "; it was stamped as allowed, and its certification no longer holds");
    }
    notes.push_back("signed " + Signers(state.signatures) +
                    ": the signatures stay valid for the signed version, and readers will show that the "
                    "document was changed after signing" +
                    (annotations ? " (the stamps were added as annotations; the pages' content is as signed)" : ""));
    // any_of comes first because all_of is true for an empty job, which would otherwise be refused
    // here. If only some stamps are underlays the job goes on, and LeftOutOnSignedPage picks those
    // out.
    if (annotations && std::any_of(job.stamps.begin(), job.stamps.end(), IsUnderlay)) {
        if (std::all_of(job.stamps.begin(), job.stamps.end(), IsUnderlay))
            return Error{ErrorKind::Nothing, "no stamp could be applied: underlay stamps cannot go under a signed "
                                             "document's content without breaking its signatures"};
    }
    return notes;
}

} // namespace engine
