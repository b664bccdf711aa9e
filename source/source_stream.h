// poppler's view of a document's original bytes: a base stream that reads
// through the document's shared block cache instead of a file of its own.
#pragma once

#include "source/source_bytes.h"

#include <Object.h>
#include <Stream.h>

#include <cstdint>
#include <memory>

namespace writer {

class SourceStream final : public BaseStream {
public:
    // The bytes [start, start + length) when `limited`, else from `start` to the end
    // of what `bytes` holds.
    SourceStream(std::shared_ptr<SourceBytes> bytes, Goffset start, bool limited, Goffset length, Object &&dict);

    BaseStream *copy() override;
    Stream *makeSubStream(Goffset start, bool limited, Goffset length, Object &&dict) override;
    StreamKind getKind() const override { return strWeird; }
    void reset() override;
    void close() override;
    int getChar() override { return (next_ >= end_ && !Fill()) ? EOF : (*next_++ & 0xff); }
    int lookChar() override { return (next_ >= end_ && !Fill()) ? EOF : (*next_ & 0xff); }
    Goffset getPos() override { return position_ + (next_ - first_); }
    void setPos(Goffset pos, int dir = 0) override;
    Goffset getStart() override { return start_; }
    void moveStart(Goffset delta) override;
    int getUnfilteredChar() override { return getChar(); }
    void unfilteredReset() override { reset(); }

private:
    bool hasGetChars() override { return true; }
    int getChars(int count, unsigned char *buffer) override;

    // Points the window at the block holding the current position.
    bool Fill();
    void MoveTo(Goffset position);
    Goffset End() const;

    std::shared_ptr<SourceBytes> bytes_;
    Goffset start_;
    bool limited_;
    std::shared_ptr<const SourceBytes::Block> block_;
    // The bytes of block_ from `position_` on that this stream may read.
    const char *first_ = nullptr;
    const char *next_ = nullptr;
    const char *end_ = nullptr;
    Goffset position_;
    Goffset savedPosition_ = 0;
    bool saved_ = false;
};

} // namespace writer
