#include "tests/support/stamping.h"

#include "stamper/stamper.h"

#include <vector>

namespace testing_support {

int StampEveryPage(const std::filesystem::path &file, const std::function<void(engine::StampJob &)> &fill,
                   const EveryPageOptions &options)
{
    const auto given = [](const std::string &password) { return password.empty() ? nullptr : password.c_str(); };
    engine::Stamper stamper;
    const int opened = stamper.OpenDocument(file.c_str(), given(options.ownerPassword), given(options.userPassword),
                                            nullptr, engine::kOpenForStamping);
    if (opened != 1)
        return opened;
    std::vector<unsigned char> all(static_cast<std::size_t>(stamper.GetPageCount()), 1);
    stamper.SetParameter(engine::kParamPageSelection, 0, 0, all.data(), nullptr);
    engine::StampJob job;
    fill(job);
    const int processed = stamper.Process(job, 1, 0);
    if (options.processed)
        options.processed(job);
    const int closed = stamper.CloseDocument();
    if (options.lastError)
        *options.lastError = stamper.LastError();
    return processed != 1 ? processed : closed;
}

} // namespace testing_support
