#include "app/gui/custom_range_key_filter.h"

#include <QKeyEvent>

namespace gui {

bool CustomRangeKeyFilter::IsRangeCharacter(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(',') || c == QLatin1Char('-') ||
           c == QLatin1Char(' ');
}

bool CustomRangeKeyFilter::Passes(const QKeyEvent &event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return true;
    const QString text = event.text();
    for (const QChar c : text) {
        // Backspace, Delete, arrows, Home, End and Tab type nothing printable.
        if (c.isPrint() && !IsRangeCharacter(c))
            return false;
    }
    return true;
}

bool CustomRangeKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && !Passes(*static_cast<QKeyEvent *>(event)))
        return true; // discarded before the field sees it
    return QObject::eventFilter(watched, event);
}

CustomRangeValidator::CustomRangeValidator(QObject *parent)
    : QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9, -]*")), parent)
{
}

} // namespace gui
