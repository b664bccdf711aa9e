#include "app/gui/main_window.h"

#include "app/core/bates_log.h"
#include "app/core/document_open.h"
#include "app/core/magick_image_converter.h"
#include "app/gui/dialog_units.h"
#include "app/gui/edge_anchors.h"
#include "app/gui/file_list_view.h"
#include "app/gui/icons.h"
#include "app/gui/installed_files.h"
#include "app/gui/password_dialog.h"
#include "app/gui/path_text.h"
#include "app/gui/run_signals.h"
#include "app/gui/settings_sheet.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>

#include <chrono>
#include <utility>

namespace gui {

namespace {

constexpr int kCopyToFolderMode = 2;

// "%d KB": the integer part of size / 1024 + 0.9.
QString SizeText(qint64 bytes)
{
    return QStringLiteral("%1 KB").arg(static_cast<qint64>(static_cast<double>(bytes) / 1024.0 + 0.9));
}

QString WithFinalSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void OpenWithAssociatedApplication(const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

// The Details of a row whose file no known password opens.
QString LockedDetails()
{
    return QObject::tr("no password given opens it: right-click the row, Enter Open Password");
}

// The Details of a row whose file already carries stamps of ours.
QString StampedBeforeDetails() { return QObject::tr("stamped before: it carries stamps of an earlier run"); }

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), profile_(app::Profile::DefaultLocation())
{
    setWindowTitle(tr("Corvane Plattero"));
    setWindowIcon(AppIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setAcceptDrops(true);

    CreateControls();
    CreateStatusLine();
    ConnectSignals();
    ReadSettings();
    ApplyOutputMode();
}

MainWindow::~MainWindow()
{
    // A run still going finishes its current file before the window's parts go away.
    batchRun_.reset();
}

void MainWindow::CreateControls()
{
    auto *client = new QWidget(this);
    setCentralWidget(client);
    const DialogUnits units(font());
    // The layout's size is the least the window takes; what it gains goes to the file list.
    client->setMinimumSize(units.Size(402, 234));
    client->resize(client->minimumSize());

    const auto largeButton = [&](const QString &text, const QIcon &icon, const char *name, int x) {
        auto *button = new QPushButton(icon, text, client);
        button->setObjectName(QLatin1String(name));
        button->setIconSize(QSize(units.Y(12), units.Y(12)));
        units.Place(button, x, 5, 65, 25);
        return button;
    };
    addButton_ = largeButton(tr("Add"), AddFileIcon(), "addButton", 5);
    addFolderButton_ = largeButton(tr("Add Folder"), AddFolderIcon(), "addFolderButton", 75);
    removeButton_ = largeButton(tr("Remove"), RemoveIcon(), "removeButton", 145);
    removeButton_->setEnabled(false);
    settingsButton_ = largeButton(tr("Settings"), SettingsIcon(), "settingsButton", 215);

    helpButton_ = new QToolButton(client);
    helpButton_->setObjectName(QStringLiteral("helpButton"));
    helpButton_->setIcon(HelpIcon());
    helpButton_->setIconSize(QSize(units.Y(13), units.Y(13)));
    helpButton_->setToolTip(tr("Help"));
    units.Place(helpButton_, 375, 5, 20, 20);

    fileList_ = new FileListView(client);
    fileList_->setObjectName(QStringLiteral("fileList"));
    fileList_->setContextMenuPolicy(Qt::CustomContextMenu);
    units.Place(fileList_, 5, 35, 390, 140);

    auto *group = new QGroupBox(tr("Output Mode"), client);
    units.Place(group, 5, 180, 300, 50);
    group->lower();

    modeCombo_ = new QComboBox(client);
    modeCombo_->setObjectName(QStringLiteral("modeCombo"));
    modeCombo_->addItems({tr("Stamp and overwrite original files"), tr("Stamp and backup original files (.bak)"),
                          tr("Save to following directory")});
    units.Place(modeCombo_, 15, 193, 190, 13);

    browseButton_ = new QPushButton(tr("Browse..."), client);
    browseButton_->setObjectName(QStringLiteral("browseButton"));
    units.Place(browseButton_, 215, 193, 41, 13);
    exploreButton_ = new QPushButton(tr("Explore..."), client);
    exploreButton_->setObjectName(QStringLiteral("exploreButton"));
    units.Place(exploreButton_, 259, 193, 41, 13);

    folderField_ = new QLineEdit(client);
    folderField_->setObjectName(QStringLiteral("folderField"));
    folderField_->setReadOnly(true);
    units.Place(folderField_, 15, 210, 285, 13);

    startButton_ = new QToolButton(client);
    startButton_->setObjectName(QStringLiteral("startButton"));
    startButton_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    startButton_->setIcon(StartIcon());
    startButton_->setIconSize(QSize(units.Y(20), units.Y(20)));
    startButton_->setText(tr("Start Stamping"));
    startButton_->setEnabled(false);
    units.Place(startButton_, 310, 183, 85, 46);

    auto *anchors = new EdgeAnchors(client, client->minimumSize());
    using A = EdgeAnchors;
    anchors->Add(helpButton_, A::kFollowRight);
    anchors->Add(fileList_, A::kStretchRight | A::kStretchDown);
    anchors->Add(group, A::kFollowBottom | A::kStretchRight);
    for (QWidget *below : {static_cast<QWidget *>(modeCombo_), static_cast<QWidget *>(browseButton_),
                           static_cast<QWidget *>(exploreButton_)})
        anchors->Add(below, A::kFollowBottom);
    anchors->Add(folderField_, A::kFollowBottom | A::kStretchRight);
    anchors->Add(startButton_, A::kFollowRight | A::kFollowBottom);
}

void MainWindow::CreateStatusLine()
{
    const DialogUnits units(font());
    QStatusBar *line = statusBar();
    line->setSizeGripEnabled(true);
    filesCountLabel_ = new QLabel(line);
    filesCountLabel_->setObjectName(QStringLiteral("filesCountLabel"));
    filesCountLabel_->setFixedWidth(units.X(130));
    selectedLabel_ = new QLabel(line);
    selectedLabel_->setObjectName(QStringLiteral("selectedLabel"));
    selectedLabel_->setFixedWidth(units.X(130));
    progressBar_ = new QProgressBar(line);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->setFixedWidth(units.X(130));
    progressBar_->setMaximumHeight(units.Y(9));
    progressBar_->setVisible(false);
    // The panes start where the window's controls do.
    for (QWidget *pane : {static_cast<QWidget *>(filesCountLabel_), static_cast<QWidget *>(selectedLabel_)})
        pane->setContentsMargins(units.X(5) - 2, 0, 0, 0);
    // Where the progress bar stands during a run: what the last run did.
    summaryLabel_ = new QLabel(line);
    summaryLabel_->setObjectName(QStringLiteral("summaryLabel"));
    line->addWidget(filesCountLabel_);
    line->addWidget(selectedLabel_);
    line->addWidget(progressBar_);
    line->addWidget(summaryLabel_, 1);
    SetFilesCount(0);
    SetSelectedCount(0);

    setMinimumSize(centralWidget()->minimumWidth(), centralWidget()->minimumHeight() + line->sizeHint().height());
    resize(minimumSize());
}

void MainWindow::ConnectSignals()
{
    connect(addButton_, &QPushButton::clicked, this, &MainWindow::OnAdd);
    connect(addFolderButton_, &QPushButton::clicked, this, &MainWindow::OnAddFolder);
    connect(removeButton_, &QPushButton::clicked, this, &MainWindow::OnRemove);
    connect(settingsButton_, &QPushButton::clicked, this, &MainWindow::OnSettings);
    connect(helpButton_, &QToolButton::clicked, this, &MainWindow::OnHelp);
    connect(browseButton_, &QPushButton::clicked, this, &MainWindow::OnBrowse);
    connect(exploreButton_, &QPushButton::clicked, this, &MainWindow::OnExplore);
    connect(startButton_, &QToolButton::clicked, this, &MainWindow::OnStartOrStop);
    connect(modeCombo_, &QComboBox::activated, this, &MainWindow::ApplyOutputMode);
    connect(fileList_, &FileListView::clickedInList, this, &MainWindow::OnListClicked);
    connect(fileList_, &FileListView::deleteKeyPressed, this, &MainWindow::OnRemove);
    connect(fileList_, &FileListView::customContextMenuRequested, this, &MainWindow::OnListContextMenu);

    // The worker's reports arrive queued, on this thread, in the order they were made.
    runSignals_ = new RunSignals(this);
    connect(runSignals_, &RunSignals::runningChanged, this, &MainWindow::OnRunningChanged, Qt::QueuedConnection);
    connect(runSignals_, &RunSignals::rowSelected, this, &MainWindow::OnRowSelected, Qt::QueuedConnection);
    connect(runSignals_, &RunSignals::rowStatus, this, &MainWindow::OnRowStatus, Qt::QueuedConnection);
    connect(runSignals_, &RunSignals::progress, this, &MainWindow::OnProgress, Qt::QueuedConnection);
    connect(runSignals_, &RunSignals::fileDone, this, &MainWindow::OnFileDone, Qt::QueuedConnection);
    connect(runSignals_, &RunSignals::stampLeftOut, this, &MainWindow::OnStampLeftOut, Qt::QueuedConnection);
    batchRun_ = std::make_unique<app::BatchRun>(*runSignals_, std::make_unique<app::MagickImageConverter>());
}

void MainWindow::ReadSettings()
{
    const app::AppSettings settings = profile_.ReadAppSettings();
    mode_ = static_cast<int>(settings.mode);
    outputFolder_ = FromUtf8(settings.outputFolder);
    defaultPassword_ = app::Secret(settings.password);
    modeCombo_->setCurrentIndex(mode_);
    temporaryFolder_ = QDir::tempPath();
    pages_ = settings.pages;
    stamps_ = profile_.LoadEnabledStamps();
    contextRow_ = -1;
}

void MainWindow::ApplyOutputMode()
{
    mode_ = modeCombo_->currentIndex();
    const bool toFolder = mode_ == kCopyToFolderMode;
    folderField_->setEnabled(toFolder);
    browseButton_->setEnabled(toFolder);
    exploreButton_->setEnabled(toFolder);
    folderField_->setText(toFolder ? outputFolder_ : QString());
}

void MainWindow::SetFilesCount(int count) { filesCountLabel_->setText(tr("Files Count: %1").arg(count)); }

void MainWindow::SetSelectedCount(int count) { selectedLabel_->setText(tr("Selected: %1").arg(count)); }

// ---- Adding files ----

bool MainWindow::AddPdfFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!QFileInfo(path).isFile()) {
        notAdded_ << tr("%1: not a file").arg(name);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        notAdded_ << tr("%1: cannot be read (%2)").arg(name, file.errorString());
        return false;
    }
    const qint64 bytes = file.size();
    file.close();
    if (fileList_->Contains(path))
        return false; // listed already, with its password

