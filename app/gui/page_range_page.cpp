#include "app/gui/page_range_page.h"

#include "app/core/page_range_parser.h"
#include "app/gui/custom_range_key_filter.h"
#include "app/gui/dialog_units.h"
#include "app/gui/path_text.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

namespace gui {

PageRangePage::PageRangePage(const app::Profile &profile, QWidget *parent) : QWidget(parent), profile_(profile)
{
    CreateControls();
    ReadSettings();
}

void PageRangePage::CreateControls()
{
    const DialogUnits units(font());
    setMinimumSize(units.Size(277, 139));

    auto *group = new QGroupBox(tr("Page Range"), this);
    units.Place(group, 5, 5, 265, 125);
    group->lower();

    choices_ = new QButtonGroup(this);
    struct Choice {
        const char *text;
        app::PageSelection value;
        int x, y;
    };
    const Choice list[] = {
        {QT_TR_NOOP("All Pages"), app::PageSelection::All, 20, 45},
        {QT_TR_NOOP("First Page"), app::PageSelection::First, 80, 45},
        {QT_TR_NOOP("Last Page"), app::PageSelection::Last, 150, 45},
        {QT_TR_NOOP("Even Pages"), app::PageSelection::Even, 80, 60},
        {QT_TR_NOOP("Odd Pages"), app::PageSelection::Odd, 150, 60},
        {QT_TR_NOOP("Custom Pages (e.g. 1,3,8-10,15-)"), app::PageSelection::Custom, 20, 75},
    };
    for (const Choice &choice : list) {
        auto *button = new QRadioButton(tr(choice.text), this);
        units.Place(button, choice.x, choice.y - 1, choice.value == app::PageSelection::Custom ? 200 : 60, 11);
        choices_->addButton(button, static_cast<int>(choice.value));
    }
    connect(choices_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            OnChoice(id);
    });

    customField_ = new QLineEdit(this);
    customField_->setObjectName(QStringLiteral("customPagesField"));
    customField_->setMaxLength(255);
    customField_->installEventFilter(new CustomRangeKeyFilter(customField_));
    customField_->setValidator(new CustomRangeValidator(customField_));
    units.Place(customField_, 20, 87, 235, 13);
}

void PageRangePage::ReadSettings()
{
    const app::PageChoice choice = profile_.ReadPageChoice();
    const int selection = static_cast<int>(choice.selection);
    if (QAbstractButton *button = choices_->button(selection))
        button->setChecked(true);
    customField_->setText(FromUtf8(choice.customPages));
    customField_->setEnabled(choice.selection == app::PageSelection::Custom);
}

void PageRangePage::OnChoice(int selection) { customField_->setEnabled(selection == static_cast<int>(app::PageSelection::Custom)); }

void PageRangePage::Store() const
{
    app::PageChoice choice;
    choice.selection = app::PageSelectionFromValue(choices_->checkedId());
    choice.customPages = ToUtf8(customField_->text());
    profile_.WritePageChoice(choice);
}

bool PageRangePage::CheckCustomRange(QString *error) const
{
    if (choices_->checkedId() != static_cast<int>(app::PageSelection::Custom))
        return true;
    // The grammar does not depend on the page count.
    app::PageRangeParser parser;
    if (parser.Parse(ToUtf8(customField_->text()), 1))
        return true;
    *error = FromUtf8(parser.Error());
    return false;
}

} // namespace gui
