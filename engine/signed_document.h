// What a document's signatures ask of its stamping: a signed document is never rewritten, a
// certification's permissions are kept (unless the caller allows the change), and on signed
// documents the stamps go in as annotations, which leave the signed pages' content as it is.
#pragma once

#include "engine/document.h"

#include <string>
#include <vector>

namespace engine {

struct Session;

// Decides how the session's document is stamped with `job` and sets the writer up for it: an
// Error when the document must not be changed so; otherwise the notes the row gets.
Result<std::vector<std::string>> PrepareForSignatures(Session &session, const stamps::Job &job);

// Whether stamp `stamp` is left out because it would go under a signed page's content.
bool LeftOutOnSignedPage(const Session &session, const stamps::Stamp &stamp);

// The reason a signed document that turned out damaged is not stamped.
Error SignedAndDamaged();

} // namespace engine