    const std::filesystem::path filePath = ToPath(path);
    app::ProbeResult probe = app::ProbeFile(filePath, defaultPassword_);
    if (probe.needsPassword) {
        PasswordDialog dialog(path, this);
        if (dialog.exec() == QDialog::Accepted) {
            defaultPassword_ = dialog.Password();
            probe = app::ProbeFile(filePath, defaultPassword_);
        }
    }
    const bool locked = probe.needsPassword;
    if (!locked && !(probe.opened && probe.pageCount > 0)) {
        const QString why = probe.opened ? tr("it has no pages")
                            : probe.problem.empty() ? tr("not a PDF document that can be opened")
                                                    : FromUtf8(probe.problem);
        notAdded_ << tr("%1: %2").arg(name, why);
        return false;
    }

    app::FileEntry entry;
    entry.path = filePath;
    entry.password = defaultPassword_;
    entry.pageCount = locked ? 0 : probe.pageCount;
    entry.stampedBefore = probe.stampedBefore;
    const int row = fileList_->AppendRow(std::move(entry), path, SizeText(bytes),
                                         QString::number(locked ? 0 : probe.pageCount),
                                         locked ? FromUtf8(app::kStatusIncorrectPassword) : FromUtf8(app::kStatusReady));
    fileList_->SetDetails(row, InitialDetails(row));
    fileList_->SelectOnly(row);
    return true;
}

void MainWindow::ShowFilesNotAdded()
{
    if (notAdded_.isEmpty())
        return;
    const QString text = notAdded_.size() == 1 ? tr("Not added: %1").arg(notAdded_.front())
                                               : tr("%1 files not added: %2").arg(notAdded_.size()).arg(notAdded_.join(QStringLiteral("; ")));
    ShowNotice(text, tr("Not added:") + QStringLiteral("\n") + notAdded_.join(QStringLiteral("\n")));
    notAdded_.clear();
}

void MainWindow::ShowNotice(const QString &text, const QString &whole)
{
    summaryLabel_->setText(text);
    summaryLabel_->setToolTip(whole);
    summaryLabel_->setVisible(true);
}

void MainWindow::AfterFilesAdded()
{
    if (fileList_->RowCount() == 0)
        return;
    SetFilesCount(fileList_->RowCount());
    SetSelectedCount(1);
    fileList_->SelectOnly(0);
    removeButton_->setEnabled(true);
    startButton_->setEnabled(true);
}

void MainWindow::AddFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    notAdded_.clear();
    centralWidget()->setEnabled(false);
    for (const QString &path : paths) {
        AddPdfFile(path);
        QCoreApplication::processEvents(); // let the list show each new row
    }
    centralWidget()->setEnabled(true);
    profile_.WriteAddFile(ToUtf8(QFileInfo(paths.back()).absoluteFilePath()));
    AfterFilesAdded();
    ShowFilesNotAdded();
}

