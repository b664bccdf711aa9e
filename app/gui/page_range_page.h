// The settings sheet's "Page Range" page: which pages a run stamps. Written to the profile
// ("psel", "cpages") when the sheet is confirmed, which it refuses while a custom range chosen
// cannot be read.
#pragma once

#include "app/core/profile.h"

#include <QWidget>

class QButtonGroup;
class QLineEdit;

namespace gui {

class PageRangePage : public QWidget {
    Q_OBJECT
public:
    PageRangePage(const app::Profile &profile, QWidget *parent = nullptr);

    // The sheet was confirmed.
    void Store() const;
    // With "Custom Pages" chosen: whether the expression can be read, and when not, the
    // parser's reason. Any other choice does not use the expression and passes.
    bool CheckCustomRange(QString *error) const;

    QLineEdit *customField() const { return customField_; }
    QButtonGroup *choices() const { return choices_; }

private:
    void CreateControls();
    void ReadSettings();
    void OnChoice(int selection);

    const app::Profile &profile_;
    QButtonGroup *choices_ = nullptr;
    QLineEdit *customField_ = nullptr;
};

} // namespace gui
