// Replays saved inputs through a fuzz harness without libFuzzer, so that the normal and the
// sanitizer builds run every harness on its corpus as a test.
//
// Each argument is a file or a folder; every regular file of a folder (in name order, not
// descending into subfolders) and every file named directly is passed once to
// LLVMFuzzerTestOneInput. A harness reports a fault by ending the process (an assertion, a
// sanitizer report, an exception it does not expect); reaching the end means every input
// passed. Exit codes: 0 all inputs replayed, 1 an argument could not be read.

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool read_file(const boost::filesystem::path& file, std::string& content)
{
    std::ifstream in(file.string(), std::ios::binary);
    if (!in) {
        return false;
    }
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The files an argument names, in a fixed order.
bool collect(const std::string& argument, std::vector<boost::filesystem::path>& files)
{
    boost::system::error_code ec;
    const boost::filesystem::path path(argument);
    if (boost::filesystem::is_directory(path, ec)) {
        std::vector<boost::filesystem::path> found;
        for (boost::filesystem::directory_iterator it(path, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (boost::filesystem::is_regular_file(it->path(), ec)) {
                found.push_back(it->path());
            }
        }
        if (ec) {
            return false;
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
        return true;
    }
    if (boost::filesystem::is_regular_file(path, ec)) {
        files.push_back(path);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<boost::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        if (!collect(argv[i], files)) {
            std::cerr << "Cannot read the inputs at " << argv[i] << '\n';
            return 1;
        }
    }
    for (const auto& file : files) {
        std::string content;
        if (!read_file(file, content)) {
            std::cerr << "Cannot read " << file.string() << '\n';
            return 1;
        }
        // Printed first, so that the input of a fault is the last name shown.
        std::cerr << "Replaying " << file.filename().string() << " (" << content.size()
                  << " bytes)" << std::endl;
        // A copy of exactly the input's size, so that a read past its end is seen.
        std::vector<uint8_t> data(content.begin(), content.end());
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    std::cerr << "Replayed " << files.size() << " inputs" << std::endl;
    return 0;
}