void MainWindow::AddFolder(const QString &folder)
{
    const QDir dir(WithFinalSlash(folder));
    notAdded_.clear();
    centralWidget()->setEnabled(false);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        AddPdfFile(dir.filePath(name));
        QCoreApplication::processEvents();
    }
    centralWidget()->setEnabled(true);
    AfterFilesAdded();
    ShowFilesNotAdded();
}

void MainWindow::AddDroppedFiles(const QStringList &paths)
{
    if (runActive_)
        return;
    notAdded_.clear();
    centralWidget()->setEnabled(false);
    for (const QString &path : paths) {
        if (QFileInfo(path).isFile())
            AddPdfFile(path);
    }
    centralWidget()->setEnabled(true);
    AfterFilesAdded();
    ShowFilesNotAdded();
}

void MainWindow::AddGivenFiles(const QStringList &paths)
{
    waitingFiles_ << paths;
    // Files handed over while others are listed (a password dialog waits, events are processed)
    // join the queue instead of starting a second listing.
    if (runActive_ || addingGivenFiles_)
        return;
    addingGivenFiles_ = true;
    while (!waitingFiles_.isEmpty()) {
        const QStringList files = std::exchange(waitingFiles_, {});
        notAdded_.clear();
        centralWidget()->setEnabled(false);
        for (const QString &path : files) {
            AddPdfFile(QFileInfo(path).absoluteFilePath());
            QCoreApplication::processEvents();
        }
        centralWidget()->setEnabled(true);
        AfterFilesAdded();
        ShowFilesNotAdded();
    }
    addingGivenFiles_ = false;
}

