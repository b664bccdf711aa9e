// Children placed at fixed positions (dialog units) that keep their place relative to the right
// and bottom edges of a container that grows: each one stays, follows an edge, or stretches with
// it. The container's size at the time of Add() is the size the positions were made for.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace gui {

class EdgeAnchors : public QObject {
    Q_OBJECT
public:
    enum Anchor : unsigned {
        kStay = 0,
        kFollowRight = 1,   // moves right as the container widens
        kFollowBottom = 2,  // moves down as the container grows taller
        kStretchRight = 4,  // widens with the container
        kStretchDown = 8,   // grows taller with the container
    };

    // Watches container's size; baseSize is the size the children's places were laid out for.
    EdgeAnchors(QWidget *container, QSize baseSize);

    void Add(QWidget *child, unsigned anchors);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        QWidget *child;
        QRect base;
        unsigned anchors;
    };
    void Apply(QSize size) const;

    QWidget *container_;
    QSize baseSize_;
    std::vector<Entry> entries_;
};

} // namespace gui
