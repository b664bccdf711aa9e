#include "app/gui/file_list_view.h"

#include "app/gui/dialog_units.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

namespace gui {

FileListView::FileListView(QWidget *parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setDragEnabled(false);
    // Dropped files are taken by the window, whichever child they land on.
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);

    setHeaderLabels({tr("File"), tr("Size"), tr("Pages"), tr("Status"), tr("Details")});
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    const DialogUnits units(font());
    // Size, Pages and Status narrow enough that Details fits beside them in the first window.
    const int widths[] = {200, 70, 50, 110, 120};
    for (int column = kFileColumn; column <= kDetailsColumn; ++column) {
        setColumnWidth(column, units.ClassicPixels(widths[column]));
        const bool leftAligned = column == kFileColumn || column == kDetailsColumn;
        headerItem()->setTextAlignment(column, leftAligned ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    }
    fileColumnWidth_ = columnWidth(kFileColumn);
    // "/home/me/…/reports/2024-03.pdf": the end of a path is the file's name.
    setTextElideMode(Qt::ElideMiddle);
}

QString FileListView::FileKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

bool FileListView::Contains(const QString &path) const { return keys_.contains(FileKey(path)); }

void FileListView::resizeEvent(QResizeEvent *event)
{
    QTreeWidget::resizeEvent(event);
    FitFileColumn();
}

void FileListView::FitFileColumn()
{
    int others = 0;
    for (int column = kSizeColumn; column <= kDetailsColumn; ++column)
        others += columnWidth(column);
    setColumnWidth(kFileColumn, std::max(fileColumnWidth_, viewport()->width() - others));
}

int FileListView::AppendRow(app::FileEntry entry, const QString &file, const QString &size, const QString &pages,
                            const QString &status)
{
    auto *item = new QTreeWidgetItem(this, QStringList{file, size, pages, status, QString()});
    for (int column = kSizeColumn; column <= kStatusColumn; ++column)
        item->setTextAlignment(column, Qt::AlignCenter);
    item->setToolTip(kFileColumn, file);
    const QString key = FileKey(file);
    item->setData(kFileColumn, Qt::UserRole, key);
    keys_.insert(key);
    entries_.push_back(std::move(entry));
    return RowCount() - 1;
}

void FileListView::RemoveRows(std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the highest to the lowest, so that the rows still to go keep their numbers.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const int row = *it;
        if (row < 0 || row >= RowCount())
            continue;
        QTreeWidgetItem *item = takeTopLevelItem(row);
        keys_.remove(item->data(kFileColumn, Qt::UserRole).toString());
        delete item;
        entries_.erase(entries_.begin() + row);
    }
}

void FileListView::ClearRows()
{
    clear();
    entries_.clear();
    keys_.clear();
}

QString FileListView::Cell(int row, Column column) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

void FileListView::SetCell(int row, Column column, const QString &text)
{
    if (QTreeWidgetItem *item = topLevelItem(row))
        item->setText(column, text);
}

void FileListView::SetDetails(int row, const QString &text)
{
    QTreeWidgetItem *item = topLevelItem(row);
    if (!item)
        return;
    item->setText(kDetailsColumn, text);
    item->setToolTip(kDetailsColumn, text);
    item->setToolTip(kStatusColumn, text);
}

std::vector<int> FileListView::SelectedRows() const
{
    std::vector<int> rows;
    for (int row = 0; row < RowCount(); ++row) {
        if (topLevelItem(row)->isSelected())
            rows.push_back(row);
    }
    return rows;
}

void FileListView::SelectOnly(int row)
{
    QTreeWidgetItem *item = topLevelItem(row);
    if (!item)
        return;
    clearSelection();
    setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollToItem(item);
}

void FileListView::keyPressEvent(QKeyEvent *event)
{
    const bool selectAll = event->matches(QKeySequence::SelectAll);
    if (event->key() == Qt::Key_Delete || selectAll) {
        if (!running_) {
            if (selectAll)
                this->selectAll(); // the counter is not updated
            else
                emit deleteKeyPressed();
        }
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void FileListView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeWidget::mouseReleaseEvent(event);
    emit clickedInList();
}

} // namespace gui