void MainWindow::OnAdd()
{
    const QStringList paths = QFileDialog::getOpenFileNames(this, tr("Corvane Plattero"), FromUtf8(profile_.ReadAddFile()),
                                                            tr("PDF Files (*.pdf)"));
    AddFiles(paths);
}

void MainWindow::OnAddFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Select folder:"), QString(),
                                                             QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        AddFolder(folder);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!runActive_ && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    if (runActive_)
        return;
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    event->acceptProposedAction();
    AddDroppedFiles(paths);
}

// ---- Removing files ----

void MainWindow::OnRemove()
{
    if (runActive_)
        return;
    const std::vector<int> rows = fileList_->SelectedRows();
    if (rows.empty())
        return;
    fileList_->RemoveRows(rows);
    SetFilesCount(fileList_->RowCount());
    if (fileList_->RowCount() == 0) {
        removeButton_->setEnabled(false);
        startButton_->setEnabled(false);
        SetSelectedCount(0);
        return;
    }
    fileList_->SelectOnly(rows.front() > 0 ? rows.front() - 1 : 0);
    SetSelectedCount(1);
}

void MainWindow::OnClearAll()
{
    if (runActive_ || fileList_->RowCount() == 0)
        return;
    fileList_->ClearRows();
    removeButton_->setEnabled(false);
    startButton_->setEnabled(false);
    SetFilesCount(0);
    SetSelectedCount(0);
}

