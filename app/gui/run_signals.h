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

signals:
    void runningChanged(bool running);
    void rowSelected(int row);
    void rowStatus(int row, const QString &text);
    void progress(int percent);
    // The row's outcome (app::FileOutcome as an integer).
    void fileDone(int row, int outcome);
};

} // namespace gui
