// The batch run: stamps a list of files one after the other with the enabled stamps, in the
// chosen output mode, and reports through an observer what a window or a terminal shows. It
// holds no widgets; the desktop program and plattero-cli drive this very class.
//
// For each file: make the output the mode asks for, open the document (with the file's open
// password when it asks for one), select the pages, add the stamps, let the engine write the
// result, and set the row's status. A file that cannot be stamped reads "Failed." and is left
// as it was:
//   InPlace            the file itself is stamped; a failed write leaves its bytes unchanged.
//   InPlaceWithBackup  "<file>.bak" is written and flushed to disk in full, under a temporary
//                      name, and moved into place once the document has opened, before the file
//                      is touched; a backup that cannot be written means the file is not
//                      stamped. An older backup is kept aside until the file is stamped: a
//                      document that does not open, or a run that fails, leaves it as it was.
//   CopyToFolder       "<folder><base name>.pdf" is stamped in a private folder inside the output
//                      folder and moved into place only when it is complete, replacing a file of
//                      that name; a failure leaves nothing behind in the output folder. Two listed
//                      files whose copies would share a name (also by case), and an output folder
//                      that is the file's own folder, are refused.
//
// A file is opened once and locked while it is stamped (while it is copied, in the folder mode):
// a file that another run holds reads "Failed." with "in use by another run". In the two in-place
// modes a document named through a symbolic link is refused (list the file it points to); the
// folder mode only reads it. An update that an interrupted run left unfinished at the end of the
// file is cut off first (FileResult::note says so), so the backup and the stamped file start from
// the document as it was before that run. What killed runs left in the folders a run works in
// (staging folders, half-rebuilt documents, converted pictures) is removed.
#pragma once

#include "engine/document.h"
#include "app/core/page_selection.h"
#include "app/core/profile.h"
#include "app/core/run_stamp.h"
#include "app/core/secret.h"
#include "app/core/stamp_image_converter.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace app {

class RunSession;
struct HeldResult;

// The texts of a row's Status cell.
inline constexpr std::string_view kStatusReady = "Ready";
inline constexpr std::string_view kStatusIncorrectPassword = "Incorrect password";
inline constexpr std::string_view kStatusStamping1 = "Stamping.";
inline constexpr std::string_view kStatusStamping2 = "Stamping..";
inline constexpr std::string_view kStatusStamping3 = "Stamping...";
inline constexpr std::string_view kStatusSucceeded = "Succeed.";
inline constexpr std::string_view kStatusFailed = "Failed.";
// No page of the document is in the page selection: it is left as it was (no copy is made).
inline constexpr std::string_view kStatusNothingStamped = "Nothing stamped.";
// The document carries stamps of an earlier run and the run was asked to leave such files alone.
inline constexpr std::string_view kStatusSkipped = "Skipped.";

// One listed file.
struct FileEntry {
    // pageCount of a file listed without opening it: the run opens it once, for stamping, and a
    // file that asks for a password it does not have is then skipped as a locked one would be.
    static constexpr int kNotCounted = -1;

    std::filesystem::path path;
    Secret password;    // tried when the document asks for an open password
    int pageCount = 0;  // found when the file was listed; 0 (locked) makes the run skip the file
    bool stampedBefore = false;  // it carried stamps of ours when it was listed (or last stamped in place)
};

// When what a run writes is made durable (flushed to the disk).
enum class Durability {
    // Every file before its row is final: its copy or update flushed (fsync), then renamed into
    // place, and the folder flushed.
    EachFile,
    // Files in groups: the rows of a group are final once the file systems they were written
    // to are flushed together (one syncfs each). Until then an update stays appended to its
    // document (the original bytes untouched before it; a crash leaves a tail that the next run
    // cuts off) and a copy waits in the run's private folder, renamed into place only after the
    // flush. A group ends after kGroupFiles files, kGroupTime, or with the run. A flush that
    // fails makes the group's rows fail with its reason (copies are then not put in place, an
    // older backup returns).
    Grouped,
};

struct BatchSettings {
    OutputMode mode = OutputMode::CopyToFolder;
    std::filesystem::path outputFolder;  // CopyToFolder only
    PageChoice pages;
    std::vector<RunStamp> stamps;        // the enabled stamps, in drawing order
    // Between "Stamping.." and "Stamping..." (the window shows each step; a terminal needs none).
    std::chrono::milliseconds stepPause{0};
    // Every written result is read back and compared with its document before its row says
    // "Succeed."; one that differs is undone and fails.
    bool checkResults = true;
    // Where pictures of image stamps are converted (in private folders made inside it); empty:
    // $TMPDIR, or /tmp.
    std::filesystem::path temporaryFolder;
    Durability durability = Durability::EachFile;
    // Files whose newest revision is an update of ours are left alone ("Skipped.", FileResult::skip
    // says so); otherwise they are stamped again with the note "stamped before".
    bool skipStamped = false;
    // The first Bates number of the run, instead of the one written in the "\N[...]" token.
    std::optional<long long> batesStart;
    // Signed documents: where the stamps go, and whether a certification may be broken.
    engine::StampsAs stampsAs = engine::StampsAs::AnnotationsOnSigned;
    bool allowSignedChanges = false;
};

