#include "app/gui/icons.h"

#include "app/gui/drawn_icon_engine.h"

#include <QPainter>
#include <QPainterPath>

namespace gui {

namespace {

const QColor kOutline(0x33, 0x3d, 0x4a);
const QColor kSheet(0xfd, 0xfd, 0xfb);
const QColor kSheetFold(0xd6, 0xdc, 0xe4);
const QColor kText(0x9a, 0xa6, 0xb4);
const QColor kGreen(0x2e, 0x9e, 0x4f);
const QColor kRed(0xd0, 0x3b, 0x33);
const QColor kBlue(0x2f, 0x6f, 0xc4);
const QColor kFolder(0xf0, 0xb9, 0x3d);
const QColor kGrey(0x6b, 0x76, 0x84);
const QColor kInk(0xb5, 0x2a, 0x6e);

QIcon Drawn(DrawnIconEngine::Artwork draw) { return QIcon(new DrawnIconEngine(std::move(draw))); }

QPen Outline(qreal width = 1.5) { return QPen(kOutline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A sheet of paper with a folded corner and a few lines of text.
void Sheet(QPainter &p, const QRectF &r)
{
    const qreal fold = r.width() * 0.3;
    QPainterPath sheet;
    sheet.moveTo(r.left(), r.top());
    sheet.lineTo(r.right() - fold, r.top());
    sheet.lineTo(r.right(), r.top() + fold);
    sheet.lineTo(r.right(), r.bottom());
    sheet.lineTo(r.left(), r.bottom());
    sheet.closeSubpath();
    p.setPen(Outline());
    p.setBrush(kSheet);
    p.drawPath(sheet);
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    corner.closeSubpath();
    p.setBrush(kSheetFold);
    p.drawPath(corner);
    p.setPen(QPen(kText, 1.5, Qt::SolidLine, Qt::RoundCap));
    const qreal left = r.left() + r.width() * 0.2;
    for (int i = 0; i < 3; ++i) {
        const qreal y = r.top() + fold + 4 + i * 4.0;
        if (y > r.bottom() - 3)
            break;
        p.drawLine(QPointF(left, y), QPointF(r.right() - r.width() * 0.2, y));
    }
}

// A round badge in the lower right corner with a plus or a minus.
void Badge(QPainter &p, const QColor &colour, bool plus)
{
    const QRectF circle(17, 17, 14, 14);
    p.setPen(QPen(colour.darker(140), 1.2));
    p.setBrush(colour);
    p.drawEllipse(circle);
    p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = circle.center();
    p.drawLine(QPointF(c.x() - 4, c.y()), QPointF(c.x() + 4, c.y()));
    if (plus)
        p.drawLine(QPointF(c.x(), c.y() - 4), QPointF(c.x(), c.y() + 4));
}

void Folder(QPainter &p)
{
    QPainterPath back;
    back.moveTo(2, 8);
    back.lineTo(11, 8);
    back.lineTo(14, 11);
    back.lineTo(28, 11);
    back.lineTo(28, 26);
    back.lineTo(2, 26);
    back.closeSubpath();
    p.setPen(Outline());
    p.setBrush(kFolder.darker(115));
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(2, 26);
    front.lineTo(5, 14);
    front.lineTo(30, 14);
    front.lineTo(27, 26);
    front.closeSubpath();
    p.setBrush(kFolder);
    p.drawPath(front);
}

void Gear(QPainter &p)
{
    const QPointF c(16, 16);
    QPainterPath gear;
    constexpr int kTeeth = 8;
    for (int i = 0; i < kTeeth; ++i) {
        QTransform turn;
        turn.translate(c.x(), c.y());
        turn.rotate(i * 360.0 / kTeeth);
        QPainterPath tooth;
        tooth.addRoundedRect(QRectF(-3, -14.5, 6, 8), 1.2, 1.2);
        gear = gear.united(turn.map(tooth));
    }
    QPainterPath ring;
    ring.addEllipse(c, 10.5, 10.5);
    gear = gear.united(ring);
    QPainterPath hole;
    hole.addEllipse(c, 4, 4);
    gear = gear.subtracted(hole);
    p.setPen(Outline());
    p.setBrush(kGrey);
    p.drawPath(gear);
}

void Circle(QPainter &p, const QColor &colour)
{
    QRadialGradient shade(QPointF(12, 10), 20);
    shade.setColorAt(0, colour.lighter(125));
    shade.setColorAt(1, colour);
    p.setPen(QPen(colour.darker(150), 1.5));
    p.setBrush(shade);
    p.drawEllipse(QRectF(2, 2, 28, 28));
}

} // namespace

void DrawAppIcon(QPainter &p)
{
    Sheet(p, QRectF(3, 1.5, 20, 27));
    // The stamp: a handle, a block and its imprint.
    p.setPen(Outline(1.2));
    p.setBrush(kInk.lighter(130));
    p.drawEllipse(QRectF(19, 5, 9, 7));
    p.drawRect(QRectF(21.5, 11, 4, 7));
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(15, 18, 16, 5), 1.5, 1.5);
    p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(6, 22, 12, 5), 1, 1);
}

QIcon AppIcon() { return Drawn(DrawAppIcon); }

QIcon AddFileIcon()
{
    return Drawn([](QPainter &p) {
        Sheet(p, QRectF(4, 1.5, 19, 26));
        Badge(p, kGreen, true);
    });
}

QIcon AddFolderIcon()
{
    return Drawn([](QPainter &p) {
        Folder(p);
        Badge(p, kGreen, true);
    });
}

QIcon RemoveIcon()
{
    return Drawn([](QPainter &p) {
        Sheet(p, QRectF(4, 1.5, 19, 26));
        Badge(p, kRed, false);
    });
}

QIcon SettingsIcon()
{
    return Drawn([](QPainter &p) { Gear(p); });
}

QIcon HelpIcon()
{
    return Drawn([](QPainter &p) {
        Circle(p, kBlue);
        QFont font;
        font.setPixelSize(21);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QStringLiteral("?"));
    });
}

QIcon StartIcon()
{
    return Drawn([](QPainter &p) {
        Circle(p, kGreen);
        QPainterPath triangle;
        triangle.moveTo(12.5, 9);
        triangle.lineTo(23.5, 16);
        triangle.lineTo(12.5, 23);
        triangle.closeSubpath();
        p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::white);
        p.drawPath(triangle);
    });
}

QIcon StopIcon()
{
    return Drawn([](QPainter &p) {
        Circle(p, kRed);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(10.5, 10.5, 11, 11), 1.5, 1.5);
    });
}

QIcon LockIcon()
{
    return Drawn([](QPainter &p) {
        p.setPen(QPen(kGrey.darker(130), 3.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(9, 3, 14, 16), 0, 180 * 16);
        p.drawLine(QPointF(9, 11), QPointF(9, 15));
        p.drawLine(QPointF(23, 11), QPointF(23, 15));
        p.setPen(Outline());
        p.setBrush(kFolder);
        p.drawRoundedRect(QRectF(5, 14, 22, 16), 2.5, 2.5);
        p.setPen(Qt::NoPen);
        p.setBrush(kOutline);
        p.drawEllipse(QRectF(14, 18.5, 4, 4));
        p.drawRect(QRectF(15.2, 21, 1.6, 5));
    });
}

} // namespace gui
