#include "app/gui/settings_sheet.h"

#include "app/gui/page_range_page.h"
#include "app/gui/path_text.h"
#include "app/gui/stamp_list_page.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace gui {

SettingsSheet::SettingsSheet(const app::Profile &profile, QWidget *parent) : QDialog(parent), profile_(profile)
{
    setWindowTitle(tr("Settings"));
    MakeWorkingCopy();

    tabs_ = new QTabWidget(this);
    stampListPage_ = new StampListPage(*working_, tabs_);
    pageRangePage_ = new PageRangePage(*working_, tabs_);
    tabs_->addTab(stampListPage_, tr("Stamp List"));
    tabs_->addTab(pageRangePage_, tr("Page Range"));

    // No Apply and no Help: OK and Cancel at the right edge.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton_ = buttons->button(QDialogButtonBox::Ok);
    cancelButton_ = buttons->button(QDialogButtonBox::Cancel);
    okButton_->setText(tr("OK"));
    cancelButton_->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsSheet::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

SettingsSheet::~SettingsSheet() = default;

void SettingsSheet::MakeWorkingCopy()
{
    // Beside the profile, where only its owner may look (it may hold a password); the temporary
    // folder when that folder cannot take it. Removed with the sheet.
    const QString profileFolder = FromPath(profile_.Path().parent_path());
    workingFolder_ = std::make_unique<QTemporaryDir>(QDir(profileFolder).filePath(QStringLiteral(".settings-XXXXXX")));
    if (!workingFolder_->isValid())
        workingFolder_ = std::make_unique<QTemporaryDir>();
    working_ = std::make_unique<app::Profile>(ToPath(workingFolder_->filePath(QStringLiteral("Profile.ini"))));
    // A profile that cannot be read gives an empty copy; OK then refuses to replace it.
    // A copy that cannot be saved reads back as nothing, and OK then reports it.
    [[maybe_unused]] const platform::Status copied =
        working_->Ini().Save(profile_.Ini().Load().value_or(platform::IniDocument{}));
}

platform::Status SettingsSheet::CommitWorkingCopy() const
{
    const std::optional<platform::IniDocument> changed = working_->Ini().Load();
    if (!changed)
        return platform::Fail(platform::ErrorKind::Read, "the settings made here cannot be read back");
    // Update keeps the profile's permissions and link, and refuses a profile it cannot read.
    return profile_.Ini().Update([&](platform::IniDocument &document) { document = *changed; });
}

void SettingsSheet::accept()
{
    QString rangeError;
    if (!pageRangePage_->CheckCustomRange(&rangeError)) {
        tabs_->setCurrentWidget(pageRangePage_);
        QMessageBox::warning(this, tr("Settings"), tr("The custom page range cannot be read:\n%1").arg(rangeError));
        pageRangePage_->customField()->setFocus();
        pageRangePage_->customField()->selectAll();
        return;
    }
    stampListPage_->Store();
    pageRangePage_->Store();
    if (const platform::Status committed = CommitWorkingCopy(); !committed) {
        const std::string &error = committed.error().message;
        QMessageBox::critical(this, tr("Settings"),
                              tr("The settings cannot be saved: %1")
                                  .arg(error.empty() ? FromPath(profile_.Path()) : FromUtf8(error)));
        return;
    }
    QDialog::accept();
}

} // namespace gui
