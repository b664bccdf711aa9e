// The main window's file list: one row per listed file, and the FileEntry of each row kept in
// step with the rows (entry i belongs to row i), since the run reads the entries. A file is
// listed once: the list knows every listed file by its canonical path. The File column takes
// the room the other columns leave and shows long paths elided in the middle, so that the file's
// name stays visible; the whole path is the cell's tooltip. The Details column says why a file
// failed or was skipped and what was noted beside its stamps; the Status cell has it as tooltip.
#pragma once

#include "app/core/batch_run.h"

#include <QSet>
#include <QTreeWidget>

#include <vector>

namespace gui {

class FileListView : public QTreeWidget {
    Q_OBJECT
public:
    enum Column { kFileColumn = 0, kSizeColumn, kPagesColumn, kStatusColumn, kDetailsColumn };

    explicit FileListView(QWidget *parent = nullptr);

    int RowCount() const { return topLevelItemCount(); }
    const std::vector<app::FileEntry> &Entries() const { return entries_; }
    app::FileEntry &Entry(int row) { return entries_.at(static_cast<std::size_t>(row)); }

    // Whether the file at path (however it is spelled) is listed.
    bool Contains(const QString &path) const;
    // The name a file is known by: its canonical path, or its absolute path when it is gone.
    static QString FileKey(const QString &path);

    // Appends a row and its entry; answers the new row.
    int AppendRow(app::FileEntry entry, const QString &file, const QString &size, const QString &pages,
                  const QString &status);
    // Removes the rows (any order) with their entries.
    void RemoveRows(std::vector<int> rows);
    void ClearRows();

    QString Cell(int row, Column column) const;
    void SetCell(int row, Column column, const QString &text);
    // The row's details (empty: none), also the tooltip of its Status and Details cells.
    void SetDetails(int row, const QString &text);

    // The selected rows in ascending order.
    std::vector<int> SelectedRows() const;
    // Selects the row alone and scrolls it into view.
    void SelectOnly(int row);

    // While a run is active the Delete key and Ctrl+A do nothing.
    void SetRunning(bool running) { running_ = running; }

signals:
    // The Delete key, outside a run.
    void deleteKeyPressed();
    // A mouse button released over the list (after the selection followed the click).
    void clickedInList();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void FitFileColumn();

    std::vector<app::FileEntry> entries_;
    QSet<QString> keys_;  // FileKey of every row
    int fileColumnWidth_ = 0;  // the File column's width when the list has its first size
    bool running_ = false;
};

} // namespace gui