// ---- The list's clicks and menu ----

void MainWindow::OnListClicked()
{
    if (fileList_->RowCount() == 0)
        return;
    const int selected = static_cast<int>(fileList_->SelectedRows().size());
    SetSelectedCount(selected);
    removeButton_->setEnabled(selected > 0 && !runActive_);
}

std::unique_ptr<QMenu> MainWindow::BuildContextMenu()
{
    if (runActive_)
        return nullptr;
    OnListClicked();
    const std::vector<int> selected = fileList_->SelectedRows();

    auto menu = std::make_unique<QMenu>(this);
    menu->addAction(tr("Add File(s)..."), this, &MainWindow::OnAdd);
    menu->addAction(tr("Add Folder..."), this, &MainWindow::OnAddFolder);
    menu->addSeparator();
    QAction *remove = menu->addAction(tr("Delete Selected Items            Del"), this, &MainWindow::OnRemove);
    QAction *clear = menu->addAction(tr("Clear All Items"), this, &MainWindow::OnClearAll);
    menu->addSeparator();
    QAction *password = menu->addAction(tr("Enter Open Password"), this, &MainWindow::OnEnterOpenPassword);
    password->setEnabled(false);
    menu->addSeparator();
    QAction *view = menu->addAction(tr("View Original File"), this, &MainWindow::OnViewOriginalFile);

    if (selected.empty()) {
        remove->setEnabled(false);
        view->setEnabled(false);
    }
    if (selected.size() == 1) {
        contextRow_ = selected.front();
        if (fileList_->Cell(contextRow_, FileListView::kPagesColumn).toInt() == 0)
            password->setEnabled(true);
    }
    if (fileList_->RowCount() == 0)
        clear->setEnabled(false);
    return menu;
}

void MainWindow::OnListContextMenu(const QPoint &position)
{
    std::unique_ptr<QMenu> menu = BuildContextMenu();
    if (menu)
        menu->exec(fileList_->viewport()->mapToGlobal(position));
}

