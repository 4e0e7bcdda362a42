// frostwick-cli's command lines: any words after any verb must give an exit status and a
// message, never a crash. The input is the words, separated by NUL bytes; the first picks the
// verb. The verbs that read and write files run whole, inside a folder of their own (a word
// holding "/" or ".." is dropped, so nothing is read or written outside it); the verbs that
// talk to loggers, mail or a database have their shared device options parsed instead.
#include "cli/cli.h"
#include "cli/cli_device.h"
#include "fuzz_pieces.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* FileVerbs[] = {"info",  "export", "convert",    "stats",   "graph",
                                     "haccp", "daily",  "multigraph", "analyse", "report"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No user settings, and a folder of our own for whatever a command writes.
    fw::fuzz::useOwnFolder("/tmp/frostwick-fuzz-cli-XXXXXX");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] != 0) {
            word += char(data[i]);
            continue;
        }
        words.push_back(word);
        word.clear();
    }
    words.push_back(word);

    const std::size_t choice = data[0] % (std::size(FileVerbs) + 3);
    std::ostringstream out, err;
    if (choice < std::size(FileVerbs)) {
        std::vector<std::string> args = {FileVerbs[choice]};
        for (const std::string& w : words)
            if (w.find('/') == std::string::npos && w.find("..") == std::string::npos)
                args.push_back(w);
        const int status = fw::cli::run(args, out, err);
        if (status < 0 || status > 255) std::abort();
        return 0;
    }
    fw::cli::DeviceArgs parsed;
    std::string error;
    const bool output = choice != std::size(FileVerbs), json = choice == std::size(FileVerbs) + 2;
    if (!fw::cli::parseDeviceArgs(words, parsed, output, json, error) && error.empty())
        std::abort();
    return 0;
}
