// Writes the edit-to-sound benchmarks' project into a new folder, for the window's half of the benchmark
// (frontend/bench/window/edit_heard.run.ts), which opens it in the program.
// Usage: vessik_edit_heard_project <folder>

#include "backend/bench/edit_heard_project.h"
#include "corvane/src/document/storage/records/document_v14.h"
#include "corvane/src/document/storage/save.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const corvane::document::Document document = backend_bench::edit_heard::document();
    auto written =
        corvane::document::storage::write_bundle(argv[1], document.collect_for_save(), {"bench", "1"});
    if (!written.ok())
    {
        std::fprintf(stderr, "the project was not written to %s\n", argv[1]);
        return 1;
    }
    return 0;
}
