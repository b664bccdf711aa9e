// The program's one window: the list of PDF files to stamp, the output mode and folder, the
// counters, and the buttons that add and remove files, open the settings and start the run. It
// may be resized; the list takes the room it gains. A file is listed once. Each run starts with
// every row back at its first status and ends with a summary in the status line; each row's
// Details say why it failed or was skipped and what was noted beside its stamps. Files that could
// not be added, and a password that does not open a file, are named in the status line.
//
// The file list lives only in memory. The window reads the profile when it opens (output mode and
// folder, default open password, page selection, enabled stamps) and after the settings were
// confirmed; it writes "AddFile" after the Add dialog and "path" and "mode" when it closes.
#pragma once

#include "app/core/bates_numbers.h"
#include "app/core/batch_run.h"
#include "app/core/profile.h"
#include "app/core/secret.h"

#include <QMainWindow>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace gui {

class FileListView;
class RunSignals;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Probes one file and lists it when it is a PDF document with pages, or a protected one whose
    // password is not known; asks for the password when the default one does not open it. A file
    // already listed is neither probed nor listed again. Answers whether a row was added.
    bool AddPdfFile(const QString &path);
    // What the Add dialog does with the files chosen in it; remembers the last one in "AddFile".
    void AddFiles(const QStringList &paths);
    // Every file directly in the folder that opens as a PDF document, whatever its name.
    void AddFolder(const QString &folder);
    // Dropped items: existing files only.
    void AddDroppedFiles(const QStringList &paths);
    // Files named on the command line or handed over by a later start (a file manager's "Open
    // With"): listed as with Add, what could not be listed named in the notice; during a run they
    // wait for its end.
    void AddGivenFiles(const QStringList &paths);

    bool RunActive() const { return runActive_; }
    FileListView *fileList() const { return fileList_; }
    const std::vector<app::StampRecord> &EnabledStamps() const { return stamps_; }
    const app::PageChoice &Pages() const { return pages_; }

    // The list's context menu as it would show now (the enabling rules applied); null during a run.
    std::unique_ptr<QMenu> BuildContextMenu();

public slots:
    // A later start of the program: the window comes to the front, out of the task bar.
    void BringToFront();
    void OnAdd();
    void OnAddFolder();
    void OnRemove();
    void OnClearAll();
    void OnSettings();
    void OnHelp();
    void OnBrowse();
    void OnExplore();
    void OnStartOrStop();
    void OnEnterOpenPassword();
    void OnViewOriginalFile();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void CreateControls();
    void CreateStatusLine();
    void ConnectSignals();
    void ReadSettings();

    void ApplyOutputMode();
    void AfterFilesAdded();
    void OnListClicked();
    void OnListContextMenu(const QPoint &position);
    void SetSelectedCount(int count);
    void SetFilesCount(int count);
    void SetIdleControlsEnabled(bool enabled);
    void OnRunningChanged(bool running);
    // After a run with Bates numbers: the production log beside the output and the next number
    // in the profile; what the status line says of them.
    QString WriteBatesLog();
    void OnRowSelected(int row);
    void OnRowStatus(int row, const QString &text);
    void OnProgress(int percent);
    void OnFileDone(int row, int outcome, const QString &reason, const QString &note);
    void OnStampLeftOut(int row, int stamp, const QString &reason);
    // Names the files the last add left out, with why, in the status line (nothing when none).
    void ShowFilesNotAdded();
    // A message in the status line, where the last run's summary stands.
    void ShowNotice(const QString &text, const QString &whole);
    // The row's text before any run: "Ready", or "Incorrect password" for a locked file.
    QString InitialStatus(int row) const;
    // The row's Details before any run: how to open a locked file, or that it was stamped before.
    QString InitialDetails(int row) const;
    // Asks once whether files stamped before are stamped again; false when the run is cancelled.
    bool AskAboutStampedBefore(bool *skip);

    app::Profile profile_;
    app::Secret defaultPassword_;
    int mode_ = 2;
    QString outputFolder_;
    app::PageChoice pages_;
    std::vector<app::StampRecord> stamps_;
    QString temporaryFolder_;
    int contextRow_ = -1;
    QStringList notAdded_;                 // "name: why" of each file the current add left out
    QStringList waitingFiles_;             // files handed over during a run or another hand-over
    bool addingGivenFiles_ = false;
    std::map<int, QStringList> runNotes_;  // per row: the stamps the run in progress left out
    // The run's Bates numbers (decided when it starts) and its files, for the production log.
    app::BatesPlan runBates_;
    std::vector<app::FileEntry> runFiles_;
    bool runActive_ = false;

    QPushButton *addButton_ = nullptr;
    QPushButton *addFolderButton_ = nullptr;
    QPushButton *removeButton_ = nullptr;
    QPushButton *settingsButton_ = nullptr;
    QToolButton *helpButton_ = nullptr;
    FileListView *fileList_ = nullptr;
    QComboBox *modeCombo_ = nullptr;
    QPushButton *browseButton_ = nullptr;
    QPushButton *exploreButton_ = nullptr;
    QLineEdit *folderField_ = nullptr;
    QToolButton *startButton_ = nullptr;
    QLabel *filesCountLabel_ = nullptr;
    QLabel *selectedLabel_ = nullptr;
    QProgressBar *progressBar_ = nullptr;
    QLabel *summaryLabel_ = nullptr;

    // The outcomes of the run in progress.
    struct RunCounts {
        int files = 0;
        int stamped = 0;
        int failed = 0;
        int skipped = 0;
        int done = 0;
    };
    RunCounts counts_;

    RunSignals *runSignals_ = nullptr;
    std::unique_ptr<app::BatchRun> batchRun_; // after runSignals_, which it reports to
};

} // namespace gui
