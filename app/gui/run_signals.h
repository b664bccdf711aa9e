// The batch run's observer for the window: every report of the worker thread becomes a Qt
// signal, which the window receives queued on its own thread.
#pragma once

#include "app/core/batch_run.h"

#include <QObject>
#include <QString>

namespace gui {

class RunSignals : public QObject, public app::BatchObserver {
    Q_OBJECT
public:
    using QObject::QObject;

    void RunningChanged(bool running) override;
    void RowSelected(std::size_t row) override;
    void RowStatus(std::size_t row, std::string_view text) override;
    void Progress(int percent) override;
    void FileDone(std::size_t row, const app::FileResult &result) override;
    void StampLeftOut(std::size_t row, std::size_t stamp, std::string_view reason) override;

signals:
    void runningChanged(bool running);
    void rowSelected(int row);
    void rowStatus(int row, const QString &text);
    void progress(int percent);
    // The row's outcome (app::FileOutcome as an integer), with why it failed (reason) and what
    // was done besides stamping (note); either may be empty.
    void fileDone(int row, int outcome, const QString &reason, const QString &note);
    // A stamp (0 = the first enabled one) that could not be applied to the row's document.
    void stampLeftOut(int row, int stamp, const QString &reason);
};

} // namespace gui
