// The "Settings" sheet: the stamp list and the page range. Everything done in the sheet (stamps
// added, edited, deleted, moved, ticked, and the page range) goes into a working copy of the
// profile; "OK" puts that copy in the profile's place, "Cancel" leaves the profile as it was.
#pragma once

#include "app/core/profile.h"

#include <QDialog>

#include <memory>

class QPushButton;
class QTabWidget;
class QTemporaryDir;

namespace gui {

class PageRangePage;
class StampListPage;

class SettingsSheet : public QDialog {
    Q_OBJECT
public:
    SettingsSheet(const app::Profile &profile, QWidget *parent = nullptr);
    ~SettingsSheet() override;

    StampListPage *stampListPage() const { return stampListPage_; }
    PageRangePage *pageRangePage() const { return pageRangePage_; }
    QTabWidget *tabs() const { return tabs_; }
    QPushButton *okButton() const { return okButton_; }
    QPushButton *cancelButton() const { return cancelButton_; }
    // The copy the pages and the editors work on.
    const app::Profile &WorkingProfile() const { return *working_; }

    // Refused, the sheet staying open, while the custom page range cannot be read or the
    // profile cannot be written.
    void accept() override;

private:
    // The profile's text in a private folder beside it (or in the temporary folder).
    void MakeWorkingCopy();
    platform::Status CommitWorkingCopy() const;

    const app::Profile &profile_;
    std::unique_ptr<QTemporaryDir> workingFolder_;
    std::unique_ptr<app::Profile> working_;
    QTabWidget *tabs_ = nullptr;
    StampListPage *stampListPage_ = nullptr;
    PageRangePage *pageRangePage_ = nullptr;
    QPushButton *okButton_ = nullptr;
    QPushButton *cancelButton_ = nullptr;
};

} // namespace gui
