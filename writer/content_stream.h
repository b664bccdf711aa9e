// Page content streams. What a page's stream draws is collected in memory while it is open and
// written as one stream object when it ends, with its length given directly: compressed when that
// makes it shorter, encrypted for its own object in an encrypted document. A stream that draws
// nothing is not written at all, and one whose bytes another page of the document already wrote
// (the "q " and "Q " around every page's content, a picture stamp, a fixed text) is shared.
#pragma once

#include <string_view>

namespace writer {

struct Writer;

// Opens a new content stream of the current page (nothing when one is open).
void BeginContentStream(Writer *writer);
// Ends an open text object and writes the stream, or names the one that holds the same bytes
// (nothing when no stream is open, or when it holds nothing).
void EndContentStream(Writer *writer);
// Closes the open stream so that another object can be written, and opens a
// fresh one afterwards with ResumeContentStream. Returns whether one was open.
bool SuspendContentStream(Writer *writer);
void ResumeContentStream(Writer *writer, bool wasOpen);

// The page's finished streams from `first` (an index into the page's stream list) on get the
// stamp's layer.
void SetStreamLayer(Writer *writer, int first, bool underlay);
// The index the open stream takes in the page's stream list once it ends holding something.
int CurrentStreamIndex(const Writer *writer);
// Closes the open stream and opens the next: how a stamp ends.
void NextContentStream(Writer *writer);

// The stream object that holds `content`: written now, or the one written earlier in this
// document with the same bytes. No stream may be open.
long ContentStreamObject(Writer *writer, std::string_view content);

// A stream object holding `content` with dictionary `entries` besides its length (a form
// XObject's): always written anew. No stream may be open.
long FormStreamObject(Writer *writer, std::string_view content, std::string_view entries);

} // namespace writer
