// The settings sheet's "Stamp List" page: the stamps of the profile with their enabled flags, in
// the order they are drawn. The editors, Delete and the moves write the sheet's working copy of
// the profile at once; the enabled flags are written when the sheet is confirmed.
#pragma once

#include "app/core/profile.h"

#include <QWidget>

#include <cstdint>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace gui {

class StampListPage : public QWidget {
    Q_OBJECT
public:
    enum Column { kNameColumn = 0, kTypeColumn, kPositionColumn };

    StampListPage(app::Profile &profile, QWidget *parent = nullptr);

    // The sheet was confirmed: stCount and every row's enabled flag.
    void Store() const;

    QTreeWidget *list() const { return list_; }
    QPushButton *addTextButton() const { return addTextButton_; }
    QPushButton *addImageButton() const { return addImageButton_; }
    QPushButton *addLineButton() const { return addLineButton_; }
    QPushButton *editButton() const { return editButton_; }
    QPushButton *deleteButton() const { return deleteButton_; }
    QPushButton *moveUpButton() const { return moveUpButton_; }
    QPushButton *moveDownButton() const { return moveDownButton_; }

    // The cell texts of a stamp type and a position.
    static QString TypeText(std::int32_t stype);
    static QString PositionText(std::int32_t spos);

public slots:
    void OnAdd(std::int32_t stype);
    void OnEdit();
    void OnDelete();
    // The one selected stamp changes places with its neighbour above (-1) or below (+1).
    void OnMove(int step);

private:
    void CreateControls();
    void ReadStamps();
    void UpdateButtons();
    QTreeWidgetItem *AppendRow(const QString &name, std::int32_t stype, std::int32_t spos, bool enabled);
    // The name and position of a stamp section as the list shows them after an editor's OK.
    void RefreshRow(QTreeWidgetItem *item, int number, std::int32_t stype);

    app::Profile &profile_;
    QTreeWidget *list_ = nullptr;
    QPushButton *addTextButton_ = nullptr;
    QPushButton *addImageButton_ = nullptr;
    QPushButton *addLineButton_ = nullptr;
    QPushButton *editButton_ = nullptr;
    QPushButton *deleteButton_ = nullptr;
    QPushButton *moveUpButton_ = nullptr;
    QPushButton *moveDownButton_ = nullptr;
};

} // namespace gui
