// One row of a run, from its listed file to its checked result: the output the mode asks for,
// the document opened once (and locked), the pages selected, the stamps added, the result
// written and read back. Shared by the sequential run and by runs of several files at a time.
#pragma once

#include "app/core/batch_run.h"
#include "app/core/run_session.h"

#include <cstddef>
#include <variant>

namespace app {

// A row's result: final (a failure, a skip, or a success under Durability::EachFile), or held
// until its group is flushed (a success under Durability::Grouped).
using StampedRow = std::variant<FileResult, HeldResult>;

// Stamps row (entry) with the session's settings, reporting its statuses ("Stamping." ...
// "Failed.", but not the final "Succeed." of a held row) and left-out stamps to observer.
StampedRow StampRow(std::size_t row, const FileEntry &entry, RunSession &session, StampImageConverter &converter,
                    BatchObserver &observer);

} // namespace app
