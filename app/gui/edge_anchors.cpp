#include "app/gui/edge_anchors.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace gui {

EdgeAnchors::EdgeAnchors(QWidget *container, QSize baseSize)
    : QObject(container), container_(container), baseSize_(baseSize)
{
    container_->installEventFilter(this);
}

void EdgeAnchors::Add(QWidget *child, unsigned anchors)
{
    entries_.push_back({child, child->geometry(), anchors});
    Apply(container_->size());
}

bool EdgeAnchors::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == container_ && event->type() == QEvent::Resize)
        Apply(container_->size());
    return QObject::eventFilter(watched, event);
}

void EdgeAnchors::Apply(QSize size) const
{
    // Smaller than the layout: everything stays where it was laid out.
    const int dx = std::max(0, size.width() - baseSize_.width());
    const int dy = std::max(0, size.height() - baseSize_.height());
    for (const Entry &entry : entries_) {
        QRect place = entry.base;
        if (entry.anchors & kFollowRight)
            place.translate(dx, 0);
        if (entry.anchors & kFollowBottom)
            place.translate(0, dy);
        if (entry.anchors & kStretchRight)
            place.setWidth(place.width() + dx);
        if (entry.anchors & kStretchDown)
            place.setHeight(place.height() + dy);
        entry.child->setGeometry(place);
    }
}

} // namespace gui
