#pragma once
// A project folder in memory for the readers' tests: files as bytes, scripted failures to open a file and
// failures part-way through reading one. One test thread.

#include "corvane/src/document/storage/bundle_files.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane_test
{

class FakeFolder final : public corvane::document::storage::BundleFileReader
{
public:
    void add(const std::string& name, std::string bytes) { files_[name] = File{std::move(bytes), {}, 0}; }
    void fail_open(const std::string& name, wobrix::io::format::DecoderError error)
    {
        open_errors_[name] = error;
    }
    // The file's bytes up to `after`, then `error`.
    void fail_read(const std::string& name, std::string bytes, std::size_t after,
                   wobrix::io::format::DecoderError error)
    {
        files_[name] = File{std::move(bytes), std::move(error), after};
    }

    base::Result<std::unique_ptr<wobrix::io::format::ByteSource>, wobrix::io::format::DecoderError>
    open(const std::string& path) const override;

    // Every name asked for, in order.
    const std::vector<std::string>& opened() const { return opened_; }

private:
    struct File
    {
        std::string bytes;
        std::optional<wobrix::io::format::DecoderError> read_error;
        std::size_t fail_after = 0;
    };

    std::map<std::string, File> files_;
    std::map<std::string, wobrix::io::format::DecoderError> open_errors_;
    mutable std::vector<std::string> opened_;
};

// A missing file as the system reports it.
wobrix::io::format::DecoderError not_found_error();

} // namespace corvane_test