// Why a row was skipped.
enum class SkipKind {
    Locked,         // no password opens it (page count 0, or found so when it was opened)
    AlreadyStamped, // BatchSettings::skipStamped and its newest revision is an update of ours
    NothingSelected, // no page of the document is in the page selection ("Nothing stamped.")
};

enum class FileOutcome {
    NotReached,  // the run was stopped before this file
    Skipped,     // page count 0: locked without the right password (the row is left as it is), no
                 // page in the selection ("Nothing stamped."), or stamped before while the run skips
                 // such files ("Skipped."): the file is left as it was
    Succeeded,
    Failed,
};

struct FileResult {
    FileOutcome outcome = FileOutcome::NotReached;
    std::filesystem::path output;  // the stamped file (CopyToFolder: the copy)
    std::string reason;            // why it failed, for a log or a terminal
    std::string note;              // what was done besides stamping (an interrupted update cut off),
                                   // what the page range named beyond the document, stamped before
    SkipKind skip = SkipKind::Locked; // Skipped: why
    int pagesStamped = 0;          // Succeeded: the pages that got the stamps
    engine::WriteRoute route = engine::WriteRoute::Update; // Succeeded: how the result was written
    std::vector<engine::SignatureInfo> signatures{}; // the signatures the document carries
    double seconds = 0;            // the time the file took, from opening it to its checked result
};

// What the run reports. Every call comes from the thread that executes the run (a worker thread
// after Start); a window hands the calls over to its own thread without waiting for them there
// (a call that waited for a thread blocked in Start or Wait would never return).
class BatchObserver {
public:
    virtual ~BatchObserver() = default;

    // true when a run starts (from the thread that called Run or Start), false when it has ended.
    virtual void RunningChanged(bool running) = 0;
    // The row being worked on, selected alone; row 0 again at the end.
    virtual void RowSelected(std::size_t row) = 0;
    // The row's Status text (kStatus...).
    virtual void RowStatus(std::size_t row, std::string_view text) = 0;
    // 0..100: 100 * files done / files, and 0 at the end.
    virtual void Progress(int percent) = 0;

    // The outcome of a row, after its last status (Durability::Grouped: a stamped row's final
    // status and outcome come when its group has been flushed, after later rows' statuses).
    virtual void FileDone(std::size_t /*row*/, const FileResult & /*result*/) {}
    // A stamp that could not be applied to the row's document (a picture that cannot be decoded).
    virtual void StampLeftOut(std::size_t /*row*/, std::size_t /*stamp*/, std::string_view /*reason*/) {}
};

class BatchRun {
public:
    // converter decodes the pictures of image stamps; the default decodes none, so image stamps
    // are left out.
    explicit BatchRun(BatchObserver &observer,
                      std::unique_ptr<StampImageConverter> converter = std::make_unique<NoPictureDecoder>());
    // Asks a worker to stop and waits for it.
    ~BatchRun();
    BatchRun(const BatchRun &) = delete;
    BatchRun &operator=(const BatchRun &) = delete;

    // Runs on the calling thread until every file is done or a stop was requested. False,
    // doing nothing, while another run is active.
    bool Run(std::vector<FileEntry> files, BatchSettings settings);
    // Starts the run on a worker thread and returns at once. False while another run is active.
    bool Start(std::vector<FileEntry> files, BatchSettings settings);
    // Waits until a run started with Start has ended.
    void Wait();

    // The file in progress finishes; the files after it are not touched. The request is cleared
    // when the run ends; made while no run is active, it stops the next run before its first
    // file. One lock-free atomic store, so a signal handler may call it.
    void RequestStop() { stopRequested_ = true; }
    bool running() const { return running_; }
    bool stopRequested() const { return stopRequested_; }

    // One result per file of the last run; read it when the run has ended.
    const std::vector<FileResult> &Results() const { return results_; }

private:
    bool Begin(std::vector<FileEntry> files, BatchSettings settings);
    void Execute();
    // Stamps one row; a failure that escapes the stamping ends that row only.
    std::variant<FileResult, HeldResult> StampOne(std::size_t row, RunSession &session);

    BatchObserver &observer_;
    std::unique_ptr<StampImageConverter> converter_;
    std::vector<FileEntry> files_;
    BatchSettings settings_;
    std::vector<std::optional<std::size_t>> sharedOutputNames_; // CopyToFolder: see output_names.h
    std::vector<FileResult> results_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::thread worker_;
};

// The name of the backup of file: "<file>.bak".
std::filesystem::path BackupPath(const std::filesystem::path &file);
// The stamped copy of file in folder: the base name without its extension, then ".pdf".
std::filesystem::path OutputCopyPath(const std::filesystem::path &folder, const std::filesystem::path &file);

} // namespace app
