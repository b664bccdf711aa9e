#include "app/gui/run_signals.h"

#include "app/gui/path_text.h"

namespace gui {

void RunSignals::RunningChanged(bool running) { emit runningChanged(running); }

void RunSignals::RowSelected(std::size_t row) { emit rowSelected(static_cast<int>(row)); }

void RunSignals::RowStatus(std::size_t row, std::string_view text) { emit rowStatus(static_cast<int>(row), FromUtf8(text)); }

void RunSignals::Progress(int percent) { emit progress(percent); }

void RunSignals::FileDone(std::size_t row, const app::FileResult &result)
{
    emit fileDone(static_cast<int>(row), static_cast<int>(result.outcome), FromUtf8(result.reason),
                  FromUtf8(result.note));
}

void RunSignals::StampLeftOut(std::size_t row, std::size_t stamp, std::string_view reason)
{
    emit stampLeftOut(static_cast<int>(row), static_cast<int>(stamp), FromUtf8(reason));
}

} // namespace gui
