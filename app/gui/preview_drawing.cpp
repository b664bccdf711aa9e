#include "app/gui/preview_drawing.h"

#include "compose/dynamic_text.h"

#include <QImage>
#include <QRegularExpression>
#include <QTransform>

namespace gui {

QString ExpandPreviewText(QString text, const QDateTime &now)
{
    const QTime time = now.time();
    const QDate date = now.date();
    const QString clock = QString::asprintf("%02d:%02d:%02d", time.hour(), time.minute(), time.second());
    const QString yearFirst = QString::asprintf("%d-%02d-%02d", date.year(), date.month(), date.day());
    const QString dayFirst = QString::asprintf("%02d-%02d-%d", date.day(), date.month(), date.year());
    const std::pair<QString, QString> replacements[] = {
        {QStringLiteral("\\t"), clock},
        {QStringLiteral("\\d"), yearFirst},
        {QStringLiteral("\\D"), dayFirst},
        {QStringLiteral("\\p"), QStringLiteral("1")},
        {QStringLiteral("\\P+"), QStringLiteral("1+")},
        {QStringLiteral("\\P-"), QStringLiteral("1-")},
        {QStringLiteral("\\c"), QStringLiteral("1")},
        {QStringLiteral("\\n"), QStringLiteral("\n")},
        {QStringLiteral("\\\\"), QStringLiteral("\\")},
        {QStringLiteral("\\f"), QStringLiteral("filename")},
        {QStringLiteral("\\F"), QStringLiteral("pathname")},
    };
    // A Bates token shows the run's first number; the other tokens are replaced after it, so that
    // its digits are not taken for anything else.
    static const QRegularExpression bates(QStringLiteral("\\\\N\\[([^\\[\\]\\\\]{0,64})\\]"));
    QString expanded;
    qsizetype from = 0;
    for (auto match = bates.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        expanded += text.mid(from, found.capturedStart() - from);
        const auto token = compose::ParseBatesToken(found.captured(1).toStdString());
        expanded += token ? QString::fromStdString(token->Format(token->start, 0)) : found.captured(0);
        from = found.capturedEnd();
    }
    text = expanded + text.mid(from);
    for (const auto &[token, value] : replacements)
        text.replace(token, value);
    return text;
}

QFont PreviewFont(const QString &standardName)
{
    QFont font;
    const bool bold = standardName.contains(QLatin1String("Bold"));
    const bool italic = standardName.contains(QLatin1String("Italic")) || standardName.contains(QLatin1String("Oblique"));
    if (standardName.startsWith(QLatin1String("Times"))) {
        font.setFamily(QStringLiteral("Times New Roman"));
        font.setStyleHint(QFont::Serif);
    } else if (standardName.startsWith(QLatin1String("Courier"))) {
        font.setFamily(QStringLiteral("Courier New"));
        font.setStyleHint(QFont::TypeWriter);
    } else if (standardName.startsWith(QLatin1String("Helvetica"))) {
        font.setFamily(QStringLiteral("Helvetica"));
        font.setStyleHint(QFont::SansSerif);
    } else {
        font.setFamily(standardName);
        return font;
    }
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QPoint PlaceInFrame(const QSize &frame, const QSize &block, int position, int offsetX, int offsetY)
{
    if (position < 0 || position > 8)
        position = 0;
    const int column = position % 3;
    const int row = position / 3;
    const int x = column == 0 ? 0 : column == 1 ? (frame.width() - block.width()) / 2 : frame.width() - block.width();
    const int y = row == 0 ? 0 : row == 1 ? (frame.height() - block.height()) / 2 : frame.height() - block.height();
    return {x + offsetX, y + offsetY};
}

QColor ColorFromValue(std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    return QColor(static_cast<int>(bits & 0xff), static_cast<int>((bits >> 8) & 0xff), static_cast<int>((bits >> 16) & 0xff));
}

std::int32_t ValueFromColor(const QColor &color)
{
    return color.red() + 256 * color.green() + 65536 * color.blue();
}

QImage Rotated(const QImage &image, int degrees)
{
    if (degrees % 360 == 0)
        return image;
    // Qt turns clockwise on the screen for positive angles; the stamp turns counterclockwise.
    return image.transformed(QTransform().rotate(-degrees), Qt::SmoothTransformation);
}

} // namespace gui
