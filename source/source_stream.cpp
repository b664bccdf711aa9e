/*
 * Serves poppler's reads from blocks of the shared SourceBytes: first_, next_ and end_ point into
 * block_, which the stream keeps alive through its shared pointer. MoveTo only records a position
 * and drops the window; the next read finds it empty and calls Fill, which gets the block and
 * clips it to End. Copies and substreams share the same bytes but hold their own position.
 */
#include "source/source_stream.h"

#include <algorithm>
#include <cstring>

namespace writer {

SourceStream::SourceStream(std::shared_ptr<SourceBytes> bytes, Goffset start, bool limited, Goffset length,
                           Object &&dict)
    : BaseStream(std::move(dict), length), bytes_(std::move(bytes)), start_(std::max<Goffset>(start, 0)),
      limited_(limited), position_(start_)
{
}

BaseStream *SourceStream::copy() { return new SourceStream(bytes_, start_, limited_, length, dict.copy()); }

Stream *SourceStream::makeSubStream(Goffset start, bool limited, Goffset length, Object &&dict)
{
    return new SourceStream(bytes_, start, limited, length, std::move(dict));
}

Goffset SourceStream::End() const
{
    const Goffset all = bytes_->length();
    // Comparing with all - length avoids the overflow that start_ + length could give; a view
    // reaching past the bytes ends where they end.
    if (!limited_ || length < 0 || start_ > all - length)
        return all;
    return start_ + length;
}

void SourceStream::MoveTo(Goffset position)
{
    position_ = position;
    block_.reset();
    first_ = next_ = end_ = nullptr;
}

bool SourceStream::Fill()
{
    // Taken before MoveTo clears the window, since getPos adds the bytes already consumed.
    const Goffset position = getPos();
    const Goffset end = End();
    MoveTo(position);
    if (position < 0 || position >= end)
        return false;
    block_ = bytes_->BlockAt(position);
    if (!block_)
        return false;
    const Goffset within = position - block_->start;
    const Goffset available = std::min<Goffset>(static_cast<Goffset>(block_->size) - within, end - position);
    first_ = next_ = block_->data.get() + within;
    end_ = first_ + available;
    return available > 0;
}

int SourceStream::getChars(int count, unsigned char *buffer)
{
    int done = 0;
    while (done < count) {
        if (next_ >= end_ && !Fill())
            break;
        const int n = static_cast<int>(std::min<Goffset>(end_ - next_, count - done));
        std::memcpy(buffer + done, next_, static_cast<std::size_t>(n));
        next_ += n;
        done += n;
    }
    return done;
}

void SourceStream::reset()
{
    // close returns to this position; a second reset before close overwrites it.
    savedPosition_ = getPos();
    saved_ = true;
    MoveTo(start_);
}

void SourceStream::close()
{
    if (saved_) {
        MoveTo(savedPosition_);
        saved_ = false;
    }
}

void SourceStream::setPos(Goffset pos, int dir)
{
    if (dir >= 0) {
        MoveTo(pos);
        return;
    }
    // From the end: of the view when it is limited, of the bytes otherwise.
    const Goffset end = End();
    // With 100 bytes, setPos(10, -1) moves to 90; a pos beyond the end is clamped to 0.
    MoveTo(std::max<Goffset>(end - std::min(std::max<Goffset>(pos, 0), end), 0));
}

void SourceStream::moveStart(Goffset delta)
{
    start_ += delta;
    MoveTo(start_);
}

} // namespace writer