void MainWindow::OnEnterOpenPassword()
{
    if (runActive_ || contextRow_ < 0 || contextRow_ >= fileList_->RowCount())
        return;
    const int row = contextRow_;
    PasswordDialog dialog(fileList_->Cell(row, FileListView::kFileColumn), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const app::Secret typed = dialog.Password();
    app::FileEntry &entry = fileList_->Entry(row);
    const app::ProbeResult probe = app::ProbeFile(entry.path, typed);
    if (!probe.opened || probe.pageCount <= 0) {
        // The row stays as it was; the status line says why nothing changed.
        const QString name = QFileInfo(fileList_->Cell(row, FileListView::kFileColumn)).fileName();
        const QString text = probe.needsPassword
                                 ? tr("The password does not open %1.").arg(name)
                                 : tr("%1 no longer opens: %2")
                                       .arg(name, probe.problem.empty() ? tr("not a PDF document that can be opened")
                                                                        : FromUtf8(probe.problem));
        ShowNotice(text, text);
        return;
    }
    entry.password = typed;
    entry.pageCount = probe.pageCount;
    entry.stampedBefore = probe.stampedBefore;
    fileList_->SetCell(row, FileListView::kPagesColumn, QString::number(probe.pageCount));
    fileList_->SetCell(row, FileListView::kStatusColumn, FromUtf8(app::kStatusReady));
    fileList_->SetDetails(row, InitialDetails(row));
}

void MainWindow::OnViewOriginalFile()
{
    const std::vector<int> rows = fileList_->SelectedRows();
    if (!rows.empty())
        OpenWithAssociatedApplication(fileList_->Cell(rows.front(), FileListView::kFileColumn));
}

// ---- Settings, output folder, help ----

void MainWindow::OnSettings()
{
    SettingsSheet sheet(profile_, this);
    if (sheet.exec() != QDialog::Accepted)
        return;
    pages_ = profile_.ReadPageChoice();
    stamps_ = profile_.LoadEnabledStamps();
}

void MainWindow::OnBrowse()
{
    mode_ = modeCombo_->currentIndex();
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Please select an output folder..."),
                                                             outputFolder_, QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    outputFolder_ = WithFinalSlash(folder);
    folderField_->setText(outputFolder_);
}

void MainWindow::OnExplore() { OpenWithAssociatedApplication(folderField_->text()); }

void MainWindow::OnHelp()
{
    const QString help = HelpFilePath();
    if (help.isEmpty()) {
        QMessageBox::warning(this, tr("Corvane Plattero"), tr("The help page (help.html) is not installed."));
        return;
    }
    OpenWithAssociatedApplication(help);
}

// ---- The run ----

void MainWindow::SetIdleControlsEnabled(bool enabled)
{
    addButton_->setEnabled(enabled);
    addFolderButton_->setEnabled(enabled);
    removeButton_->setEnabled(enabled);
    settingsButton_->setEnabled(enabled);
    modeCombo_->setEnabled(enabled);
    const bool folderControls = enabled && modeCombo_->currentIndex() == kCopyToFolderMode;
    browseButton_->setEnabled(folderControls);
    exploreButton_->setEnabled(folderControls);
}

void MainWindow::OnStartOrStop()
{
    if (runActive_) {
        // Only while the worker still runs: a request made after it ended would stop the next run.
        if (batchRun_->running())
            batchRun_->RequestStop();
        return;
    }
    if (fileList_->RowCount() == 0)
        return;
    if (stamps_.empty()) {
        // A run would only copy the files.
        QMessageBox::information(this, tr("Corvane Plattero"),
                                 tr("No stamp is enabled, so nothing was stamped.\nAdd a stamp or tick one in "
                                    "Settings, on the Stamp List page."));
        return;
    }
    bool skipStampedBefore = false;
    if (!AskAboutStampedBefore(&skipStampedBefore))
        return;
    mode_ = modeCombo_->currentIndex();

    // What this run does shows from the start: the last run's results go.
    for (int row = 0; row < fileList_->RowCount(); ++row) {
        fileList_->SetCell(row, FileListView::kStatusColumn, InitialStatus(row));
        fileList_->SetDetails(row, InitialDetails(row));
    }
    runNotes_.clear();
    counts_ = RunCounts{};
    counts_.files = fileList_->RowCount();
    summaryLabel_->clear();
    summaryLabel_->setVisible(false);

    app::BatchSettings settings;
    settings.mode = static_cast<app::OutputMode>(mode_);
    settings.outputFolder = ToPath(outputFolder_);
    settings.pages = pages_;
    settings.stamps = app::RunStamps(stamps_);
    settings.stepPause = std::chrono::milliseconds(200);
    settings.temporaryFolder = ToPath(temporaryFolder_);
    settings.skipStamped = skipStampedBefore;
    const app::AppSettings stored = profile_.ReadAppSettings();
    settings.stampsAs = stored.stampsAs;
    settings.allowSignedChanges = stored.allowSignedChanges;

    runBates_ = app::BatesPlan(fileList_->Entries(), settings);
    runFiles_ = runBates_.numbering() ? fileList_->Entries() : std::vector<app::FileEntry>{};

    startButton_->setIcon(StopIcon());
    startButton_->setText(tr("Stop Stamping"));
    runActive_ = true;
    fileList_->SetRunning(true);
    progressBar_->setValue(0);
    progressBar_->setVisible(true);
    SetIdleControlsEnabled(false);
    SetSelectedCount(1);
    if (!batchRun_->Start(fileList_->Entries(), std::move(settings)))
        OnRunningChanged(false);
}

QString MainWindow::WriteBatesLog()
{
    // The next run's Bates numbers continue after this run's, whatever became of its files.
    profile_.WriteBatesNext(runBates_.Written(runBates_.NextStart()));
    // Beside the output: in the output folder, or beside the first file stamped in place.
    const QString folder = mode_ == static_cast<int>(app::OutputMode::CopyToFolder) || runFiles_.empty()
                               ? outputFolder_
                               : FromUtf8(runFiles_.front().path.parent_path().string());
    const QString path = QDir(folder).filePath(
        QStringLiteral("Bates log %1.csv").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"))));
    const std::string text = app::BatesLogCsv(runFiles_, batchRun_->Results(), runBates_);
    QSaveFile log(path);
    if (!log.open(QIODevice::WriteOnly) || log.write(text.data(), static_cast<qint64>(text.size())) !=
                                               static_cast<qint64>(text.size()) ||
        !log.commit())
        return tr("; the Bates log could not be written to %1: %2").arg(path, log.errorString());
    return tr("; Bates numbers %1, log: %2").arg(FromUtf8(runBates_.Range()), path);
}

void MainWindow::OnRunningChanged(bool running)
{
    if (running)
        return; // the window changed its controls when it started the run
    progressBar_->setValue(0);
    startButton_->setIcon(StartIcon());
    startButton_->setText(tr("Start Stamping"));
    progressBar_->setVisible(false);
    SetIdleControlsEnabled(true);
    runActive_ = false;
    fileList_->SetRunning(false);

    const bool stopped = counts_.done < counts_.files;
    QString summary = (stopped ? tr("Stopped: %1 stamped, %2 failed, %3 skipped")
                               : tr("Done: %1 stamped, %2 failed, %3 skipped"))
                          .arg(counts_.stamped)
                          .arg(counts_.failed)
                          .arg(counts_.skipped);
    if (stopped)
        summary += tr(", %1 not reached").arg(counts_.files - counts_.done);
    if (runBates_.numbering())
        summary += WriteBatesLog();
    summaryLabel_->setText(summary);
    summaryLabel_->setToolTip(summary); // whole, also when the window is too narrow for it
    summaryLabel_->setVisible(true);
    AddGivenFiles({}); // those handed over during the run
}

void MainWindow::OnStampLeftOut(int row, int stamp, const QString &reason)
{
    runNotes_[row] << tr("stamp %1 left out: %2").arg(stamp + 1).arg(reason);
}

void MainWindow::OnFileDone(int row, int outcome, const QString &reason, const QString &note)
{
    QStringList details;
    if (!reason.isEmpty())
        details << reason;
    if (!note.isEmpty())
        details << note;
    if (auto notes = runNotes_.find(row); notes != runNotes_.end())
        details << notes->second;
    ++counts_.done;
    switch (static_cast<app::FileOutcome>(outcome)) {
    case app::FileOutcome::Succeeded:
        ++counts_.stamped;
        // The listed file itself now carries our stamps (the folder mode stamped a copy).
        if (mode_ != kCopyToFolderMode && row >= 0 && row < fileList_->RowCount())
            fileList_->Entry(row).stampedBefore = true;
        break;
    case app::FileOutcome::Failed:
        ++counts_.failed;
        if (details.isEmpty())
            details << tr("the reason is not known");
        break;
    case app::FileOutcome::Skipped:
        ++counts_.skipped;
        if (details.isEmpty())
            details << LockedDetails();
        else if (row >= 0 && row < fileList_->RowCount() && fileList_->Entry(row).pageCount == 0)
            details << tr("right-click the row, Enter Open Password");
        break;
    default:
        --counts_.done; // not reached
        break;
    }
    if (outcome != static_cast<int>(app::FileOutcome::NotReached))
        fileList_->SetDetails(row, details.join(QStringLiteral("; ")));
}

QString MainWindow::InitialStatus(int row) const
{
    const std::vector<app::FileEntry> &entries = fileList_->Entries();
    const bool locked = row >= 0 && static_cast<std::size_t>(row) < entries.size() &&
                        entries[static_cast<std::size_t>(row)].pageCount == 0;
    return FromUtf8(locked ? app::kStatusIncorrectPassword : app::kStatusReady);
}

QString MainWindow::InitialDetails(int row) const
{
    const std::vector<app::FileEntry> &entries = fileList_->Entries();
    if (row < 0 || static_cast<std::size_t>(row) >= entries.size())
        return {};
    const app::FileEntry &entry = entries[static_cast<std::size_t>(row)];
    if (entry.pageCount == 0)
        return LockedDetails();
    return entry.stampedBefore ? StampedBeforeDetails() : QString();
}

bool MainWindow::AskAboutStampedBefore(bool *skip)
{
    *skip = false;
    int stampedBefore = 0;
    for (const app::FileEntry &entry : fileList_->Entries())
        stampedBefore += entry.pageCount > 0 && entry.stampedBefore ? 1 : 0;
    if (stampedBefore == 0)
        return true;
    const QString text = stampedBefore == 1
                             ? tr("One file in the list already carries stamps of an earlier run.")
                             : tr("%1 files in the list already carry stamps of an earlier run.").arg(stampedBefore);
    QMessageBox box(QMessageBox::Question, tr("Corvane Plattero"), text, QMessageBox::NoButton, this);
    box.setInformativeText(tr("Stamp them again, or leave them as they are and stamp the others?"));
    QPushButton *again = box.addButton(tr("Stamp Again"), QMessageBox::AcceptRole);
    QPushButton *skipThem = box.addButton(tr("Skip Them"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(skipThem);
    box.exec();
    if (box.clickedButton() == skipThem) {
        *skip = true;
        return true;
    }
    return box.clickedButton() == again;
}

void MainWindow::BringToFront()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void MainWindow::OnRowSelected(int row) { fileList_->SelectOnly(row); }

void MainWindow::OnRowStatus(int row, const QString &text) { fileList_->SetCell(row, FileListView::kStatusColumn, text); }

void MainWindow::OnProgress(int percent) { progressBar_->setValue(percent); }

// ---- Closing and keys ----

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (runActive_) {
        event->ignore();
        return;
    }
    mode_ = modeCombo_->currentIndex();
    profile_.WriteOutput(static_cast<app::OutputMode>(mode_), ToUtf8(outputFolder_));
    event->accept();
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept(); // neither closes the window
        return;
    default:
        QMainWindow::keyPressEvent(event);
    }
}

} // namespace gui
