#include "app/gui/stamp_list_page.h"

#include "app/gui/dialog_units.h"
#include "app/gui/image_stamp_editor.h"
#include "app/gui/line_stamp_editor.h"
#include "app/gui/path_text.h"
#include "app/gui/text_stamp_editor.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

namespace gui {

namespace {

std::unique_ptr<StampEditor> MakeEditor(std::int32_t stype, app::Profile &profile, int number, EditorMode mode,
                                        QWidget *parent)
{
    switch (stype) {
    case app::kImageStamp:
        return std::make_unique<ImageStampEditor>(profile, number, mode, parent);
    case app::kLineStamp:
        return std::make_unique<LineStampEditor>(profile, number, mode, parent);
    default:
        return std::make_unique<TextStampEditor>(profile, number, mode, parent);
    }
}

// The name a new or edited stamp shows when its section has none.
std::string_view DefaultName(std::int32_t stype)
{
    switch (stype) {
    case app::kImageStamp:
        return "Image Stamp";
    case app::kLineStamp:
        return "Line Stamp";
    default:
        return "Text Stamp";
    }
}

} // namespace

QString StampListPage::TypeText(std::int32_t stype)
{
    switch (stype) {
    case app::kTextStamp:
        return tr("Text");
    case app::kImageStamp:
        return tr("Image");
    case app::kLineStamp:
        return tr("Line");
    default:
        return QString();
    }
}

QString StampListPage::PositionText(std::int32_t spos)
{
    static const char *const names[] = {
        QT_TR_NOOP("Top-Left"),    QT_TR_NOOP("Top-Center"),    QT_TR_NOOP("Top-Right"),
        QT_TR_NOOP("Center-Left"), QT_TR_NOOP("Center"),        QT_TR_NOOP("Center-Right"),
        QT_TR_NOOP("Bottom-Left"), QT_TR_NOOP("Bottom-Center"), QT_TR_NOOP("Bottom-Right"),
    };
    return spos >= 0 && spos <= 8 ? tr(names[spos]) : QString();
}

StampListPage::StampListPage(app::Profile &profile, QWidget *parent) : QWidget(parent), profile_(profile)
{
    CreateControls();
    ReadStamps();
}

void StampListPage::CreateControls()
{
    const DialogUnits units(font());
    setMinimumSize(units.Size(277, 154));

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("stampList"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setAllColumnsShowFocus(true);
    list_->setHeaderLabels({tr("Stamp Name"), tr("Stamp Type"), tr("Position")});
    list_->header()->setStretchLastSection(false);
    const int widths[] = {120, 80, 80};
    for (int column = kNameColumn; column <= kPositionColumn; ++column) {
        list_->setColumnWidth(column, units.ClassicPixels(widths[column]));
        list_->headerItem()->setTextAlignment(column, column == kNameColumn ? Qt::AlignLeft | Qt::AlignVCenter
                                                                           : Qt::AlignCenter);
    }
    units.Place(list_, 5, 10, 210, 134);

    const auto button = [&](const QString &text, const char *name, int y) {
        auto *pushButton = new QPushButton(text, this);
        pushButton->setObjectName(QLatin1String(name));
        units.Place(pushButton, 220, y, 50, 14);
        return pushButton;
    };
    addTextButton_ = button(tr("Add Text"), "addTextButton", 10);
    addImageButton_ = button(tr("Add Image"), "addImageButton", 30);
    addLineButton_ = button(tr("Add Line"), "addLineButton", 50);
    editButton_ = button(tr("Edit"), "editButton", 70);
    deleteButton_ = button(tr("Delete"), "deleteButton", 90);
    moveUpButton_ = button(tr("Move Up"), "moveUpButton", 110);
    moveDownButton_ = button(tr("Move Down"), "moveDownButton", 130);
    moveUpButton_->setToolTip(tr("Draw the selected stamp earlier (below the stamps after it)"));
    moveDownButton_->setToolTip(tr("Draw the selected stamp later (above the stamps before it)"));

    connect(addTextButton_, &QPushButton::clicked, this, [this] { OnAdd(app::kTextStamp); });
    connect(addImageButton_, &QPushButton::clicked, this, [this] { OnAdd(app::kImageStamp); });
    connect(addLineButton_, &QPushButton::clicked, this, [this] { OnAdd(app::kLineStamp); });
    connect(editButton_, &QPushButton::clicked, this, &StampListPage::OnEdit);
    connect(deleteButton_, &QPushButton::clicked, this, &StampListPage::OnDelete);
    connect(moveUpButton_, &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(moveDownButton_, &QPushButton::clicked, this, [this] { OnMove(1); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &StampListPage::UpdateButtons);
    // A double-click edits the stamp it lands on.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        list_->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        OnEdit();
    });
}

QTreeWidgetItem *StampListPage::AppendRow(const QString &name, std::int32_t stype, std::int32_t spos, bool enabled)
{
    auto *item = new QTreeWidgetItem(list_, QStringList{name, TypeText(stype), PositionText(spos)});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(kNameColumn, enabled ? Qt::Checked : Qt::Unchecked);
    item->setTextAlignment(kTypeColumn, Qt::AlignCenter);
    item->setTextAlignment(kPositionColumn, Qt::AlignCenter);
    return item;
}

void StampListPage::ReadStamps()
{
    const int count = profile_.ReadStampCount(-1);
    for (int number = 0; number < count; ++number) {
        const app::StampRecord stamp = profile_.ReadStamp(number, app::StampDefaults::StampList);
        AppendRow(FromUtf8(stamp.sname), stamp.stype, stamp.spos, stamp.scheck == 1);
    }
    list_->setFocus();
    if (QTreeWidgetItem *first = list_->topLevelItem(0))
        list_->setCurrentItem(first);
    UpdateButtons();
}

void StampListPage::UpdateButtons()
{
    const qsizetype selected = list_->selectedItems().size();
    deleteButton_->setEnabled(selected >= 1);
    editButton_->setEnabled(selected == 1);
    const int row = selected == 1 ? list_->indexOfTopLevelItem(list_->selectedItems().front()) : -1;
    moveUpButton_->setEnabled(row > 0);
    moveDownButton_->setEnabled(row >= 0 && row + 1 < list_->topLevelItemCount());
}

void StampListPage::RefreshRow(QTreeWidgetItem *item, int number, std::int32_t stype)
{
    const std::string section = app::Profile::StampSection(number);
    item->setText(kNameColumn, FromUtf8(profile_.Ini().ReadString(section, "sname", DefaultName(stype))));
    item->setText(kPositionColumn, PositionText(profile_.Ini().ReadInt(section, "spos", 0)));
}

void StampListPage::OnAdd(std::int32_t stype)
{
    const int number = list_->topLevelItemCount();
    std::unique_ptr<StampEditor> editor = MakeEditor(stype, profile_, number, EditorMode::Add, this);
    if (editor->exec() != QDialog::Accepted)
        return;
    // The editor wrote the new section, stCount and its enabled flag.
    QTreeWidgetItem *item = AppendRow(QString(), stype, 0, true);
    RefreshRow(item, number, stype);
    UpdateButtons();
}

void StampListPage::OnEdit()
{
    const QList<QTreeWidgetItem *> selected = list_->selectedItems();
    if (selected.isEmpty())
        return;
    // The first selected row in list order.
    int number = list_->topLevelItemCount();
    for (QTreeWidgetItem *item : selected)
        number = std::min(number, list_->indexOfTopLevelItem(item));
    QTreeWidgetItem *item = list_->topLevelItem(number);
    const QString type = item->text(kTypeColumn);
    std::int32_t stype = -1;
    if (type.compare(QLatin1String("text"), Qt::CaseInsensitive) == 0)
        stype = app::kTextStamp;
    else if (type.compare(QLatin1String("image"), Qt::CaseInsensitive) == 0)
        stype = app::kImageStamp;
    else if (type.compare(QLatin1String("line"), Qt::CaseInsensitive) == 0)
        stype = app::kLineStamp;
    if (stype < 0)
        return;
    std::unique_ptr<StampEditor> editor = MakeEditor(stype, profile_, number, EditorMode::Edit, this);
    if (editor->exec() == QDialog::Accepted)
        RefreshRow(item, number, stype);
}

void StampListPage::OnDelete()
{
    std::vector<int> rows;
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        if (list_->topLevelItem(row)->isSelected())
            rows.push_back(row);
    }
    if (rows.empty())
        return;
    profile_.DeleteStamps(rows);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        delete list_->takeTopLevelItem(*it);
    UpdateButtons();
}

void StampListPage::OnMove(int step)
{
    const QList<QTreeWidgetItem *> selected = list_->selectedItems();
    if (selected.size() != 1)
        return;
    const int row = list_->indexOfTopLevelItem(selected.front());
    const int other = row + step;
    if (other < 0 || other >= list_->topLevelItemCount())
        return;
    // The sections first: the rows follow only what the profile holds.
    if (!profile_.SwapStamps(row, other))
        return;
    QTreeWidgetItem *item = list_->takeTopLevelItem(row);
    list_->insertTopLevelItem(other, item);
    list_->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    UpdateButtons();
}

void StampListPage::Store() const
{
    std::vector<bool> enabled;
    for (int row = 0; row < list_->topLevelItemCount(); ++row)
        enabled.push_back(list_->topLevelItem(row)->checkState(kNameColumn) == Qt::Checked);
    profile_.StoreEnabledFlags(enabled);
}

} // namespace gui
